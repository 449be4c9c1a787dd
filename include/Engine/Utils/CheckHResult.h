#pragma once
// The checked call for COM and system results outside Direct3D: a failure
// is logged with the place, the call, the system's text for the code and the
// code in hex, in every build. Success codes (S_FALSE) pass.
// Unexpected internal failures have one fixed line of their own,
// "Error in <source>, line <n>", written only by LogErrorAt.

#include <windows.h>

// True when SUCCEEDED(hr); otherwise logs
// "<where>: <call> failed: <text> (0x<hr>)" and returns false.
bool CheckHResult(HRESULT hr, const char* pszWhere, const char* pszCall);

// HR_CHECK("Class::Method", pUnknown->QueryInterface(...)) is true on success.
#define HR_CHECK(where, call) CheckHResult((call), (where), #call)

// Logs "Error in <source>, line <line>". The source is the name the log
// gives the file: a path that stays the same when the file moves.
void LogErrorAt(const char* pszSource, unsigned nLine);

// True when SUCCEEDED(hr); otherwise LogErrorAt(source, line) and false.
bool CheckHResultAt(HRESULT hr, const char* pszSource, unsigned nLine);

// LOG_ERROR_AT(kSource) for a failure that is no call's result.
#define LOG_ERROR_AT(source) LogErrorAt((source), static_cast<unsigned>(__LINE__))

// HR_CHECK_AT(kSource, call) where the log's text for a failure is the fixed
// "Error in" line of the checking line.
#define HR_CHECK_AT(source, call) CheckHResultAt((call), (source), static_cast<unsigned>(__LINE__))
