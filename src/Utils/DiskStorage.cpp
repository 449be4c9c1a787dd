/*
 * Serves the files below a root directory, for reading only. OpenFile wraps a C stream in a
 * CDiskFile, and CloseFile deletes that object, which closes the stream. Names are appended to
 * m_RootPath as they stand, so SetRootPath keeps it either empty or ending in a backslash.
 */
#include "Engine/Utils/DiskStorage.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>

#include "Engine/Utils/NamePattern.h"

namespace Storage
{
namespace
{
// Seconds between 1601-01-01 (FILETIME) and 1970-01-01.
constexpr int64_t kFileTimeToUnixSeconds = 11644473600LL;
constexpr int64_t kFileTimeTicksPerSecond = 10000000LL;

class CDiskFile : public IStorageFile
{
public:
    // Takes over an open stream. It must not be null, because the destructor closes it unchecked;
    // OpenFile checks before constructing.
    explicit CDiskFile(std::FILE* pFile) : m_pFile(pFile) {}
    // A copy would close the same stream a second time.
    CDiskFile(const CDiskFile&) = delete;
    CDiskFile& operator=(const CDiskFile&) = delete;
    ~CDiskFile() override { std::fclose(m_pFile); }

    int32_t GetSize() override
    {
        const int64_t nPosition = _ftelli64(m_pFile);
        _fseeki64(m_pFile, 0, SEEK_END);
        const int64_t nSize = _ftelli64(m_pFile);
        // Measuring moved the stream to its end; going back lets callers ask for the size between
        // two reads.
        _fseeki64(m_pFile, nPosition, SEEK_SET);
        if (nSize < 0)
            return 0;
        // A file of 3 GB reports 2147483647, not a negative number.
        return static_cast<int32_t>(std::min<int64_t>(nSize, std::numeric_limits<int32_t>::max()));
    }

    bool Read(void* pBuffer, int32_t nSize) override
    {
        if (nSize <= 0)
            return nSize == 0;
        const size_t nWanted = static_cast<size_t>(nSize);
        const size_t nRead = std::fread(pBuffer, 1, nWanted, m_pFile);
        // Clears what the file could not fill: asking for 10 bytes with 4 left gives 4 bytes, 6
        // zeros and false.
        std::memset(static_cast<uint8_t*>(pBuffer) + nRead, 0, nWanted - nRead);
        return nRead == nWanted;
    }

    int32_t GetPosition() override { return static_cast<int32_t>(_ftelli64(m_pFile)); }

    void SetPosition(int32_t nOffset) override { _fseeki64(m_pFile, nOffset, SEEK_SET); }

    // A copy of the next bytes; the position stays where it was.
    const void* GetData(int32_t nSize) override
    {
        const size_t nBytes = nSize > 0 ? static_cast<size_t>(nSize) : 0;
        // Allocates at least one byte, so a size of 0 or less still gives a valid pointer. The
        // block of the previous GetData is freed here, which ends the life of its pointer.
        m_pData.reset(new uint8_t[nBytes > 0 ? nBytes : 1]);
        const int64_t nPosition = _ftelli64(m_pFile);
        Read(m_pData.get(), static_cast<int32_t>(nBytes));
        _fseeki64(m_pFile, nPosition, SEEK_SET);
        return m_pData.get();
    }

    void ReleaseData() override { m_pData.reset(); }

private:
    std::FILE* m_pFile;
    std::unique_ptr<uint8_t[]> m_pData;
};
} // namespace

IStorageFile* CDiskStorage::OpenFile(const char* pszName)
{
    if (!pszName)
        return nullptr;
    std::FILE* pFile = std::fopen((m_RootPath + pszName).c_str(), "rb");
    return pFile ? new CDiskFile(pFile) : nullptr;
}

void CDiskStorage::CloseFile(IStorageFile* pFile)
{
    delete pFile;
}

bool CDiskStorage::Enumerate(const char* pszPattern, std::vector<std::string>* pNames)
{
    std::regex pattern;
    if (!CompileNamePattern(pszPattern, "CDiskStorage::Enumerate", pattern))
        return false;

    WIN32_FIND_DATAA found;
    const HANDLE hFind = FindFirstFileA((m_RootPath + "*").c_str(), &found);
    if (hFind == INVALID_HANDLE_VALUE)
        return false;
    // Without a list the call only tells whether the directory can be searched. With one, the
    // result is true even if no name matched.
    if (pNames)
    {
        do
        {
            if (MatchesName(pattern, found.cFileName))
                pNames->push_back(found.cFileName);
        } while (FindNextFileA(hFind, &found));
    }
    FindClose(hFind);
    return true;
}

int64_t CDiskStorage::GetModificationTime(const char* pszName)
{
    WIN32_FILE_ATTRIBUTE_DATA attributes;
    if (!pszName || !GetFileAttributesExA((m_RootPath + pszName).c_str(), GetFileExInfoStandard, &attributes))
        return 0;
    // FILETIME counts 100 ns ticks in two 32-bit halves. 116444736000000000 ticks are 11644473600
    // seconds, which gives 0, the start of 1970.
    const int64_t nTicks = (static_cast<int64_t>(attributes.ftLastWriteTime.dwHighDateTime) << 32) |
                           attributes.ftLastWriteTime.dwLowDateTime;
    return nTicks / kFileTimeTicksPerSecond - kFileTimeToUnixSeconds;
}

void CDiskStorage::SetRootPath(const std::string& path)
{
    m_RootPath = path;
    if (!m_RootPath.empty() && m_RootPath.back() != '\\')
        m_RootPath += '\\';
}
} // namespace Storage
