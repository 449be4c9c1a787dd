/*
 * Maps evenly spaced time slots to animation keys. Build turns key times in milliseconds into
 * rising slot numbers, and the constructor stores them in a grid held by shared pointer. When the
 * limits allow, the grid also keeps a key index per slot, so GetKey reads an array instead of
 * searching. One process-wide atomic counts those array entries: the constructor adds them and the
 * grid's destructor takes them off.
 */
#include "Engine/Scene/KeySlotTable.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>

namespace
{
// Thirty keys a second, as the packs sample.
constexpr float kThirtiethMs = 33.333332f;

std::atomic<int64_t>& LiveDenseSlots()
{
    static std::atomic<int64_t> s_nSlots{0};
    return s_nSlots;
}
} // namespace

KeySlotTable::Grid::~Grid()
{
    LiveDenseSlots() -= int64_t(dense.size());
}

KeySlotTable::KeySlotTable()
{
    // Default tables share this grid of one key and one slot.
    static const KeySlotTable s_One({0}, 1);
    m_pGrid = s_One.m_pGrid;
}

KeySlotTable::KeySlotTable(std::vector<int64_t> keySlots, int64_t nSlots)
{
    auto pGrid = std::make_shared<Grid>();
    pGrid->nSlots = nSlots;
    const int64_t nBound = kDenseSlotsFloor + kDenseSlotsPerKey * int64_t(keySlots.size());
    if (nSlots <= nBound && LiveDenseSlots() + nSlots <= kDenseSlotsBudget)
    {
        pGrid->dense.resize(size_t(nSlots));
        LiveDenseSlots() += nSlots;
        for (size_t i = 0; i < keySlots.size(); ++i)
        {
            // Key i holds from its slot up to the next key's: slots 0 and 3 of 5 fill as 0 0 0 1
            // 1.
            const int64_t nEnd = i + 1 < keySlots.size() ? keySlots[i + 1] : nSlots;
            std::fill(pGrid->dense.begin() + keySlots[i], pGrid->dense.begin() + nEnd, int32_t(i));
        }
    }
    pGrid->keySlots = std::move(keySlots);
    m_pGrid = std::move(pGrid);
}

const char* KeySlotTable::Build(const std::vector<int32_t>& timesMs, int32_t nAnimTimeEnd, KeySlotTable& table,
                                float& fSlotMs, std::vector<float>& keyTimes)
{
    const size_t n = timesMs.size();
    // Reset first, so a failure leaves the one-key table and a zero slot length.
    table = KeySlotTable();
    fSlotMs = 0.0f;
    keyTimes.assign(n, 0.0f);
    if (n <= 1)
        return nullptr;

    // Gaps are taken in 64 bits, as the difference of two 32-bit times can overflow.
    int64_t nSmallest = INT64_MAX;
    for (size_t i = 1; i < n; ++i)
        nSmallest = std::min<int64_t>(nSmallest, int64_t(timesMs[i]) - timesMs[i - 1]);
    if (nSmallest <= 0)
    {
        keyTimes.assign(1, 0.0f);
        return "key times do not rise";
    }
    // Gaps of 32 to 34 ms count as a thirtieth of a second: times 0, 33, 100 give slots 0, 1, 3.
    const float fStep = std::abs(nSmallest - 33) <= 1 ? kThirtiethMs : float(nSmallest);
    // Every gap is at least the smallest one, so each key takes a slot of
    // its own: the slots rise.
    std::vector<int64_t> keySlots(n, 0);
    for (size_t i = 1; i < n; ++i)
        keySlots[i] =
            keySlots[i - 1] + std::max<int64_t>(1, std::llround(double(int64_t(timesMs[i]) - timesMs[i - 1]) / fStep));
    const int64_t nSlots = keySlots.back() + 1;
    // Otherwise the slots divide the animation's length: times 0, 50, 100 ending at 100 give 100 /
    // 2 = 50 ms.
    const float fSlot = nSmallest == 33 ? kThirtiethMs
                        : nSlots > 1    ? float(static_cast<uint32_t>(nAnimTimeEnd)) / float(nSlots - 1)
                                        : 0.0f;
    if (!(fSlot > 0.0f) || !std::isfinite(fSlot))
    {
        keyTimes.assign(1, 0.0f);
        return "its key slots have no length";
    }
    fSlotMs = fSlot;
    table = KeySlotTable(std::move(keySlots), nSlots);
    keyTimes = table.GetKeyTimes(fSlot);
    return nullptr;
}

int32_t KeySlotTable::GetKey(int64_t nSlot) const
{
    const Grid& grid = *m_pGrid;
    nSlot = std::clamp<int64_t>(nSlot, 0, grid.nSlots - 1);
    if (!grid.dense.empty())
        return grid.dense[size_t(nSlot)];
    // The last key at or before the slot; this relies on the first key lying in slot 0.
    const auto it = std::upper_bound(grid.keySlots.begin(), grid.keySlots.end(), nSlot);
    return int32_t(it - grid.keySlots.begin()) - 1;
}

KeySlotTable KeySlotTable::Reversed() const
{
    const Grid& grid = *m_pGrid;
    std::vector<int64_t> keySlots(grid.keySlots.size());
    // Mirrors slots and order together, so they still rise: 0, 1, 3 of 4 become 0, 2, 3.
    for (size_t i = 0; i < keySlots.size(); ++i)
        keySlots[i] = grid.nSlots - 1 - grid.keySlots[keySlots.size() - 1 - i];
    return KeySlotTable(std::move(keySlots), grid.nSlots);
}

std::vector<float> KeySlotTable::GetKeyTimes(float fSlotMs) const
{
    std::vector<float> times;
    // Rounds to whole milliseconds, then converts to seconds: slot 2 at 33.333332 ms gives 0.067.
    for (const int64_t nSlot : m_pGrid->keySlots)
        times.push_back(float(std::llround(double(nSlot) * double(fSlotMs))) * 0.001f);
    return times;
}

int64_t KeySlotTable::GetLiveDenseSlots()
{
    return LiveDenseSlots();
}
