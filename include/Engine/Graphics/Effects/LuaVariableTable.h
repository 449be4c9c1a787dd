#pragma once
// The switches a meta effect's Lua reads, by name: a material keeps its own
// table, and the Lua host reads it while the effect's text is generated.

#include <cstdint>
#include <map>
#include <string>

// A null value reads as 0.
using LuaVariableTable = std::map<std::string, const int32_t*>;
