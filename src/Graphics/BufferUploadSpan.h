#pragma once
// The shared buffers' upload decisions: how large a grown buffer is and which
// span of it a refill locks. CBufferManager carries them out on the device.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// Always at least one step above the size. A stride of 0 (an FVF without a
// size) grows by bytes.
uint64_t GrownBufferCapacity(uint64_t nSize, UINT nStride, uint32_t nGrowElements);

// One member of a shared buffer, in the order of its data.
struct BufferMemberState
{
    bool bGone = false;     // released since the last refill
    bool bPlaced = true;    // has been given the buffer
    bool bUploaded = true;  // its data in the buffer is current
    UINT nSize = 0;         // bytes
};

// The bytes to lock and the members to copy, first to last (an index equal
// to the member count: to the end).
struct BufferUploadSpan
{
    bool bUpload = false;
    UINT nStart = 0;
    UINT nEnd = 0;
    size_t nFirst = 0;
    size_t nLast = 0;
};

// Everything for a new or dynamic buffer (bWhole) and after a member went
// (the rest moves down); from the first newly joined member to the end;
// else from the first changed member to the last. Nothing when all are
// current.
BufferUploadSpan ChooseUploadSpan(const std::vector<BufferMemberState>& members, UINT nTotalSize, bool bWhole);
