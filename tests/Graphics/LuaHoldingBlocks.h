#pragma once
// Blocks that once held the Lua host for ever or broke it, each with a text
// its log line holds; the sandbox tests and the native sanitizer run of the
// host (tools/host/luafuzz) both run them. The library "Loop" is a file
// whose chunk never ends.

struct HoldingBlock
{
    const char* pszName;
    const char* pszCode;
    const char* pszMessage;
};

inline constexpr HoldingBlock kHoldingBlocks[] = {
    {"LoopInsidePcall", "while true do pcall(function() while true do end end) end", "ran too long"},
    {"LoopInsideXpcall", "while true do xpcall(function() while true do end end, function(e) return e end) end",
     "ran too long"},
    {"LoopInsideXpcallHandler", "xpcall(error, function() while true do end end)", "ran too long"},
    {"LoopInsideCoroutine", "while true do coroutine.resume(coroutine.create(function() while true do end end)) end",
     "ran too long"},
    {"LoopInsideLibrary", "while true do require('Loop') end", "ran too long"},
    {"LoopingFinaliser",
     "local p = newproxy(true) getmetatable(p).__gc = function() while true do end end p = nil collectgarbage()",
     "newproxy"},
    {"BacktrackingPattern", "string.find(('a'):rep(40), ('a?'):rep(40) .. ('a'):rep(40))", "too much work"},
    {"BacktrackingMethod", "local s = ('a'):rep(40) s:match(('a?'):rep(40) .. ('a'):rep(40))", "too much work"},
    {"BacktrackingGsub", "string.gsub(('a'):rep(5000), '.-.-.-b', '')", "too much work"},
    {"BacktrackingGmatch", "for w in string.gmatch(('a'):rep(5000), '.-.-.-b') do end", "too much work"},
    {"LongPattern", "string.find(('a'):rep(300000), ('a?'):rep(300000))", "pattern is too long"},
    {"LongPlainNeedle", "local s = ('a'):rep(400000) string.find(s, s:sub(1, 200000) .. 'b', 1, true)",
     "too much work"},
    {"BinaryChunk", "assert(loadstring(string.dump(function() return 1 end)))", "binary chunks are refused"},
    {"ReaderLoad", "load(function() return nil end)", "'load'"},
};
