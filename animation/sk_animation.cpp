/** @file sk_animation.cpp Core animations, image parsing, binding, hip normalisation and the registry. */
#include "animation/sk_animation.h"

#include "animation/sk_alloc.h"
#include "animation/sk_error.h"
#include "animation/sk_skeleton.h"
#include "animation/sk_stream.h"
#include "animation/sk_track.h"
#include "engine/core/mk_hash.h"

#include <cstdio>
#include <cstring>

// Turns animation images into ordered lists of track objects and rebuilds those lists when an
// image block moves. ParseImage takes over the image and appends tracks; BindTracks later replaces
// name lookups with bone ids, and the hip methods mark or turn one track. A move reaches
// SkAnimationRelocator twice: first without a new place, which saves the bindings and destroys the
// tracks, then with the new address, which parses again and restores them. The file-wide registry
// is what links a bare image address to its animation.
#define SK_PACKED_HEADER_SIZE 40
#define SK_PLAIN_HEADER_SIZE 16
/** Smallest packed track record: type, type again, bone key, mode, key count. */
#define SK_PACKED_TRACK_MIN 20

static SkCoreAnimation *sk_registry[SK_MAX_ANIMATIONS];
static int sk_registry_count;

static bool RegistryAdd(SkCoreAnimation *animation)
{
    // A full registry leaves the animation usable but unregistered, so a search by image address
    // will not find it.
    if (sk_registry_count >= SK_MAX_ANIMATIONS)
        return false;
    sk_registry[sk_registry_count++] = animation;
    return true;
}

static void RegistryRemove(SkCoreAnimation *animation)
{
    for (int i = 0; i < sk_registry_count; i++) {
        if (sk_registry[i] == animation) {
            // Closes the gap and keeps the order. With 5 entries, removing index 1 moves 3
            // pointers down; the ranges overlap, hence memmove.
            memmove(&sk_registry[i], &sk_registry[i + 1], sizeof(sk_registry[0]) * (size_t)(sk_registry_count - i - 1));
            sk_registry_count--;
            return;
        }
    }
}

int SkCoreAnimation::RegisteredCount()
{
    return sk_registry_count;
}

SkCoreAnimation::SkCoreAnimation()
    : duration(0.0f), inPlace(0), image(0), imageSize(0), imageArena(0), useCount(0), available(1), tracksHead(0),
      tracksTail(0), needsBinding(0), plainImage(0), hipFlags(0), registered(0), keptCount(-1), keptNeedsBinding(0)
{
    memset(name, 0, sizeof name);
    registered = RegistryAdd(this) ? 1 : 0;
}

SkCoreAnimation::SkCoreAnimation(uint8_t *image_, size_t length) : SkCoreAnimation()
{
    ParseImage(image_, length, 0);
}

SkCoreAnimation::~SkCoreAnimation()
{
    ReleaseTracks();
    if (registered)
        RegistryRemove(this);
}

void SkCoreAnimation::SetName(const char *text)
{
    memset(name, 0, sizeof name);
    size_t n = strlen(text);
    // A 40-character text starts at offset 9, leaving 31 characters and the terminator.
    const char *from = n >= SK_ANIMATION_NAME_SIZE ? text + n - (SK_ANIMATION_NAME_SIZE - 1) : text;
    snprintf(name, SK_ANIMATION_NAME_SIZE, "%s", from);
}

void SkCoreAnimation::AddTrack(SkCoreBaseTrack *track)
{
    SkListAppend(tracksHead, tracksTail, track);
}

SkCoreBaseTrack *SkCoreAnimation::FindTrack(int32_t key) const
{
    for (SkCoreBaseTrack *t = tracksHead; t; t = t->next)
        if (t->boneId == key)
            return t;
    return 0;
}

int SkCoreAnimation::TrackCount() const
{
    int n = 0;
    for (SkCoreBaseTrack *t = tracksHead; t; t = t->next)
        n++;
    return n;
}

