/*
 * Serves named blocks out of one pack file that stays open between calls. Opening a pack reads its
 * directory into a map from name to block offset, checking the offsets and sizes on the way;
 * opening a name then seeks to the block and copies it into memory. Both steps move the position
 * of the same pack file, so they must not run at the same time. The storage that supplied the pack
 * has to outlive this object or the next pack opened, because it is needed to close the file.
 */
#include "Utils/SSSFileStorage.h"

#include <cstring>
#include <memory>

#include "Engine/Utils/Log.h"
#include "Utils/MemoryFile.h"
#include "Engine/Utils/NamePattern.h"

namespace Storage
{
namespace
{
constexpr uint32_t kSizeFieldBytes = 4;
constexpr uint32_t kCountFieldBytes = 2;

struct TTypeWord
{
    const char* pszTypeCode;
    const char* pszWord;
};

constexpr TTypeWord kTypeWords[] = {
    {"GO", "object"}, {"C", "camera"}, {"L", "light"}, {"M", "material"}, {"Env", "environment"},
};

// An entry "Lamp" of type "L" gets the key "Lamp+light", so a camera of the same name can stand
// beside it. A type code outside the table leaves the name as it is.
std::string DirectoryKey(const std::string& name, const std::string& typeCode)
{
    for (const TTypeWord& type : kTypeWords)
    {
        if (typeCode == type.pszTypeCode)
            return name + "+" + type.pszWord;
    }
    return name;
}

class CSSSFile : public CMemoryFile
{
public:
    // The base class is built before the member, so the pointer is taken before ownership moves.
    // Moving the unique_ptr does not move the array, and the pointer stays valid.
    CSSSFile(std::unique_ptr<uint8_t[]> pContent, uint32_t nSize)
        : CMemoryFile(pContent.get(), nSize), m_pContent(std::move(pContent))
    {
    }

private:
    std::unique_ptr<uint8_t[]> m_pContent;
};

// Reads little-endian fields from the directory bytes, failing instead of
// running past them.
class CDirectoryReader
{
public:
    CDirectoryReader(const uint8_t* pData, uint32_t nSize) : m_pData(pData), m_nSize(nSize) {}

    bool ReadU16(uint16_t& nValue)
    {
        // The position stays at or below the size, so this subtraction cannot wrap, whereas adding
        // to the position could.
        if (m_nSize - m_nPosition < 2)
            return false;
        // The low byte comes first: the bytes 34 12 give 0x1234.
        nValue = static_cast<uint16_t>(m_pData[m_nPosition] | m_pData[m_nPosition + 1] << 8);
        m_nPosition += 2;
        return true;
    }

    bool ReadU32(uint32_t& nValue)
    {
        if (m_nSize - m_nPosition < 4)
            return false;
        // A field may start at an odd address, which memcpy allows for. The bytes are taken in the
        // machine's own order, little-endian on Windows.
        std::memcpy(&nValue, m_pData + m_nPosition, 4);
        m_nPosition += 4;
        return true;
    }

