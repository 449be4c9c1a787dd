#pragma once
// The virtual file system: every content reader opens files by name through
// a storage (a folder, the program's resources, a pack file, or the main
// storage that searches the others). Read-only; there are no writes.

#include <cstdint>
#include <string>
#include <vector>

namespace Storage
{
class IStorageFile;

class IStorage
{
public:
    // An open file owned by this storage until CloseFile, or null when the
    // storage has no such file (or the name is null).
    virtual IStorageFile* OpenFile(const char* pszName) = 0;
    // Gives back a file that this storage returned; null does nothing.
    virtual void CloseFile(IStorageFile* pFile) = 0;
    // Appends the names that match the pattern as a whole (an ECMAScript
    // regular expression, case ignored); never clears the vector. False on
    // an invalid pattern (logged) or when the storage found nothing; each
    // storage says which. A null vector only asks the question.
    virtual bool Enumerate(const char* pszPattern, std::vector<std::string>* pNames) = 0;
    // Last change in seconds since 1970-01-01 UTC; 0 when unknown.
    virtual int64_t GetModificationTime(const char* /*pszName*/) { return 0; }
    virtual ~IStorage() = default;
};

class IStorageFile
{
public:
    virtual int32_t GetSize() = 0;
    // Copies size bytes from the position and advances it. Bytes past the
    // end are zeroed; the result says whether all of them came from the file.
    virtual bool Read(void* pBuffer, int32_t nSize) = 0;
    virtual int32_t GetPosition() = 0;
    // Moves to an offset from the start; memory files stop at their size.
    virtual void SetPosition(int32_t nOffset) = 0;
    // Read-only view of size bytes at the position, which does not move;
    // bytes past the end read as zero. Valid until the next GetData or
    // ReleaseData on this file, or until the file is closed.
    virtual const void* GetData(int32_t nSize) = 0;
    // Gives up what GetData holds.
    virtual void ReleaseData() = 0;
    virtual ~IStorageFile() = default;
};
} // namespace Storage
