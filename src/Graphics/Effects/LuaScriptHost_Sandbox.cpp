// The library functions a script could hold the host with, each replaced by
// a guard around the original: the protected calls hand a stopped run on
// instead of swallowing it, patterns are bounded in length and in the work
// their matching may take, and binary chunks are never loaded. Lua is C:
// these functions keep no C++ objects alive when they raise.

#include "Graphics/Effects/LuaScriptHost.h"

#include <lua.hpp>

#include <cstring>

namespace
{
// Longer patterns are refused: the matcher recurses once per item.
constexpr size_t kPatternLength = 256;
// Matching steps a call may take in the worst case its pattern allows:
// starting points × the ways the quantified items can split the subject ×
// the pattern's items.
constexpr double kPatternWork = 5e7;
// Bytes a plain search may compare in the worst case.
constexpr double kPlainSearchWork = 1e9;
constexpr char kPatternSpecials[] = "^$*+?.([%-";

// The original (upvalue 1) with the same arguments and results.
int CallOriginal(lua_State* L)
{
    const int nArgs = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, nArgs, LUA_MULTRET);
    return lua_gettop(L);
}

// Raises the stop again when the run has been stopped in the call just made.
int PassOnStop(lua_State* L)
{
    LuaScriptHost* pHost = LuaScriptHost::FromState(L);
    if (pHost && pHost->IsStopped())
        return luaL_error(L, "%s", pHost->GetStopMessage());
    return lua_gettop(L);
}

// pcall, xpcall and coroutine.resume: the original, then the stop passed
// on.
int GuardedCatch(lua_State* L)
{
    CallOriginal(L);
    return PassOnStop(L);
}

// An xpcall handler (upvalue 1) that stands aside once the run is stopped:
// an error raised by the limit's hook calls the handler from within the
// hook, where hooks are off, so a looping handler would never end.
int GuardedHandler(lua_State* L)
{
    LuaScriptHost* pHost = LuaScriptHost::FromState(L);
    if (pHost && pHost->IsStopped())
    {
        lua_settop(L, 1);
        return 1;
    }
    return CallOriginal(L);
}

// xpcall with its handler guarded.
int GuardedXpcall(lua_State* L)
{
    if (lua_gettop(L) >= 2)
    {
        lua_pushvalue(L, 2);
        lua_pushcclosure(L, &GuardedHandler, 1);
        lua_replace(L, 2);
    }
    return GuardedCatch(L);
}

// The end of the set that starts at p[nAt] ('['), or len when it is not
// closed (the matcher then reports the malformed pattern itself).
size_t SetEnd(const char* p, size_t len, size_t nAt)
{
    size_t i = nAt + 1;
    if (i < len && p[i] == '^')
        ++i;
    // The first character of a set is taken as it is, even a ']'.
    do
    {
        if (i >= len)
            return len;
        i += p[i] == '%' ? 2 : 1;
    } while (i < len && p[i] != ']');
    return i >= len ? len : i + 1;
}

// An upper bound of the matching steps of a pattern over a subject of n
// characters.
double PatternWork(const char* p, size_t len, size_t n, bool bAnchors)
{
    const double fPositions = double(n) + 1;
    size_t i = 0;
    double fStarts = fPositions;
    if (bAnchors && len > 0 && p[0] == '^')
        fStarts = 1, i = 1;
    double fWays = 1;
    double fItems = 1;
    while (i < len && fStarts * fWays * fItems <= kPatternWork)
    {
        const char c = p[i];
        if (c == '(' || c == ')' || (c == '$' && i + 1 == len))
        {
            ++i;
            continue;
        }
        size_t nEnd = i + 1;
        if (c == '%' && i + 1 < len)
        {
            const char d = p[i + 1];
            if (d == 'b' || (d >= '0' && d <= '9'))
            {
                // A balance or a back reference scans the subject.
                i += d == 'b' ? 4 : 2;
                fWays *= fPositions;
                ++fItems;
                continue;
            }
            if (d == 'f')
            {
                i = i + 2 < len && p[i + 2] == '[' ? SetEnd(p, len, i + 2) : len;
                ++fItems;
                continue;
            }
            nEnd = i + 2;
        }
        else if (c == '[')
            nEnd = SetEnd(p, len, i);
        ++fItems;
        const char q = nEnd < len ? p[nEnd] : '\0';
        if (q == '*' || q == '+' || q == '-')
            fWays *= fPositions, ++nEnd;
        else if (q == '?')
            fWays *= 2, ++nEnd;
        i = nEnd;
    }
    return fStarts * fWays * fItems;
}

