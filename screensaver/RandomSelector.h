#pragma once
// A fair random choice among items: the least-used items not excluded by the
// caller, and never the item chosen last while another one is left.

#include <cstdlib>
#include <functional>
#include <vector>

// Uniform numbers in [0, 32767], as rand() gives them.
using RandomSource = std::function<int()>;

inline RandomSource DefaultRandomSource()
{
    return [] { return std::rand(); };
}

template <class T>
class CRandomSelector
{
public:
    void Add(const T& item)
    {
        m_Items.push_back(item);
        m_UseCounts.push_back(0);
        m_nCurrent = -1;
    }
    void Clear()
    {
        m_Items.clear();
        m_UseCounts.clear();
    }

    // The least-used indices outside the excluded list and other than the
    // current one; {current} when that leaves none. Valid until the next
    // call.
    const std::vector<int>& GetCandidates()
    {
        m_Candidates.clear();
        int nLowest = 0;
        for (int i = 0; i < int(m_Items.size()); ++i)
        {
            if (i == m_nCurrent || IsExcluded(i))
                continue;
            if (m_Candidates.empty() || m_UseCounts[size_t(i)] < nLowest)
            {
                m_Candidates.clear();
                nLowest = m_UseCounts[size_t(i)];
            }
            if (m_UseCounts[size_t(i)] == nLowest)
                m_Candidates.push_back(i);
        }
        if (m_Candidates.empty() && m_nCurrent >= 0)
            m_Candidates.push_back(m_nCurrent);
        return m_Candidates;
    }

    // Makes a random candidate (any item when none is left) the current one
    // and counts its use; -1 when there are no items.
    int Choose(const RandomSource& random)
    {
        if (m_Items.empty())
            return m_nCurrent;
        const std::vector<int>& candidates = GetCandidates();
        m_nCurrent =
            candidates.empty() ? random() % int(m_Items.size()) : candidates[size_t(random() % int(candidates.size()))];
        if (m_nCurrent >= 0 && m_nCurrent < int(m_UseCounts.size()))
            ++m_UseCounts[size_t(m_nCurrent)];
        return m_nCurrent;
    }

    void CountUse(int nIndex)
    {
        if (nIndex >= 0 && nIndex < int(m_UseCounts.size()))
            ++m_UseCounts[size_t(nIndex)];
    }

    const std::vector<T>& GetItems() const { return m_Items; }
    std::vector<T>& GetItems() { return m_Items; }
    const std::vector<int>& GetUseCounts() const { return m_UseCounts; }
    int GetCurrent() const { return m_nCurrent; }
    bool IsEmpty() const { return m_Items.empty(); }
    int GetCount() const { return int(m_Items.size()); }
    // Filled by the caller just before a choice.
    std::vector<int>& Excluded() { return m_Excluded; }

private:
    bool IsExcluded(int i) const
    {
        for (const int e : m_Excluded)
            if (e == i)
                return true;
        return false;
    }

    std::vector<T> m_Items;
    std::vector<int> m_UseCounts;
    int m_nCurrent = -1;
    std::vector<int> m_Excluded;
    std::vector<int> m_Candidates;
};
