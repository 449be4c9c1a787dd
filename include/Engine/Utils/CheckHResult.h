#pragma once
// The checked call for COM and system results outside Direct3D: a failure
// is logged with the place, the call, the system's text for the code and the
// code in hex, in every build. Success codes (S_FALSE) pass.

#include <windows.h>

// True when SUCCEEDED(hr); otherwise logs
// "<where>: <call> failed: <text> (0x<hr>)" and returns false.
bool CheckHResult(HRESULT hr, const char* pszWhere, const char* pszCall);

// HR_CHECK("Class::Method", pUnknown->QueryInterface(...)) is true on success.
#define HR_CHECK(where, call) CheckHResult((call), (where), #call)