void SkCoreAnimation::DropTracks()
{
    SkCoreBaseTrack *t = tracksHead;
    while (t) {
        // The link is read first because the track is destroyed on the next line.
        SkCoreBaseTrack *next = t->next;
        SkDeleteTrack(t);
        t = next;
    }
    tracksHead = tracksTail = 0;
}

void SkCoreAnimation::ReleaseTracks()
{
    // Tracks go before the image, since their objects may lie in its arena and packed keys are
    // used where they lie.
    DropTracks();
    if (image)
        XFree(image);
    image = 0;
    imageSize = 0;
    inPlace = 0;
}

/* ---- Parsing --------------------------------------------------------------------------------- */

int SkCoreAnimation::ParseImage(uint8_t *image_, size_t length, int arena)
{
    if (tracksHead)
        return 0;
    // These fields are set before any check, so the image is owned even when parsing fails, and
    // ReleaseTracks frees it. Only the early return above leaves ownership with the caller.
    inPlace = 1;
    image = image_;
    imageSize = length;
    imageArena = arena ? 1 : 0;
    size_t start = arena ? SK_ANIMATION_ARENA_SIZE : 0;
    if (!image_ || length < start) {
        SK_ERROR(SK_ERROR_FORMAT, "animation image");
        return 0;
    }
    SkCursor c = {image_ + start, image_ + length};

    plainImage = c.Left() >= 3 && memcmp(c.p, "CAF", 3) == 0;
    if (plainImage) {
        uint32_t count;
        // The header is 16 bytes: 8 skipped, then duration and count. Dividing the remaining bytes
        // by 8 bounds the count before any track is created: 100 bytes left allow at most 12. A
        // count of zero fails here, while the packed layout accepts it.
        if (!c.Take(8) || !c.F32(duration) || !c.U32(count) || count == 0 || count > c.Left() / 8) {
            SK_ERROR(SK_ERROR_FORMAT, "plain animation header");
            return 0;
        }
        for (uint32_t i = 0; i < count; i++) {
            SkCoreTrack *track = SkNew<SkCoreTrack>();
            if (!track || !track->LoadPlain(c)) {
                // This track is not in the list yet, so it must be deleted here; tracks already
                // added stay until ReleaseTracks.
                SkDeleteTrack(track);
                SK_ERROR(SK_ERROR_FORMAT, "plain animation track");
                return 0;
            }
            AddTrack(track);
        }
        return 1;
    }

    uint32_t count;
    uint8_t *header = c.Take(32);
    if (!header || !c.F32(duration) || !c.U32(count) || count > c.Left() / SK_PACKED_TRACK_MIN) {
        SK_ERROR(SK_ERROR_FORMAT, "packed animation header");
        return 0;
    }
    memcpy(name, header, SK_ANIMATION_NAME_SIZE);
    name[SK_ANIMATION_NAME_SIZE] = 0;
    // The tag occupies the last 4 of the 32 name bytes, so a tagged image also has it at the end
    // of its copied name.
    needsBinding = memcmp(header + 28, "MCA2", 4) == 0;
    // While the scratch arena is set, new track objects are cut from the image's front. The loop
    // leaves by break, not return, so that MKScratchEnd is reached on failure too.
    if (arena)
        MKScratchBegin(image_, SK_ANIMATION_ARENA_SIZE);
    int ok = 1;
    for (uint32_t i = 0; i < count && ok; i++) {
        uint32_t type;
        SkCoreBaseTrack *track = c.U32(type) ? SkNewTrack(type) : 0;
        if (!track) {
            ok = 0;
            break;
        }
        // Decided by address, so a track allocated outside the arena is not taken for part of the
        // image.
        track->inArena = arena && (uint8_t *)track >= image_ && (uint8_t *)track < image_ + SK_ANIMATION_ARENA_SIZE;
        if (!track->LoadInPlace(c)) {
            SkDeleteTrack(track);
            ok = 0;
            break;
        }
        // LoadInPlace receives only the cursor, so the duration from the header has to be handed
        // over here.
        if (type == SK_TRACK_PACKED_ROTATION)
            static_cast<SkCorePackedRotationTrack *>(track)->timeBase = duration;
        AddTrack(track);
    }
    if (arena)
        MKScratchEnd();
    if (!ok)
        SK_ERROR(SK_ERROR_FORMAT, "packed animation track");
    return ok;
}

