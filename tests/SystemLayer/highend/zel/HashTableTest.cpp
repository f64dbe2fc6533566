/*
 * Checks HashTable by the codes its calls return and by the entries its values land in. The
 * fixture holds one table; a test creates it with a count, stores values through Put, and reads
 * them by key through Get or by entry through GetAt. A key's search starts at its remainder by the
 * prime capacity, which lets a test pick keys that collide. TearDown releases the table after
 * every test.
 */
#include "SystemLayer/highend/zel/HashTable.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

struct Value {
    uint32_t a;
    uint64_t b;
};

class HashTableTest : public testing::Test {
protected:
    void TearDown() override { table.Release(); }

    int32_t Put(uint32_t key, uint32_t a) {
        // The second field is three times the first, so reading 3120 back for 1040 shows that the
        // whole value was stored.
        Value v{a, uint64_t{a} * 3};
        return table.Insert(key, &v);
    }
    const Value* Get(uint32_t key) { return static_cast<const Value*>(table.Find(key)); }

    HashTable table;
};

TEST_F(HashTableTest, CapacityIsTheSmallestPrimeNotBelowTheCount) {
    const uint32_t cases[][2] = {{0, 2}, {1, 2},   {2, 2},     {3, 3},
                                 {4, 5}, {26, 29}, {100, 101}, {1000, 1009}};
    for (const auto& c : cases) {
        ASSERT_EQ(table.Create(sizeof(Value), c[0]), 0);
        EXPECT_EQ(table.GetCapacity(), c[1]) << c[0];
        for (uint32_t i = 0; i < table.GetCapacity(); ++i)
            EXPECT_EQ(table.GetAt(static_cast<int32_t>(i)), nullptr);
        table.Release();
    }
}

TEST_F(HashTableTest, ProbesPastCollisionsAndDeletedEntries) {
    // A count of 100 gives 101 entries, so 3, 104 and 205 all have the remainder 3. Key 104
    // therefore moves on to entry 4, and 205 later settles in entry 3 once that is deleted.
    ASSERT_EQ(table.Create(sizeof(Value), 100), 0);
    EXPECT_EQ(Put(3, 30), 0);
    EXPECT_EQ(Put(104, 1040), 0);
    EXPECT_NE(table.GetAt(3), nullptr);
    EXPECT_EQ(static_cast<const Value*>(table.GetAt(4))->a, 1040u);

    EXPECT_EQ(table.RemoveAt(3), 1);
    EXPECT_EQ(table.GetCount(), 1u);
    EXPECT_EQ(Get(3), nullptr);
    ASSERT_NE(Get(104), nullptr);
    EXPECT_EQ(Get(104)->b, 3120u);

    // The key beyond the deleted entry is found before the deleted entry is reused.
    EXPECT_EQ(Put(104, 1), 1);
    EXPECT_EQ(Get(104)->a, 1040u);
    EXPECT_EQ(Put(205, 2050), 0);
    EXPECT_EQ(static_cast<const Value*>(table.GetAt(3))->a, 2050u);
    EXPECT_EQ(table.GetCount(), 2u);
}

TEST_F(HashTableTest, RefusesAnExistingKeyAndAFullTable) {
    ASSERT_EQ(table.Create(sizeof(Value), 3), 0);
    EXPECT_EQ(Put(7, 1), 0);
    EXPECT_EQ(Put(7, 2), 1);
    EXPECT_EQ(Get(7)->a, 1u);
    EXPECT_EQ(Put(8, 3), 0);
    EXPECT_EQ(Put(9, 4), 0);
    // Three keys fill the three entries, so a new key gets -1, while 8 still gets 1 because it is
    // already stored.
    EXPECT_EQ(Put(10, 5), -1);
    EXPECT_EQ(Put(8, 6), 1);
    EXPECT_EQ(Get(11), nullptr);
    EXPECT_EQ(table.GetCount(), 3u);
}

TEST_F(HashTableTest, RemovalKeepsTheCountRight) {
    ASSERT_EQ(table.Create(sizeof(Value), 5), 0);
    EXPECT_EQ(table.RemoveAt(-1), -1);
    EXPECT_EQ(table.RemoveAt(5), -1);
    EXPECT_EQ(table.GetAt(5), nullptr);
    Put(2, 1);
    EXPECT_EQ(table.RemoveAt(0), 1);  // an empty entry stays empty
    EXPECT_EQ(table.GetCount(), 1u);
    EXPECT_EQ(table.RemoveAt(2), 1);
    EXPECT_EQ(table.RemoveAt(2), 1);
    EXPECT_EQ(table.GetCount(), 0u);

    // A table whose path holds only deleted entries still takes keys and
    // still ends a search for an absent one.
    for (uint32_t k = 0; k < 5; ++k)
        Put(k, k);
    for (int32_t i = 0; i < 5; ++i)
        table.RemoveAt(i);
    EXPECT_EQ(Get(3), nullptr);
    EXPECT_EQ(Put(3, 33), 0);
    EXPECT_EQ(Get(3)->a, 33u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(table.GetAt(3)) % alignof(Value), 0u);
}

}  // namespace
