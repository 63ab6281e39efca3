/** @file test_sk_animation.cpp Track decoding, sampling, images, binding, hip normalisation and saving. */
#include "animation/sk_alloc.h"
#include "animation/sk_animation.h"
#include "animation/sk_error.h"
#include "animation/sk_skeleton.h"
#include "animation/sk_track.h"
#include "engine/core/mk_hash.h"
#include "tests/animation/sk_fixtures.h"
#include "tests/animation/sk_memory_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

/* An animation over an owned copy of an image (with an arena in front when asked). */
struct Parsed {
    SkCoreAnimation animation;
    int ok = 0;
    // Copies the bytes into a fresh block, leaving SK_ANIMATION_ARENA_SIZE bytes free in front
    // when arena is set, and keeps the parse result in ok so that tests can also expect a refusal.
    Parsed(const std::vector<uint8_t> &bytes, int arena = 0)
    {
        size_t front = arena ? SK_ANIMATION_ARENA_SIZE : 0;
        // The extra byte keeps the request above zero when the image is empty and there is no
        // arena.
        uint8_t *block = (uint8_t *)XAlloc(front + bytes.size() + 1);
        // An empty vector may hand out a null pointer, which memcpy must not get even for zero
        // bytes.
        if (!bytes.empty())
            memcpy(block + front, bytes.data(), bytes.size());
        ok = animation.ParseImage(block, front + bytes.size(), arena);
    }
    // Walks n links from the head, so tracks are numbered in list order and not by bone. An n past
    // the end gives null.
    SkCoreBaseTrack *Track(int n)
    {
        SkCoreBaseTrack *t = animation.tracksHead;
        while (t && n--)
            t = t->next;
        return t;
    }
};

TEST(SkTrack, FractionDecoders)
{
    // The top bit is the sign and the low 15 bits count steps of 1/16384. 0x7FFF is 32767 / 16384,
    // the largest value the format can hold.
    EXPECT_EQ(SkDecodeFraction16(0), 0.0f);
    EXPECT_EQ(SkDecodeFraction16(0x8001), -1.0f / 16384.0f);
    EXPECT_EQ(SkDecodeFraction16(0x7FFF), 1.99993896484375f);
    // Encoding clamps what does not fit: 5 becomes the largest magnitude, and -5 the same with the
    // sign bit set. A value below one step and NaN both become 0.
    EXPECT_EQ(SkEncodeFraction16(5.0f), 0x7FFF);
    EXPECT_EQ(SkEncodeFraction16(-5.0f), 0xFFFF);
    EXPECT_EQ(SkEncodeFraction16(1e-8f), 0);
    EXPECT_EQ(SkEncodeFraction16(NAN), 0);
    // 0.5 * 16384 = 8192, with the sign bit on top.
    EXPECT_EQ(SkEncodeFraction16(-0.5f), 0x8000 | 8192);
}

TEST(SkTrack, PackedKeyDecoding)
{
    /* Type 4 with all words 0: time 0, the base, and a zero rotation. */
    SkWriterTrack t4 = SkTrackOf(SK_TRACK_COMPRESSED, 0, {SkKey(0, 1, 2, 3)});
    // The base equals the key's translation, so the stored offsets are 0 and the 1, 2, 3 read back
    // must come from the base.
    t4.base[0] = 1;
    t4.base[1] = 2;
    t4.base[2] = 3;
    t4.keys[0].rotation[3] = 0;
    Parsed a(BuildPackedAnimation("a", false, 1, {t4}));
    ASSERT_TRUE(a.ok);
    SkTrackKey k;
    ASSERT_TRUE(a.Track(0)->GetKey(0, k));
    EXPECT_EQ(k.time, 0.0f);
    EXPECT_TRUE(k.translation.Equals(SkVec3(1, 2, 3)));
    // The zero rotation comes back as it is: GetKey does not replace it with the identity.
    EXPECT_TRUE(k.rotation.Equals(SkRotQuat(0, 0, 0, 0)));

    /* Type 6 with d0 = 0x0000FFFF, d1 = 0xF0000000, d2 = 0: time 0 and x = -1. */
    SkWriterTrack t6 = SkTrackOf(SK_TRACK_PACKED_ROTATION, 0, {SkKey(0, 0, 0, 0)});
    std::vector<uint8_t> image = BuildPackedAnimation("b", false, 2, {t6});
    const uint8_t key[12] = {0xFF, 0xFF, 0, 0, 0, 0, 0, 0xF0, 0, 0, 0, 0};
    // The image ends with the keys of its single track, so the last 12 bytes are its one key of
    // three 32-bit words.
    memcpy(image.data() + image.size() - 12, key, 12);
    Parsed b(image);
    ASSERT_TRUE(b.ok);
    ASSERT_TRUE(b.Track(0)->GetKey(0, k));
    EXPECT_EQ(k.time, 0.0f);
    // Expected as the same float product the scale gives, because the comparison is exact and a
    // plain -1 might differ by rounding.
    EXPECT_EQ(k.rotation.x, -524287 * 1.9073523e-6f);
    EXPECT_EQ(k.rotation.y, 0.0f);
}

