/*
 * Reads from a block of bytes with a position that always lies between 0 and m_nSize. Read and
 * GetData subtract it from the size without a sign and would wrap if it went past the end, so
 * SetPosition clamps and Read advances only by what it copied.
 */
#include "Utils/MemoryFile.h"

#include <algorithm>
#include <cstring>

namespace Storage
{
int32_t CMemoryFile::GetSize()
{
    return static_cast<int32_t>(m_nSize);
}

bool CMemoryFile::Read(void* pBuffer, int32_t nSize)
{
    if (nSize <= 0)
        return nSize == 0;
    const uint32_t nWanted = static_cast<uint32_t>(nSize);
    const uint32_t nCopied = std::min(nWanted, m_nSize - m_nPosition);
    if (nCopied > 0)
        std::memcpy(pBuffer, m_pData + m_nPosition, nCopied);
    // With 10 bytes and position 8, a request for 4 copies 2, clears 2, leaves the position at 10
    // and returns false.
    std::memset(static_cast<uint8_t*>(pBuffer) + nCopied, 0, nWanted - nCopied);
    m_nPosition += nCopied;
    return nCopied == nWanted;
}

int32_t CMemoryFile::GetPosition()
{
    return static_cast<int32_t>(m_nPosition);
}

void CMemoryFile::SetPosition(int32_t nOffset)
{
    m_nPosition = nOffset <= 0 ? 0 : std::min(static_cast<uint32_t>(nOffset), m_nSize);
}

const void* CMemoryFile::GetData(int32_t nSize)
{
    m_PaddedData.clear();
    const uint32_t nAvailable = m_nSize - m_nPosition;
    if (nSize <= 0 || static_cast<uint32_t>(nSize) <= nAvailable)
        return m_pData + m_nPosition;

    m_PaddedData.assign(static_cast<size_t>(nSize), 0);
    if (nAvailable > 0)
        std::memcpy(m_PaddedData.data(), m_pData + m_nPosition, nAvailable);
    return m_PaddedData.data();
}

void CMemoryFile::ReleaseData()
{
    m_PaddedData.clear();
    m_PaddedData.shrink_to_fit();
}
} // namespace Storage
