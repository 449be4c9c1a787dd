/*
 * Turns the lines of the group file into sets of group numbers and lock lists. Each line's numbers
 * are extracted first, then the keyword at its start decides which set takes them, and a line
 * without a keyword becomes a lock list. Numbers over the cap are counted across all lines and
 * logged once at the end.
 */
#include "CameraGroupRules.h"

#include <algorithm>
#include <cstring>

#include "Engine/Utils/Log.h"
#include "Engine/Utils/TextFiles.h"

namespace
{
struct Keyword
{
    const char* pszText;
    std::set<int> CameraGroupRules::*pSet; // null: the numbers are dropped
};

// Tested in this order.
const Keyword s_Keywords[] = {
    {"Start groups:", &CameraGroupRules::startGroups},    {"Reversive groups:", &CameraGroupRules::reversiveGroups},
    {"Static groups:", &CameraGroupRules::staticGroups},  {"Cycled groups:", &CameraGroupRules::cycledGroups},
    {"Groups with fade:", &CameraGroupRules::fadeGroups}, {"Groups with music:", nullptr},
};

// The digit runs of the line in order; a run above the cap (of any length)
// is counted in nDropped instead.
std::vector<int> Numbers(const std::string& line, size_t& nDropped)
{
    std::vector<int> numbers;
    size_t i = 0;
    while (i < line.size())
    {
        if (line[i] < '0' || line[i] > '9')
        {
            ++i;
            continue;
        }
        int nValue = 0;
        bool bTooLarge = false;
        for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
        {
            // Adding digits stops once the cap is passed, so a run of any length cannot overflow:
            // the value never exceeds 10009.
            if (!bTooLarge)
                nValue = nValue * 10 + (line[i] - '0');
            bTooLarge = bTooLarge || nValue > kMaxCameraGroups;
        }
        if (bTooLarge)
            ++nDropped;
        else
            numbers.push_back(nValue);
    }
    return numbers;
}
} // namespace

CameraGroupRules ParseCameraGroupRules(const std::vector<std::string>& lines)
{
    CameraGroupRules rules;
    size_t nDropped = 0;
    for (const std::string& line : lines)
    {
        if (line.empty() || line[0] == '#')
            continue;
        const std::vector<int> numbers = Numbers(line, nDropped);
        const auto keyword =
            std::find_if(std::begin(s_Keywords), std::end(s_Keywords),
                         [&](const Keyword& k) { return line.compare(0, std::strlen(k.pszText), k.pszText) == 0; });
        if (keyword != std::end(s_Keywords))
        {
            // A keyword without a set still consumes its line; otherwise the music groups would be
            // taken for a lock list.
            if (keyword->pSet)
                (rules.*(keyword->pSet)).insert(numbers.begin(), numbers.end());
            continue;
        }
        // Repeats add nothing to a lock list and would square its pairs.
        std::vector<int> locks;
        // The line "2 5 2" gives the list 2, 5, in order of first appearance.
        std::set<int> seen;
        for (const int n : numbers)
            if (seen.insert(n).second)
                locks.push_back(n);
        if (!locks.empty())
            rules.lockLines.push_back(std::move(locks));
    }
    if (nDropped > 0)
        g_Log.Printf("CameraGroups.txt: %zu numbers above %d dropped\n", nDropped, kMaxCameraGroups);
    return rules;
}

CameraGroupRules ReadCameraGroupRules(const char* pszFileName)
{
    std::vector<std::string> lines;
    // A failed read gives empty rules, so callers need no separate error path.
    if (!ReadStringsFile(pszFileName, lines))
        return {};
    return ParseCameraGroupRules(lines);
}
