/*
 * Feeds a storage file to the protobuf reader in chunks, through one buffer that each Next
 * overwrites. The counters move along with the file's own position, so nothing else may move the
 * file meanwhile.
 */
#include "Scene/StorageFileInputStream.h"

#include <algorithm>

StorageFileInputStream::StorageFileInputStream(Storage::IStorageFile& file) : m_File(file)
{
    const int32_t nSize = std::max<int32_t>(m_File.GetSize(), 0);
    // Counted from where the file stands: at byte 100 of 1000, 900 remain.
    m_nRemaining = std::max<int32_t>(nSize - std::max<int32_t>(m_File.GetPosition(), 0), 0);
    m_Buffer.resize(static_cast<size_t>(std::min(kBufferBytes, m_nRemaining)));
}

bool StorageFileInputStream::Next(const void** ppData, int* pnSize)
{
    if (m_nRemaining <= 0)
        return false;
    const int32_t nChunk = std::min(kBufferBytes, m_nRemaining);
    if (!m_File.Read(m_Buffer.data(), nChunk))
    {
        // Makes a further Next fail too.
        m_nRemaining = 0;
        return false;
    }
    *ppData = m_Buffer.data();
    *pnSize = nChunk;
    m_nPosition += nChunk;
    m_nRemaining -= nChunk;
    return true;
}

void StorageFileInputStream::BackUp(int nCount)
{
    if (nCount <= 0)
        return;
    // The returned bytes are read from the file again by the following Next.
    m_File.SetPosition(m_File.GetPosition() - nCount);
    m_nPosition -= nCount;
    m_nRemaining += nCount;
}

bool StorageFileInputStream::Skip(int nCount)
{
    if (nCount < 0)
        return false;
    const bool bAll = nCount <= m_nRemaining;
    const int32_t nSkip = bAll ? nCount : m_nRemaining;
    m_File.SetPosition(m_File.GetPosition() + nSkip);
    m_nPosition += nSkip;
    m_nRemaining -= nSkip;
    return bAll;
}
