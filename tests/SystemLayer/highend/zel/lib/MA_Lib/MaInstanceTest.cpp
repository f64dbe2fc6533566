/*
 * Runs small pictures, written as text, through the playback functions and checks the instances
 * they make: where the parts and buffers lie, how memory is released, and what MA_Update writes to
 * vertices and draw entries. A typical test builds a MaTestPicture, creates an instance with Play,
 * may select an animation or variant, calls MA_Update a known number of times and reads the
 * results. Run-time offsets are kept in the picture's bytes and shared by its instances, so tests
 * declare the picture first and it outlives them. The GPU memory tests swap the global allocation
 * hooks for counting ones and restore them afterwards.
 */
#include "SystemLayer/highend/zel/lib/MA_Lib/MaInstance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DeviceLayer/AllocHooks.h"
#include "MaTestPicture.h"
#include "SystemLayer/highend/zel/lib/MA_Lib/MaPhysics.h"

namespace {

// The instance has to go back through MA_Destroy, which also frees its GPU blocks and their
// handles; a plain delete would not.
struct InstanceDeleter {
    void operator()(MaInstance* instance) const { MA_Destroy(instance); }
};
using Instance = std::unique_ptr<MaInstance, InstanceDeleter>;

// The result is null when MA_PlayInit refuses the image, so callers assert on it before use. The
// instance points into the picture, which must stay alive as long as the instance does.
Instance Play(MaTestPicture& picture) {
    return Instance(MA_PlayInit(picture.image(), 1));
}

// --- Layout --------------------------------------------------------------------------

// Three groups, the middle one disabled: a spring part, a jelly part with a two-channel
// motion, and a cloth part.
const char* const kThreeGroups = R"(texture t 64 64
group a texture t
part spring physics spring scale 64 64
grid 1 1 0 0 1 1
part jelly physics jelly scale 64 64
grid 2 1 0 0 1 1
motion
channel uv
frame 1 0 0
channel amplitude
frame 1 1
group off texture t disabled
part gone scale 64 64
grid 1 1 0 0 1 1
group b texture t
part cloth physics cloth scale 64 64
grid 1 1 0 0 1 1
link 0 3
)";

// The sharing test below indexes its saved words by this order: entry 0 is the vertex work and
// entry 3 the state. Reordering the list would break those checks.
const uint32_t kRuntimeWords[] = {kMaPartVertexWorkAt, kMaPartQuadWorkAt,    kMaPartLinkWorkAt,
                                  kMaPartStateAt,      kMaPartPhysicsWorkAt, kMaPartMotionStateAt};