// The pattern (argument 2) over the subject (argument 1) within bounds;
// otherwise raises. find takes a plain search (argument 4, or a pattern
// without specials), which compares bytes only.
void CheckPattern(lua_State* L, bool bFind, bool bAnchors)
{
    const int nSubjectType = lua_type(L, 1), nPatternType = lua_type(L, 2);
    if ((nSubjectType != LUA_TSTRING && nSubjectType != LUA_TNUMBER) ||
        (nPatternType != LUA_TSTRING && nPatternType != LUA_TNUMBER))
        return; // the original reports it
    size_t n = 0, len = 0;
    lua_tolstring(L, 1, &n);
    const char* p = lua_tolstring(L, 2, &len);
    if (bFind && (lua_toboolean(L, 4) || std::strpbrk(p, kPatternSpecials) == nullptr))
    {
        if (len <= n && double(n - len + 1) * double(len) > kPlainSearchWork)
            luaL_error(L, "the search would take too much work (%d characters in %d)", int(len), int(n));
        return;
    }
    // The matcher ends the pattern at its first zero byte.
    len = std::strlen(p);
    if (len > kPatternLength)
        luaL_error(L, "the pattern is too long (%d characters, at most %d)", int(len), int(kPatternLength));
    if (PatternWork(p, len, n, bAnchors) > kPatternWork)
        luaL_error(L, "the pattern would take too much work over %d characters", int(n));
}

int GuardedFind(lua_State* L)
{
    CheckPattern(L, true, true);
    return CallOriginal(L);
}

int GuardedMatch(lua_State* L)
{
    CheckPattern(L, false, true);
    return CallOriginal(L);
}

int GuardedGmatch(lua_State* L)
{
    // gmatch reads a leading '^' as a character.
    CheckPattern(L, false, false);
    return CallOriginal(L);
}

int GuardedGsub(lua_State* L)
{
    CheckPattern(L, false, true);
    return CallOriginal(L);
}

// An empty text or count gives "" at once (the original would loop through
// the count); a result past the state's memory is refused before it is made.
int GuardedRep(lua_State* L)
{
    size_t nLength = 0;
    luaL_checklstring(L, 1, &nLength);
    const lua_Number fCount = luaL_checknumber(L, 2);
    if (nLength == 0 || !(fCount >= 1))
    {
        lua_pushliteral(L, "");
        return 1;
    }
    LuaScriptHost* pHost = LuaScriptHost::FromState(L);
    if (pHost && double(nLength) * fCount > double(pHost->GetLimits().nBytes))
        return luaL_error(L, "the repeated text would be too long");
    return CallOriginal(L);
}

// loadstring of text only: a binary chunk could break the interpreter.
int GuardedLoadString(lua_State* L)
{
    size_t nLength = 0;
    const char* pszCode = luaL_checklstring(L, 1, &nLength);
    if (nLength > 0 && pszCode[0] == LUA_SIGNATURE[0])
    {
        lua_pushnil(L);
        lua_pushliteral(L, "binary chunks are refused");
        return 2;
    }
    return CallOriginal(L);
}

// Replaces table[name] (the globals when pszTable is null) by the guard,
// which gets the original as its upvalue.
void Guard(lua_State* L, const char* pszTable, const char* pszName, lua_CFunction pfnGuard)
{
    if (pszTable)
        lua_getglobal(L, pszTable);
    else
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    if (!lua_istable(L, -1))
    {
        lua_pop(L, 1);
        return;
    }
    lua_getfield(L, -1, pszName);
    lua_pushcclosure(L, pfnGuard, 1);
    lua_setfield(L, -2, pszName);
    lua_pop(L, 1);
}
} // namespace

void LuaScriptHost::GuardLibraries()
{
    lua_State* L = m_pState;
    // Scripts come from effect files: nothing reaches the file system or the
    // process, no binary chunk is loaded (load takes its chunk in pieces),
    // and no finaliser runs script code (hooks are off in finalisers).
    for (const char* pszName : {"dofile", "loadfile", "load", "newproxy"})
    {
        lua_pushnil(L);
        lua_setglobal(L, pszName);
    }
    Guard(L, nullptr, "loadstring", &GuardedLoadString);
    Guard(L, nullptr, "pcall", &GuardedCatch);
    Guard(L, nullptr, "xpcall", &GuardedXpcall);
    Guard(L, LUA_COLIBNAME, "resume", &GuardedCatch);
    Guard(L, LUA_STRLIBNAME, "find", &GuardedFind);
    Guard(L, LUA_STRLIBNAME, "match", &GuardedMatch);
    Guard(L, LUA_STRLIBNAME, "gmatch", &GuardedGmatch);
    Guard(L, LUA_STRLIBNAME, "gsub", &GuardedGsub);
    Guard(L, LUA_STRLIBNAME, "rep", &GuardedRep);
}
