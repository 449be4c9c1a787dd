#pragma once
// Keeps one key (of HKEY_LOCAL_MACHINE, or the root given; the native view,
// or the one given) as
// a test found it: the test may change its values or remove them all, and
// the end puts back what was there, removing the key again when it did not
// exist.

#include <windows.h>

#include <map>
#include <string>
#include <vector>

class KeySnapshot
{
public:
    // A value as stored: type and bytes.
    struct Value
    {
        DWORD nType = 0;
        std::vector<BYTE> data;
        // The text without the terminator it may carry.
        std::string Text() const
        {
            std::string text(data.begin(), data.end());
            if (!text.empty() && text.back() == '\0')
                text.pop_back();
            return text;
        }
    };

    explicit KeySnapshot(const char* pszPath, REGSAM view = KEY_WOW64_64KEY, HKEY hRoot = HKEY_LOCAL_MACHINE)
        : m_hRoot(hRoot), m_Path(pszPath), m_View(view)
    {
        m_bExisted = ReadValues(m_Values);
    }
    ~KeySnapshot()
    {
        Clear();
        if (!m_bExisted)
        {
            RegDeleteKeyExA(m_hRoot, m_Path.c_str(), m_View, 0);
            return;
        }
        for (const auto& [name, value] : m_Values)
            Set(name, value.nType, value.data.data(), static_cast<DWORD>(value.data.size()));
    }
    KeySnapshot(const KeySnapshot&) = delete;
    KeySnapshot& operator=(const KeySnapshot&) = delete;

    // Removes every value of the key.
    void Clear() const
    {
        HKEY hKey = Open(KEY_READ | KEY_SET_VALUE);
        if (!hKey)
            return;
        char name[16384];
        for (DWORD nNameSize = sizeof(name);
             RegEnumValueA(hKey, 0, name, &nNameSize, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
             nNameSize = sizeof(name))
        {
            if (RegDeleteValueA(hKey, name) != ERROR_SUCCESS)
                break;
        }
        RegCloseKey(hKey);
    }
    // Removes the key itself; it must have no sub keys.
    void Remove() const
    {
        Clear();
        RegDeleteKeyExA(m_hRoot, m_Path.c_str(), m_View, 0);
    }
    bool Exists() const
    {
        const HKEY hKey = Open(KEY_READ);
        if (hKey)
            RegCloseKey(hKey);
        return hKey != nullptr;
    }

    // Stores the bytes as they are: no terminator is added.
    bool Set(const std::string& name, DWORD nType, const void* pData, DWORD nSize) const
    {
        HKEY hKey = nullptr;
        if (RegCreateKeyExA(m_hRoot, m_Path.c_str(), 0, nullptr, 0, KEY_SET_VALUE | m_View, nullptr, &hKey, nullptr) !=
            ERROR_SUCCESS)
            return false;
        const bool bSet =
            RegSetValueExA(hKey, name.c_str(), 0, nType, static_cast<const BYTE*>(pData), nSize) == ERROR_SUCCESS;
        RegCloseKey(hKey);
        return bSet;
    }
    bool SetText(const std::string& name, const std::string& text) const
    {
        return Set(name, REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
    }
    bool Delete(const std::string& name) const
    {
        HKEY hKey = Open(KEY_SET_VALUE);
        if (!hKey)
            return false;
        const bool bDeleted = RegDeleteValueA(hKey, name.c_str()) == ERROR_SUCCESS;
        RegCloseKey(hKey);
        return bDeleted;
    }

    // Every value now in the key, by name.
    std::map<std::string, Value> Read() const
    {
        std::map<std::string, Value> values;
        ReadValues(values);
        return values;
    }

private:
    // False when the key does not exist.
    bool ReadValues(std::map<std::string, Value>& values) const
    {
        const HKEY hKey = Open(KEY_READ);
        if (!hKey)
            return false;
        for (DWORD i = 0;; ++i)
        {
            char name[16384];
            DWORD nNameSize = sizeof(name);
            DWORD nType = 0;
            DWORD nDataSize = 0;
            if (RegEnumValueA(hKey, i, name, &nNameSize, nullptr, &nType, nullptr, &nDataSize) != ERROR_SUCCESS)
                break;
            Value& value = values[name];
            value.nType = nType;
            value.data.resize(nDataSize);
            RegQueryValueExA(hKey, name, nullptr, nullptr, value.data.data(), &nDataSize);
        }
        RegCloseKey(hKey);
        return true;
    }

    HKEY Open(REGSAM access) const
    {
        HKEY hKey = nullptr;
        if (RegOpenKeyExA(m_hRoot, m_Path.c_str(), 0, access | m_View, &hKey) != ERROR_SUCCESS)
            return nullptr;
        return hKey;
    }

    HKEY m_hRoot;
    std::string m_Path;
    REGSAM m_View;
    bool m_bExisted = false;
    std::map<std::string, Value> m_Values;
};
