/*
 * Gives a test its own place in the registry, with helpers that write and read raw values there.
 * The constructor removes what an earlier run may have left before it creates the key, and the
 * destructor removes it again. The helpers take a sub key relative to that key, with "" for the
 * key itself, and open and close a handle of their own, so none stays open between calls.
 */
#pragma once
// A key of its own under HKEY_CURRENT_USER\Software\AshgroveTests for one
// test, deleted with everything below it at the end.

#include <windows.h>

#include <string>
#include <vector>

class ScratchRegistryKey
{
public:
    explicit ScratchRegistryKey(const std::string& name) : m_Path("Software\\AshgroveTests\\" + name)
    {
        RegDeleteTreeA(HKEY_CURRENT_USER, m_Path.c_str());
        HKEY hKey = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, m_Path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &hKey,
                            nullptr) == ERROR_SUCCESS)
            RegCloseKey(hKey);
    }
    ~ScratchRegistryKey()
    {
        RegDeleteTreeA(HKEY_CURRENT_USER, m_Path.c_str());
        // RegDeleteKeyA fails on a key that still has sub keys, so the common parent stays while
        // another scratch key lies below it.
        RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\AshgroveTests");
    }
    // A copy's destructor would delete the key while the other object still uses it.
    ScratchRegistryKey(const ScratchRegistryKey&) = delete;
    ScratchRegistryKey& operator=(const ScratchRegistryKey&) = delete;

    const std::string& Path() const { return m_Path; }
    std::string Path(const std::string& subKey) const { return m_Path + "\\" + subKey; }

    // Stores the bytes as they are, with no terminator added.
    bool SetRaw(const std::string& subKey, const std::string& name, DWORD nType, const void* pData, DWORD nSize) const
    {
        HKEY hKey = nullptr;
        if (RegCreateKeyExA(HKEY_CURRENT_USER, Join(subKey).c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &hKey,
                            nullptr) != ERROR_SUCCESS)
            return false;
        const bool bSet =
            RegSetValueExA(hKey, name.c_str(), 0, nType, static_cast<const BYTE*>(pData), nSize) == ERROR_SUCCESS;
        RegCloseKey(hKey);
        return bSet;
    }
    bool SetText(const std::string& subKey, const std::string& name, const std::string& text) const
    {
        // The added 1 stores the terminator as well: "2: 42" takes 6 bytes.
        return SetRaw(subKey, name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
    }

    // The value's type and bytes; false when it is missing.
    bool GetRaw(const std::string& subKey, const std::string& name, DWORD& nType, std::string& data) const
    {
        HKEY hKey = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, Join(subKey).c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
            return false;
        // A value of more than 4,096 bytes fails the query and gives false, just as a missing one
        // does.
        std::vector<char> buffer(4096);
        DWORD nSize = static_cast<DWORD>(buffer.size());
        const bool bRead = RegQueryValueExA(hKey, name.c_str(), nullptr, &nType, reinterpret_cast<BYTE*>(buffer.data()),
                                            &nSize) == ERROR_SUCCESS;
        RegCloseKey(hKey);
        // The query has set nSize to the stored length, so a stored terminator ends up in data.
        if (bRead)
            data.assign(buffer.data(), nSize);
        return bRead;
    }
    bool HasKey(const std::string& subKey) const
    {
        HKEY hKey = nullptr;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, Join(subKey).c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
            return false;
        RegCloseKey(hKey);
        return true;
    }
    // Counts the values directly in the key, not those of its sub keys. A key that cannot be
    // opened also gives 0, so HasKey is needed to tell it from one without values.
    DWORD ValueCount(const std::string& subKey) const
    {
        HKEY hKey = nullptr;
        DWORD nCount = 0;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, Join(subKey).c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
            return 0;
        RegQueryInfoKeyA(hKey, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &nCount, nullptr, nullptr, nullptr,
                         nullptr);
        RegCloseKey(hKey);
        return nCount;
    }

private:
    // Path alone would leave a trailing backslash for an empty sub key.
    std::string Join(const std::string& subKey) const { return subKey.empty() ? m_Path : Path(subKey); }

    std::string m_Path;
};
