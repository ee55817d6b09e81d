// The entry table's allocator: arrays that grow from heap memory into mapped
// memory keep their elements, mapped memory is aligned for huge pages, and
// every element stays writable up to the last byte.

#include "archive/DatArchive.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace vm {
namespace {

TEST(LargeArrayTest, GrowsAcrossTheMappingThresholdAndKeepsElements)
{
    EntryTable table;
    const uint32_t count = uint32_t((size_t(9) << 20) / sizeof(ArchiveEntry)) + 3;
    for (uint32_t i = 0; i < count; ++i) {
        ArchiveEntry& e = table.emplace_back();
        e.id = int32_t(i);
        e.offset = int64_t(i) * 3;
    }
#if defined(__linux__)
    // Huge pages are asked for on Linux only; elsewhere the table is plain heap memory.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(table.data()) % (uintptr_t(2) << 20), 0u);
#endif
    for (uint32_t i = 0; i < count; ++i) {
        ASSERT_EQ(table[i].id, int32_t(i));
        ASSERT_EQ(table[i].offset, int64_t(i) * 3);
    }
    table.resize(10);
    table.shrink_to_fit();
    EXPECT_EQ(table.back().id, 9);
}

TEST(LargeArrayTest, EveryByteOfExactAndOddSizesIsUsable)
{
    for (const size_t bytes : {size_t(4) << 20, (size_t(4) << 20) + 1, (size_t(6) << 20) - 7, size_t(100)}) {
        SCOPED_TRACE(bytes);
        auto* p = static_cast<uint8_t*>(AllocateLargeArray(bytes));
        ASSERT_NE(p, nullptr);
        p[0] = 1;
        p[bytes - 1] = 2;
        EXPECT_EQ(p[0] + p[bytes - 1], 3);
        FreeLargeArray(p, bytes);
    }
}

} // namespace
} // namespace vm
