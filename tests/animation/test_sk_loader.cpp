/** @file test_sk_loader.cpp Skeleton and animation files through both file modes, and the file writer. */
#include "animation/sk_error.h"
#include "animation/sk_stream.h"
#include "engine/core/mk_hash.h"
#include "tests/animation/sk_model_fixture.h"
#include "tests/engine/core/test_files_temp.h"

#include <gtest/gtest.h>

namespace {

// Runs each test once per file mode. The fixture writes a small set of good and broken files into
// a temporary working folder, and the tests open them by relative paths.
class SkLoaderFiles : public ::testing::TestWithParam<int> {
protected:
    TempWorkingFolder folder;
    void SetUp() override
    {
        SkSetEngineFileMode(GetParam());
        folder.Write("anims/Skel.csf", BuildSkeletonFile(SkChain(3)));
        // The track of b2 comes before that of b1, so the ids checked after loading must come from
        // the names and not from the order.
        std::vector<SkWriterTrack> tracks = {
            SkTrackOf(SK_TRACK_PLAIN, MKSHash("b2"), {SkKey(0, 1, 0, 0), SkKey(1, 2, 0, 0)}),
            SkTrackOf(SK_TRACK_ROTATION, MKSHash("b1"), {SkKey(0, 0, 0, 0)}),
        };
        folder.Write("anims/walk.anm", BuildPackedAnimation("walk", true, 1.0f, tracks));
        std::vector<uint8_t> bad = BuildPackedAnimation("bad", false, 1.0f, tracks);
        // Byte 40 belongs to the first track's type word, and 9 is no track type; the rest of the
        // image stays valid.
        bad[40] = 9;
        folder.Write("anims/bad.anm", bad);
        folder.Write("anims/plain.caf", BuildPlainAnimation(2.0f, {SkTrackOf(2, 1, {SkKey(0, 1, 0, 0)})}));
    }
    // The mode is global, so it goes back to 0 and does not reach tests that run later.
    void TearDown() override { SkSetEngineFileMode(0); }
};

TEST_P(SkLoaderFiles, LoadsSkeletonAndAnimations)
{
    SkCoreModel core;
    // The file was written as anims/Skel.csf: backslashes and a different letter case must still
    // find it in both modes.
    ASSERT_TRUE(core.LoadSkeletonFile("anims\\SKEL.csf"));
    SkCoreSkeleton *skeleton = core.GetSkeleton();
    ASSERT_EQ(skeleton->GetBoneCount(), 3);
    // The model holds one use of the skeleton it loaded.
    EXPECT_EQ(skeleton->useCount, 1);

    // The result is the number of animations after the load, not an index: 1 here means index 0. A
    // failure gives -1.
    EXPECT_EQ(core.LoadAnimationFile("anims\\walk.anm"), 1);
    SkCoreAnimation *walk = core.GetAnimation(0);
    // The model has its skeleton already, so loading binds the name keys at once.
    EXPECT_EQ(walk->needsBinding, 0);
    EXPECT_EQ(walk->tracksHead->boneId, 2);
    EXPECT_EQ(walk->tracksHead->next->boneId, 1);
    EXPECT_EQ(walk->tracksHead->inArena, 1);
    EXPECT_EQ(core.LoadAnimationFile("anims\\plain.caf"), 2);
    EXPECT_EQ(core.GetAnimation(1)->GetDuration(), 2.0f);

    SkErrorState::Clear();
    EXPECT_EQ(core.LoadAnimationFile("anims\\bad.anm"), -1);
    EXPECT_EQ(SkErrorState::GetCode(), SK_ERROR_FORMAT);
    SkErrorState::Clear();
    EXPECT_EQ(core.LoadAnimationFile("anims\\missing.anm"), -1);
    EXPECT_EQ(SkErrorState::GetCode(), SK_ERROR_FILE_NOT_FOUND);
    // For a missing file the error text is the path as the caller wrote it.
    EXPECT_STREQ(SkErrorState::GetText(), "anims\\missing.anm");
    // The two failed loads leave no entry behind.
    EXPECT_EQ(core.GetAnimationCount(), 2);

    SkDelete(core.GetAnimation(0));
    SkDelete(core.GetAnimation(1));
    // The model lets go before the skeleton is deleted, because its destructor would otherwise
    // lower the use count of a freed object.
    core.DropSkeleton();
    SkDelete(skeleton);
}

TEST_P(SkLoaderFiles, MissingFilesAndNoSkeleton)
{
    SkCoreModel core;
    SkErrorState::Clear();
    // The file exists, so the failure comes from the missing skeleton, as the handle error shows.
    EXPECT_EQ(core.LoadAnimationFile("anims\\walk.anm"), -1);
    EXPECT_EQ(SkErrorState::GetCode(), SK_ERROR_INVALID_HANDLE);
    EXPECT_FALSE(core.LoadSkeletonFile("anims\\none.csf"));
    // No clear in between: the newer error replaces the one above.
    EXPECT_EQ(SkErrorState::GetCode(), SK_ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(core.GetSkeleton(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Modes, SkLoaderFiles, ::testing::Values(0, 1));

TEST(SkFileStreams, SavedSkeletonReadsBackFromAFile)
{
    TempWorkingFolder folder;
    std::vector<uint8_t> file = BuildSkeletonFile(SkChain(3));
    SkCoreSkeleton skeleton;
    ASSERT_NE(skeleton.ParseImage(file.data(), file.size()), nullptr);
    {
        SkPlatformPCWriter writer("out\\saved.bin");
        EXPECT_FALSE(writer.IsOpen()); // the folder does not exist
    }
    {
        SkPlatformPCWriter writer("saved.bin");
        ASSERT_TRUE(writer.IsOpen());
        ASSERT_TRUE(skeleton.Save(writer));
        // The file is closed before the reader opens it, so what was written is complete.
        ASSERT_TRUE(writer.Close());
    }
    SkPlatformPC reader("SAVED.BIN");
    ASSERT_TRUE(reader.IsOpen());
    SkCoreSkeleton back;
    ASSERT_TRUE(back.ReadFromStream(reader));
    EXPECT_EQ(back.GetBoneCount(), 3);
    // Reading takes exactly the bytes that Save wrote, with none left over.
    EXPECT_EQ(reader.Remaining(), 0);
    /* Reading past the end closes the stream. */
    uint32_t word;
    EXPECT_FALSE(reader.ReadU32(word));
    EXPECT_FALSE(reader.IsOpen());
}

} // namespace
