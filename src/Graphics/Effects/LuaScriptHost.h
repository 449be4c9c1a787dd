#pragma once
// The Lua interpreter the meta effects share: a sandboxed Lua 5.1 state
// (no os, io, dofile or loadfile), with limits on the instructions a chunk
// may run and the memory the state may take, and the state the host
// functions work on during an update.

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Graphics/Effects/LuaVariableTable.h"

struct lua_State;
typedef int (*lua_CFunction)(lua_State* L);

namespace Storage
{
class IStorage;
}

// What the host functions see during one update.
struct LuaMetaContext
{
    // Where require looks; "?" stands for the name.
    std::vector<std::string> packagePatterns;
    Storage::IStorage* pStorage = nullptr; // the caller's
    std::set<std::string> loadedFiles;
    std::set<std::string> missingVariables;
    const LuaVariableTable* pVariables = nullptr; // the caller's, during Update
    std::string output;
    std::string fileName;
    int nBlock = 0;
};

class LuaScriptHost
{
public:
    // Instructions one block (with the libraries it requires) may run, and
    // the bytes a state may hold, before it is stopped with a Lua error; far
    // beyond what generating an effect takes.
    static constexpr int64_t kInstructionLimit = 10000000;
    static constexpr size_t kMemoryLimit = 32u << 20;

    LuaScriptHost();
    ~LuaScriptHost();
    LuaScriptHost(const LuaScriptHost&) = delete;
    LuaScriptHost& operator=(const LuaScriptHost&) = delete;

    // A new state with the base (less dofile and loadfile), coroutine, table,
    // math and string libraries.
    void Open();
    void SetVariableTableName(const std::string& name);
    // The table of that name, whose reads go to "__variable_index".
    void SetupVariableTable();
    void RegisterFunction(lua_CFunction pfnFunction, const std::string& name);
    // A fresh state with the table and the functions again.
    void Reset();

    // Loads and runs one chunk in a protected call within the limits; on
    // failure gives Lua's message (a placeholder for a value that is no
    // text). The stack is left as it was.
    bool Run(const std::string& code, const std::string& chunkName, std::string& error);

    // Limits for the states opened from now on.
    void SetLimits(int64_t nInstructions, size_t nBytes);

    lua_State* GetState() const { return m_pState; }
    LuaMetaContext& Context() { return m_Context; }
    // The host of a state made by this class.
    static LuaScriptHost* FromState(lua_State* L);

    // For the state's allocator and hook.
    struct Limits
    {
        int64_t nInstructions = kInstructionLimit;
        size_t nBytes = kMemoryLimit;
        int64_t nInstructionsLeft = kInstructionLimit;
        size_t nAllocated = 0;
    };
    Limits& GetLimits() { return m_Limits; }

private:
    void Close();

    lua_State* m_pState = nullptr;
    std::vector<std::pair<lua_CFunction, std::string>> m_Functions;
    std::string m_TableName;
    LuaMetaContext m_Context;
    Limits m_Limits;
    int m_nRunDepth = 0;
};

// Makes the host the meta effects' own: require reads "?.lua" then "?"
// from the storage, the switches are the table "Variable", and PrintToLog,
// require and print are registered.
void ConfigureMetaEffectHost(LuaScriptHost& host, Storage::IStorage* pStorage);

// The host functions of the meta effects.
int LuaPrint(lua_State* L);
int LuaRequire(lua_State* L);
int LuaPrintToLog(lua_State* L);
int LuaVariableIndex(lua_State* L);
