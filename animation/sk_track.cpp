/** @file sk_track.cpp Animation tracks: decoding, sampling, hip normalisation, loading and saving. */
#include "animation/sk_track.h"

#include "animation/sk_alloc.h"
#include "animation/sk_error.h"
#include "animation/sk_stream.h"

#include <cmath>

/* ---- Quantised values ------------------------------------------------------------------------ */

float SkDecodeFraction16(uint16_t w)
{
    // The word 0 is answered directly; 0x8000, a zero with its sign bit set, goes on and comes out
    // as negative zero.
    if (w == 0)
        return 0.0f;
    // The low 15 bits count steps of 1/16384, so 0x4000 is 1.0, 0xC000 is -1.0 and 0x7FFF is about
    // 1.99994.
    float v = (float)(w & 0x7FFF) * (1.0f / 16384.0f);
    return (w & 0x8000) ? -v : v;
}

uint16_t SkEncodeFraction16(float v)
{
    float a = std::fabs(v);
    if (!(a >= 1.1920929e-7f)) // also catches NaN
        return 0;
    float scaled = a * 16384.0f;
    // The clamp comes before the cast because converting a float that does not fit in 16 bits is
    // undefined. The cast truncates towards zero: 0.5 gives 8192, while 3.0 scales to 49152 and is
    // held at 0x7FFF.
    uint16_t m = scaled >= 32767.0f ? 0x7FFF : (uint16_t)scaled;
    return (uint16_t)(v < 0.0f ? (m | 0x8000) : m);
}

static uint16_t EncodeScaled(float v, float scale)
{
    // With a time scale of 60, 30 seconds becomes 0.5 and is stored as 0x2000. The test keeps a
    // zero scale from dividing.
    return scale != 0.0f ? SkEncodeFraction16(v / scale) : 0;
}

void SkEncodeCompressedKey(uint8_t out[16], const SkTrackKey &key, const SkVec3 &base, float range, float timeScale)
{
    // The stored order is time, then translation z, y, x, then rotation y, x, w, z.
    // SkCoreCompressedTrack::GetKey picks the words out by the same positions, so the two must
    // change together.
    const uint16_t w[8] = {EncodeScaled(key.time, timeScale),
                           EncodeScaled(key.translation.z - base.z, range),
                           EncodeScaled(key.translation.y - base.y, range),
                           EncodeScaled(key.translation.x - base.x, range),
                           SkEncodeFraction16(key.rotation.y),
                           SkEncodeFraction16(key.rotation.x),
                           SkEncodeFraction16(key.rotation.w),
                           SkEncodeFraction16(key.rotation.z)};
    for (int i = 0; i < 8; i++)
        SkPutU16(out + 2 * i, w[i]);
}

float SkDecodeFraction20(uint32_t b)
{
    // Bits 0 to 18 are the magnitude and bit 19 the sign. The factor is 1/524287, so the largest
    // magnitude, 0x7FFFF, decodes to 1.0; bits above 19 are ignored.
    float v = (float)(b & 0x7FFFF) * 1.9073523e-6f;
    return (b & 0x80000) ? -v : v;
}

/* ---- SkCoreBaseTrack ------------------------------------------------------------------------- */

SkCoreBaseTrack::SkCoreBaseTrack(uint32_t type_)
    : next(0), normalised(0), inArena(0), type(type_), boneId(-1), boneKey(0), mode(SK_TRACK_MODE_PLAIN)
{}

bool SkCoreBaseTrack::SetBoneId(int id)
{
    if (id < 0) {
        SK_ERROR(SK_ERROR_INVALID_HANDLE, "bone id");
        return false;
    }
    // Only the index changes; boneKey keeps the key that was read.
    boneId = id;
    return true;
}

// Narrows lo and hi until they are neighbours and returns hi; key times must ascend. With keys at
// 0, 1, 2 and 3, t = 1.5 gives 2. A time before the first key gives 1 and one after the last gives
// the last index, so callers still get a pair of keys to extrapolate from. A single key gives 0.
int SkCoreBaseTrack::BinarySearch(float t) const
{
    int lo = 0, hi = KeyCount() - 1;
    while (hi - lo > 1) {
        int mid = (lo + hi) / 2;
        if (KeyTime(mid) <= t)
            lo = mid;
        else
            hi = mid;
    }
    return hi;
}