TEST(MaLayout, PlacesEveryEnabledPartAndLeavesTheDisabledGroupOut) {
    MaTestPicture picture(kThreeGroups);
    ASSERT_TRUE(picture.accepted());
    MaLayout inside{};
    const uint32_t total = MA_ComputeLayout(picture.image(), &inside, 0, kMaForcePointCapacity);
    EXPECT_EQ(total, inside.total);
    EXPECT_EQ(inside.drawEntryCount, 3u);
    // A grid of 1 by 1 cells has 4 vertices and one of 2 by 1 has 6, so the three enabled parts
    // give 14. With six indices per cell the index count is 6 * 4 = 24.
    EXPECT_EQ(inside.vertexCount, 4u + 6u + 4u);
    EXPECT_EQ(inside.uvVertexCount, inside.vertexCount);
    EXPECT_EQ(inside.indexCount, 6u * (1 + 2 + 1));
    // The disabled group's part gets no run-time memory, which shows as zero in each of its words.
    for (uint32_t at : kRuntimeWords) EXPECT_EQ(picture.RuntimeWord(1, 0, at), 0u) << at;

    // Each part's state and positions, then each part's work and motion states, in table
    // order; the buffers and the draw list on 128-byte starts after them.
    const uint32_t vertices[] = {4, 6, 4};
    // Group and part numbers of the enabled parts in table order: (0, 0), (0, 1) and (2, 0). Group
    // 1 is the disabled one and is skipped.
    const uint32_t g[] = {0, 0, 2}, p[] = {0, 1, 0};
    uint32_t end = 0;
    for (int n = 0; n < 3; ++n) {
        const uint32_t state = picture.RuntimeWord(g[n], p[n], kMaPartStateAt);
        EXPECT_GE(state, end);
        EXPECT_EQ(state % alignof(MaPartState), 0u);
        // Each state is followed by its part's positions, three floats or 12 bytes per vertex. The
        // 4-vertex spring part therefore takes sizeof(MaPartState) + 48 bytes before the next
        // state may start.
        end = state + sizeof(MaPartState) + 12 * vertices[n];
    }
    // No work memory may start before the last part's positions end, since all states are placed
    // before any work.
    const uint32_t springWork = picture.RuntimeWord(0, 0, kMaPartPhysicsWorkAt);
    EXPECT_GE(springWork, end);
    // A spring part keeps one MaSpringWork first and its per-vertex work directly behind it.
    EXPECT_EQ(picture.RuntimeWord(0, 0, kMaPartVertexWorkAt), springWork + sizeof(MaSpringWork));
    // For a jelly part the vertex work and the physics work are the same array, one MaJellyPoint
    // per vertex, so both words hold the same offset. The motion states follow its six points.
    const uint32_t jellyWork = picture.RuntimeWord(0, 1, kMaPartVertexWorkAt);
    EXPECT_EQ(picture.RuntimeWord(0, 1, kMaPartPhysicsWorkAt), jellyWork);
    EXPECT_EQ(picture.RuntimeWord(0, 1, kMaPartMotionStateAt), jellyWork + 6 * sizeof(MaJellyPoint));
    const uint32_t clothWork = picture.RuntimeWord(2, 0, kMaPartPhysicsWorkAt);
    // The two motion channels take two 32-bit words each, 16 bytes in all, before the cloth part's
    // work may begin.
    EXPECT_GE(clothWork, picture.RuntimeWord(0, 1, kMaPartMotionStateAt) + 2 * 2 * sizeof(uint32_t));
    EXPECT_GE(inside.vertexBufferOffset, clothWork + 4 * sizeof(MaClothPoint));
    EXPECT_GE(inside.uvBufferOffset, inside.vertexBufferOffset + 14 * sizeof(MaBufferVertex));
    EXPECT_GE(inside.indexBufferOffset, inside.uvBufferOffset + 14 * 8);
    EXPECT_GE(inside.drawListOffset, inside.indexBufferOffset + 24 * sizeof(uint16_t));
    for (uint32_t offset : {inside.vertexBufferOffset, inside.uvBufferOffset, inside.indexBufferOffset,
                            inside.drawListOffset})
        EXPECT_EQ(offset % 128, 0u);
    // The draw list comes last and the total is not rounded up after its three entries.
    EXPECT_EQ(total, inside.drawListOffset + 3 * sizeof(MaDrawEntry));

    // With separate buffers the three buffer offsets stay zero and their bytes drop out of the
    // total, while the draw list remains inside the block.
    MaLayout separate{};
    MA_ComputeLayout(picture.image(), &separate, kMaSeparateBuffers, kMaForcePointCapacity);
    EXPECT_EQ(separate.vertexBufferOffset, 0u);
    EXPECT_EQ(separate.uvBufferOffset, 0u);
    EXPECT_EQ(separate.indexBufferOffset, 0u);
    EXPECT_EQ(separate.total, separate.drawListOffset + 3 * sizeof(MaDrawEntry));
    EXPECT_LT(separate.total, total);
}

