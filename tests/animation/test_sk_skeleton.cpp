/** @file test_sk_skeleton.cpp Skeleton files, images and saved skeletons: what is refused, roots,
 *  rest pose, round trips and merging. */
#include "animation/sk_error.h"
#include "animation/sk_model.h"
#include "animation/sk_skeleton.h"
#include "tests/animation/sk_fixtures.h"
#include "tests/animation/sk_memory_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace {

// Builds small skeleton files in memory, damages or varies them, and checks what the readers
// refuse and what they keep. The bytes go either through the loader, as here, or straight into
// ParseImage on a skeleton of the test's own; Save and ReadFromStream close the round trip. A
// skeleton returned by the loader is owned by the test and is given back through Free, while one
// declared locally cleans up by itself. Later tests work on bones directly, merge skeletons by
// bone name, and check the shared error state, which is cleared first where a stale code could
// pass for a new one.
SkCoreSkeleton *ReadFile(const std::vector<uint8_t> &bytes)
{
    SkMemoryReadStream stream(bytes);
    SkLoader loader;
    return loader.ReadSkeleton(stream);
}

// The destructor is called by hand because the memory goes back through MKOperatorDelete and not
// through delete. Null is accepted, so a failed read can be passed in.
void Free(SkCoreSkeleton *s)
{
    if (s) {
        s->~SkCoreSkeleton();
        MKOperatorDelete(s);
    }
}

