#pragma once
// Records the error boxes and process ends instead of showing and ending.

#include <windows.h>

#include <string>
#include <vector>

#include "D3DApplication/D3DAppServices.h"

class RecordingProcessControl : public D3DApp::IProcessControl
{
public:
    // Each box as "<caption>: <text>".
    void ShowError(const char* pszText, const char* pszCaption) override
    {
        Boxes.push_back(std::string(pszCaption) + ": " + pszText);
    }
    void EndProcess(UINT nExitCode) override { ExitCodes.push_back(nExitCode); }

    std::vector<std::string> Boxes;
    std::vector<UINT> ExitCodes;
};