TEST(MaLayout, TwoInstancesOfOneImageShareTheRuntimeOffsets) {
    MaTestPicture picture(kThreeGroups);
    Instance first = Play(picture);
    ASSERT_NE(first, nullptr);
    std::vector<uint32_t> words;
    // Saved before the second instance is made. Creating it writes the offsets into the same image
    // again, and the first instance keeps working only if the values come out unchanged.
    for (uint32_t at : kRuntimeWords) words.push_back(picture.RuntimeWord(0, 1, at));
    Instance second = Play(picture);
    ASSERT_NE(second, nullptr);
    for (size_t i = 0; i < words.size(); ++i) EXPECT_EQ(picture.RuntimeWord(0, 1, kRuntimeWords[i]), words[i]);
    for (MaInstance* instance : {first.get(), second.get()}) {
        const uint8_t* base = reinterpret_cast<const uint8_t*>(instance);
        // The words are offsets from the start of the instance, not pointers, which is why one set
        // serves two instances at different addresses.
        EXPECT_EQ(reinterpret_cast<uint8_t*>(MaTestPart(instance, 1)) - base, words[3]);
        EXPECT_EQ(MaTestPart(instance, 1)->vertexWork - base, words[0]);
        // Parts of an instance are numbered across the enabled groups only, so the cloth part is
        // number 2 although its group is also number 2 in a table that counts the disabled one.
        EXPECT_EQ(reinterpret_cast<uint8_t*>(MaTestPart(instance, 2)) - base,
                  picture.RuntimeWord(2, 0, kMaPartStateAt));
        // A number past the last enabled part answers null.
        EXPECT_EQ(MaTestPart(instance, 3), nullptr);
    }
    // The indices of the cloth part follow the others', from its first vertex.
    const MaDrawEntry& cloth = second->drawEntries[2];
    // The parts before it use 6 + 12 = 18 indices and 4 + 6 = 10 vertices.
    EXPECT_EQ(cloth.firstIndex, 18u);
    EXPECT_EQ(cloth.firstVertex, 10u);
    // The grid's quad is (0, 1, 3, 2): drawn as (c0, c1, c3) and (c1, c2, c3).
    const uint16_t expected[] = {10, 11, 12, 11, 13, 12};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(second->indexBuffer[18 + i], expected[i]);
}

TEST(MaLayout, BuffersInsideTheBlockWithoutSeparateBuffers) {
    MaTestPicture picture(kThreeGroups);
    MaLayout layout{};
    const uint32_t total = MA_ComputeLayout(picture.image(), &layout, 0, 4);
    // The 64-bit elements give the block 8-byte alignment, and the extra one covers a total that
    // is not a multiple of 8: 100 bytes need 13 elements, or 104 bytes. The vector owns this
    // memory, so the instance must not be passed to MA_Destroy.
    std::vector<uint64_t> block(total / 8 + 1);
    MaInstance* instance = reinterpret_cast<MaInstance*>(block.data());
    // Flags and capacity must match those given to MA_ComputeLayout, as the block was sized from
    // them.
    ASSERT_EQ(MA_InitInstance(picture.image(), instance, 0, 4), 1);
    const uint8_t* base = reinterpret_cast<const uint8_t*>(block.data());
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(instance->vertexBuffer), base + layout.vertexBufferOffset);
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(instance->indexBuffer), base + layout.indexBufferOffset);
    EXPECT_EQ(instance->capacity, 4u);
    // The texture coordinates are the vertices' (u, v); positions their scaled (u, v).
    const MaBufferVertex& corner = MaTestVertex(instance, 1, 5);
    EXPECT_FLOAT_EQ(corner.u, 1.0f);
    EXPECT_FLOAT_EQ(corner.v, 1.0f);
    EXPECT_FLOAT_EQ(corner.x, 64.0f);
    EXPECT_FLOAT_EQ(corner.y, 64.0f);
}

TEST(MaLayout, AnImageThatWasNotAcceptedMakesNoInstance) {
    MaTestPicture picture(kThreeGroups);
    // The copy has the same contents at another address. It is still refused, so acceptance
    // belongs to the address that was registered and cannot be read from the bytes.
    std::vector<uint8_t> copy = picture.bytes();
    EXPECT_EQ(MA_ComputeLayout(copy.data(), nullptr, kMaSeparateBuffers, 10), 0u);
    EXPECT_EQ(MA_PlayInit(copy.data(), 1), nullptr);
    EXPECT_EQ(MA_PlayInit(nullptr, 1), nullptr);
}

