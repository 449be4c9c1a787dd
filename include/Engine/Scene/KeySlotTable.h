#pragma once
// Which key of a node's path is in effect at each step of its slot grid, and
// the grid's making from the pack's key times. Builds without Windows
// headers, so the pack fuzzer runs it natively under the sanitizers.

#include <cstdint>
#include <memory>
#include <vector>

class KeySlotTable
{
public:
    // A dense table (one 4-byte entry per slot, read in constant time) may
    // hold a minute of slots at 30 a second plus 8 per key: its size follows
    // what the pack holds. A longer grid (few keys far apart on a fine grid)
    // finds the key by a search over the keys' own slots instead.
    static constexpr int64_t kDenseSlotsFloor = 1800;
    static constexpr int64_t kDenseSlotsPerKey = 8;
    // The entries of all live dense tables together (64 MB); tables made past
    // it search as well. Copies of a node share its table.
    static constexpr int64_t kDenseSlotsBudget = int64_t(16) << 20;

    // One slot holding key 0.
    KeySlotTable();

    // The key tables of a path from its key times (ms, the first one ignored)
    // and the pack's animation end time (read as unsigned): the table, the
    // slot duration in ms and the key times in seconds, snapped to the grid.
    // With a fault the reason is returned and the outputs describe one key.
    static const char* Build(const std::vector<int32_t>& timesMs, int32_t nAnimTimeEnd, KeySlotTable& table,
                             float& fSlotMs, std::vector<float>& keyTimes);

    // The key in effect at the slot, which is held to the grid.
    int32_t GetKey(int64_t nSlot) const;
    int64_t GetSlotCount() const { return m_pGrid->nSlots; }
    size_t GetKeyCount() const { return m_pGrid->keySlots.size(); }
    // Empty when the key is found by search.
    const std::vector<int32_t>& GetDenseTable() const { return m_pGrid->dense; }
    bool IsDense() const { return m_pGrid->nSlots == int64_t(m_pGrid->dense.size()); }
    // The same grid for the keys in reverse order.
    KeySlotTable Reversed() const;
    // Each key's time in seconds: the start of its slot, to the millisecond.
    std::vector<float> GetKeyTimes(float fSlotMs) const;

    // Entries of all live dense tables.
    static int64_t GetLiveDenseSlots();

private:
    struct Grid
    {
        // Rising, the first 0: the slot at which each key takes effect.
        std::vector<int64_t> keySlots;
        int64_t nSlots = 1;
        std::vector<int32_t> dense;
        ~Grid();
    };

    KeySlotTable(std::vector<int64_t> keySlots, int64_t nSlots);

    std::shared_ptr<const Grid> m_pGrid;
};
