#pragma once
// Feeding tuning text to a tree without a file, as the loads do.

#include <string>
#include <vector>

#include "Engine/Utils/TuningControl.h"
#include "Utils/TuningStructLoader.h"

namespace TuningTestText
{
// Parses every "\n"-separated line, then opens the root and restores the
// selection as a load does; true when every line parsed.
inline bool Parse(TuningControl& tree, const std::string& text,
                  TuningControl::ELoadMode mode = TuningControl::LoadMarkUnused)
{
    bool bResult = true;
    size_t nStart = 0;
    while (nStart <= text.size())
    {
        const size_t nBreak = text.find('\n', nStart);
        const size_t nEnd = nBreak == std::string::npos ? text.size() : nBreak;
        bResult = tree.GetLoader().ParseLine(text.substr(nStart, nEnd - nStart), mode) && bResult;
        nStart = nEnd + 1;
    }
    tree.GetRoot().SetOpen(true);
    tree.SelectPath(tree.GetLoader().GetSelectionPath(), -1);
    return bResult;
}

// Every row as "path element".
inline std::vector<std::string> Rows(TuningControl& tree)
{
    std::vector<std::string> rows;
    TuningControl::CBranch& root = tree.GetRoot();
    for (int nRow = 0; nRow < root.GetRowCount(); ++nRow)
    {
        const TuningControl::CRowRef row = root.GetRow(nRow, std::string());
        rows.push_back(row.pNode ? row.path + " " + std::to_string(row.nElement) : "<null>");
    }
    return rows;
}
} // namespace TuningTestText