/* Sampling at keys, between them and beyond both ends, for every track type. */
TEST(SkTrack, SamplingInterpolatesAndExtrapolates)
{
    // A quarter turn in radians, pi / 2.
    const float quarter = 1.5707964f;
    // The two spans move x at different speeds, 1 and then 2 per second, so a sample taken from
    // the wrong span shows. The angle grows evenly by half a quarter turn per second.
    std::vector<SkWriterKey> keys = {SkKey(0, 0, 0, 0, 0), SkKey(1, 1, 0, 0, quarter / 2), SkKey(2, 3, 0, 0, quarter)};
    // Times beyond the ends carry on the nearest span: at 3.0 x is 3 + 2 * 1 = 5, and at -1.0 it
    // is 0 - 1 = -1.
    const struct {
        float time;
        float x; // types 2 and 4
        float angle;
    } cases[] = {
        {0.0f, 0.0f, 0.0f},           {0.5f, 0.5f, quarter / 4},
        {1.0f, 1.0f, quarter / 2},    {1.5f, 2.0f, quarter * 3 / 4},
        {2.0f, 3.0f, quarter},        {3.0f, 5.0f, quarter * 1.5f},
        {-1.0f, -1.0f, -quarter / 2},
    };
    for (uint32_t type : {2u, 4u, 5u, 6u}) {
        SkWriterTrack track = SkTrackOf(type, 0, keys);
        // Types 5 and 6 have no translation in their keys and must return this fixed one; types 2
        // and 4 must return the keys' x instead.
        track.translation[0] = 7.0f;
        Parsed p(BuildPackedAnimation("s", false, 2, {track}));
        ASSERT_TRUE(p.ok);
        for (const auto &c : cases) {
            SCOPED_TRACE(testing::Message() << "type " << type << " time " << c.time);
            SkVec3 t;
            SkRotQuat r;
            ASSERT_TRUE(p.Track(0)->SampleAt(c.time, t, r));
            // Type 2 is held to a tight tolerance; the other types store rounded values and get a
            // wider one.
            float tol = type == 2 ? 1e-5f : 2e-3f;
            EXPECT_NEAR(t.x, type <= 4 ? c.x : 7.0f, tol * 4);
            /* The blend is an approximation: compare the turn's angle loosely. */
            float angle = 2.0f * std::atan2(r.z, r.w);
            bool outside = c.time < 0.0f || c.time > 2.0f;
            // For a turn about z, z is sin(angle / 2) and w is cos(angle / 2), so twice the atan2
            // gives the angle back even if the length is slightly off 1. Outside the keys the
            // blend runs past its ends and its error grows, hence the wider limit.
            EXPECT_NEAR(angle, c.angle, outside ? 0.1f : 0.02f);
        }
    }
}