    bool ReadText(std::string& text)
    {
        uint16_t nLength;
        // Reading the length has already moved the position, so the second test covers the text
        // alone. A length of zero gives an empty text.
        if (!ReadU16(nLength) || m_nSize - m_nPosition < nLength)
            return false;
        text.assign(reinterpret_cast<const char*>(m_pData) + m_nPosition, nLength);
        m_nPosition += nLength;
        return true;
    }

private:
    const uint8_t* m_pData;
    uint32_t m_nSize;
    uint32_t m_nPosition = 0;
};

uint32_t PackSize(IStorageFile& file)
{
    const int32_t nSize = file.GetSize();
    // A size of zero or below becomes 0, and no block fits into that, since even an empty one
    // needs its 4-byte size field.
    return nSize > 0 ? static_cast<uint32_t>(nSize) : 0;
}

// Whether a size field at the offset and the bytes it counts lie in the pack.
bool FitsInPack(uint32_t nOffset, uint32_t nSize, uint32_t nPackSize)
{
    // The sum is made in 64 bits. In 32 bits an offset of 0xFFFFFFF0 with a size of 16 would wrap
    // to 4 and seem to fit.
    return uint64_t{nOffset} + kSizeFieldBytes + nSize <= nPackSize;
}

bool ReadU32(IStorageFile& file, uint32_t& nValue)
{
    uint8_t bytes[4];
    if (!file.Read(bytes, sizeof(bytes)))
        return false;
    // The top byte is made unsigned before the shift, because a value of 0x80 or more would reach
    // the sign bit of an int.
    nValue = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<uint32_t>(bytes[3]) << 24;
    return true;
}
} // namespace

CSSSFileStorage::~CSSSFileStorage()
{
    ClosePack();
}

bool CSSSFileStorage::Open(IStorage* pStorage, const char* pszFileName)
{
    // The previous pack goes first, so a failed call leaves the storage empty and not with old
    // entries.
    ClosePack();
    if (!pStorage)
        return false;
    m_pPackFile = pStorage->OpenFile(pszFileName);
    if (!m_pPackFile)
        return false;
    // Set only after the file has opened, because ClosePack takes a non-null storage as the sign
    // that there is a file to close.
    m_pPackStorage = pStorage;
    if (ReadDirectory(pszFileName))
        return true;
    ClosePack();
    return false;
}

IStorageFile* CSSSFileStorage::OpenFile(const char* pszName)
{
    if (!pszName)
        return nullptr;
    const auto found = m_Directory.find(pszName);
    if (found == m_Directory.end())
        return nullptr;

    // The directory checked every block against the file; a short read here
    // means the pack changed since.
    m_pPackFile->SetPosition(static_cast<int32_t>(found->second.nOffset));
    uint32_t nSize = 0;
    std::unique_ptr<uint8_t[]> pContent;
    // The map holds the offset but not the size, so the size is read and checked again before it
    // decides the allocation. An empty block still gets one byte, which keeps a null pointer free
    // to mean failure.
    if (ReadU32(*m_pPackFile, nSize) && FitsInPack(found->second.nOffset, nSize, PackSize(*m_pPackFile)))
        pContent.reset(new uint8_t[nSize > 0 ? nSize : 1]);
    if (!pContent || !m_pPackFile->Read(pContent.get(), static_cast<int32_t>(nSize)))
    {
        g_Log.Printf("CSSSFileStorage::OpenFile: the block of \"%s\" is damaged\n", pszName);
        return nullptr;
    }
    // The copy belongs to the returned file, so closing the pack does not free it.
    return new CSSSFile(std::move(pContent), nSize);
}

void CSSSFileStorage::CloseFile(IStorageFile* pFile)
{
    delete pFile;
}

bool CSSSFileStorage::Enumerate(const char* pszPattern, std::vector<std::string>* pNames)
{
    std::regex pattern;
    if (!CompileNamePattern(pszPattern, "CSSSFileStorage::Enumerate", pattern))
        return false;

    const auto keyOf = [](const std::pair<const std::string, TEntry>& entry) -> const std::string&
    { return entry.first; };
    return AppendMatches(pattern, m_Directory, keyOf, pNames);
}

// Every length and offset is checked against the directory and the file
// before it is used, so a damaged pack is refused rather than read out of
// bounds or allowed to drive a huge allocation.
bool CSSSFileStorage::ReadDirectory(const char* pszFileName)
{
    const uint32_t nPackSize = PackSize(*m_pPackFile);
    // Entries added before the damage was found are dropped, so a refused pack leaves no partial
    // directory. Returning false lets the callers pass the result straight on.
    const auto refuse = [this, pszFileName](const char* pszReason)
    {
        g_Log.Printf("CSSSFileStorage::ReadDirectory: \"%s\" is damaged: %s\n", pszFileName, pszReason);
        m_Directory.clear();
        return false;
    };

    uint32_t nDirectorySize = 0;
    if (!ReadU32(*m_pPackFile, nDirectorySize))
        return refuse("no directory size");
    // The directory needs at least its 2-byte count and must end within the file: a pack of 100
    // bytes allows at most 96 after the size field.
    if (nDirectorySize < kCountFieldBytes || !FitsInPack(0, nDirectorySize, nPackSize))
        return refuse("the directory does not fit the file");

    std::vector<uint8_t> directory(nDirectorySize);
    if (!m_pPackFile->Read(directory.data(), static_cast<int32_t>(nDirectorySize)))
        return refuse("the directory cannot be read");

    CDirectoryReader reader(directory.data(), nDirectorySize);
    uint16_t nCount = 0;
    // This cannot fail, as the directory was found to hold at least the two count bytes.
    reader.ReadU16(nCount);
    for (uint16_t i = 0; i < nCount; ++i)
    {
        TEntry entry;
        if (!reader.ReadText(entry.name) || !reader.ReadText(entry.typeCode) || !reader.ReadU32(entry.nOffset) ||
            !reader.ReadU32(entry.nSpare))
            return refuse("an entry runs past the directory");

        uint32_t nBlockSize = 0;
        // The size field itself must lie in the file before it is read; the full block is checked
        // once its size is known. The offset is then no larger than a size that came from an
        // int32_t, so the cast below keeps its value.
        if (!FitsInPack(entry.nOffset, 0, nPackSize))
            return refuse("an entry points outside the file");
        m_pPackFile->SetPosition(static_cast<int32_t>(entry.nOffset));
        if (!ReadU32(*m_pPackFile, nBlockSize) || !FitsInPack(entry.nOffset, nBlockSize, nPackSize))
            return refuse("a block runs past the end of the file");

        // The key is built before the assignment moves the strings out of the entry. When two
        // entries give the same key, the later one replaces the earlier.
        m_Directory[DirectoryKey(entry.name, entry.typeCode)] = std::move(entry);
    }
    return true;
}

void CSSSFileStorage::ClosePack()
{
    // The file goes back to the storage that opened it. Clearing both pointers afterwards makes a
    // second call harmless.
    if (m_pPackStorage)
        m_pPackStorage->CloseFile(m_pPackFile);
    m_pPackFile = nullptr;
    m_pPackStorage = nullptr;
    m_Directory.clear();
}
} // namespace Storage
