#include "Engine/Graphics/CheckResult.h"

#include "Engine/Graphics/DXErrorString.h"
#include "Engine/Utils/Log.h"

bool CheckResult(HRESULT hr, const char* pszWhere, const char* pszCall)
{
    if (SUCCEEDED(hr))
        return true;
    g_Log.Printf("%s: %s failed: %s (0x%08lX)\n", pszWhere ? pszWhere : "?", pszCall ? pszCall : "?",
                 DXGetErrorString(hr), static_cast<unsigned long>(hr));
    return false;
}
