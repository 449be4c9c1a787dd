/*
 * Owns a Lua state and limits what the scripts in it can use. The state reports back through two
 * callbacks: Allocate counts its bytes, and CountInstructions spends the budget that the outermost
 * Run sets. The hook finds its host through a registry entry that Open stores. The table name and
 * function list live outside the state, so Reset can open a new one and fill it again.
 */
#include "Graphics/Effects/LuaScriptHost.h"

#include <lua.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// The registry key under which a state keeps its host.
char s_HostKey;

// Instructions between two looks of the hook.
constexpr int kHookInterval = 10000;

// Only growth is checked, because Lua relies on shrinking to succeed. Example: with a limit of 100
// and 90 allocated, growing a block from 20 to 40 would make 110, so null is returned and the old
// block stays valid.
void* Allocate(void* pUser, void* pBlock, size_t nOldSize, size_t nNewSize)
{
    LuaScriptHost::Limits& limits = static_cast<LuaScriptHost*>(pUser)->GetLimits();
    if (nNewSize == 0)
    {
        std::free(pBlock);
        limits.nAllocated -= nOldSize;
        return nullptr;
    }
    // A refused growth becomes Lua's "not enough memory" error.
    if (nNewSize > nOldSize && limits.nAllocated - nOldSize + nNewSize > limits.nBytes)
        return nullptr;
    void* pNew = std::realloc(pBlock, nNewSize);
    if (pNew)
        limits.nAllocated = limits.nAllocated - nOldSize + nNewSize;
    return pNew;
}

// A steady clock, so a change of the system time cannot move a deadline.
int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Once a limit is passed the run stays stopped: every later look raises
// again, and the guarded pcall, xpcall and coroutine.resume pass it on.
void CountInstructions(lua_State* L, lua_Debug*)
{
    LuaScriptHost* pHost = LuaScriptHost::FromState(L);
    if (!pHost)
        return;
    LuaScriptHost::Limits& limits = pHost->GetLimits();
    // With 10,000,000 instructions the 1000th look leaves exactly 0 and passes; the 1001st stops
    // the run.
    limits.nInstructionsLeft -= kHookInterval;
    if (!limits.bStopped)
    {
        if (limits.nInstructionsLeft < 0)
            std::snprintf(limits.stopMessage, sizeof(limits.stopMessage),
                          "the script ran too long (more than %lld instructions)",
                          static_cast<long long>(limits.nInstructions));
        else if (NowMs() > limits.nDeadlineMs)
            std::snprintf(limits.stopMessage, sizeof(limits.stopMessage),
                          "the script ran too long (more than %lld ms)",
                          static_cast<long long>(LuaScriptHost::kTimeLimitMs));
        else
            return;
        // Set before the raise, since luaL_error does not return and the guards around pcall read
        // this flag.
        limits.bStopped = true;
    }
    luaL_error(L, "%s", limits.stopMessage);
}

// The call is protected because an error raised outside one would make Lua end the process. A
// failure leaves its message on the stack, which Open clears.
int OpenLibrary(lua_State* L, lua_CFunction pfnOpen, const char* pszName)
{
    lua_pushcfunction(L, pfnOpen);
    lua_pushstring(L, pszName);
    return lua_pcall(L, 1, 0, 0);
}
} // namespace

LuaScriptHost::LuaScriptHost()
{
    Open();
}

LuaScriptHost::~LuaScriptHost()
{
    Close();
}

// lua_close frees its blocks through Allocate, which uses m_Limits, so the count is zeroed only
// afterwards.
void LuaScriptHost::Close()
{
    if (m_pState)
        lua_close(m_pState);
    m_pState = nullptr;
    m_Limits.nAllocated = 0;
}

void LuaScriptHost::Open()
{
    Close();
    m_pState = lua_newstate(&Allocate, this);
    if (!m_pState)
        return;
    lua_pushlightuserdata(m_pState, &s_HostKey);
    lua_pushlightuserdata(m_pState, this);
    lua_settable(m_pState, LUA_REGISTRYINDEX);
    OpenLibrary(m_pState, luaopen_base, "");
    OpenLibrary(m_pState, luaopen_table, LUA_TABLIBNAME);
    OpenLibrary(m_pState, luaopen_string, LUA_STRLIBNAME);
    OpenLibrary(m_pState, luaopen_math, LUA_MATHLIBNAME);
    // Comes after the libraries are opened, since each guard wraps the function it finds in their
    // tables.
    GuardLibraries();
    lua_settop(m_pState, 0);
    // The hook counts interpreter instructions, so time spent inside one C function goes unseen
    // until it returns.
    lua_sethook(m_pState, &CountInstructions, LUA_MASKCOUNT, kHookInterval);
}

