#pragma once
// Scene geometry drawn as a list of parts, one per mesh of an object. Each
// part draws itself and recomputes two keys every frame; the queue sorts by
// them so that opaque parts come first, grouped by the shared vertex buffer
// they live in and near to far, and transparent parts last, far to near.

#include <windows.h>

#include <d3d9.h>

#include <cstdint>
#include <map>
#include <vector>

class RenderQueueObjectPart
{
public:
    // Opaque parts start in this group, transparent ones stay in the second.
    static constexpr int32_t kOpaqueGroup = 100000;
    static constexpr int32_t kTransparentGroup = 200000;

    virtual ~RenderQueueObjectPart() = default;
    virtual void Draw() = 0;
    // Recomputes the keys before the queue sorts.
    virtual void UpdateSortKey() = 0;

    int32_t GetGroupKey() const { return m_nGroupKey; }
    float GetDepthKey() const { return m_fDepthKey; }

protected:
    int32_t m_nGroupKey = kOpaqueGroup;
    float m_fDepthKey = 0.0f;
};

// An object that hands the queue its parts.
class RenderQueueObject
{
public:
    virtual int GetPartCount() = 0;
    // Valid below GetPartCount.
    virtual RenderQueueObjectPart* GetPart(int nIndex) = 0;

protected:
    ~RenderQueueObject() = default;
};

// Program-wide ordinals of shared vertex buffers (by identity), handed out
// 0, 1, 2, … in the order buffers are first asked for; never cleared, so a
// buffer keeps its group for the program's life.
class VertexBufferOrdinals
{
public:
    static int32_t Get(IDirect3DVertexBuffer9* pBuffer);
    static size_t GetCount() { return Table().size(); }

private:
    static std::map<IDirect3DVertexBuffer9*, int32_t>& Table();
};

// Holds parts it does not own.
class RenderQueue
{
public:
    RenderQueue();
    ~RenderQueue();
    RenderQueue(const RenderQueue&) = delete;
    RenderQueue& operator=(const RenderQueue&) = delete;

    // Every occurrence in every live queue, for a part about to go.
    static void RemoveFromEveryQueue(RenderQueueObjectPart* pPart);

    // The object's parts 0 to count − 1, in order.
    void Add(RenderQueueObject& object);
    // The first occurrence of each of the object's parts; the rest keep
    // their order. An object never added changes nothing.
    void Remove(RenderQueueObject& object);
    void AddPart(RenderQueueObjectPart* pPart) { m_Parts.push_back(pPart); }
    void Clear() { m_Parts.clear(); }
    int GetCount() const { return static_cast<int>(m_Parts.size()); }
    RenderQueueObjectPart* GetPart(int nIndex) const { return m_Parts[nIndex]; }
    // Smaller group key first, then smaller depth key; not stable.
    static void Sort(std::vector<RenderQueueObjectPart*>::iterator first,
                     std::vector<RenderQueueObjectPart*>::iterator last);
    void Sort() { Sort(m_Parts.begin(), m_Parts.end()); }
    // Updates every part's keys, sorts the queue and draws it in order.
    void Render();

    // The timed steps of Render, for measuring.
    void UpdateSortKeys();
    void Draw();

private:
    static std::vector<RenderQueue*>& LiveQueues();

    std::vector<RenderQueueObjectPart*> m_Parts;
};
