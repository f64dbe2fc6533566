/*
 * Checks a table that trades object pointers for numeric ids, so that an id kept after its release
 * resolves to null and not to whatever took the slot.
 */
#include "SystemLayer/highend/zel/LiveObjectRegistry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(LiveObjectRegistry, IdsNameTheirObjectUntilReleased) {
    int a = 0, b = 0;
    const uint32_t first = RegisterLiveObject(&a);
    ASSERT_NE(first, 0u);
    EXPECT_LT(first, 0x80000000u);
    EXPECT_EQ(ResolveLiveObject(first), &a);
    EXPECT_EQ(RegisterLiveObject(nullptr), 0u);
    EXPECT_EQ(ResolveLiveObject(0), nullptr);

    ASSERT_TRUE(ReleaseLiveObject(first));
    EXPECT_FALSE(ReleaseLiveObject(first));
    EXPECT_EQ(ResolveLiveObject(first), nullptr);
    // The slot is reused with a new generation: the stale id stays dead.
    const uint32_t second = RegisterLiveObject(&b);
    EXPECT_NE(second, first);
    // Equal low 16 bits show that the slot was reused; the ids differ in the bits above.
    EXPECT_EQ(second & 0xFFFF, first & 0xFFFF);
    EXPECT_EQ(ResolveLiveObject(first), nullptr);
    EXPECT_EQ(ResolveLiveObject(second), &b);
    EXPECT_TRUE(ReleaseLiveObject(second));
}

TEST(LiveObjectRegistry, FullTableRefusesAndRecovers) {
    int object = 0;
    std::vector<uint32_t> ids;
    // Both tests share one table, so the exact count relies on the first test having released its
    // ids.
    for (uint32_t id; (id = RegisterLiveObject(&object)) != 0;) ids.push_back(id);
    EXPECT_EQ(ids.size(), kLiveObjectSlots);
    ASSERT_TRUE(ReleaseLiveObject(ids[5]));
    EXPECT_NE(RegisterLiveObject(&object), 0u);
    for (uint32_t id : ids) ReleaseLiveObject(id);
}

}  // namespace
