// The functions meta-effect scripts call: print, require, PrintToLog and
// the reads of the variable table. Lua is C: an error longjmps over this
// code, so each function does its C++ work in a helper that catches every
// exception and leaves nothing alive, and only then raises.

#include <lua.hpp>

#include <cctype>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "Engine/Utils/Log.h"
#include "Engine/Utils/Storage.h"
#include "Graphics/Effects/LuaScriptHost.h"

namespace
{
constexpr size_t kErrorSize = 512;
// What one block may print; the output lives outside the state's capped
// memory.
constexpr size_t kMaxOutput = 16u << 20;

// The argument as text when it is a string or a number.
bool ArgumentText(lua_State* L, int nIndex, std::string& text)
{
    const int nType = lua_type(L, nIndex);
    if (nType != LUA_TSTRING && nType != LUA_TNUMBER)
        return false;
    size_t nLength = 0;
    const char* pszText = lua_tolstring(L, nIndex, &nLength);
    text.assign(pszText, nLength);
    return true;
}

void SetError(char* pszError, const char* pszText)
{
    std::snprintf(pszError, kErrorSize, "%s", pszText);
}

// The name with every character a regular expression reads specially
// escaped, so that it only ever names itself.
std::string EscapePattern(const std::string& name)
{
    std::string escaped;
    for (const char c : name)
    {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

// Runs every file the storage has under the candidate name.
void LoadLibraries(LuaScriptHost& host, const std::string& candidate)
{
    LuaMetaContext& context = host.Context();
    if (!context.pStorage)
        return;
    std::vector<std::string> files;
    context.pStorage->Enumerate(EscapePattern(candidate).c_str(), &files);
    for (const std::string& file : files)
    {
        Storage::IStorageFile* pFile = context.pStorage->OpenFile(file.c_str());
        if (!pFile)
            continue;
        const int32_t nSize = pFile->GetSize();
        std::string code(nSize > 0 ? static_cast<size_t>(nSize) : 0, '\0');
        if (nSize > 0)
            pFile->Read(&code[0], nSize);
        context.pStorage->CloseFile(pFile);
        std::string error;
        if (!host.Run(code, "@" + file, error))
            g_Log.Printf("Error LoadLuaLibraries in file '%s' = %i: %s\n", file.c_str(), 1, error.c_str());
    }
}

// Calls each(text) for the arguments in order; false after an error at the
// first that is not a string or a number, or when each gives false.
template <class TEach>
bool ForEachArgument(lua_State* L, char* pszError, TEach each)
{
    const int nCount = lua_gettop(L);
    std::string text;
    for (int i = 1; i <= nCount; ++i)
    {
        if (!ArgumentText(L, i, text))
        {
            SetError(pszError, "incorrect argument");
            return false;
        }
        if (!each(text))
            return false;
    }
    return true;
}

bool DoPrint(lua_State* L, char* pszError)
{
    LuaScriptHost* pHost = LuaScriptHost::FromState(L);
    return ForEachArgument(L, pszError,
                           [&](const std::string& text)
                           {
                               if (!pHost)
                                   return true;
                               if (pHost->Context().output.size() + text.size() > kMaxOutput)
                               {
                                   SetError(pszError, "the output is too long");
                                   return false;
                               }
                               pHost->Context().output += text;
                               return true;
                           });
}

bool DoPrintToLog(lua_State* L, char* pszError)
{
    LuaScriptHost* pHost = LuaScriptHost::FromState(L);
    return ForEachArgument(L, pszError,
                           [&](const std::string& text)
                           {
                               g_Log.Printf("%s(%i) ", pHost ? pHost->Context().fileName.c_str() : "",
                                            pHost ? pHost->Context().nBlock : 0);
                               g_Log.Printf("- %s \n", text.c_str());
                               return true;
                           });
}

bool DoRequire(lua_State* L, char* pszError)
{
    LuaScriptHost* pHost = LuaScriptHost::FromState(L);
    if (!pHost)
        return true;
    return ForEachArgument(L, pszError,
                           [&](const std::string& name)
                           {
                               for (const std::string& pattern : pHost->Context().packagePatterns)
                               {
                                   std::string candidate;
                                   for (const char c : pattern)
                                       candidate += c == '?' ? name : std::string(1, c);
                                   // The storage ignores case, and so does the once-only rule.
                                   std::string key = candidate;
                                   for (char& c : key)
                                       c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                                   if (!pHost->Context().loadedFiles.insert(key).second)
                                       continue;
                                   LoadLibraries(*pHost, candidate);
                                   // A library that was stopped ends the block too.
                                   if (pHost->IsStopped())
                                   {
                                       SetError(pszError, pHost->GetStopMessage());
                                       return false;
                                   }
                               }
                               return true;
                           });
}

// Runs a host function's C++ work, turning an exception into its error, and
// raises the error only once the work and everything it made are gone.
int RunHostFunction(lua_State* L, bool (*pfnWork)(lua_State*, char*))
{
    char error[kErrorSize] = "";
    bool bDone = false;
    try
    {
        bDone = pfnWork(L, error);
    }
    catch (const std::exception& e)
    {
        SetError(error, e.what());
    }
    if (!bDone)
        return luaL_error(L, "%s", error);
    return 0;
}

// Pushes the value; false when the key is to be handed back unchanged.
bool DoVariableIndex(lua_State* L, char* pszError, lua_Number& value)
{
    try
    {
        std::string name;
        if (!ArgumentText(L, 2, name))
            return false;
        value = 0;
        LuaScriptHost* pHost = LuaScriptHost::FromState(L);
        if (!pHost || !pHost->Context().pVariables)
        {
            if (pHost)
                pHost->Context().missingVariables.insert(name);
            return true;
        }
        const LuaVariableTable& table = *pHost->Context().pVariables;
        const auto found = table.find(name);
        if (found == table.end())
            pHost->Context().missingVariables.insert(name);
        else if (found->second)
            value = *found->second;
        return true;
    }
    catch (const std::exception& e)
    {
        SetError(pszError, e.what());
        value = 0;
        return true;
    }
}
} // namespace

int LuaPrint(lua_State* L)
{
    return RunHostFunction(L, &DoPrint);
}

int LuaPrintToLog(lua_State* L)
{
    return RunHostFunction(L, &DoPrintToLog);
}

int LuaRequire(lua_State* L)
{
    return RunHostFunction(L, &DoRequire);
}

int LuaVariableIndex(lua_State* L)
{
    char error[kErrorSize] = "";
    lua_Number value = 0;
    if (!DoVariableIndex(L, error, value))
    {
        lua_pushvalue(L, 2);
        return 1;
    }
    if (error[0])
        return luaL_error(L, "%s", error);
    lua_pushnumber(L, value);
    return 1;
}

void ConfigureMetaEffectHost(LuaScriptHost& host, Storage::IStorage* pStorage)
{
    host.Context().pStorage = pStorage;
    host.Context().packagePatterns.push_back("?.lua");
    host.Context().packagePatterns.push_back("?");
    host.SetVariableTableName("Variable");
    host.RegisterFunction(&LuaPrintToLog, "PrintToLog");
    host.RegisterFunction(&LuaRequire, "require");
    host.RegisterFunction(&LuaPrint, "print");
}