TEST(SkTrack, EdgeCasesOfKeys)
{
    /* Two keys at one time: the earlier key holds. */
    Parsed same(BuildPackedAnimation("e", false, 1, {SkTrackOf(2, 0, {SkKey(1, 1, 0, 0), SkKey(1, 2, 0, 0)})}));
    SkVec3 t;
    SkRotQuat r;
    // The span between the keys is 0 seconds long, so a blend factor taken from it would divide by
    // zero.
    ASSERT_TRUE(same.Track(0)->SampleAt(1.0f, t, r));
    EXPECT_EQ(t.x, 1.0f);
    /* One key: its state at any time. */
    Parsed one(BuildPackedAnimation("o", false, 1, {SkTrackOf(2, 0, {SkKey(0.5f, 4, 0, 0)})}));
    // Carrying on a movement needs two keys; with one, a time far past it still gives x = 4.
    ASSERT_TRUE(one.Track(0)->SampleAt(9.0f, t, r));
    EXPECT_EQ(t.x, 4.0f);
    /* No keys: nothing to add. */
    Parsed none(BuildPackedAnimation("n", false, 1, {SkTrackOf(6, 0, {})}));
    ASSERT_TRUE(none.ok);
    // An empty track parses well, and the false result is what tells the caller that t and r hold
    // no sample.
    EXPECT_FALSE(none.Track(0)->SampleAt(0.5f, t, r));
    /* Type 6 on a zero duration samples its first keys instead of dividing by zero. */
    Parsed zero(BuildPackedAnimation("z", false, 0, {SkTrackOf(6, 0, {SkKey(0, 0, 0, 0), SkKey(0, 0, 0, 0, 1)})}));
    ASSERT_TRUE(zero.Track(0)->SampleAt(0.5f, t, r));
    EXPECT_FALSE(std::isnan(r.w));
}

TEST(SkTrack, PackedRotationHintFollowsForwardPlayback)
{
    std::vector<SkWriterKey> keys;
    // Eleven keys, 0.1 seconds apart, each turned by as many radians as its time, so the expected
    // angle of a sample is simply its time.
    for (int i = 0; i <= 10; i++)
        keys.push_back(SkKey(i * 0.1f, 0, 0, 0, i * 0.1f));
    Parsed p(BuildPackedAnimation("h", false, 1, {SkTrackOf(6, 0, keys)}));
    // The image holds one track of type 6, which makes this cast valid; searchHint belongs to that
    // type.
    auto *track = static_cast<SkCorePackedRotationTrack *>(p.Track(0));
    SkVec3 t;
    SkRotQuat r;
    // Two times in one span, then a jump back, one forward and one back again: a stale hint must
    // not spoil the search in either direction.
    for (float time : {0.55f, 0.57f, 0.15f, 0.95f, 0.35f}) {
        track->SampleAt(time, t, r);
        // The hint is the index of the key after the sample: 0.55 lies between keys 5 and 6, so it
        // is 6, and 0.15 gives 2.
        EXPECT_EQ(track->searchHint, (uint32_t)(time * 10) + 1) << time;
        EXPECT_NEAR(2.0f * std::atan2(r.z, r.w), time, 2e-3f);
    }
}

TEST(SkAnimationImage, PlainImage)
{
    std::vector<uint8_t> image = BuildPlainAnimation(
        2.0f, {SkTrackOf(2, 3, {SkKey(0, 1, 2, 3), SkKey(2, 3, 2, 3)}), SkTrackOf(2, 0, {SkKey(0, 0, 0, 0)})});
    Parsed p(image);
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.animation.GetDuration(), 2.0f);
    EXPECT_EQ(p.animation.TrackCount(), 2);
    EXPECT_EQ(p.Track(0)->boneId, 3);
    // FindTrack looks for a bone id and not for a position: bone 0 belongs to the second track.
    EXPECT_EQ(p.animation.FindTrack(0), p.Track(1));
    SkVec3 t;
    SkRotQuat r;
    p.Track(0)->SampleAt(1.0f, t, r);
    // Time 1 is half way through the 2 seconds, so x is half way from 1 to 3.
    EXPECT_EQ(t.x, 2.0f);

    // An image without tracks is refused, although its header is complete.
    Parsed empty(BuildPlainAnimation(1.0f, {}));
    EXPECT_FALSE(empty.ok);
}

TEST(SkAnimationImage, BadImagesAreRefused)
{
    std::vector<uint8_t> good = BuildPackedAnimation("g", false, 1, {SkTrackOf(2, 0, {SkKey(0, 0, 0, 0)})});
    // Tries each length from 0 to one byte short, so a read past the given size in any part of the
    // layout is caught as a wrong success.
    for (size_t cut = 0; cut < good.size(); cut++) {
        Parsed p(std::vector<uint8_t>(good.begin(), good.begin() + cut));
        EXPECT_FALSE(p.ok) << cut;
    }
    std::vector<uint8_t> badType = good;
    // Byte 40 is the low byte of the track's type word, and 3 is a type that SkNewTrack does not
    // know either.
    badType[40] = 3;
    EXPECT_FALSE(Parsed(badType).ok);
    std::vector<uint8_t> mismatched = good;
    mismatched[44] = 4; // the repeated type word
    EXPECT_FALSE(Parsed(mismatched).ok);
    std::vector<uint8_t> hugeCount = good;
    // Sets the top byte of the little-endian key count, turning 1 into 0x40000001. Multiplied in
    // 32 bits by a key size divisible by 4, this wraps to the size of one key, so a size check
    // done that way would let it pass.
    hugeCount[56 + 3] = 0x40;
    EXPECT_FALSE(Parsed(hugeCount).ok);
}