/* Every case is refused by all three readers with the error given and builds nothing. */
TEST(SkSkeletonFile, BadFilesAreRefused)
{
    // Each case starts from a good three-bone chain, and change breaks one thing in the bones or
    // the version before the file is written.
    struct Case {
        const char *what;
        int error;
        std::function<void(std::vector<SkWriterBone> &, int32_t &)> change;
    };
    // The chain has ids 0 to 2, so 3 is the first id past the end and -2 the first below the -1
    // that marks a root. Giving bone 0 the parent 2 closes the loop 2, 1, 0, 2.
    const Case cases[] = {
        {"version 698", SK_ERROR_VERSION, [](auto &, int32_t &v) { v = 698; }},
        {"version 901", SK_ERROR_VERSION, [](auto &, int32_t &v) { v = 901; }},
        {"no bones", SK_ERROR_FORMAT, [](auto &b, int32_t &) { b.clear(); }},
        {"parent past the end", SK_ERROR_FORMAT, [](auto &b, int32_t &) { b[2].parent = 3; }},
        {"parent below -1", SK_ERROR_FORMAT, [](auto &b, int32_t &) { b[2].parent = -2; }},
        {"child past the end", SK_ERROR_FORMAT, [](auto &b, int32_t &) { b[2].children.push_back(3); }},
        {"negative child", SK_ERROR_FORMAT, [](auto &b, int32_t &) { b[2].children.push_back(-1); }},
        {"parent cycle", SK_ERROR_FORMAT, [](auto &b, int32_t &) { b[0].parent = 2; }},
        {"own parent", SK_ERROR_FORMAT, [](auto &b, int32_t &) { b[1].parent = 1; }},
        {"child cycle", SK_ERROR_FORMAT, [](auto &b, int32_t &) { b[2].children.push_back(0); }},
        {"child lists its parent", SK_ERROR_FORMAT, [](auto &b, int32_t &) { b[1].children.push_back(0); }},
        {"name of 47 characters", SK_ERROR_FORMAT, [](auto &b, int32_t &) { b[1].name = std::string(47, 'n'); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<SkWriterBone> bones = SkChain(3);
        int32_t version = 700;
        c.change(bones, version);
        std::vector<uint8_t> file = BuildSkeletonFile(bones, version);
        // Cleared for each case, since a code left by the case before would otherwise satisfy the
        // check.
        SkErrorState::Clear();
        EXPECT_EQ(ReadFile(file), nullptr);
        EXPECT_EQ(SkErrorState::GetCode(), c.error);
        // The image parser is tried only on format errors in files that still have bones. After a
        // refusal the skeleton must hold no bones, not a half-built set.
        if (c.error == SK_ERROR_FORMAT && !bones.empty()) {
            SkCoreSkeleton image;
            EXPECT_EQ(image.ParseImage(file.data(), file.size()), nullptr);
            EXPECT_EQ(image.GetBoneCount(), 0);
        }
    }
}

TEST(SkSkeletonFile, UnterminatedAndTruncatedRecordsAreRefused)
{
    std::vector<uint8_t> file = BuildSkeletonFile(SkChain(2));
    std::vector<uint8_t> unterminated = file;
    // The letters of "b0" are bytes 16 and 17, so this overwrites byte 18 and the name runs on
    // into the data behind it.
    unterminated[12 + 4 + 2] = 'x'; // the zero after "b0"
    EXPECT_EQ(ReadFile(unterminated), nullptr);
    SkCoreSkeleton image;
    EXPECT_EQ(image.ParseImage(unterminated.data(), unterminated.size()), nullptr);
    // Steps of 7 make the cuts fall at every offset within a four-byte word (0, 7, 14 and 21 leave
    // 0, 3, 2 and 1). The bound keeps the whole file from being tried.
    for (size_t cut = 0; cut < file.size(); cut += 7) {
        std::vector<uint8_t> part(file.begin(), file.begin() + cut);
        EXPECT_EQ(ReadFile(part), nullptr) << cut;
        SkCoreSkeleton s;
        EXPECT_EQ(s.ParseImage(part.data(), part.size()), nullptr) << cut;
    }
}

TEST(SkSkeletonFile, LongestNameIsKept)
{
    std::vector<SkWriterBone> bones = SkChain(2);
    // The longest name a file may carry: 47 characters are refused above, although SetName on a
    // bone accepts 47.
    bones[1].name = std::string(46, 'n');
    SkCoreSkeleton *s = ReadFile(BuildSkeletonFile(bones));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::string(s->GetBone(1)->GetName()), bones[1].name);
    Free(s);
}

TEST(SkSkeletonFile, RestPoseFollowsTheChain)
{
    std::vector<SkWriterBone> bones = SkChain(3);
    /* Bone 1 turns a quarter about z: bone 2's offset (1, 0, 0) then points along -y. */
    bones[1].rotation[2] = std::sqrt(0.5f);
    // A quarter turn uses the half angle: sin 45 and cos 45 degrees are both the square root of
    // 0.5, which keeps the quaternion at unit length.
    bones[1].rotation[3] = std::sqrt(0.5f);
    SkCoreSkeleton *s = ReadFile(BuildSkeletonFile(bones));
    ASSERT_NE(s, nullptr);
    const SkVec3 &t = s->GetBone(2)->GetTranslationAbsolute();
    // Bone 1 rests at (1, 0, 0) and the turned offset adds (0, -1, 0), giving (1, -1, 0).
    EXPECT_NEAR(t.x, 1.0f, 1e-6f);
    EXPECT_NEAR(t.y, -1.0f, 1e-6f);
    EXPECT_EQ(s->GetRootCount(), 1);
    Free(s);
}

// Five separate roots go in and the file is still accepted, but the fifth is not recorded. Posing
// starts from the recorded roots, so bone 4 keeps an absolute x of 0 despite its own translation
// of 2.
TEST(SkSkeletonFile, OnlyFourRootsAreRecorded)
{
    std::vector<SkWriterBone> bones = SkChain(5);
    for (SkWriterBone &b : bones) {
        b.parent = -1;
        b.children.clear();
        b.translation[0] = 2.0f;
    }
    SkCoreSkeleton *s = ReadFile(BuildSkeletonFile(bones));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetRootCount(), 4);
    EXPECT_EQ(s->GetBone(3)->GetTranslationAbsolute().x, 2.0f);
    EXPECT_EQ(s->GetBone(4)->GetTranslationAbsolute().x, 0.0f); // never posed
    Free(s);
}

TEST(SkSkeletonFile, ImageSaveAndReadBackAgree)
{
    std::vector<SkWriterBone> bones = SkChain(4);
    bones[3].parent = 1;
    // Child lists are rebuilt from the parents after the edit, so bone 1 now has both 2 and 3 as
    // children and the two relations agree.
    SkWriterLinkChildren(bones);
    bones[2].translationBoneSpace[1] = 3.0f;
    std::vector<uint8_t> file = BuildSkeletonFile(bones);
    SkCoreSkeleton image;
    // A successful parse returns the position just past the skeleton, here the exact end of the
    // file.
    ASSERT_EQ(image.ParseImage(file.data(), file.size()), file.data() + file.size());
    EXPECT_EQ(image.GetBone(0)->inPlace, 1u);

    SkMemoryWriteStream saved;
    ASSERT_TRUE(image.Save(saved));
    SkCoreSkeleton back;
    SkMemoryReadStream in(saved.data);
    ASSERT_TRUE(back.ReadFromStream(in));
    ASSERT_EQ(back.GetBoneCount(), 4);
    EXPECT_STREQ(back.GetBone(3)->GetName(), "b3");
    EXPECT_EQ(back.GetBone(3)->GetParentId(), 1);
    EXPECT_EQ(back.GetBone(2)->GetTranslationBoneSpace().y, 3.0f);
    SkMemoryWriteStream again;
    ASSERT_TRUE(back.Save(again));
    // Equal bytes from a second save cover everything that is written, not just the few fields
    // compared above.
    EXPECT_EQ(again.data, saved.data);

    /* A skeleton that already has bones refuses to read. */
    SkMemoryReadStream second(saved.data);
    EXPECT_FALSE(back.ReadFromStream(second));
}

