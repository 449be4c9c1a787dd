#pragma once
// Helpers of the effect tests: the log without its time stamps, and effect
// texts loaded in one call.

#include <algorithm>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "Engine/Utils/Storage.h"

#include "Engine/Graphics/Effects/Effect.h"
#include "Graphics/Effects/EffectLoader.h"

// The text with the "HH:MM:SS:mmmm - " stamp removed from every line start.
inline std::string Unstamped(const std::string& text)
{
    constexpr size_t kStampLength = 16;
    std::string result;
    bool bLineStart = true;
    for (size_t nAt = 0; nAt < text.size();)
    {
        if (bLineStart && text.size() - nAt >= kStampLength && text[nAt + 2] == ':' &&
            text.compare(nAt + 13, 3, " - ") == 0)
        {
            nAt += kStampLength;
            bLineStart = false;
            continue;
        }
        bLineStart = text[nAt] == '\n';
        result += text[nAt++];
    }
    return result;
}

struct LoadedEffect
{
    Effect effect;
    bool bLoaded = false;
    std::vector<std::string> messages;
};

inline LoadedEffect LoadEffectText(const std::string& text)
{
    LoadedEffect result;
    EffectLoader loader;
    result.bLoaded = loader.Load(text.data(), text.size(), result.effect);
    result.messages = loader.GetMessages();
    return result;
}

// Files held in memory, listed by whole-name matches that ignore case as
// the program's storages do.
class MemoryStorage : public Storage::IStorage
{
public:
    std::map<std::string, std::string> files;

    Storage::IStorageFile* OpenFile(const char* pszName) override
    {
        const auto found = pszName ? files.find(pszName) : files.end();
        return found == files.end() ? nullptr : new File(found->second);
    }
    void CloseFile(Storage::IStorageFile* pFile) override { delete pFile; }
    bool Enumerate(const char* pszPattern, std::vector<std::string>* pNames) override
    {
        try
        {
            const std::regex pattern(pszPattern, std::regex::ECMAScript | std::regex::icase);
            bool bFound = false;
            for (const auto& [name, content] : files)
                if (std::regex_match(name, pattern))
                {
                    bFound = true;
                    if (pNames)
                        pNames->push_back(name);
                }
            return bFound;
        }
        catch (const std::regex_error&)
        {
            return false;
        }
    }

private:
    class File : public Storage::IStorageFile
    {
    public:
        explicit File(const std::string& content) : m_Content(content) {}
        int32_t GetSize() override { return static_cast<int32_t>(m_Content.size()); }
        bool Read(void* pBuffer, int32_t nSize) override
        {
            const size_t nAvailable = m_nPosition < m_Content.size() ? m_Content.size() - m_nPosition : 0;
            const size_t nCopied = std::min(nAvailable, static_cast<size_t>(nSize));
            std::memcpy(pBuffer, m_Content.data() + m_nPosition, nCopied);
            std::memset(static_cast<char*>(pBuffer) + nCopied, 0, static_cast<size_t>(nSize) - nCopied);
            m_nPosition += nCopied;
            return nCopied == static_cast<size_t>(nSize);
        }
        int32_t GetPosition() override { return static_cast<int32_t>(m_nPosition); }
        void SetPosition(int32_t nOffset) override { m_nPosition = std::min<size_t>(nOffset, m_Content.size()); }
        const void* GetData(int32_t nSize) override
        {
            m_Data = m_Content.substr(m_nPosition);
            m_Data.resize(static_cast<size_t>(nSize));
            return m_Data.data();
        }
        void ReleaseData() override { m_Data.clear(); }

    private:
        std::string m_Content;
        std::string m_Data;
        size_t m_nPosition = 0;
    };
};