TEST(SkAnimationImage, NameAndBindingMark)
{
    Parsed plain(BuildPackedAnimation("walk", false, 1, {SkTrackOf(2, 5, {SkKey(0, 0, 0, 0)})}));
    EXPECT_STREQ(plain.animation.GetName(), "walk");
    // Without name keys the ids in the file are bone ids already, so nothing is left to bind and 5
    // stays.
    EXPECT_EQ(plain.animation.needsBinding, 0);
    EXPECT_EQ(plain.Track(0)->boneId, 5);

    SkCoreAnimation named;
    // Of 40 characters the last 31 are kept: 40 - 31 = 9, so the name starts at the tenth
    // character.
    named.SetName("0123456789012345678901234567890123456789");
    EXPECT_STREQ(named.GetName(), "9012345678901234567890123456789");
    // A shorter name must end at its own terminator and show nothing of the longer one before it.
    named.SetName("short");
    EXPECT_STREQ(named.GetName(), "short");
}

/* Tracks in bone order bind one by one; a key that matches nothing stays. */
TEST(SkAnimationImage, BindingByNameKey)
{
    std::vector<uint8_t> file = BuildSkeletonFile(SkChain(4));
    SkCoreSkeleton skeleton;
    ASSERT_NE(skeleton.ParseImage(file.data(), file.size()), nullptr);
    // In an image to be bound by name, a track's bone id field holds the hash of the bone's name
    // until BindTracks replaces it with the index.
    uint32_t k1 = MKSHash("b1"), k3 = MKSHash("b3"), k0 = MKSHash("b0");
    // The third track goes back to b0 after b3 has matched, so the search must not run forward
    // only.
    Parsed p(BuildPackedAnimation("bind", true, 1,
                                  {SkTrackOf(2, k1, {SkKey(0, 0, 0, 0)}), SkTrackOf(4, k3, {SkKey(0, 0, 0, 0)}),
                                   SkTrackOf(5, k0, {SkKey(0, 0, 0, 0)}), SkTrackOf(6, 12345, {SkKey(0, 0, 0, 0)})}));
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.animation.needsBinding, 1);
    p.animation.BindTracks(skeleton);
    EXPECT_EQ(p.animation.needsBinding, 0);
    EXPECT_EQ(p.Track(0)->boneId, 1);
    EXPECT_EQ(p.Track(1)->boneId, 3);
    EXPECT_EQ(p.Track(2)->boneId, 0);
    // A cleared needsBinding does not mean that each track found a bone: this id is still the key,
    // far beyond the four bones.
    EXPECT_EQ(p.Track(3)->boneId, 12345);
}

TEST(SkAnimationImage, ArenaHoldsTheTrackObjects)
{
    // The types alternate between 2 and 4, so both kinds of track object are placed in the arena.
    std::vector<SkWriterTrack> tracks;
    for (int i = 0; i < 8; i++)
        tracks.push_back(SkTrackOf(2 + 2 * (i % 2), i, {SkKey(0, 0, 0, 0), SkKey(1, 1, 0, 0)}));
    Parsed p(BuildPackedAnimation("arena", false, 1, tracks), 1);
    ASSERT_TRUE(p.ok);
    for (SkCoreBaseTrack *t = p.animation.tracksHead; t; t = t->next) {
        // The arena is the front of the image block, so the objects lie before the file data and
        // share its lifetime.
        EXPECT_TRUE((uint8_t *)t >= p.animation.image && (uint8_t *)t < p.animation.image + SK_ANIMATION_ARENA_SIZE);
        EXPECT_EQ(t->inArena, 1);
    }
    /* More track objects than the arena holds: the parse fails, and allocation leaves the arena. */
    std::vector<SkWriterTrack> many(200, SkTrackOf(5, 0, {}));
    Parsed full(BuildPackedAnimation("full", false, 1, many), 1);
    EXPECT_FALSE(full.ok);
    // The failed parse must also switch the arena off. Otherwise unrelated later allocations would
    // land inside this animation's block.
    void *after = MKOperatorNew(16);
    EXPECT_FALSE((uint8_t *)after >= full.animation.image &&
                 (uint8_t *)after < full.animation.image + SK_ANIMATION_ARENA_SIZE);
    MKOperatorDelete(after);
}

