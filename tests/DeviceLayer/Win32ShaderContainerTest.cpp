/*
 * Checks the life of shader programs and shader sets inside a container by reading reference
 * counts after create, find, release, failure and finalize calls. The container hands out shared
 * objects by name, and a set holds references on its programs, so most tests trace a count from
 * one call to the next. The fixture makes a fresh container on a GL context for each of its tests.
 * The two closing tests need no context: they swap in recording allocation hooks and look at how
 * each object is allocated as a pair of halves.
 */
#include "DeviceLayer/Win32ShaderContainer.h"

#include <GL/glew.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DeviceLayer/ShaderObjects.h"
#include "support/GlTestEnvironment.h"
#include "support/RecordingAllocHooks.h"

namespace {

using velmora::test::RecordingAllocHooks;

constexpr uint32_t kClearVp = 1000, kClearFp = 1001, kFlatVp = 1002, kFlatFp = 1003;

// The count lives in the native half, so a test can read it without taking a reference and
// changing what it measures. The cast to the common base serves vertex and fragment programs
// alike.
int32_t Count(const CShaderProgram* program) {
    return static_cast<const IWin32ShaderProgram*>(program->GetNative())->GetReferenceCount();
}
int32_t Count(const CShaderSet* set) {
    return set->GetWin32()->GetReferenceCount();
}

class ShaderContainerTest : public velmora::test::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        container_ = CShaderContainer::Create();
        ASSERT_NE(container_, nullptr);
        // Borrowed from the container and gone with it. It gives the tests the lists and Finalize,
        // which they do not reach through the container itself.
        native_ = static_cast<IWin32ShaderContainer*>(container_->GetNative());
    }
    void TearDown() override { CShaderContainer::Destroy(&container_); }

    CShaderContainer* container_ = nullptr;
    IWin32ShaderContainer* native_ = nullptr;
    // Zero-initialised, so alwaysCreate is 0 and a create call with a known set name returns the
    // existing set.
    const ShaderSetBlendDesc blend_{};
};

TEST_F(ShaderContainerTest, AProgramCreatedTwiceIsSharedUntilItsLastRelease) {
    CShaderProgram* first = container_->CreateVertexProgram("clear_vp", &kClearVp);
    CShaderProgram* second = container_->CreateVertexProgram("clear_vp", &kFlatVp);  // the id is not compared
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(Count(first), 2);

    // The release by name looks the program up first, and that find adds a reference of its own.
    // The release then takes it back, so the count goes 2, 3, 2 and the caller's references are
    // untouched.
    container_->ReleaseVertexProgramByName("clear_vp");
    EXPECT_EQ(Count(first), 2) << "a release by name ends where it began";

    // Read before the releases, because the second one destroys the program and leaves the pointer
    // dangling.
    const GLuint shader = first->GetGlShader();
    container_->ReleaseProgram(first);
    EXPECT_EQ(Count(first), 1);
    container_->ReleaseProgram(first);
    EXPECT_TRUE(native_->VertexPrograms().IsEmpty());
    EXPECT_FALSE(glIsShader(shader)) << "destroying the pair deletes its shader";
    EXPECT_EQ(container_->FindVertexProgram("clear_vp"), nullptr);
}

TEST_F(ShaderContainerTest, AFailedLoadRegistersNothing) {
    const uint32_t missing = 9999;
    EXPECT_EQ(container_->CreateFragmentProgram("missing_fp", &missing), nullptr);
    EXPECT_TRUE(native_->FragmentPrograms().IsEmpty());
    EXPECT_EQ(container_->FindFragmentProgram("missing_fp"), nullptr);
    EXPECT_EQ(container_->FindFragmentProgram(""), nullptr) << "a failed load has no name to be found by";
}

TEST_F(ShaderContainerTest, ASetFromAMissingProgramIsNotMadeAndKeepsNoReference) {
    CShaderProgram* vertex = container_->CreateVertexProgram("clear_vp", &kClearVp);
    ASSERT_NE(vertex, nullptr);
    // The vertex program is found before the fragment name fails, so the reference taken by that
    // find has to be returned. The count of 1 below is the creation's own.
    EXPECT_EQ(container_->CreateShaderSetFromNames("clear", 0, "clear_vp", "absent_fp", &blend_), nullptr);
    EXPECT_TRUE(native_->ShaderSets().IsEmpty());
    EXPECT_EQ(Count(vertex), 1);
}

TEST_F(ShaderContainerTest, SetsAreFoundByNameAndIdAndHoldTheirPrograms) {
    ASSERT_NE(container_->CreateVertexProgram("clear_vp", &kClearVp), nullptr);
    ASSERT_NE(container_->CreateFragmentProgram("clear_fp", &kClearFp), nullptr);
    CShaderSet* set = container_->CreateShaderSetFromNames("clear", 7, "clear_vp", "clear_fp", &blend_);
    ASSERT_NE(set, nullptr);
    // One reference from the creation and one held by the set.
    EXPECT_EQ(Count(set->GetVertexProgram()), 2);
    // A find by id adds a reference too: the set goes from 1 to 2 here, and to 3 when the next
    // create call finds it by name.
    EXPECT_EQ(container_->FindShaderSetById(7), set);
    EXPECT_EQ(container_->CreateShaderSetFromNames("clear", 7, "clear_vp", "clear_fp", &blend_), set);
    EXPECT_EQ(Count(set), 3);

    ShaderSetBlendDesc always{};
    always.alwaysCreate = 1;
    // With alwaysCreate set, a known name no longer stops a new set from being made. The search
    // for the name still runs and keeps its reference on the old set, which takes its count from 3
    // to 4.
    CShaderSet* another = container_->CreateShaderSetFromNames("clear", 8, "clear_vp", "clear_fp", &always);
    ASSERT_NE(another, nullptr);
    EXPECT_NE(another, set);
    EXPECT_EQ(Count(set), 4) << "the find keeps its reference";
    container_->ReleaseShaderSetByName("clear");
    EXPECT_EQ(Count(set), 4);
    for (int i = 0; i < 3; ++i) container_->ReleaseShaderSet(set);  // back to the creation's reference
}

