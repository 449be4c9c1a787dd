#pragma once
// The camera-group rules of "CameraGroups.txt": which groups start a run,
// which are reversive, static, cycled or fade, and which groups may not
// follow each other.
//
// A line is a comment when it starts with "#". A line starting (at column 0,
// case-sensitive) with one of the keywords adds its numbers to that set;
// any other line is a mutual lock list. Every run of digits is a number.

#include <set>
#include <string>
#include <vector>

// Group numbers above this are dropped: they name no group of any scene.
constexpr int kMaxCameraGroups = 1000;

struct CameraGroupRules
{
    std::set<int> startGroups;
    std::set<int> reversiveGroups;
    std::set<int> staticGroups;
    std::set<int> cycledGroups;
    std::set<int> fadeGroups;
    // Each list's groups lock each other; a group appears once per list.
    std::vector<std::vector<int>> lockLines;
};

// Never throws; numbers above kMaxCameraGroups are dropped and logged once
// per text.
CameraGroupRules ParseCameraGroupRules(const std::vector<std::string>& lines);

// The rules of the file in the main storage; none when it is missing (the
// reader logs that).
CameraGroupRules ReadCameraGroupRules(const char* pszFileName = "CameraGroups.txt");