int SkCoreBaseTrack::FindKey(float t)
{
    // Two keys make only one pair, so no search is needed.
    return KeyCount() == 2 ? 1 : BinarySearch(t);
}

bool SkCoreBaseTrack::SampleAt(float time, SkVec3 &translation, SkRotQuat &rotation)
{
    // The outputs are left untouched here, so the caller's values stand.
    if (KeyCount() <= 0)
        return false;
    // From here on t is on the scale of the keys' own times, which for type 6 is a fraction and
    // not seconds.
    float t = SearchTime(time);
    int k = FindKey(t);
    SkTrackKey a, b;
    // Index 0 comes back only for a single key, which has no earlier key to blend from and so
    // holds at every time.
    if (k == 0) {
        GetKey(0, a);
        translation = a.translation;
        rotation = a.rotation;
        return true;
    }
    GetKey(k - 1, a);
    GetKey(k, b);
    /* Keys at one time would divide by zero: the earlier key holds. */
    float span = b.time - a.time;
    // The factor is not clamped: with keys at 1 and 2 and t = 2.5 it is 1.5, which carries the
    // movement on past the last key.
    float f = span != 0.0f ? (t - a.time) / span : 0.0f;
    // Tracks with one translation write it straight to the output here, and the blend of the two
    // keys is skipped.
    if (!ConstantTranslation(translation)) {
        translation = a.translation;
        translation.Lerp(f, b.translation);
    }
    rotation = a.rotation;
    rotation.Blend(f, b.rotation);
    return true;
}

void SkCoreBaseTrack::NormaliseKeys(SkRotQuat &heading, SkVec3 &offset)
{
    SkTrackKey key0;
    // Without a key 0 the caller still gets a neutral heading and offset, not stale values.
    if (!GetKey(0, key0)) {
        heading.SetIdentity();
        offset.Clear();
        return;
    }
    SkRotMatrix m(key0.rotation);
    SkVec3 d;
    float a = std::fabs(m.m[0][2]);
    // Each row of a rotation matrix has unit length, so when m[0][2] is near 1 in size the first
    // two entries of row 0 are near zero and give no direction to normalise. Row 1 is used then.
    // In either branch the chosen pair has a squared length of at least about a half.
    if (a > std::fabs(m.m[1][2]) && a > std::fabs(m.m[2][2]))
        d.Set(m.m[1][0], m.m[1][1], 0.0f);
    else
        d.Set(m.m[0][1], -m.m[0][0], 0.0f);
    d.Normalise();
    SkRotMatrix turn;
    turn.Clear();
    // d serves as the cosine and sine of a turn about z. For an identity key 0, d is (0, -1), a
    // quarter turn.
    turn.m[0][0] = d.x;
    turn.m[0][1] = -d.y;
    turn.m[1][0] = d.y;
    turn.m[1][1] = d.x;
    turn.m[2][2] = 1.0f;
    heading.FromMatrix(turn);
    // The conjugate of a unit rotation is its inverse, so heading undoes the turn just built.
    heading.Conjugate();
    // The height is left out of the offset, so the keys keep their z.
    offset.Set(key0.translation.x, key0.translation.y, 0.0f);
    // Every key gets the same heading and offset, so movement relative to key 0 survives.
    ApplyNormalisation(heading, offset);
}

