/*
 * Collects pointers to drawable parts and draws them ordered by group key, then depth key. Render
 * refreshes the keys before it sorts, since the order is only as current as the keys. All live
 * queues register in one shared list, through which a part can be withdrawn from each of them.
 */
#include "Engine/Scene/RenderQueue.h"

#include <algorithm>

namespace
{
// Depth matters only within a group: group 1 with depth 9 comes before group 2 with depth 3.
bool QueueOrder(const RenderQueueObjectPart* a, const RenderQueueObjectPart* b)
{
    if (a->GetGroupKey() != b->GetGroupKey())
        return a->GetGroupKey() < b->GetGroupKey();
    return a->GetDepthKey() < b->GetDepthKey();
}
} // namespace

int32_t VertexBufferOrdinals::Get(IDirect3DVertexBuffer9* pBuffer)
{
    std::map<IDirect3DVertexBuffer9*, int32_t>& table = Table();
    const auto it = table.find(pBuffer);
    if (it != table.end())
        return it->second;
    // The table's size serves as the next number: 0, 1, 2 and so on. This needs entries to stay;
    // erasing the first of three would make the size 2, a number already taken.
    const int32_t nOrdinal = static_cast<int32_t>(table.size());
    table.emplace(pBuffer, nOrdinal);
    return nOrdinal;
}

std::map<IDirect3DVertexBuffer9*, int32_t>& VertexBufferOrdinals::Table()
{
    static std::map<IDirect3DVertexBuffer9*, int32_t> s_Table;
    return s_Table;
}

RenderQueue::RenderQueue()
{
    LiveQueues().push_back(this);
}

RenderQueue::~RenderQueue()
{
    std::vector<RenderQueue*>& queues = LiveQueues();
    queues.erase(std::find(queues.begin(), queues.end(), this));
}

void RenderQueue::RemoveFromEveryQueue(RenderQueueObjectPart* pPart)
{
    for (RenderQueue* pQueue : LiveQueues())
        pQueue->m_Parts.erase(std::remove(pQueue->m_Parts.begin(), pQueue->m_Parts.end(), pPart),
                              pQueue->m_Parts.end());
}

std::vector<RenderQueue*>& RenderQueue::LiveQueues()
{
    // Never deleted, so a queue with static lifetime can still unregister itself during program
    // exit.
    static auto* s_pQueues = new std::vector<RenderQueue*>;
    return *s_pQueues;
}

void RenderQueue::Add(RenderQueueObject& object)
{
    const int nCount = object.GetPartCount();
    for (int i = 0; i < nCount; ++i)
        m_Parts.push_back(object.GetPart(i));
}

void RenderQueue::Remove(RenderQueueObject& object)
{
    const int nCount = object.GetPartCount();
    for (int i = 0; i < nCount; ++i)
    {
        // Takes out one entry per part, so an object added twice remains queued once.
        const auto it = std::find(m_Parts.begin(), m_Parts.end(), object.GetPart(i));
        if (it != m_Parts.end())
            m_Parts.erase(it);
    }
}

void RenderQueue::Sort(std::vector<RenderQueueObjectPart*>::iterator first,
                       std::vector<RenderQueueObjectPart*>::iterator last)
{
    // Not a stable sort: parts with equal keys may change places between calls.
    std::sort(first, last, QueueOrder);
}

void RenderQueue::Render()
{
    UpdateSortKeys();
    Sort();
    Draw();
}

void RenderQueue::UpdateSortKeys()
{
    for (RenderQueueObjectPart* pPart : m_Parts)
        pPart->UpdateSortKey();
}

void RenderQueue::Draw()
{
    for (RenderQueueObjectPart* pPart : m_Parts)
        pPart->Draw();
}
