#include "Engine/Reporting/UsageIdentity.h"

#include <objbase.h>

#include <climits>

#include "Engine/Utils/CheckHResult.h"
#include "Engine/Utils/Format.h"
#include "Engine/Utils/Log.h"
#include "Engine/Utils/Registry.h"
#include "Engine/Utils/RegistryKeys.h"

namespace
{
// The count after the stored one; false when the text is not decimal digits
// alone or the next count would pass the signed 32-bit range.
bool NextSessionCount(const std::string& stored, int& nNext)
{
    if (stored.empty())
        return false;
    long long nCount = 0;
    for (const char c : stored)
    {
        if (c < '0' || c > '9')
            return false;
        nCount = nCount * 10 + (c - '0');
        if (nCount >= INT_MAX)
            return false;
    }
    nNext = static_cast<int>(nCount) + 1;
    return true;
}
} // namespace

std::string GetClientGuid(bool& bCreated)
{
    bCreated = false;
    std::string clientId;
    if (SUCCEEDED(RegistryReadString(HKEY_LOCAL_MACHINE, RegistryKeys::kMaker, "ClientGuid", clientId, true)))
        return clientId;

    GUID guid = {};
    if (!HR_CHECK("GetClientGuid", CoCreateGuid(&guid)))
        return std::string();
    clientId = FormatString("%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X", static_cast<unsigned>(guid.Data1),
                            guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3],
                            guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    if (!HR_CHECK("GetClientGuid",
                  RegistryWriteString(HKEY_LOCAL_MACHINE, RegistryKeys::kMaker, "ClientGuid", clientId, true)))
        return std::string();
    bCreated = true;
    return clientId;
}

int ReadSessionCount()
{
    std::string stored;
    int nCount = 1;
    if (SUCCEEDED(RegistryReadString(HKEY_LOCAL_MACHINE, RegistryKeys::kMaker, "SessionCount", stored, true)))
    {
        if (!NextSessionCount(stored, nCount))
            g_Log.Printf("ReadSessionCount: \"%s\" is no session count; counting starts again at 1\n", stored.c_str());
    }
    RegistryWriteString(HKEY_LOCAL_MACHINE, RegistryKeys::kMaker, "SessionCount", std::to_string(nCount), true);
    return nCount;
}

bool ReadDisableAnalytics()
{
    std::string stored;
    return SUCCEEDED(RegistryReadString(HKEY_LOCAL_MACHINE, RegistryKeys::kMaker, "DisableAnalytics", stored, true));
}