void SkCoreAnimation::BindTracks(const SkCoreSkeleton &skeleton)
{
    // p is where the next search starts, one past the last match. With 10 bones and p at 4, a key
    // belonging to bone 2 is found on the ninth comparison and p becomes 3. An empty skeleton
    // skips the inner loop, so the modulo never sees zero.
    int n = skeleton.boneCount, p = 0, number = 0;
    for (SkCoreBaseTrack *t = tracksHead; t; t = t->next) {
        number++;
        int found = -1;
        for (int j = 0; j < n; j++) {
            int b = (p + j) % n;
            if (skeleton.bones[b]->nameKey == t->boneKey) {
                found = b;
                break;
            }
        }
        // An unmatched track keeps its boneId and leaves p alone; needsBinding is still cleared at
        // the end.
        if (found < 0) {
            printf("failed to find a bone. track %d hash %x\n", number, t->boneKey);
            continue;
        }
        t->boneId = found;
        p = (found + 1) % n;
    }
    needsBinding = 0;
}

/* ---- Hip track ------------------------------------------------------------------------------- */

SkCoreBaseTrack *SkCoreAnimation::FindHipTrack() const
{
    // Before binding, boneId is compared with the hash of the hip bone's name; afterwards the hip
    // is bone 0. The result therefore depends on needsBinding matching the state of the ids.
    return needsBinding ? FindTrack((int32_t)MKSHash("BodyGenerator01:Hips")) : FindTrack(0);
}

void SkCoreAnimation::MarkHipTrack()
{
    // The flag is recorded even without a hip track.
    hipFlags |= SK_HIP_MARKED;
    SkCoreBaseTrack *t = FindHipTrack();
    if (t)
        t->mode = SK_TRACK_MODE_HIP;
}

void SkCoreAnimation::NormaliseHip()
{
    hipFlags = (hipFlags | SK_HIP_NORMALISED) & ~(uint32_t)SK_HIP_ALIGNED;
    SkCoreBaseTrack *t = FindHipTrack();
    // The track's own flag stops its keys from being turned twice, whichever of the two hip
    // methods ran first. The heading and offset are kept for turning a plain image's keys again
    // after a reparse.
    if (t && !t->normalised) {
        t->normalised = 1;
        t->NormaliseKeys(hipHeading, hipOffset);
    }
}

void SkCoreAnimation::AlignHip(const SkRotQuat &heading, const SkVec3 &offset)
{
    hipFlags = (hipFlags | SK_HIP_ALIGNED) & ~(uint32_t)SK_HIP_NORMALISED;
    SkCoreBaseTrack *t = FindHipTrack();
    if (t && !t->normalised) {
        t->normalised = 1;
        t->ApplyNormalisation(heading, offset);
        hipHeading = heading;
        hipOffset = offset;
    }
}

void SkCoreAnimation::RestoreHipState(uint32_t flags)
{
    hipFlags = flags;
    if (flags & SK_HIP_MARKED)
        MarkHipTrack();
    // Only the flag is set, with no turning: packed keys were changed inside the image and are
    // still turned after a new parse.
    SkCoreBaseTrack *t = FindHipTrack();
    if (t && (flags & (SK_HIP_NORMALISED | SK_HIP_ALIGNED)))
        t->normalised = 1;
}

/* ---- Relocation ------------------------------------------------------------------------------ */

void SkCoreAnimation::KeepBindings()
{
    int n = 0;
    for (SkCoreBaseTrack *t = tracksHead; t && n < SK_MAX_KEPT_BINDINGS; t = t->next)
        keptIds[n++] = t->boneId;
    // Ids are kept completely or not at all: 130 tracks fill the 128 slots, but the count becomes
    // -1 and RestoreBindings does nothing.
    keptCount = TrackCount() <= SK_MAX_KEPT_BINDINGS ? n : -1;
    keptNeedsBinding = needsBinding;
}

