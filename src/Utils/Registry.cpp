/*
 * Reads, writes and deletes single registry values, opening and closing the key within the same
 * call so that no handle outlives it. Reads go through one helper that checks the value type and
 * returns raw bytes, which the callers turn into text or a number. Failures of the individual
 * steps are folded into E_FAIL, and the access flags decide whether the 32-bit or 64-bit view is
 * used.
 */
#include "Engine/Utils/Registry.h"

#include <cstring>
#include <vector>

#include "Engine/Utils/OSUtils.h"

namespace
{
// Opens the key, reads the value's type and data, and closes the key; true
// only when all of it succeeded and the type is the expected one.
bool ReadValue(HKEY hRoot, const std::string& subKey, const std::string& valueName, DWORD nExpectedType, REGSAM access,
               std::vector<BYTE>& data)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(hRoot, subKey.c_str(), 0, access, &hKey) != ERROR_SUCCESS)
        return false;

    DWORD nType = 0;
    DWORD nSize = 0;
    // Asking without a buffer gives the type and size first, so a value of another type is refused
    // before memory is set aside for it.
    bool bRead = RegQueryValueExA(hKey, valueName.c_str(), nullptr, &nType, nullptr, &nSize) == ERROR_SUCCESS &&
                 nType == nExpectedType;
    if (bRead)
    {
        data.resize(nSize);
        // The value may change between the two calls. A new type is caught by the second check,
        // and data that outgrew the buffer makes the call fail.
        bRead = RegQueryValueExA(hKey, valueName.c_str(), nullptr, &nType, data.data(), &nSize) == ERROR_SUCCESS &&
                nType == nExpectedType;
        // The second call reports the bytes it delivered, so a value that shrank leaves no extra
        // zero bytes behind.
        data.resize(nSize);
    }
    const bool bClosed = RegCloseKey(hKey) == ERROR_SUCCESS;
    return bRead && bClosed;
}

HRESULT ReadString(HKEY hRoot, const std::string& subKey, const std::string& valueName, std::string& value,
                   REGSAM access)
{
    std::vector<BYTE> data;
    if (!ReadValue(hRoot, subKey, valueName, REG_SZ, access, data))
        return E_FAIL;
    // No data leaves the output alone; a lone zero is an empty text. Older
    // data may lack its terminating zero.
    if (!data.empty())
    {
        const char* pText = reinterpret_cast<const char*>(data.data());
        value.assign(pText, strnlen(pText, data.size()));
    }
    return S_OK;
}
} // namespace

REGSAM RegistryAccess(REGSAM access, bool bUse64BitView)
{
    // Windows shows a 32-bit program its own view of some keys, and the flag asks for the 64-bit
    // one instead. It is added only on 64-bit Windows; otherwise the access mask passes through
    // unchanged.
    return bUse64BitView && Is64BitWindows() ? access | KEY_WOW64_64KEY : access;
}

HRESULT RegistryReadString(HKEY hRoot, const std::string& subKey, const std::string& valueName, std::string& value,
                           bool bUse64BitView)
{
    return ReadString(hRoot, subKey, valueName, value, RegistryAccess(KEY_READ, bUse64BitView));
}

HRESULT RegistryReadString32BitView(HKEY hRoot, const std::string& subKey, const std::string& valueName,
                                    std::string& value)
{
    // The view is named explicitly, because a 64-bit program would read the 64-bit one by default.
    return ReadString(hRoot, subKey, valueName, value, KEY_READ | KEY_WOW64_32KEY);
}

HRESULT RegistryReadDword(HKEY hRoot, const std::string& subKey, const std::string& valueName, DWORD* pValue,
                          bool bUse64BitView)
{
    std::vector<BYTE> data;
    // The registry does not force a REG_DWORD to hold four bytes, so the size is checked before
    // the copy. On failure the caller's variable keeps its value.
    if (!pValue || !ReadValue(hRoot, subKey, valueName, REG_DWORD, RegistryAccess(KEY_READ, bUse64BitView), data) ||
        data.size() != sizeof(DWORD))
        return E_FAIL;
    std::memcpy(pValue, data.data(), sizeof(DWORD));
    return S_OK;
}

HRESULT RegistryWriteString(HKEY hRoot, const std::string& subKey, const std::string& valueName,
                            const std::string& value, bool bUse64BitView)
{
    HKEY hKey = nullptr;
    char szClass[] = "";
    if (RegCreateKeyExA(hRoot, subKey.c_str(), 0, szClass, REG_OPTION_NON_VOLATILE,
                        RegistryAccess(KEY_SET_VALUE, bUse64BitView), nullptr, &hKey, nullptr) != ERROR_SUCCESS)
        return E_FAIL;
    // The length is counted up to the first zero byte, plus one for the zero itself: "ab" is
    // stored as 3 bytes, and so is a string holding "ab", a zero and more text.
    const LONG nResult =
        RegSetValueExA(hKey, valueName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>(std::strlen(value.c_str()) + 1));
    // The flush asks for the change to reach the disk before returning. Its result does not affect
    // the outcome, which depends on the write alone.
    RegFlushKey(hKey);
    RegCloseKey(hKey);
    return nResult == ERROR_SUCCESS ? S_OK : E_FAIL;
}

HRESULT RegistryDeleteValue(HKEY hRoot, const std::string& subKey, const std::string& valueName, bool bUse64BitView)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(hRoot, subKey.c_str(), 0, RegistryAccess(KEY_SET_VALUE, bUse64BitView), &hKey) != ERROR_SUCCESS)
        return E_FAIL;
    // A value that does not exist counts as a failure, and the key is closed in either case.
    const bool bDeleted = RegDeleteValueA(hKey, valueName.c_str()) == ERROR_SUCCESS;
    const bool bClosed = RegCloseKey(hKey) == ERROR_SUCCESS;
    return bDeleted && bClosed ? S_OK : E_FAIL;
}