// A damaged picture whose second group's part record starts 16 bytes into the first
// one: the check accepts it, the overlapped bytes reading as a part without vertices,
// but the first part's run-time quad word lands on the second part's vertex count. The
// instance is refused, and no weight of the vertex table it names is touched on the way.
TEST(MaLayout, ARunTimeWordThatMovesAnotherPartsVerticesMakesNoInstance) {
    std::vector<uint8_t> bytes =
        ma::Build(ma::Parse("texture t 64 64\ngroup a texture t\npart first\n"
                            "group b texture t\npart second\n"));
    // Reads through memcpy because the byte vector's data is not a uint32_t object and the offset
    // need not be aligned.
    auto word = [&bytes](uint32_t at) {
        uint32_t value = 0;
        std::memcpy(&value, bytes.data() + at, sizeof value);
        return value;
    };
    const uint32_t groups = word(24);
    // Takes the first group's part table offset and adds 16, then stores it in the same field of
    // the second group, one kMaGroupSize further on. If the first table were at 200, the second
    // would be read from 216.
    const uint32_t moved = word(groups + 40) + 16;
    std::memcpy(bytes.data() + groups + kMaGroupSize + 40, &moved, sizeof moved);
    // The damaged image has to pass the check, otherwise the refusal below would prove nothing
    // about instance creation.
    ASSERT_TRUE(MA_AcceptImage(bytes.data(), bytes.size()));
    EXPECT_EQ(MA_PlayInit(bytes.data(), 1), nullptr);
    // The image was accepted by address, so it is forgotten before the vector frees those bytes.
    MA_ForgetImage(bytes.data());
}

// --- GPU memory ------------------------------------------------------------------------

// Counts the blocks of the allocator hooks and refuses the n-th GPU block when asked.
struct CountingHooks {
    // Blocks handed out and not yet freed, GPU blocks included. A refused request is not counted.
    static inline int live = 0;
    static inline int gpuLive = 0;
    static inline int gpuCalls = 0;
    static inline int failGpuCall = -1;  // 0-based; -1 never

    // GPU blocks are recognised by their allocation name alone; a null name counts as ordinary
    // memory.
    static void* Aligned(size_t size, size_t alignment, const char* name) {
        const bool gpu = name != nullptr && std::strcmp(name, "GpuSystemMem") == 0;
        // The test on gpu comes first, so ordinary requests do not advance the counter. The old
        // value is compared: with failGpuCall at 1, the first GPU request compares 0 and passes,
        // and the second compares 1 and is refused.
        if (gpu && gpuCalls++ == failGpuCall) return nullptr;
        void* block = DefaultAlignedAlloc(size, alignment, name);
        if (block != nullptr) {
            ++live;
            if (gpu) blocks().push_back(block);
        }
        gpuLive = static_cast<int>(blocks().size());
        return block;
    }
    static void* Plain(size_t size, const char* name) { return Aligned(size, 8, name); }
    static void Free(void* address) {
        if (address == nullptr) return;
        --live;
        auto& list = blocks();
        // Removes a GPU block from the list and leaves the list alone for other addresses. An
        // entry left behind would keep gpuLive too high.
        list.erase(std::remove(list.begin(), list.end(), address), list.end());
        gpuLive = static_cast<int>(list.size());
        DefaultFree(address);
    }
    // The list is a function-local static, built on first use, and records which live addresses
    // are GPU blocks because Free is given no name.
    static std::vector<void*>& blocks() {
        static std::vector<void*> list;
        return list;
    }
};

// Both hook sets are global to the process, so each test saves them before the swap and puts them
// back for the tests that follow.
class MaGpuMemory : public ::testing::Test {
protected:
    void SetUp() override {
        savedDefault_ = gDefaultAllocHooks;
        savedSmall_ = gSmallStorageAllocHooks;
        CountingHooks::live = CountingHooks::gpuCalls = 0;
        CountingHooks::failGpuCall = -1;
        // The two hook sets share the same functions, so one count covers both allocators.
        SetDefaultAllocHooks(CountingHooks::Plain, CountingHooks::Aligned, CountingHooks::Free);
        SetSmallStorageAllocHooks(CountingHooks::Plain, CountingHooks::Aligned, CountingHooks::Free);
    }
    void TearDown() override {
        gDefaultAllocHooks = savedDefault_;
        gSmallStorageAllocHooks = savedSmall_;
    }
    AllocHookSet savedDefault_{}, savedSmall_{};
};