TEST(SkSkeleton, ChildArraysGrowPastFour)
{
    SkCoreBone bone;
    // Twenty children force the array to grow beyond its first four places; ids and their order
    // must survive each growth.
    for (int i = 0; i < 20; i++)
        ASSERT_TRUE(bone.AddChild(i));
    ASSERT_EQ(bone.childCount, 20);
    for (int i = 0; i < 20; i++)
        EXPECT_EQ(bone.childIds[i], i);
    EXPECT_FALSE(bone.SetName(std::string(48, 'n').c_str()));
    EXPECT_TRUE(bone.SetName(std::string(47, 'n').c_str()));
}

/* A copied bone is the same bone in a new place: its hierarchy and owner stay its own. */
TEST(SkSkeleton, ACopiedBoneKeepsItsDescriptionButNotItsPlace)
{
    SkCoreSkeleton owner;
    SkCoreBone source;
    ASSERT_TRUE(source.SetName("elbow"));
    // Every vector has its own values, and each quaternion puts 0.6 in a different pair of places
    // or components, so a field copied from the wrong source is noticed.
    source.translation = SkVec3(1.0f, 2.0f, 3.0f);
    source.rotation = SkRotQuat(0.0f, 0.6f, 0.0f, 0.8f);
    source.translationAbsolute = SkVec3(4.0f, 5.0f, 6.0f);
    source.rotationAbsolute = SkRotQuat(0.6f, 0.0f, 0.0f, 0.8f);
    source.translationBoneSpace = SkVec3(7.0f, 8.0f, 9.0f);
    source.rotationBoneSpace = SkRotQuat(0.0f, 0.0f, 0.6f, 0.8f);
    source.userData = 0x5EED;
    source.inPlace = 1;
    source.nameKey = 0xABCD1234u;
    source.parentId = 4;
    ASSERT_TRUE(source.AddChild(7));
    source.SetSkeleton(&owner);

    SkCoreBone copy;
    // The copy gets a child of its own first, so that keeping the list can be told from clearing
    // it or taking over the source's 7.
    ASSERT_TRUE(copy.AddChild(2));
    copy.CopyFrom(source);
    EXPECT_STREQ(copy.GetName(), "elbow");
    EXPECT_EQ(copy.translation.z, 3.0f);
    EXPECT_EQ(copy.rotation.y, 0.6f);
    EXPECT_EQ(copy.translationAbsolute.x, 4.0f);
    EXPECT_EQ(copy.rotationAbsolute.x, 0.6f);
    EXPECT_EQ(copy.translationBoneSpace.y, 8.0f);
    EXPECT_EQ(copy.rotationBoneSpace.z, 0.6f);
    EXPECT_EQ(copy.userData, 0x5EEDu);
    EXPECT_EQ(copy.inPlace, 1u);
    EXPECT_EQ(copy.nameKey, 0xABCD1234u);

    EXPECT_EQ(copy.parentId, -1);
    EXPECT_EQ(copy.coreSkeleton, nullptr);
    ASSERT_EQ(copy.childCount, 1);
    EXPECT_EQ(copy.childIds[0], 2);
    // The two bones must not share one child array, or a change to one list would reach the other.
    EXPECT_NE(copy.childIds, source.childIds);
}

