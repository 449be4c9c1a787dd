#pragma once
// Where a test writes its pictures and files, and where its fixtures lie.

#include <string>

namespace TestPaths
{
// A file in this executable's own output folder (created by the build).
std::string Output(const std::string& name);
// A file under tests/data.
std::string Data(const std::string& name);
// A scene pack the build wrote from tests/data/Scene (cmake/ScenePacks.cmake).
std::string Pack(const std::string& name);
} // namespace TestPaths
