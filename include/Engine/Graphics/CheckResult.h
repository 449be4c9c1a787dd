#pragma once
// The checked call for Direct3D, D3DX and DirectX results: a failure is
// logged with the place, the call, the result's symbolic name and its hex
// code, in every build. Success codes (D3DOK_NOAUTOGEN, S_FALSE) pass.
// Where a failure's message is a fixed text of the system, log that instead.

#include <windows.h>

#include "Engine/Utils/CheckHResult.h"

// True when SUCCEEDED(hr); otherwise logs
// "<where>: <call> failed: <name> (0x<hr>)" and returns false.
bool CheckResult(HRESULT hr, const char* pszWhere, const char* pszCall);

// D3D_CHECK("Material::Create", pDevice->CreateTexture(...)) is true on
// success; after a failure the caller leaves its member empty and goes on.
#define D3D_CHECK(where, call) CheckResult((call), (where), #call)

// True when SUCCEEDED(hr); otherwise logs pszText, the system's own line for
// this failure, with the result's symbolic name in place of its "%s" when it
// has one.
bool CheckResultText(HRESULT hr, const char* pszText);

// D3D_CHECK_AT(kSource, pDevice->SetViewport(...)) where the log's text for
// the failure is the fixed "Error in <source>, line <n>" of the checking line.
#define D3D_CHECK_AT(source, call) HR_CHECK_AT(source, call)
