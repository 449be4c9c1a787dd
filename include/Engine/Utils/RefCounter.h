#pragma once
// The intrusive reference count of shared render-thread objects (meshes,
// software meshes, managed textures). Holders take and drop references
// through RefPtr; the holder that brings the count to 0 deletes the object
// through the virtual destructor. The count is a plain integer: every holder
// lives on the render thread.

#include <cstdint>
#include <utility>

class RefCounter
{
public:
    RefCounter() = default;
    // A copy is a new object: it starts with no holders.
    RefCounter(const RefCounter&) : m_nReferenceCount(0) {}
    RefCounter& operator=(const RefCounter&) { return *this; }
    virtual ~RefCounter() = default;

    void AddReference() { ++m_nReferenceCount; }
    // Deletes the object when this was the last reference.
    void ReleaseReference()
    {
        if (--m_nReferenceCount == 0)
            delete this;
    }
    int32_t GetReferenceCount() const { return m_nReferenceCount; }

private:
    int32_t m_nReferenceCount = 0;
};

// An owning pointer to a RefCounter-derived object.
template <class T>
class RefPtr
{
public:
    RefPtr() = default;
    RefPtr(T* p) : m_p(p) { Take(); }
    RefPtr(const RefPtr& other) : m_p(other.m_p) { Take(); }
    RefPtr(RefPtr&& other) noexcept : m_p(other.m_p) { other.m_p = nullptr; }
    template <class U>
    RefPtr(const RefPtr<U>& other) : m_p(other.Get())
    {
        Take();
    }
    ~RefPtr() { Drop(); }

    RefPtr& operator=(RefPtr other) noexcept
    {
        std::swap(m_p, other.m_p);
        return *this;
    }

    T* Get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    void Reset() { RefPtr().Swap(*this); }
    void Swap(RefPtr& other) noexcept { std::swap(m_p, other.m_p); }

    friend bool operator==(const RefPtr& a, const RefPtr& b) { return a.m_p == b.m_p; }
    friend bool operator!=(const RefPtr& a, const RefPtr& b) { return a.m_p != b.m_p; }

private:
    void Take()
    {
        if (m_p)
            m_p->AddReference();
    }
    void Drop()
    {
        if (m_p)
            m_p->ReleaseReference();
    }

    T* m_p = nullptr;
};
