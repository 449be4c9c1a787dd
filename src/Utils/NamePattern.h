#pragma once
// The name patterns of Storage::IStorage::Enumerate.

#include <regex>
#include <string>

namespace Storage
{
// Compiles an ECMAScript pattern with case ignored. An invalid or null
// pattern is logged with the caller's name and gives false.
bool CompileNamePattern(const char* pszPattern, const char* pszWhere, std::regex& pattern);

// The whole name must match, not a part of it.
inline bool MatchesName(const std::regex& pattern, const std::string& name)
{
    return std::regex_match(name, pattern);
}
} // namespace Storage
