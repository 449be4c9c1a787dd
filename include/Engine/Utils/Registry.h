#pragma once
// Single registry values. Every call returns S_OK or E_FAIL, never throws
// and never logs.

#include <windows.h>

#include <string>

// The access mask with KEY_WOW64_64KEY added when the 64-bit view is asked
// for and the system is 64-bit.
REGSAM RegistryAccess(REGSAM access, bool bUse64BitView);

// Reads a REG_SZ value: the text up to its first zero byte. A value with no
// data at all succeeds and leaves the output as it was; on failure it is
// unchanged too.
HRESULT RegistryReadString(HKEY hRoot, const std::string& subKey, const std::string& valueName, std::string& value,
                           bool bUse64BitView);
// RegistryReadString in the 32-bit view, where a 32-bit installer writes on
// 64-bit Windows.
HRESULT RegistryReadString32BitView(HKEY hRoot, const std::string& subKey, const std::string& valueName,
                                    std::string& value);
// Reads a REG_DWORD value; on failure the output is unchanged.
HRESULT RegistryReadDword(HKEY hRoot, const std::string& subKey, const std::string& valueName, DWORD* pValue,
                          bool bUse64BitView);
// Creates the key if needed and writes the text as REG_SZ with its zero,
// flushed to disk.
HRESULT RegistryWriteString(HKEY hRoot, const std::string& subKey, const std::string& valueName,
                            const std::string& value, bool bUse64BitView);
HRESULT RegistryDeleteValue(HKEY hRoot, const std::string& subKey, const std::string& valueName, bool bUse64BitView);
