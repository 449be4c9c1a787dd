// The editor's rows: visible nodes, the cursor and the name filter.

#include "Engine/Utils/TuningControl.h"

#include <algorithm>
#include <cctype>
#include <climits>

namespace
{
// Only the name is turned to upper case, so word must already be in upper case to match: "Speed"
// contains "PEE" but not "pee". The cast to unsigned char matters because toupper is undefined for
// negative char values.
bool UpperContains(const std::string& name, const std::string& word)
{
    std::string upper(name);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper.find(word) != std::string::npos;
}

// Plain ASCII ranges, so the answer does not depend on the locale as isalnum would.
bool IsWordChar(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}
} // namespace

// --- CLeaf ---------------------------------------------------------------

int TuningControl::CLeaf::GetRowCount() const
{
    if (!IsVisible())
        return 0;
    // An open vector takes a header row and one row per value, so 3 values make 4 rows. A closed
    // vector or a single value takes one row, and a hidden leaf none.
    return IsVector() && m_bOpen ? 1 + static_cast<int>(m_Values.size()) : 1;
}

TuningControl::CRowRef TuningControl::CLeaf::GetRow(int nRow, const std::string& path)
{
    // Row 0 of a vector is its header and becomes element -1; row 1 is element 0. A single value
    // is element 0 whatever the row.
    return CRowRef{this, IsVector() ? nRow - 1 : 0, path};
}

// --- CBranch -------------------------------------------------------------

std::string TuningControl::CBranch::ChildPath(const std::string& path, const std::string& name)
{
    // The root's path is empty, so its children get their bare name without a leading dot.
    return path.empty() ? name : path + "." + name;
}

// Counts the branch's own row and those of its children. GetRow and RowOf rely on these counts, so
// the three must agree on what takes a row.
int TuningControl::CBranch::GetRowCount() const
{
    if (!IsVisible())
        return 0;
    if (!IsOpen())
        return 1;
    int nRows = 1;
    for (const auto& child : m_Branches)
        nRows += child.second.GetRowCount();
    for (const auto& child : m_Leaves)
        nRows += child.second.GetRowCount();
    return nRows;
}

TuningControl::CRowRef TuningControl::CBranch::GetRow(int nRow, const std::string& path)
{
    if (nRow == 0)
        return CRowRef{this, -1, path};
    if (nRow < 0 || !IsOpen())
        return CRowRef();

    // nFirst is the row where the next child starts, counted from this branch. If the first child
    // has 3 rows, row 4 is not below 1 + 3, so nFirst becomes 4 and the second child is asked for
    // its row 0. A hidden child has 0 rows and is passed over.
    int nFirst = 1;
    const auto visit = [&](CNode& child, const std::string& name, CRowRef& row)
    {
        const int nRows = child.GetRowCount();
        if (nRow < nFirst + nRows)
        {
            row = child.GetRow(nRow - nFirst, ChildPath(path, name));
            return true;
        }
        nFirst += nRows;
        return false;
    };
    CRowRef row;
    for (auto& child : m_Branches)
        if (visit(child.second, child.first, row))
            return row;
    for (auto& child : m_Leaves)
        if (visit(child.second, child.first, row))
            return row;
    return CRowRef();
}

int TuningControl::CBranch::RowOf(const CPath& components, int nElement) const
{
    return RowOf(components.begin(), components.end(), nElement);
}

// The reverse of GetRow: the row of a path, counted from this branch. INT_MIN means a hidden node
// or a missing branch on the way; MoveCursor clamps it to row 0. The parents only add to the
// result, so it cannot overflow. Closed branches are not checked, so SelectPath opens the ones on
// the path first.
int TuningControl::CBranch::RowOf(CPath::const_iterator first, CPath::const_iterator last, int nElement) const
{
    if (first == last)
        return 0;
    int nCount = 0;
    for (const auto& child : m_Branches)
    {
        if (child.first == *first)
            return child.second.IsVisible() ? nCount + 1 + child.second.RowOf(first + 1, last, nElement) : INT_MIN;
        nCount += child.second.GetRowCount();
    }
    if (last - first > 1)
        return INT_MIN;
    for (const auto& child : m_Leaves)
    {
        if (child.first == *first)
        {
            if (!child.second.IsVisible())
                return INT_MIN;
            // With the header as element -1, nCount + 2 - 1 is the vector's first row, and element
            // 0 is the row after it.
            return child.second.IsVector() ? nCount + 2 + nElement : nCount + 1;
        }
        nCount += child.second.GetRowCount();
    }
    // The last name is unknown, so the row of this branch is returned and the cursor lands on the
    // nearest parent.
    return 0;
}