TEST_F(ShaderContainerTest, AFailedLinkLeavesTheCallersProgramsAlone) {
    // Two vertex stages cannot link into one program.
    CShaderProgram* first = container_->CreateVertexProgram("clear_vp", &kClearVp);
    CShaderProgram* second = container_->CreateVertexProgram("draw2dflat_vp", &kFlatVp);
    ASSERT_TRUE(first && second);
    // Programs of the wrong stages are refused when the set is created. A pair of proper stages
    // that cannot link is still made into a set and fails at its first use.
    EXPECT_EQ(container_->CreateShaderSetFromPrograms("broken", 0, first, second, &blend_), nullptr);
    EXPECT_TRUE(native_->ShaderSets().IsEmpty());
    EXPECT_EQ(Count(first), 1);
    EXPECT_EQ(Count(second), 1);
}

TEST_F(ShaderContainerTest, FinalizeDestroysTheSetsThenTheProgramsOnlyTheyHeld) {
    CShaderProgram* vertex = container_->CreateVertexProgram("clear_vp", &kClearVp);
    CShaderProgram* fragment = container_->CreateFragmentProgram("clear_fp", &kClearFp);
    ASSERT_NE(container_->CreateShaderSetFromPrograms("clear", 0, vertex, fragment, &blend_), nullptr);
    CShaderProgram* held = container_->CreateVertexProgram("draw2dflat_vp", &kFlatVp);
    // The second creation raises the count of this program to 2, which is what lets it outlive
    // Finalize.
    ASSERT_NE(container_->CreateVertexProgram("draw2dflat_vp", &kFlatVp), nullptr);

    // Sets go first, which returns the references they hold on their programs. Each program then
    // loses one reference: those created once disappear, while the one created twice drops from 2
    // to 1 and stays listed. The vertex and fragment pointers are dangling after this call.
    native_->Finalize();
    EXPECT_TRUE(native_->ShaderSets().IsEmpty());
    EXPECT_TRUE(native_->FragmentPrograms().IsEmpty());
    EXPECT_EQ(native_->VertexPrograms().First(), held);
    EXPECT_EQ(native_->VertexPrograms().Next(held), nullptr);
    EXPECT_EQ(Count(held), 1);
}

TEST(ShaderPairs, AFailingSecondAllocationGivesTheFirstBack) {
    RecordingAllocHooks hooks;
    // Each object is made of two allocations. Index 0 fails the first, so nothing was made; index
    // 1 fails the second, so the first must be freed again. The hook is armed anew before each
    // Create, and the live count at the end covers the four of them.
    for (size_t failing : {0u, 1u}) {
        hooks.FailAllocation(failing);
        EXPECT_EQ(CShaderProgram::CreateVertex(), nullptr);
        hooks.FailAllocation(failing);
        EXPECT_EQ(CShaderSet::Create(), nullptr);
        hooks.FailAllocation(failing);
        EXPECT_EQ(CShaderParameter::Create(), nullptr);
        hooks.FailAllocation(failing);
        EXPECT_EQ(CShaderContainer::Create(), nullptr);
        EXPECT_EQ(hooks.Live(), 0u) << "failing allocation " << failing;
    }
}

TEST(ShaderPairs, EachHalfHasItsName) {
    RecordingAllocHooks hooks;
    CShaderProgram* vertex = CShaderProgram::CreateVertex();
    CShaderProgram* fragment = CShaderProgram::CreateFragment();
    CShaderSet* set = CShaderSet::Create();
    CShaderParameter* parameter = CShaderParameter::Create();
    CShaderContainer* container = CShaderContainer::Create();
    const std::vector<std::string> expected = {
        "VertexShaderNativeInstance",      "VertexShaderGlobalInstance",    "FragmentShaderNativeInstance",
        "FragmentShaderGlobalInstance",    "ShaderSetGlobalInstance",       "ShaderSetNativeInstance",
        "ShaderParameterNativeInstance _ ", "ShaderParameterGlobalInstance", "ShaderContainerGlobalInstance",
        "ShaderContainerNativeInstance"};
    // The order matters as well as the names. Programs and parameters allocate the native half
    // before the global one, sets and containers the other way round.
    EXPECT_EQ(hooks.Names(), expected);
    // A new parameter starts at -1 because 0 is a valid uniform location and a valid texture unit.
    EXPECT_EQ(parameter->GetNative()->location, -1);
    EXPECT_EQ(parameter->GetNative()->unit, -1);
    DestroyShaderObject(&vertex);
    DestroyShaderObject(&fragment);
    DestroyShaderObject(&set);
    CShaderParameter::Destroy(&parameter);
    CShaderContainer::Destroy(&container);
    EXPECT_TRUE(!vertex && !fragment && !set && !parameter && !container);
    EXPECT_EQ(hooks.Live(), 0u);
}

}  // namespace
