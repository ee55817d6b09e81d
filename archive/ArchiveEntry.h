#pragma once
// One file-table record as held in memory, plus its index, content type and
// list row.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace vm {

// Size of one file-table record in the archive.
constexpr uint32_t kFileTableRecordSize = 24;

struct ArchiveEntry {
    // The record's 24 bytes, exactly as read.
    int64_t offset = 0;
    int32_t size = 0;
    uint16_t compression = 0;
    uint8_t contentFlag = 0;
    uint8_t subFlags = 0;
    int32_t id = 0;
    uint32_t opaque = 0;

    int32_t index = 0;
    // Written by the classification under the archive lock and read by the
    // interface thread without it: always access through the helpers below.
    int32_t contentType = 18; // NotRead
    // Written by sorting on the interface thread, read by the scan thread.
    int32_t displayRow = 0;
    // What the counters already hold of this entry (kCountedRead,
    // kCountedKind); read and written only under the archive lock.
    uint8_t counted = 0;
};

// The record's fields come first, without padding, as the record lays them
// out: on a little-endian host the table is loaded by copying each record.
static_assert(offsetof(ArchiveEntry, opaque) + sizeof(uint32_t) == kFileTableRecordSize
    && offsetof(ArchiveEntry, index) == kFileTableRecordSize);
static_assert(std::is_trivially_copyable_v<ArchiveEntry>);

// The entry is in filesRead.
constexpr uint8_t kCountedRead = 1;
// Its content was classified once and counted in its kind's counter; an
// unlisted texture tag leaves it NotRead, but counted.
constexpr uint8_t kCountedKind = 2;

// One aligned 32-bit access each, so that a reader on another thread sees the
// old or the new value and the access is not a data race.
inline int32_t LoadContentType(const ArchiveEntry& e)
{
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(e.contentType)).load(std::memory_order_relaxed);
}
inline void StoreContentType(ArchiveEntry& e, int32_t value)
{
    std::atomic_ref<int32_t>(e.contentType).store(value, std::memory_order_relaxed);
}
inline int32_t LoadDisplayRow(const ArchiveEntry& e)
{
    return std::atomic_ref<int32_t>(const_cast<int32_t&>(e.displayRow)).load(std::memory_order_relaxed);
}
inline void StoreDisplayRow(ArchiveEntry& e, int32_t value)
{
    std::atomic_ref<int32_t>(e.displayRow).store(value, std::memory_order_relaxed);
}

} // namespace vm