LuaScriptHost* LuaScriptHost::FromState(lua_State* L)
{
    // Coroutines share the registry, so this works from them too. A state without the entry gives
    // null, and the stack ends as it began.
    lua_pushlightuserdata(L, &s_HostKey);
    lua_gettable(L, LUA_REGISTRYINDEX);
    LuaScriptHost* pHost = static_cast<LuaScriptHost*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return pHost;
}

// A running block keeps its instruction budget, which Run copies at the outermost level; the byte
// limit applies from the next growth.
void LuaScriptHost::SetLimits(int64_t nInstructions, size_t nBytes)
{
    m_Limits.nInstructions = nInstructions;
    m_Limits.nBytes = nBytes;
}

void LuaScriptHost::SetVariableTableName(const std::string& name)
{
    m_TableName = name;
    SetupVariableTable();
}

// The table stays empty so that a read misses and reaches LuaVariableIndex with the table and key
// as arguments. A key that a script assigns itself is then found directly.
void LuaScriptHost::SetupVariableTable()
{
    if (m_TableName.empty() || !m_pState)
        return;
    lua_newtable(m_pState);
    lua_pushcfunction(m_pState, &LuaVariableIndex);
    lua_setglobal(m_pState, "__variable_index");
    lua_newtable(m_pState);
    lua_pushstring(m_pState, "__index");
    lua_pushcfunction(m_pState, &LuaVariableIndex);
    lua_settable(m_pState, -3);
    lua_setmetatable(m_pState, -2);
    lua_setglobal(m_pState, m_TableName.c_str());
}

// The function is remembered even without a state, so a later Reset can install it.
void LuaScriptHost::RegisterFunction(lua_CFunction pfnFunction, const std::string& name)
{
    m_Functions.emplace_back(pfnFunction, name);
    if (!m_pState)
        return;
    lua_pushcfunction(m_pState, pfnFunction);
    lua_setglobal(m_pState, name.c_str());
}

// Destroys the old state, so it must not be called from a script running in it. Functions go in
// after the libraries, which lets a registered "print" replace Lua's own.
void LuaScriptHost::Reset()
{
    Open();
    SetupVariableTable();
    if (!m_pState)
        return;
    for (const auto& [pfnFunction, name] : m_Functions)
    {
        lua_pushcfunction(m_pState, pfnFunction);
        lua_setglobal(m_pState, name.c_str());
    }
}

bool LuaScriptHost::Run(const std::string& code, const std::string& chunkName, std::string& error)
{
    if (!m_pState)
    {
        error = "no Lua state";
        return false;
    }
    // A binary chunk could break the interpreter.
    if (!code.empty() && code[0] == LUA_SIGNATURE[0])
    {
        error = "binary chunks are refused";
        return false;
    }
    // A library required by a block runs within the block's budget.
    if (m_nRunDepth == 0)
    {
        m_Limits.nInstructionsLeft = m_Limits.nInstructions;
        m_Limits.nDeadlineMs = NowMs() + kTimeLimitMs;
        m_Limits.bStopped = false;
    }
    ++m_nRunDepth;
    // Not zero in a nested run, where the arguments of require lie below; restoring it drops
    // results and error values alike.
    const int nTop = lua_gettop(m_pState);
    int nResult = luaL_loadbuffer(m_pState, code.data(), code.size(), chunkName.c_str());
    if (nResult == 0)
        nResult = lua_pcall(m_pState, 0, LUA_MULTRET, 0);
    if (nResult != 0)
    {
        // The text belongs to the value on the stack, so it is copied before lua_settop removes
        // it. A table as error value gives null here.
        const char* pszMessage = lua_tostring(m_pState, -1);
        error = pszMessage ? pszMessage : "(the error value is not a text)";
    }
    lua_settop(m_pState, nTop);
    --m_nRunDepth;
    return nResult == 0;
}