// Rewrites each key through GetKey and PutKey, so keys lying in an image are changed there. The
// normalised flag is neither tested nor set here: a second call would move the keys again.
void SkCoreBaseTrack::ApplyNormalisation(const SkRotQuat &heading, const SkVec3 &offset)
{
    SkRotMatrix h(heading);
    for (int i = 0; i < KeyCount(); i++) {
        SkTrackKey key;
        GetKey(i, key);
        SkVec3 u;
        // The offset is measured in the unturned frame, so it has to come off before the turn.
        SkVec3::Difference(u, key.translation, offset);
        // Only the upper 2 x 2 part of the matrix is applied, which suits a heading that turns
        // about z alone; z passes through.
        key.translation.Set(h.m[0][0] * u.x + h.m[0][1] * u.y, h.m[1][0] * u.x + h.m[1][1] * u.y, u.z);
        key.rotation.MulAssign(heading);
        PutKey(i, key);
    }
}

bool SkCoreBaseTrack::LoadHeader(SkCursor &c)
{
    uint32_t again;
    // Reading stops at the first failure, so boneKey may already be replaced when this returns
    // false.
    if (!c.U32(again) || again != type || !c.U32(boneKey) || !c.U32(mode))
        return false;
    boneId = (int32_t)boneKey;
    return true;
}

bool SkCoreBaseTrack::LoadHeader(SkReadStream &s)
{
    if (!s.IsOpen()) {
        SK_ERROR(SK_ERROR_INVALID_HANDLE, "stream not open");
        return false;
    }
    uint32_t again;
    // All three words are read before the type is compared, so a short stream reports a read error
    // and a complete header of another type reports a type error.
    if (!s.ReadU32(again) || !s.ReadU32(boneKey) || !s.ReadU32(mode)) {
        SK_ERROR(SK_ERROR_READ_FILE, "track");
        return false;
    }
    if (again != type) {
        SK_ERROR(SK_ERROR_ANIMATION_TYPE, "track type");
        return false;
    }
    boneId = (int32_t)boneKey;
    return true;
}

bool SkCoreBaseTrack::SaveHeader(SkWriteStream &s, int count) const
{
    if (!s.IsOpen()) {
        SK_ERROR(SK_ERROR_INVALID_HANDLE, "stream not open");
        return false;
    }
    // The bone word written is boneId, not boneKey, so after a load boneKey holds the id that was
    // saved. The count follows the mode; LoadHeader leaves it for the caller to read.
    return s.WriteU32(type) && s.WriteInt(boneId) && s.WriteU32(mode) && s.WriteU32((uint32_t)count);
}

/* ---- Keys as bytes --------------------------------------------------------------------------- */

SkKeyedTrack::SkKeyedTrack(uint32_t type_, uint32_t keySize_)
    : SkCoreBaseTrack(type_), keyCount(0), keys(0), inPlace(0), keySize(keySize_)
{}

SkKeyedTrack::~SkKeyedTrack()
{
    Release();
}

void SkKeyedTrack::Release()
{
    // Keys in place belong to the image and must not be freed here. Clearing the pointer below
    // makes a repeated Release harmless.
    if (keys && !inPlace)
        XFree(keys);
    keys = 0;
    keyCount = 0;
    inPlace = 0;
    boneId = -1;
}

bool SkKeyedTrack::TakeKeys(SkCursor &c, uint32_t count)
{
    // Dividing what is left avoids a product that could wrap: 268435456 keys of 16 bytes would
    // come to 0 in 32 bits. Nothing has been released yet, so a refusal keeps the old keys.
    if (count > c.Left() / keySize)
        return false;
    // Release resets the bone id that LoadHeader has just read, so it is carried across.
    int32_t id = boneId;
    Release();
    boneId = id;
    keys = c.Take((size_t)count * keySize);
    keyCount = count;
    inPlace = 1;
    return true;
}

bool SkKeyedTrack::OwnKeys(uint32_t count)
{
    Release();
    // An empty track is valid: it succeeds with no array, and SampleAt then returns false.
    if (!count)
        return true;
    keys = (uint8_t *)XAlloc((size_t)count * keySize);
    if (!keys) {
        SK_ERROR(SK_ERROR_MEMORY, "keys");
        return false;
    }
    keyCount = count;
    return true;
}