/* The matched bone of the other skeleton need not be its bone 0. */
TEST(SkSkeleton, MergeMapsIdsAroundTheMatchedBone)
{
    SkCoreSkeleton *body = ReadFile(BuildSkeletonFile(SkChain(2))); // b0 - b1
    std::vector<SkWriterBone> hand(3);
    hand[0].name = "wrist";
    hand[1].name = "b1"; // matches body's b1
    hand[1].parent = 0;
    hand[2].name = "finger";
    hand[2].parent = 1;
    hand[2].translation[0] = 0.5f;
    SkWriterLinkChildren(hand);
    SkCoreSkeleton *other = ReadFile(BuildSkeletonFile(hand));
    ASSERT_NE(body, nullptr);
    ASSERT_NE(other, nullptr);

    // Matching on "b1" maps the hand's ids 0, 1, 2 to 2, 1, 3: the matched bone takes the body's
    // id, and the others are appended in order after the body's two.
    ASSERT_EQ(body->Merge(*other), 1);
    ASSERT_EQ(body->GetBoneCount(), 4);
    EXPECT_STREQ(body->GetBone(2)->GetName(), "wrist");
    EXPECT_STREQ(body->GetBone(3)->GetName(), "finger");
    EXPECT_EQ(body->GetBone(3)->GetParentId(), 1);
    EXPECT_EQ(body->GetBone(2)->GetParentId(), -1);
    ASSERT_EQ(body->GetBone(2)->childCount, 1);
    // Wrist listed id 1 in its own skeleton; the same number here is the mapped id of the body's
    // b1.
    EXPECT_EQ(body->GetBone(2)->childIds[0], 1);
    ASSERT_EQ(body->GetBone(1)->childCount, 1);
    EXPECT_EQ(body->GetBone(1)->childIds[0], 3);
    EXPECT_TRUE(body->Validate());
    // The rest pose is worked out again after the merge: b1 at x = 1 plus the finger's offset of
    // 0.5.
    EXPECT_NEAR(body->GetBone(3)->GetTranslationAbsolute().x, 1.5f, 1e-6f);

    SkWriterBone lone;
    lone.name = "elbow";
    SkCoreSkeleton *stranger = ReadFile(BuildSkeletonFile({lone}));
    ASSERT_NE(stranger, nullptr);
    // With no bone name in common there is nothing to attach to, so the merge returns 0 and leaves
    // the body's four bones as they were.
    EXPECT_EQ(body->Merge(*stranger), 0);
    EXPECT_EQ(body->GetBoneCount(), 4);
    Free(body);
    Free(other);
    Free(stranger);
}

/* A bone that lists its own parent as a child: each relation alone has no cycle, but merging such a
 * skeleton with itself would close one and posing would never end (a fuzzing find). */
TEST(SkSkeleton, ChildListingItsParentIsRefused)
{
    std::vector<SkWriterBone> bones = SkChain(1);
    SkWriterBone other;
    other.name = "b5";
    other.parent = 0;
    // Unlike the table's case of a child listing its parent, b0 lists no child here, so a cycle
    // search over child lists alone finds nothing. Only comparing children with parents reveals
    // that b5 lists its own parent.
    other.children = {0, 0};
    bones.push_back(other);
    bones[0].children = {};
    std::vector<uint8_t> file = BuildSkeletonFile(bones);
    SkCoreSkeleton image;
    EXPECT_EQ(image.ParseImage(file.data(), file.size()), nullptr);
    EXPECT_EQ(SkErrorState::GetCode(), SK_ERROR_FORMAT);
}

TEST(SkSkeleton, GetBoneOutOfRangeIsAnInvalidHandle)
{
    SkCoreSkeleton *s = ReadFile(BuildSkeletonFile(SkChain(2)));
    // Two bones have ids 0 and 1, so these are the nearest bad ids on either side.
    for (int id : {-1, 2}) {
        SkErrorState::Clear();
        EXPECT_EQ(s->GetBone(id), nullptr);
        EXPECT_EQ(SkErrorState::GetCode(), SK_ERROR_INVALID_HANDLE);
    }
    Free(s);
}

TEST(SkError, CodesAndTexts)
{
    SkErrorState::SetError(25, "here", 7, "why");
    // Code 25 is not kept: it is stored as 1, the internal error, while the text and line given
    // with it are.
    EXPECT_EQ(SkErrorState::GetCode(), 1);
    EXPECT_STREQ(SkErrorState::GetCodeText(), "Internal error");
    EXPECT_STREQ(SkErrorState::GetText(), "why");
    EXPECT_EQ(SkErrorState::GetLine(), 7);
    SkErrorState::SetError(18, "here", 7, std::string(400, 'x').c_str());
    EXPECT_STREQ(SkErrorState::GetCodeText(), "Failed to read from file");
    // The 400 characters are cut to 255, which with the closing zero makes 256 bytes.
    EXPECT_EQ(strlen(SkErrorState::GetText()), 255u);
}

} // namespace