TEST_F(MaGpuMemory, AFailedBufferAnswersNullAndLeavesNothing) {
    MaTestPicture picture(kThreeGroups);
    for (int fail : {0, 1}) {  // the vertex buffer, then the index buffer
        // Restarts the numbering, so that the index in fail refers to the GPU requests of this
        // MA_PlayInit alone.
        CountingHooks::gpuCalls = 0;
        CountingHooks::failGpuCall = fail;
        EXPECT_EQ(MA_PlayInit(picture.image(), 1), nullptr) << fail;
        // When the index buffer fails, the vertex buffer already exists, so reaching zero requires
        // the failure path to free it along with its handle and the instance block.
        EXPECT_EQ(CountingHooks::live, 0) << fail;
    }
}

TEST_F(MaGpuMemory, DestroyFreesBothGpuBlocksAndTheInstance) {
    MaTestPicture picture(kThreeGroups);
    MaInstance* instance = MA_PlayInit(picture.image(), 7);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(CountingHooks::gpuLive, 2);
    EXPECT_EQ(CountingHooks::live, 5);  // the block, two handles, two GPU blocks
    // An update runs before the destroy, so the zero counts below also cover anything that playing
    // might have allocated.
    MA_Update(instance);
    MA_Destroy(instance);
    EXPECT_EQ(CountingHooks::gpuLive, 0);
    EXPECT_EQ(CountingHooks::live, 0);
}

// --- Bones and skinning ------------------------------------------------------------------

const char* const kSkinned = R"(texture t 100 100
bone mover
track 0
track 1
track 2 default 1
clip 0 hold
key 0 0 10 0 0
bone other
track 0
track 1
track 2 default 1
group g texture t
part plain scale 100 100
vertex 0.1 0.1 bone mover 1
vertex 0.2 0.2
vertex 0.3 0.3 bone mover 1 bone other 0.5
vertex 0.4 0.4 bone mover 0.5
part divided divide scale 100 100
vertex 0.4 0.4 bone mover 0.5
)";

TEST(MaSkinning, WeightsBoneListsAndTheRestOfTheWeight) {
    MaTestPicture picture(kSkinned);
    ASSERT_TRUE(picture.accepted());
    Instance instance = Play(picture);
    ASSERT_NE(instance, nullptr);
    // Weights summing to 1.5 were divided by their sum in the image.
    MaVertex vertex;
    ASSERT_TRUE(MaReadVertex(picture.view(), picture.Part(0, 0), 2, &vertex));
    // The image stores 1 and 0.5 as 1 / 1.5 and 0.5 / 1.5, about 0.667 and 0.333, which add up to
    // 1.
    EXPECT_FLOAT_EQ(vertex.weights[0], 1.0f / 1.5f);
    EXPECT_FLOAT_EQ(vertex.weights[1], 0.5f / 1.5f);
    MA_Update(instance.get());
    struct Case {
        uint32_t part, vertex;
        float x;
        const char* what;
    };
    // Expected x is the vertex's u times 100 plus its share of the 10-unit bone move. With weight
    // 0.5 at 40, the plain part gives 0.5 * 50 + 0.5 * 40 = 45, while the dividing part gives 0.5
    // * 50 / 0.5 = 50. The bone called other does not move, so it adds nothing to the shift.
    const Case cases[] = {
        {0, 0, 20.0f, "one bone moved by 10"},
        {0, 1, 20.0f, "a bone list beginning with 255 is not skinned"},
        {0, 2, 30.0f + 10.0f / 1.5f, "normalised weights"},
        {0, 3, 45.0f, "the rest of the weight keeps the unskinned position"},
        {1, 0, 50.0f, "with flag 0x20 the sum is divided by the weights"},
    };
    for (const Case& c : cases) {
        const MaBufferVertex& out = MaTestVertex(instance.get(), c.part, c.vertex);
        EXPECT_NEAR(out.x, c.x, 1e-4f) << c.what;
        EXPECT_EQ(out.z, 0.0f) << c.what;
    }
    // Skinning starts from the base positions again on every update.
    MA_Update(instance.get());
    // Had the second update started from the first one's output, the vertex would be at 30.
    EXPECT_NEAR(MaTestVertex(instance.get(), 0, 0).x, 20.0f, 1e-4f);
}