bool SkKeyedTrack::ReadKeys(SkReadStream &s, uint32_t count)
{
    int64_t left = s.Remaining();
    int32_t id = boneId;
    // The count is checked against the bytes left before memory is asked for; a negative Remaining
    // skips that check. On failure the track ends up empty with bone id -1.
    if ((left >= 0 && count > left / keySize) || !OwnKeys(count)) {
        Release();
        SK_ERROR(SK_ERROR_READ_FILE, "key count");
        return false;
    }
    boneId = id;
    if (count && !s.ReadBytes(keys, count * keySize)) {
        // A partial read drops the whole array, so half-filled keys are never sampled.
        Release();
        SK_ERROR(SK_ERROR_READ_FILE, "keys");
        return false;
    }
    return true;
}

bool SkKeyedTrack::WriteKeys(SkWriteStream &s) const
{
    if (keyCount && !s.WriteBytes(keys, keyCount * keySize)) {
        SK_ERROR(SK_ERROR_WRITE_FILE, "keys");
        return false;
    }
    return true;
}

/* ---- Type 2 ---------------------------------------------------------------------------------- */

SkCoreTrack::SkCoreTrack() : SkKeyedTrack(SK_TRACK_PLAIN, SK_KEY_SIZE_PLAIN)
{}

float SkCoreTrack::KeyTime(int n) const
{
    // The index is not checked here, unlike in KeyAt; the searches ask only for indices below the
    // key count.
    return SkGetF32(keys + (size_t)n * SK_KEY_SIZE_PLAIN);
}

bool SkCoreTrack::GetKey(int n, SkTrackKey &out) const
{
    const uint8_t *k = KeyAt(n);
    if (!k)
        return false;
    out.time = SkGetF32(k);
    out.translation.Set(SkGetF32(k + 4), SkGetF32(k + 8), SkGetF32(k + 12));
    out.unused = SkGetF32(k + 16);
    out.rotation.Set(SkGetF32(k + 20), SkGetF32(k + 24), SkGetF32(k + 28), SkGetF32(k + 32));
    return true;
}

bool SkCoreTrack::PutKey(int n, const SkTrackKey &key)
{
    uint8_t *k = KeyAt(n);
    if (!k)
        return false;
    // This order is the 36-byte layout GetKey reads: time at 0, translation at 4, the unused word
    // at 16, rotation at 20.
    const float v[9] = {key.time,       key.translation.x, key.translation.y, key.translation.z, key.unused,
                        key.rotation.x, key.rotation.y,    key.rotation.z,    key.rotation.w};
    for (int i = 0; i < 9; i++)
        SkPutF32(k + 4 * i, v[i]);
    return true;
}

bool SkCoreTrack::LoadInPlace(SkCursor &c)
{
    uint32_t count;
    return LoadHeader(c) && c.U32(count) && TakeKeys(c, count);
}

bool SkCoreTrack::LoadPlain(SkCursor &c)
{
    uint32_t id, count;
    // The count is checked against 32 bytes a key before anything is allocated, so the Take calls
    // in the loop cannot run short.
    if (!c.U32(id) || !c.U32(count) || count > c.Left() / 32 || !OwnKeys(count))
        return false;
    for (uint32_t i = 0; i < count; i++) {
        const uint8_t *from = c.Take(32);
        uint8_t *to = keys + (size_t)i * SK_KEY_SIZE_PLAIN;
        // The source has no padding word: time and translation fill bytes 0 to 15, four zero bytes
        // are put in, and the rotation moves from offset 16 to 20.
        memcpy(to, from, 16);
        memset(to + 16, 0, 4);
        memcpy(to + 20, from + 16, 16);
    }
    // Set after OwnKeys, whose Release would have put the bone id back to -1.
    boneKey = id;
    boneId = (int32_t)id;
    mode = SK_TRACK_MODE_PLAIN;
    return true;
}

bool SkCoreTrack::Save(SkWriteStream &s) const
{
    return SaveHeader(s, (int)keyCount) && WriteKeys(s);
}

bool SkCoreTrack::Load(SkReadStream &s)
{
    uint32_t count;
    if (!LoadHeader(s))
        return false;
    if (!s.ReadU32(count)) {
        SK_ERROR(SK_ERROR_READ_FILE, "key count");
        return false;
    }
    return ReadKeys(s, count);
}

