#pragma once
// A protobuf zero-copy stream over one open storage file, read through a
// buffer of up to 10 MiB so that a pack of hundreds of megabytes is parsed
// without being read whole. Builds without Windows headers.

#include <cstdint>
#include <vector>

#include <google/protobuf/io/zero_copy_stream.h>

#include "Engine/Utils/Storage.h"

class StorageFileInputStream : public google::protobuf::io::ZeroCopyInputStream
{
public:
    static constexpr int32_t kBufferBytes = 10 * 1024 * 1024;

    // Reads from the file's current position to its end; the file stays
    // open and owned by the caller. A negative size counts as an empty file.
    explicit StorageFileInputStream(Storage::IStorageFile& file);
    StorageFileInputStream(const StorageFileInputStream&) = delete;
    StorageFileInputStream& operator=(const StorageFileInputStream&) = delete;

    // The next chunk of the file; false at the end and when a read fails,
    // which also ends the stream (no zero-filled bytes reach the parser).
    bool Next(const void** ppData, int* pnSize) override;
    // Gives back the last count bytes of the latest chunk.
    void BackUp(int nCount) override;
    // True when count bytes were there to skip, the end included; otherwise
    // moves to the end (a negative count moves nothing) and gives false.
    bool Skip(int nCount) override;
    int64_t ByteCount() const override { return m_nPosition; }

private:
    Storage::IStorageFile& m_File;
    // Never larger than the file, so small packs do not cost 10 MiB.
    std::vector<uint8_t> m_Buffer;
    int32_t m_nPosition = 0;  // bytes handed out
    int32_t m_nRemaining = 0; // bytes not yet read from the file
};
