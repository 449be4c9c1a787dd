#pragma once
// The Lua interpreter the meta effects share: a sandboxed Lua 5.1 state
// (no os, io, dofile, loadfile, load or newproxy; no binary chunks; bounded
// patterns), with limits on the instructions and time a chunk may take and
// the memory the state may hold, and the state the host functions work on
// during an update.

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
    // Instructions and milliseconds one block (with the libraries it
    // requires) may take, and the bytes a state may hold, before it is
    // stopped with a Lua error; far beyond what generating an effect takes.
    static constexpr int64_t kInstructionLimit = 10000000;
    static constexpr int64_t kTimeLimitMs = 2000;
    static constexpr size_t kMemoryLimit = 32u << 20;

    LuaScriptHost();
    ~LuaScriptHost();
    LuaScriptHost(const LuaScriptHost&) = delete;
    LuaScriptHost& operator=(const LuaScriptHost&) = delete;

    // A new state with the base, coroutine, table, math and string
    // libraries, less what could reach out or hold the host.
    void Open();
    void SetVariableTableName(const std::string& name);
    // The table of that name, whose reads go to "__variable_index".
    void SetupVariableTable();
    void RegisterFunction(lua_CFunction pfnFunction, const std::string& name);
    // A fresh state with the table and the functions again.
    void Reset();

    // Loads and runs one chunk of text in a protected call within the
    // limits; on failure gives Lua's message (a placeholder for a value that
    // is no text). The stack is left as it was.
    bool Run(const std::string& code, const std::string& chunkName, std::string& error);

    // Whether the running block has passed a limit: from then on nothing in
    // the block may catch the error that ends it.
    bool IsStopped() const { return m_Limits.bStopped; }
    const char* GetStopMessage() const { return m_Limits.stopMessage; }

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
        int64_t nDeadlineMs = 0; // steady clock
        size_t nAllocated = 0;
        bool bStopped = false;
        char stopMessage[96] = "";
    };
    Limits& GetLimits() { return m_Limits; }

private:
    void Close();
    // Replaces the library functions a script could hold the host with by
    // guards (LuaScriptHost_Sandbox.cpp).
    void GuardLibraries();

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