/* ---- Type 4 ---------------------------------------------------------------------------------- */

SkCoreCompressedTrack::SkCoreCompressedTrack() : SkKeyedTrack(SK_TRACK_COMPRESSED, SK_KEY_SIZE_COMPRESSED)
{}

float SkCoreCompressedTrack::KeyTime(int n) const
{
    // Decoded just as GetKey decodes it, so the search and the blend agree. With a scale of 60,
    // 0x2000 is 30 seconds.
    return SkDecodeFraction16(SkGetU16(keys + (size_t)n * SK_KEY_SIZE_COMPRESSED)) * timeScale;
}

bool SkCoreCompressedTrack::GetKey(int n, SkTrackKey &out) const
{
    const uint8_t *k = KeyAt(n);
    if (!k)
        return false;
    float w[8];
    for (int i = 0; i < 8; i++)
        w[i] = SkDecodeFraction16(SkGetU16(k + 2 * i));
    out.time = w[0] * timeScale;
    out.translation.Set(w[3] * range + base.x, w[2] * range + base.y, w[1] * range + base.z);
    out.unused = 0.0f;
    out.rotation.Set(w[5], w[4], w[7], w[6]);
    return true;
}

bool SkCoreCompressedTrack::PutKey(int n, const SkTrackKey &key)
{
    uint8_t *k = KeyAt(n);
    // The key is quantised again with the track's existing base and range, so values lose
    // precision and clamp. With a range of 50, a translation can lie just under 100 from the base.
    if (k)
        SkEncodeCompressedKey(k, key, base, range, timeScale);
    return k != 0;
}

bool SkCoreCompressedTrack::LoadInPlace(SkCursor &c)
{
    uint32_t count;
    // The five floats stand between the count and the keys; Save and Load keep the same order.
    if (!LoadHeader(c) || !c.U32(count) || !c.F32(base.x) || !c.F32(base.y) || !c.F32(base.z) || !c.F32(range) ||
        !c.F32(timeScale))
        return false;
    return TakeKeys(c, count);
}

bool SkCoreCompressedTrack::Save(SkWriteStream &s) const
{
    return SaveHeader(s, (int)keyCount) && s.WriteFloat(base.x) && s.WriteFloat(base.y) && s.WriteFloat(base.z) &&
           s.WriteFloat(range) && s.WriteFloat(timeScale) && WriteKeys(s);
}

bool SkCoreCompressedTrack::Load(SkReadStream &s)
{
    uint32_t count;
    if (!LoadHeader(s))
        return false;
    if (!s.ReadU32(count) || !s.ReadFloat(base.x) || !s.ReadFloat(base.y) || !s.ReadFloat(base.z) ||
        !s.ReadFloat(range) || !s.ReadFloat(timeScale)) {
        SK_ERROR(SK_ERROR_READ_FILE, "track");
        return false;
    }
    return ReadKeys(s, count);
}

/* ---- Types 5 and 6 -------------------------------------------------------------------------- */

bool SkConstantTranslationTrack::ConstantTranslation(SkVec3 &out) const
{
    out = translation;
    return true;
}

bool SkConstantTranslationTrack::LoadInPlace(SkCursor &c)
{
    uint32_t count;
    // Here the count comes after the translation, whereas types 2 and 4 have it straight after the
    // mode.
    return LoadHeader(c) && c.F32(translation.x) && c.F32(translation.y) && c.F32(translation.z) && c.U32(count) &&
           TakeKeys(c, count);
}

SkCoreRotationTrack::SkCoreRotationTrack() : SkConstantTranslationTrack(SK_TRACK_ROTATION, SK_KEY_SIZE_ROTATION)
{}

float SkCoreRotationTrack::KeyTime(int n) const
{
    return SkGetF32(keys + (size_t)n * SK_KEY_SIZE_ROTATION);
}

