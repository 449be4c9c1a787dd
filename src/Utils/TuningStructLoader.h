#pragma once
// The line parser of tuning text: parameter lines, "%" open lines, "(...)"
// selection lines and comments, applied to a tree as their parts are read.

#include <memory>
#include <string>
#include <unordered_map>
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

    // The children of one branch by name, for lookups that do not walk the
    // lists: a file of many lines under one branch loads in linear time.
    // Nodes are only ever appended to a branch, so the index catches up with
    // whatever was added since (by a load or by anyone else) from the last
    // child it has seen.
    struct CChildIndex
    {
        std::unordered_map<std::string, CBranch*> branches;
        std::unordered_map<std::string, CLeaf*> leaves;
        CBranch::CBranches::iterator lastBranch;
        CBranch::CLeaves::iterator lastLeaf;
        bool bAnyBranch = false;
        bool bAnyLeaf = false;
    };
    CChildIndex& CaughtUp(CBranch& branch);
    // The named child, appended when missing (a leaf with the default
    // description, as the tree adds one).
    CBranch& ChildBranch(CBranch& parent, const std::string& name);
    CLeaf* FindChildLeaf(CBranch& parent, const std::string& name);
    CLeaf& ChildLeaf(CBranch& parent, const std::string& name);

    CBranch& m_Root; // not owned
    std::unordered_map<const CBranch*, CChildIndex> m_Index;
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