TEST(MaBreathing, PhaseWrapsEvery280UpdatesAndTheScaleSwings) {
    MaTestPicture picture(R"(texture t 100 100
bone body breathing
track 0
track 1
track 2 default 1
group g texture t
part p scale 100 100
vertex 1 0 bone body 1
)");
    Instance instance = Play(picture);
    ASSERT_NE(instance, nullptr);
    // Starting values outside any expected position, so the first update replaces both.
    float low = 1e9f, high = -1e9f;
    int wraps = 0;
    float last = instance->phase;
    for (int i = 0; i < 2800; ++i) {
        MA_Update(instance.get());
        // The phase only falls when it wraps, so counting the drops counts the periods: 2800
        // updates / 280 = 10.
        if (instance->phase < last) ++wraps;
        last = instance->phase;
        // One full period is enough to meet both extremes of the swing.
        if (i < 280) {
            low = std::min(low, MaTestVertex(instance.get(), 0, 0).x);
            high = std::max(high, MaTestVertex(instance.get(), 0, 0).x);
        }
    }
    EXPECT_EQ(wraps, 10);
    // The vertex rests at x = 100 and follows the bone with full weight, so its x shows the scale
    // directly: from 0.975 to 1.075.
    EXPECT_NEAR(low, 97.5f, 0.01f);
    EXPECT_NEAR(high, 107.5f, 0.01f);
}

// --- Selection, motions, UV fades and layer switches ------------------------------------

TEST(MaAnimation, ANumberOnlySomeSetsHaveKeysForLeavesHeldClips) {
    MaTestPicture picture(R"(texture t 100 100
group g texture t
part both scale 100 100
vertex 0 0
track 0 default 1
clip 0
key 0 0 1
clip 1
key 0 0 0.5
part held scale 100 100
vertex 0 0
track 0 default 1
clip 0 hold
key 0 0 0.25
clip 1
part dropped scale 100 100
vertex 0 0
track 0 default 1
clip 0
key 0 0 0.25
clip 1
)");
    ASSERT_TRUE(picture.accepted());
    Instance instance = Play(picture);
    ASSERT_NE(instance, nullptr);
    MA_SetAnimation(instance.get(), 1);
    // The selection changes the parts' clips at once, but the flag stays up until the next
    // MA_Update clears it.
    EXPECT_EQ(instance->flags & kMaAnimationSet, kMaAnimationSet);
    // The first part has keys for number 1 and switches to it. The second has none but its current
    // clip is marked hold, so it stays on 0. The third has neither and ends with -1, no clip.
    EXPECT_EQ(MaTestPart(instance.get(), 0)->state.clip, 1);
    EXPECT_EQ(MaTestPart(instance.get(), 1)->state.clip, 0);
    EXPECT_EQ(MaTestPart(instance.get(), 2)->state.clip, -1);
    MA_Update(instance.get());
    EXPECT_EQ(instance->flags, 0u);
    EXPECT_FLOAT_EQ(instance->drawEntries[0].alpha, 0.5f);
    EXPECT_FLOAT_EQ(instance->drawEntries[1].alpha, 0.25f);
    EXPECT_FLOAT_EQ(instance->drawEntries[2].alpha, 1.0f);  // no clip: the track is not read
}