/* The key at (5, 6, 7) moves to (0, 0, 7); one at (5, 7, 7) to (-1, 0, 7), rotations turned alike. */
TEST(SkAnimationImage, HipNormalisation)
{
    for (uint32_t type : {2u, 4u}) {
        SCOPED_TRACE(type);
        SkWriterTrack hip = SkTrackOf(type, 0, {SkKey(0, 5, 6, 7), SkKey(1, 5, 7, 7)});
        // For type 4 the keys are packed relative to this base, and a range of 10 leaves room for
        // the 7 in z.
        hip.base[0] = 5;
        hip.base[1] = 6;
        hip.range = 10;
        Parsed p(BuildPackedAnimation("hip", false, 1, {hip, SkTrackOf(type, 1, {SkKey(0, 5, 6, 7)})}));
        // Marking comes first, since normalising works on the marked track. In an image that needs
        // no binding, the track of bone 0 is the one marked.
        p.animation.MarkHipTrack();
        EXPECT_EQ(p.Track(0)->mode, (uint32_t)SK_TRACK_MODE_HIP);
        p.animation.NormaliseHip();
        EXPECT_EQ(p.animation.hipFlags, (uint32_t)(SK_HIP_MARKED | SK_HIP_NORMALISED));
        // The offset is the first key's x and y. Its z is 0, so the height of 7 is kept.
        EXPECT_TRUE(p.animation.hipOffset.Equals(SkVec3(5, 6, 0)));
        SkTrackKey k0, k1;
        p.Track(0)->GetKey(0, k0);
        p.Track(0)->GetKey(1, k1);
        EXPECT_TRUE(k0.translation.NearlyEquals(SkVec3(0, 0, 7), 2e-3f));
        // (5, 7, 7) less the offset is (0, 1, 7), and the quarter turn about -z takes y to -x.
        EXPECT_TRUE(k1.translation.NearlyEquals(SkVec3(-1, 0, 7), 2e-3f));
        /* The heading turns the identity into a quarter turn about -z. */
        EXPECT_TRUE(k0.rotation.NearlyEquals(SkRotQuat(0, 0, -std::sqrt(0.5f), std::sqrt(0.5f)), 1e-3f));
        /* Normalising again changes nothing; other tracks are untouched. */
        p.animation.NormaliseHip();
        // A second shift and turn would move this key away from (-1, 0, 7).
        p.Track(0)->GetKey(1, k1);
        EXPECT_TRUE(k1.translation.NearlyEquals(SkVec3(-1, 0, 7), 2e-3f));
        SkTrackKey other;
        p.Track(1)->GetKey(0, other);
        EXPECT_TRUE(other.translation.NearlyEquals(SkVec3(5, 6, 7), 5e-3f));
    }
}

TEST(SkAnimationImage, HipTrackOfUnboundImageIsFoundByName)
{
    // The ids of this image are name hashes, so the hip cannot be found as bone 0 and is
    // recognised by the hash of this name.
    uint32_t hips = MKSHash("BodyGenerator01:Hips");
    Parsed p(BuildPackedAnimation("hip", true, 1,
                                  {SkTrackOf(2, 99, {SkKey(0, 0, 0, 0)}), SkTrackOf(2, hips, {SkKey(0, 1, 2, 3)})}));
    p.animation.MarkHipTrack();
    EXPECT_EQ(p.Track(0)->mode, 0u);
    EXPECT_EQ(p.Track(1)->mode, (uint32_t)SK_TRACK_MODE_HIP);
    SkRotQuat h(0, 0, 0, 1);
    // AlignHip takes heading and offset from the caller instead of from the first key. With the
    // identity it just subtracts: (1, 2, 3) - (1, 2, 0) = (0, 0, 3).
    p.animation.AlignHip(h, SkVec3(1, 2, 0));
    EXPECT_EQ(p.animation.hipFlags, (uint32_t)(SK_HIP_MARKED | SK_HIP_ALIGNED));
    SkTrackKey k;
    p.Track(1)->GetKey(0, k);
    EXPECT_TRUE(k.translation.Equals(SkVec3(0, 0, 3)));
}

