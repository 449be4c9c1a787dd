/*
 * Works on sizes and flags alone, without a device call; CBufferManager turns the result into one
 * lock and one copy loop.
 */
#include "Graphics/BufferUploadSpan.h"

#include <algorithm>

uint64_t GrownBufferCapacity(uint64_t nSize, UINT nStride, uint32_t nGrowElements)
{
    const uint64_t nStep = uint64_t(std::max(nStride, 1u)) * std::max(nGrowElements, 1u);
    // With a step of 80000, sizes 80000 and 100000 both give 160000: an exact multiple still gets
    // a spare step.
    return (nSize / nStep + 1) * nStep;
}

BufferUploadSpan ChooseUploadSpan(const std::vector<BufferMemberState>& members, UINT nTotalSize, bool bWhole)
{
    const size_t nToEnd = members.size();
    const BufferUploadSpan whole{true, 0, nTotalSize, 0, nToEnd};
    if (bWhole)
        return whole;
    BufferUploadSpan span{false, 0, 0, 0, nToEnd};
    const auto startAt = [&span](size_t i, UINT nOffset)
    {
        if (span.bUpload)
            return;
        span.bUpload = true;
        span.nStart = nOffset;
        span.nFirst = i;
    };
    UINT nRunning = 0;
    for (size_t i = 0; i < members.size(); ++i)
    {
        const BufferMemberState& member = members[i];
        if (member.bGone)
            return whole;
        if (!member.bPlaced)
        {
            startAt(i, nRunning);
            // The scan can stop here even if a later member was released, because copying to the
            // end closes that gap as well.
            span.nEnd = nTotalSize;
            span.nLast = nToEnd;
            return span;
        }
        if (!member.bUploaded)
        {
            startAt(i, nRunning);
            span.nEnd = nRunning + member.nSize;
            span.nLast = i;
        }
        nRunning += member.nSize;
    }
    return span;
}