bool SkCoreRotationTrack::GetKey(int n, SkTrackKey &out) const
{
    const uint8_t *k = KeyAt(n);
    if (!k)
        return false;
    out.time = SkGetF32(k);
    out.translation = translation;
    out.unused = 0.0f;
    out.rotation.Set(SkGetF32(k + 4), SkGetF32(k + 8), SkGetF32(k + 12), SkGetF32(k + 16));
    return true;
}

SkCorePackedRotationTrack::SkCorePackedRotationTrack()
    : SkConstantTranslationTrack(SK_TRACK_PACKED_ROTATION, SK_KEY_SIZE_PACKED_ROTATION), searchHint(1), timeBase(0.0f)
{}

float SkCorePackedRotationTrack::KeyTime(int n) const
{
    // The time is the top half of the key's first word: 0 is the start and 0xFFFF is exactly 1.0.
    return (float)(SkGetU32(keys + (size_t)n * SK_KEY_SIZE_PACKED_ROTATION) >> 16) / 65535.0f;
}

float SkCorePackedRotationTrack::SearchTime(float time) const
{
    // With a base of 0.6, 0.3 seconds becomes 0.5. LoadInPlace does not read the base, and while
    // it is 0 every time maps to the start.
    return timeBase != 0.0f ? time / timeBase : 0.0f;
}

int SkCorePackedRotationTrack::FindKey(float t)
{
    int count = KeyCount();
    if (count == 2)
        return 1;
    int h = (int)searchHint;
    // The bounds tests come first because the hint may be 0 after a single-key search. Both
    // comparisons are strict, so a time exactly on a key goes to the bisection.
    if (h > 0 && h < count && KeyTime(h) > t && KeyTime(h - 1) < t)
        return h;
    int k = BinarySearch(t);
    // Sampling therefore changes the track, though not its keys.
    searchHint = (uint32_t)k;
    return k;
}

bool SkCorePackedRotationTrack::GetKey(int n, SkTrackKey &out) const
{
    const uint8_t *k = KeyAt(n);
    if (!k)
        return false;
    uint32_t d0 = SkGetU32(k), d1 = SkGetU32(k + 4), d2 = SkGetU32(k + 8);
    out.time = (float)(d0 >> 16) / 65535.0f;
    out.translation = translation;
    out.unused = 0.0f;
    // The components straddle the words: x is the low 16 bits of d0 and top 4 of d1, y the next 20
    // bits of d1, z the low 8 bits of d1 and top 12 of d2, and w the low 20 bits of d2.
    out.rotation.Set(SkDecodeFraction20(((d0 & 0xFFFF) << 4) | (d1 >> 28)), SkDecodeFraction20((d1 >> 8) & 0xFFFFF),
                     SkDecodeFraction20(((d1 & 0xFF) << 12) | (d2 >> 20)), SkDecodeFraction20(d2 & 0xFFFFF));
    return true;
}

bool SkCorePackedRotationTrack::LoadInPlace(SkCursor &c)
{
    // Playback normally starts between keys 0 and 1, whose later key is 1.
    searchHint = 1;
    return SkConstantTranslationTrack::LoadInPlace(c);
}

/* ---- Creation -------------------------------------------------------------------------------- */

SkCoreBaseTrack *SkNewTrack(uint32_t type)
{
    switch (type) {
        case SK_TRACK_PLAIN:
            return SkNew<SkCoreTrack>();
        case SK_TRACK_COMPRESSED:
            return SkNew<SkCoreCompressedTrack>();
        case SK_TRACK_ROTATION:
            return SkNew<SkCoreRotationTrack>();
        case SK_TRACK_PACKED_ROTATION:
            return SkNew<SkCorePackedRotationTrack>();
    }
    return 0;
}

void SkDeleteTrack(SkCoreBaseTrack *track)
{
    if (!track)
        return;
    // The keys go first; the destructor calls Release again and finds nothing left to free.
    track->Release();
    // The destructor is virtual, so this runs the derived type's own while the memory stays with
    // the arena.
    if (track->inArena)
        track->~SkCoreBaseTrack();
    else
        SkDelete(track);
}