void SkCoreAnimation::RestoreBindings()
{
    if (keptCount < 0 || keptCount != TrackCount())
        return;
    int n = 0;
    // Ids are matched by position, which works because parsing the same image yields the tracks in
    // the same order.
    for (SkCoreBaseTrack *t = tracksHead; t; t = t->next)
        t->boneId = keptIds[n++];
    needsBinding = keptNeedsBinding;
    keptCount = -1;
}

void SkCoreAnimation::Reparse(uint8_t *new_image)
{
    uint32_t flags = hipFlags;
    // After a first call without a new place the list is already empty, and saving again would
    // overwrite the kept ids with nothing.
    if (tracksHead) {
        KeepBindings();
        DropTracks();
    }
    ParseImage(new_image, imageSize, (int)imageArena);
    // Bindings come before hip state, because FindHipTrack relies on both the ids and
    // needsBinding.
    RestoreBindings();
    RestoreHipState(flags);
    /* A plain image's keys are copies: the parse gave them back unturned, so turn them again. */
    SkCoreBaseTrack *hip = FindHipTrack();
    if (plainImage && hip && (flags & (SK_HIP_NORMALISED | SK_HIP_ALIGNED)))
        hip->ApplyNormalisation(hipHeading, hipOffset);
}

int SkCoreAnimation::Relocate(uint8_t *old_image, uint8_t *new_image)
{
    if (!image || image != old_image)
        return 0;
    if (!new_image) {
        /* The block moves next: its track objects go with it, so drop them while they are
         * still where the list says. */
        KeepBindings();
        // The image pointer stays at the old address so that the second call, with the new place,
        // still matches it.
        DropTracks();
        return 1;
    }
    Reparse(new_image);
    return 1;
}

int SkCoreAnimation::RelocateAny(uint8_t *old_image, uint8_t *new_image, SkCoreAnimation *animation)
{
    if (animation)
        return animation->Relocate(old_image, new_image);
    for (int i = 0; i < sk_registry_count; i++)
        if (sk_registry[i]->image && sk_registry[i]->image == old_image)
            return sk_registry[i]->Relocate(old_image, new_image);
    return 0;
}

void SkCoreAnimation::ReparseAll()
{
    for (int i = 0; i < sk_registry_count; i++) {
        SkCoreAnimation *a = sk_registry[i];
        // A reparse destroys and recreates the track objects, so animations in use are left alone.
        if (a->useCount == 0 && a->inPlace && a->image)
            a->Reparse(a->image);
    }
}

int SkAnimationRelocator(void *data, void *new_place, uint32_t value)
{
    size_t header = XAllocHeaderSize();
    uint8_t *old_image = (uint8_t *)data + header;
    // The heap passes block addresses, while animations store the address after the header. Null
    // must stay null, since adding the header size would make it look like a real new place.
    uint8_t *new_image = new_place ? (uint8_t *)new_place + header : 0;
    return SkCoreAnimation::RelocateAny(old_image, new_image);
}

/* ---- Saving ---------------------------------------------------------------------------------- */

bool SkCoreAnimation::Save(SkWriteStream &s) const
{
    if (!s.IsOpen()) {
        SK_ERROR(SK_ERROR_INVALID_HANDLE, "stream not open");
        return false;
    }
    // Writes 32 bytes without the terminator; with duration and count this gives the 40-byte
    // header that ParseImage reads.
    if (!s.WriteBytes(name, SK_ANIMATION_NAME_SIZE)) {
        SK_ERROR(SK_ERROR_WRITE_FILE, name);
        return false;
    }
    if (!s.WriteFloat(duration) || !s.WriteU32((uint32_t)TrackCount()))
        return false;
    for (SkCoreBaseTrack *t = tracksHead; t; t = t->next)
        if (!s.WriteU32(t->type) || !t->Save(s))
            return false;
    return true;
}
