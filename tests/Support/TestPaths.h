#pragma once
// Where a test writes its pictures and files, and where its fixtures lie.

#include <set>
#include <string>

namespace TestPaths
{
// A file in this executable's own output folder (created by the build).
std::string Output(const std::string& name);
// A file under tests/data.
std::string Data(const std::string& name);
// A scene pack the build wrote from tests/data/Scene (cmake/ScenePacks.cmake).
std::string Pack(const std::string& name);
// A folder of that name in the output folder, made empty of files; its
// Windows path, without a closing backslash.
std::string FreshFolder(const std::string& name);
// The names of the entries of the folder that match the wildcard pattern.
std::set<std::string> FileNames(const std::string& folder, const std::string& pattern);
// A file's size in MiB (2^20 bytes), for benchmark figures; 0 when it is
// missing.
double FileMB(const std::string& path);
} // namespace TestPaths