// Matches the words in order down the tree: a branch whose name contains the current word uses it
// up for its subtree, and the others pass it on unchanged. A leaf can match only the last word.
// With words A and B, leaf Bar in branch Alpha matches, but a leaf AB at the top does not.
void TuningControl::CBranch::ApplyWordFilter(const std::vector<std::string>& words, size_t nFirst)
{
    if (nFirst >= words.size())
    {
        SetFilterMatch(true);
        return;
    }
    const std::string& word = words[nFirst];
    for (auto& child : m_Branches)
    {
        if (UpperContains(child.first, word))
        {
            child.second.ApplyWordFilter(words, nFirst + 1);
            // Opens this branch, the parent of the match, so that the matching child can be seen.
            if (nFirst + 1 == words.size())
                m_bFilterOpened = true;
        }
        else
            child.second.ApplyWordFilter(words, nFirst);
    }
    const bool bLastWord = nFirst + 1 == words.size();
    for (auto& child : m_Leaves)
    {
        const bool bMatch = bLastWord && UpperContains(child.first, word);
        child.second.SetFilterMatch(bMatch);
        if (bMatch)
            m_bFilterOpened = true;
    }
}

void TuningControl::CBranch::ClearFilterOpened()
{
    // ApplyWordFilter only ever sets this flag, so without the reset the branches opened by an
    // earlier filter would stay open.
    m_bFilterOpened = false;
    for (auto& child : m_Branches)
        child.second.ClearFilterOpened();
}

// --- CVisibleFilter ------------------------------------------------------

bool TuningControl::CVisibleFilter::AppendChar(char c)
{
    // Apply rewrites m_Text, so a character that cannot be part of a filter vanishes again: a
    // space typed after "AB" leaves "AB".
    m_Text += c;
    Apply();
    return true;
}

bool TuningControl::CVisibleFilter::Backspace()
{
    if (m_Text.empty())
        return false;
    m_Text.pop_back();
    Apply();
    return true;
}

bool TuningControl::CVisibleFilter::Clear()
{
    m_Text.clear();
    Apply();
    return true;
}

bool TuningControl::CVisibleFilter::SetText(const std::string& text)
{
    m_Text = text;
    Apply();
    return true;
}

void TuningControl::CVisibleFilter::Apply()
{
    // Dots part the words, repeated dots count as one, and any other character ends the reading.
    // "A..B C" gives the words A and B, and the text becomes "A.B".
    m_Words.clear();
    std::string word;
    for (const char c : m_Text)
    {
        if (IsWordChar(c))
            word += c;
        else if (c != '.')
            break;
        else if (!word.empty())
        {
            m_Words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty())
        m_Words.push_back(word);

    m_pRoot->ClearFilterOpened();
    m_pRoot->ApplyWordFilter(m_Words, 0);

    // A text without words (dots only) becomes empty.
    const bool bEndsWithDot = !m_Text.empty() && m_Text.back() == '.';
    std::string text;
    for (const std::string& each : m_Words)
        text += text.empty() ? each : "." + each;
    if (bEndsWithDot && !text.empty())
        text += '.';
    m_Text = text;
}

// --- TuningControl: cursor -----------------------------------------------

void TuningControl::MoveCursor(int nDelta)
{
    m_Root.ClearActive();
    const long long nLastRow = std::max(m_Root.GetRowCount(), 1) - 1;
    // Computed in 64 bits because m_nCursorRow may hold INT_MIN from RowOf, and adding a negative
    // delta to that would overflow an int. After a filter cuts the list to 3 rows, a cursor on row
    // 5 moved by 0 ends on row 2.
    const long long nRow = std::clamp(static_cast<long long>(m_nCursorRow) + nDelta, 0LL, nLastRow);
    m_nCursorRow = static_cast<int32_t>(nRow);
    m_Selection = m_Root.GetRow(m_nCursorRow, std::string());
    if (!m_Selection.pNode)
        return;
    m_Selection.pNode->SetActive(true);
    if (m_Selection.pNode->IsLeaf())
        static_cast<CLeaf*>(m_Selection.pNode)->SetSelectedElement(m_Selection.nElement);
}

void TuningControl::SelectPath(const std::vector<std::string>& components, int nElement)
{
    if (!components.empty())
    {
        CBranch* pBranch = &m_Root;
        for (size_t i = 0; i + 1 < components.size() && pBranch; ++i)
        {
            pBranch = pBranch->FindBranch(components[i]);
            // The rows of a path exist only if its parent branches are open, so they are opened
            // before RowOf counts. An unknown branch ends the loop.
            if (pBranch)
                pBranch->SetOpen(true);
        }
        m_nCursorRow = m_Root.RowOf(components, nElement);
    }
    // Runs for an empty path too: the cursor then keeps its row, clamped to the rows there are,
    // and the selection is renewed.
    MoveCursor(0);
}

void TuningControl::SetAllOpen(bool bOpen)
{
    m_Root.SetAllOpen(bOpen);
    // Opening or closing everything renumbers the rows, so the cursor goes back to the root's row.
    m_nCursorRow = 0;
    MoveCursor(0);
}
