/*
 * Checks a two-way map between object addresses and numeric ids. Asking for an id registers the
 * object on the first call and returns the same id afterwards; resolving goes back to the address,
 * optionally only for a matching kind. Release ends both directions, so each test releases what it
 * registered.
 */
#include "SystemLayer/highend/zel/ObjectRegistry.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(ObjectRegistryTest, AnObjectKeepsOneIdUntilItIsReleased) {
    int a = 0, b = 0;
    const uint32_t id = ObjectIdFor(&a, kObjectTexture);
    EXPECT_NE(id, kObjectNoId);
    // The top bit stays clear, so an id also fits a non-negative int32_t.
    EXPECT_LT(id, 1u << 31);
    EXPECT_EQ(ObjectIdFor(&a, kObjectTexture), id);
    EXPECT_EQ(ObjectIdFind(&a), id);
    EXPECT_EQ(ObjectResolve(id), &a);
    EXPECT_EQ(ObjectResolve(id, kObjectTexture), &a);
    EXPECT_EQ(ObjectResolve(id, kObjectMesh), nullptr);
    EXPECT_EQ(ObjectIdFor(nullptr, kObjectTexture), kObjectNoId);
    EXPECT_EQ(ObjectResolve(kObjectNoId), nullptr);
    EXPECT_EQ(ObjectResolve(0xFFFFFFFF), nullptr);

    ObjectIdRelease(&a);
    EXPECT_EQ(ObjectResolve(id), nullptr);
    EXPECT_EQ(ObjectIdFind(&a), kObjectNoId);
    ObjectIdRelease(&a);  // nothing to take back
    // A new object never answers to the stale id, even in the same slot.
    const uint32_t other = ObjectIdFor(&b, kObjectTexture);
    EXPECT_NE(other, id);
    EXPECT_EQ(ObjectResolve(id), nullptr);
    EXPECT_EQ(ObjectResolve(other), &b);
    ObjectIdRelease(&b);
}

TEST(ObjectRegistryTest, ManyLiveObjectsHaveDistinctIds) {
    static int objects[2000];
    std::set<uint32_t> ids;
    // Ids may already be live in this process, so the count is compared with its starting value.
    const uint32_t before = ObjectIdCount();
    for (int& object : objects) ids.insert(ObjectIdFor(&object, kObjectScriptEntry));
    EXPECT_EQ(ids.size(), 2000u);
    EXPECT_EQ(ids.count(kObjectNoId), 0u);
    EXPECT_EQ(ObjectIdCount(), before + 2000);
    for (int& object : objects) ObjectIdRelease(&object);
    EXPECT_EQ(ObjectIdCount(), before);
}

}  // namespace