/* Save writes the packed layout; parsing it gives the same tracks and saving again the same bytes. */
TEST(SkAnimationImage, SaveRoundTrip)
{
    SkWriterTrack t4 = SkTrackOf(4, 2, {SkKey(0, 1, 0, 0), SkKey(0.5f, 2, 0, 0, 1)}, 3);
    // Mode 3 and this time scale differ from the first track's settings, so the round trip also
    // covers fields besides the keys.
    t4.timeScale = 2;
    Parsed p(BuildPackedAnimation("save", true, 1, {SkTrackOf(2, 1, {SkKey(0, 1, 2, 3), SkKey(1, 3, 2, 1)}), t4}));
    SkMemoryWriteStream first;
    ASSERT_TRUE(p.animation.Save(first));
    Parsed back(first.data);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.animation.needsBinding, 1);
    EXPECT_EQ(back.Track(1)->mode, 3u);
    SkMemoryWriteStream second;
    ASSERT_TRUE(back.animation.Save(second));
    // Comparing whole saves covers each field written, including rounded key words that could
    // drift when read and written again.
    EXPECT_EQ(first.data, second.data);

    // Type 5 tracks cannot be saved, so Save of the whole animation reports failure.
    Parsed rot(BuildPackedAnimation("rot", false, 1, {SkTrackOf(5, 0, {SkKey(0, 0, 0, 0)})}));
    SkMemoryWriteStream refused;
    EXPECT_FALSE(rot.animation.Save(refused));
}

/* Track Load reads what Save wrote into owned keys. */
TEST(SkTrack, LoadReadsWhatSaveWrote)
{
    for (uint32_t type : {2u, 4u}) {
        Parsed p(BuildPackedAnimation("l", false, 1, {SkTrackOf(type, 7, {SkKey(0, 1, 2, 3), SkKey(1, 2, 3, 4)}, 1)}));
        SkMemoryWriteStream saved;
        ASSERT_TRUE(p.Track(0)->Save(saved));
        // A track from SkNewTrack is given back through SkDeleteTrack, here also when a failed
        // ASSERT leaves the test early.
        std::unique_ptr<SkCoreBaseTrack, void (*)(SkCoreBaseTrack *)> loaded(SkNewTrack(type), SkDeleteTrack);
        SkMemoryReadStream in(saved.data);
        ASSERT_TRUE(loaded->Load(in));
        EXPECT_EQ(loaded->boneId, 7);
        EXPECT_EQ(loaded->mode, 1u);
        ASSERT_EQ(loaded->KeyCount(), 2);
        SkTrackKey a, b;
        p.Track(0)->GetKey(1, a);
        loaded->GetKey(1, b);
        // Exact equality holds for type 4 too, because both tracks decode the same stored words.
        EXPECT_TRUE(a.translation.Equals(b.translation));
        /* A short stream or a count beyond the data is refused. */
        std::vector<uint8_t> cut(saved.data.begin(), saved.data.end() - 1);
        SkMemoryReadStream shortIn(cut);
        EXPECT_FALSE(loaded->Load(shortIn));
        // The failed Load also drops the two keys read before, so a track never keeps a mix of old
        // and new data.
        EXPECT_EQ(loaded->KeyCount(), 0);
    }
    std::unique_ptr<SkCoreBaseTrack, void (*)(SkCoreBaseTrack *)> rotation(SkNewTrack(5), SkDeleteTrack);
    SkMemoryReadStream nothing(std::vector<uint8_t>(64, 0));
    // Type 5 has no Load to match its missing Save, whatever the stream holds.
    EXPECT_FALSE(rotation->Load(nothing));
    EXPECT_EQ(SkNewTrack(3), nullptr);
}

TEST(SkTrack, SetBoneIdRefusesNegative)
{
    SkCoreTrack t;
    EXPECT_TRUE(t.SetBoneId(3));
    // Clears earlier errors, so the code checked below comes from the refused call.
    SkErrorState::Clear();
    EXPECT_FALSE(t.SetBoneId(-1));
    EXPECT_EQ(SkErrorState::GetCode(), SK_ERROR_INVALID_HANDLE);
    // The refusal leaves the former id in place.
    EXPECT_EQ(t.boneId, 3);
}

} // namespace
