#pragma once
// The line parser of tuning text: parameter lines, "%" open lines, "(...)"
// selection lines and comments, applied to a tree as their parts are read.

#include <memory>
#include <string>
#include <vector>

#include "Engine/Utils/TuningControl.h"

class TuningControl::CStructLoader
{
public:
    CStructLoader(CBranch& root, ELoadMode mode);
    CStructLoader(const CStructLoader&) = delete;
    CStructLoader& operator=(const CStructLoader&) = delete;
    ~CStructLoader();

    // True for an empty line or one starting with a line break, and for a
    // line of a known kind (text left after it is logged, the line still
    // counts); false when no kind matches.
    bool ParseLine(const std::string& line, ELoadMode mode);
    // Back to the default description, no values and no name.
    void Reset();
    // The components of the last selection line read by any load.
    const std::vector<std::string>& GetSelectionPath() const { return m_SelectionPath; }

private:
    struct CGrammar;

    void OnValue(float fValue);
    void OnStep(double fStep);
    void OnType(const std::string& word);
    void OnOpen();
    void Commit();

    CBranch& m_Root; // not owned
    ELoadMode m_Mode;
    CParamDesc m_Desc;
    std::vector<float> m_Values;
    std::vector<std::string> m_Components;
    std::string m_ItemName;
    std::vector<std::string> m_SelectionPath;

    const char* m_pMatchEnd = nullptr; // just after the last part read
    bool m_bParameterRead = false;
    std::unique_ptr<CGrammar> m_pGrammar;
};