TEST(MaMotion, TheLastFrameRepeatsAndAnExplicitNextIsFollowed) {
    MaTestPicture picture(R"(texture t 100 100
group g texture t
part repeat scale 100 100
vertex 0 0
motion
channel uv
frame 2 0.1
frame 2 0.2
part jump scale 100 100
vertex 0 0
motion
channel uv
frame 1 0.1
frame 1 0.2 next 0
part keep keepmotion scale 100 100
vertex 0 0
motion
channel position
frame 1 5 6 7
)");
    ASSERT_TRUE(picture.accepted());
    Instance instance = Play(picture);
    ASSERT_NE(instance, nullptr);
    const float a = 0.1f, b = 0.2f;
    // One value per update. The first part moves to b at update 4 and stays there; the second
    // shows b at updates 3, 7 and 11, because its last frame leads back to frame 0. The loop takes
    // its length from the first array, so both need the same number of entries.
    const float repeat[] = {a, a, a, b, b, b, b, b, b, b, b};
    const float jump[] = {a, a, b, a, a, a, b, a, a, a, b};
    for (size_t i = 0; i < std::size(repeat); ++i) {
        MA_Update(instance.get());
        EXPECT_FLOAT_EQ(instance->drawEntries[0].uvOffset0[0], repeat[i]) << "update " << i + 1;
        EXPECT_FLOAT_EQ(instance->drawEntries[1].uvOffset0[0], jump[i]) << "update " << i + 1;
    }
    // The channel has a single frame, and its offset still holds after eleven updates.
    EXPECT_FLOAT_EQ(MaTestPart(instance.get(), 2)->positionOffset[1], 6.0f);
    // Number 1 has no motion: flag 0x8 keeps the current one, the others stop.
    MA_SetAnimation(instance.get(), 1);
    EXPECT_EQ(MaTestPart(instance.get(), 0)->motion, -1);
    EXPECT_EQ(MaTestPart(instance.get(), 2)->motion, 0);
    // Selecting number 0 again restarts its channels.
    MA_SetAnimation(instance.get(), 0);
    MA_Update(instance.get());
    // The offset was b before the restart, so reading a shows that the channel began again at its
    // first frame.
    EXPECT_FLOAT_EQ(instance->drawEntries[0].uvOffset0[0], a);
}

TEST(MaUvFade, AnOffsetChangeFadesOverAbout34Updates) {
    // The two parts differ only in the uvfade word, so the second one serves as the control.
    MaTestPicture picture(R"(texture t 100 100
group g texture t
part fading uvfade scale 100 100
vertex 0 0
motion
channel uv
frame 3 0.1
frame 200 0.3
part plain scale 100 100
vertex 0 0
motion
channel uv
frame 3 0.1
frame 200 0.3
)");
    ASSERT_TRUE(picture.accepted());
    Instance instance = Play(picture);
    ASSERT_NE(instance, nullptr);
    MA_Update(instance.get());  // 0 to 0.1 on the first update: no fade
    EXPECT_EQ(instance->drawEntries[0].layerCount, 1u);
    int dual = 0, plainDual = 0;
    // Sixty updates cover the change from 0.1 to 0.3 and its whole fade, yet end well inside the
    // 200-frame second frame, so just one fade is counted.
    for (int i = 0; i < 60; ++i) {
        MA_Update(instance.get());
        const MaDrawEntry& e = instance->drawEntries[0];
        if (e.layerCount == 2) {
            ++dual;
            // The new offset goes to layer 0 as soon as the fade starts. The old one remains on
            // layer 1 of the same texture until the blend is over.
            EXPECT_FLOAT_EQ(e.uvOffset0[0], 0.3f);
            EXPECT_FLOAT_EQ(e.uvOffset1[0], 0.1f);  // the old offset on layer 1
            EXPECT_EQ(e.texture0, e.texture1);
        }
        if (instance->drawEntries[1].layerCount == 2) ++plainDual;
    }
    EXPECT_GE(dual, 33);
    EXPECT_LE(dual, 34);
    EXPECT_EQ(plainDual, 0);
    EXPECT_EQ(instance->drawEntries[0].blend, 0.0f);
    // Once the fade has ended, the second offset has caught up with the first.
    EXPECT_FLOAT_EQ(instance->drawEntries[0].uvOffset1[0], 0.3f);
}

TEST(MaLayerSwitch, AKeyWithTexturesSetsTwoLayers) {
    MaTestPicture picture(R"(texture skin 64 64
texture blush 64 64
group g texture skin
part p scale 64 64
vertex 0 0
track 0 default 1
track 5
clip 0
layer 0 0.25 textures skin blush
)");
    ASSERT_TRUE(picture.accepted());
    Instance instance = Play(picture);
    ASSERT_NE(instance, nullptr);
    // The only key is at time 0, and its textures and blend must persist on later updates.
    for (int i = 0; i < 3; ++i) {
        MA_Update(instance.get());
        const MaDrawEntry& e = instance->drawEntries[0];
        // Texture numbers follow the order of the texture lines: skin is 0 and blush is 1.
        EXPECT_EQ(e.texture0, 0u);
        EXPECT_EQ(e.texture1, 1u);
        EXPECT_EQ(e.layerCount, 2u);
        EXPECT_FLOAT_EQ(e.blend, 0.25f);
        // The blend splits the part's alpha of 1 between the layers: 1 - 0.25 = 0.75 for the first
        // and 0.25 for the second, while the combined alpha stays 1.
        EXPECT_FLOAT_EQ(e.alpha, 0.75f);
        EXPECT_FLOAT_EQ(e.secondAlpha, 0.25f);
        EXPECT_FLOAT_EQ(e.dualAlpha, 1.0f);
    }
}

