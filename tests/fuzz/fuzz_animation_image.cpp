/** @file fuzz_animation_image.cpp Fuzzes plain and packed animation images, parsed with or without the
 *  arena, then bound, hip-normalised, sampled and played on a small skeleton; an image of saveable
 *  tracks must save, parse and save again to the same bytes. Input: one flag byte (bit 0: arena),
 *  then the image. */
#include "animation/sk_alloc.h"
#include "animation/sk_animation.h"
#include "animation/sk_mixer.h"
#include "animation/sk_model.h"
#include "animation/sk_skeleton.h"
#include "animation/sk_track.h"
#include "engine/core/mk_log.h"
#include "tests/animation/sk_memory_stream.h"
#include "tools/writers/sk_writer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Copies n image bytes into a fresh block and parses them there. With arena set,
// SK_ANIMATION_ARENA_SIZE bytes are left free in front of the image and counted in the length
// handed to ParseImage. The animation is returned even when ok is 0, so the caller must SkDelete
// it either way.
static SkCoreAnimation *Parse(const uint8_t *bytes, size_t n, int arena, int &ok)
{
    size_t front = arena ? SK_ANIMATION_ARENA_SIZE : 0;
    // The extra byte keeps the request above zero for an empty image without the arena.
    uint8_t *block = (uint8_t *)XAlloc(front + n + 1);
    if (n)
        memcpy(block + front, bytes, n);
    SkCoreAnimation *a = SkNew<SkCoreAnimation>();
    ok = a->ParseImage(block, front + n, arena);
    return a;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool quiet = freopen("/dev/null", "w", stdout) != 0 && MKSetLogLevel(2) >= 0;
    (void)quiet;
    // Built at the first input and shared by all later ones: a chain of three bones, each the
    // parent of the next.
    static SkCoreSkeleton *skeleton = [] {
        std::vector<SkWriterBone> bones(3);
        bones[0].name = "BodyGenerator01:Hips";
        bones[1].name = "b1";
        bones[1].parent = 0;
        bones[2].name = "b2";
        bones[2].parent = 1;
        SkWriterLinkChildren(bones);
        // Static, so the bytes live as long as the skeleton parsed from them.
        static std::vector<uint8_t> file = BuildSkeletonFile(bones);
        SkCoreSkeleton *s = new SkCoreSkeleton();
        s->ParseImage(file.data(), file.size());
        return s;
    }();
    if (size < 1)
        return 0;
    int arena = data[0] & 1;
    int ok;
    SkCoreAnimation *animation = Parse(data + 1, size - 1, arena, ok);
    if (ok) {
        // Stays true only while every track is plain or compressed; an animation without tracks
        // also counts as saveable.
        bool saveable = true;
        for (SkCoreBaseTrack *t = animation->tracksHead; t; t = t->next) {
            SkVec3 v;
            SkRotQuat q;
            SkTrackKey k;
            for (float time : {-1.0f, 0.0f, 0.25f, 1.0f, 5.0f})
                t->SampleAt(time, v, q);
            t->GetKey(t->KeyCount() - 1, k);
            saveable = saveable && (t->type == SK_TRACK_PLAIN || t->type == SK_TRACK_COMPRESSED);
        }
        if (saveable) {
            SkMemoryWriteStream first;
            if (!animation->Save(first))
                abort();
            int again;
            // Read back without the arena, whichever way the input itself was parsed.
            SkCoreAnimation *back = Parse(first.data.data(), first.data.size(), 0, again);
            SkMemoryWriteStream second;
            if (!again || !back->Save(second) || second.data != first.data)
                abort();
            SkDelete(back);
        }

        SkCoreModel core;
        core.SetSkeleton(skeleton);
        core.AddAnimation(animation);
        animation->MarkHipTrack();
        animation->NormaliseHip();
        SkModel model;
        if (model.Create(&core)) {
            SkMixer *m = model.GetMixer();
            m->PlayCycle(0, 1.0f, 0.1f);
            m->PlayAction(0, 0.1f, 0.1f);
            // Four steps of 0.3 make 1.2 in all; only the last passes true.
            for (int i = 0; i < 4; i++)
                model.Update(0.3f, i == 3);
            m->StopAll();
        }
        model.Destroy();
        // The skeleton must outlast this input, so core lets go of it before going out of scope.
        core.DropSkeleton();
    }
    // Reached for refused images too, and only after model and core are destroyed.
    SkDelete(animation);
    return 0;
}
