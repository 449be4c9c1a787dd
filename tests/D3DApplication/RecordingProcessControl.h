#pragma once
// Records the error boxes and process ends instead of showing and ending.

#include <windows.h>

#include <string>
#include <vector>

#include "D3DApplication/D3DAppServices.h"
#include "Engine/Utils/TextConversion.h"

class RecordingProcessControl : public D3DApp::IProcessControl
{
public:
    // Each box as "<caption>: <text>" in UTF-8: as the user reads it.
    void ShowError(const char* pszText, const char* pszCaption, UINT nCodePage) override
    {
        Boxes.push_back(FromWide(ToWide(std::string(pszCaption) + ": " + pszText, nCodePage), CP_UTF8));
    }
    void EndProcess(UINT nExitCode) override { ExitCodes.push_back(nExitCode); }

    std::vector<std::string> Boxes;
    std::vector<UINT> ExitCodes;
};