TEST(MaVariant, SelectsThePartsRecordOfTheId) {
    MaTestPicture picture(R"(texture t 64 64
group g texture t
part a scale 64 64
vertex 0 0
variant 3
variant 7 data 12
part b scale 64 64
vertex 0 0
)");
    Instance instance = Play(picture);
    ASSERT_NE(instance, nullptr);
    MA_SelectVariant(instance.get(), 7);
    const MaPart part = picture.Part(0, 0);
    // Number 7 is the part's second record, hence one kMaVariantSize past the table start. The
    // pointer leads into the image itself, not to a copy.
    EXPECT_EQ(MaTestPart(instance.get(), 0)->variant,
              static_cast<uint8_t*>(picture.image()) + part.variantOffset + kMaVariantSize);
    EXPECT_EQ(MaTestPart(instance.get(), 1)->variant, nullptr);
    // An id the part does not have clears the earlier choice instead of keeping it.
    MA_SelectVariant(instance.get(), 5);
    EXPECT_EQ(MaTestPart(instance.get(), 0)->variant, nullptr);
}

// --- The demo character -------------------------------------------------------------------

std::string ReadText(const std::string& path) {
    // A file that cannot be opened yields an empty string, not an error.
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

TEST(MaDemoCharacter, HairSwingsAndTheHeldRowStays) {
    MaTestPicture picture(ReadText(VELMORA_PROJECT_DIR "/demo/containers/GAME/ADV/CHARA/1/chara.ma.txt"));
    ASSERT_TRUE(picture.accepted());
    Instance instance = Play(picture);
    ASSERT_NE(instance, nullptr);
    // Rows hold five vertices, so the top row is 0 to 4 and the bottom row starts at 15.
    constexpr uint32_t kHair = 3, kColumns = 5, kBottom = 15;
    const MaPartState* hair = MaTestPart(instance.get(), kHair);
    // Guards the fixed part number: if the character's parts were reordered, the test would stop
    // here instead of measuring another part.
    ASSERT_EQ(hair->part.physicsType, kMaPhysicsSway);
    float first = 0.0f, low = 1e9f, high = -1e9f;
    for (int update = 1; update <= 60; ++update) {
        MA_Update(instance.get());
        std::printf("update %2d hair bottom row:", update);
        for (uint32_t c = 0; c < kColumns; ++c) {
            const MaBufferVertex& v = MaTestVertex(instance.get(), kHair, kBottom + c);
            // Checked before the range is gathered, because std::min and std::max as called below
            // would skip a NaN and hide it.
            ASSERT_TRUE(MaTestFinite(v));
            std::printf(" (%.2f, %.2f)", v.x, v.y);
        }
        std::printf("\n");
        for (uint32_t c = 0; c < kColumns; ++c) {  // the top row has no influence
            const MaBufferVertex& v = MaTestVertex(instance.get(), kHair, c);
            // Positions are stored as x, y, z triples, so 3 * c is the base x of column c, where
            // an uninfluenced vertex must remain.
            EXPECT_FLOAT_EQ(v.x, hair->positions[3 * c]);
        }
        const float x = MaTestVertex(instance.get(), kHair, kBottom).x;
        if (update == 1) first = x;
        low = std::min(low, x);
        high = std::max(high, x);
    }
    EXPECT_GT(high - low, 1.0f);  // it swings
    // The upper bound catches a simulation that runs away rather than swings.
    EXPECT_LT(high - low, 100.0f);
    EXPECT_NE(first, MaTestVertex(instance.get(), kHair, kBottom).x);
}

}  // namespace
