#pragma once
// Name patterns: ECMAScript regular expressions that must match a whole
// name (storage listings ignore case, scene names keep it).

#include <regex>
#include <string>
#include <vector>

namespace Storage
{
// Whether the pattern stays within what the regular expression library can
// compile and match without running out of stack (it recurses for every
// character, group and counted repeat): its length, its depth of groups and
// its repeat counts. Otherwise false, with the reason.
bool IsPatternWithinBounds(const std::string& pattern, std::string& reason);

// The longest name that is matched: a repeat such as ".*" recurses once for
// every character it takes in, and a few thousand end the process. Tree and
// storage names are far shorter.
constexpr size_t kMaxMatchedNameLength = 1000;

inline bool IsNameWithinBounds(const std::string& name)
{
    return name.size() <= kMaxMatchedNameLength;
}

// The pattern as a log line shows it: a long one cut short.
std::string PatternForLog(const std::string& pattern);

// Compiles an ECMAScript pattern, by default with case ignored. An invalid,
// null or unbounded pattern is logged with the caller's name and gives false.
bool CompileNamePattern(const char* pszPattern, const char* pszWhere, std::regex& pattern, bool bIgnoreCase = true);

// The whole name must match, not a part of it.
inline bool MatchesName(const std::regex& pattern, const std::string& name)
{
    return std::regex_match(name, pattern);
}

// Appends the matching names in order; with no vector, stops at the first.
// True when one matched.
template <typename Names, typename NameOf>
bool AppendMatches(const std::regex& pattern, const Names& candidates, NameOf nameOf, std::vector<std::string>* pNames)
{
    bool bFound = false;
    for (const auto& candidate : candidates)
    {
        const std::string& name = nameOf(candidate);
        if (!MatchesName(pattern, name))
            continue;
        if (!pNames)
            return true;
        pNames->push_back(name);
        bFound = true;
    }
    return bFound;
}
} // namespace Storage
