#pragma once
// An open file over bytes in memory (a resource, a pack entry). Reads and
// positions stop at the end of the bytes.

#include <cstdint>
#include <vector>

#include "Engine/Utils/Storage.h"

namespace Storage
{
class CMemoryFile : public IStorageFile
{
public:
    int32_t GetSize() override;
    bool Read(void* pBuffer, int32_t nSize) override;
    int32_t GetPosition() override;
    void SetPosition(int32_t nOffset) override;
    // In place when the bytes are there; a request past the end gets a
    // zero-padded copy held until the next GetData or ReleaseData.
    const void* GetData(int32_t nSize) override;
    void ReleaseData() override;

protected:
    // The bytes stay owned by the derived file and must outlive it.
    CMemoryFile(const uint8_t* pData, uint32_t nSize) : m_pData(pData), m_nSize(nSize) {}

private:
    const uint8_t* m_pData;
    uint32_t m_nSize;
    uint32_t m_nPosition = 0;
    std::vector<uint8_t> m_PaddedData;
};
} // namespace Storage
