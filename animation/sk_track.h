/** @file sk_track.h Animation tracks: the timed keys of one bone, in four storage forms.
 *
 * A track is a list of keys (time, translation, rotation) for one bone. Type 2 keeps full
 * 36-byte keys; type 4 quantises every value to a 16-bit signed-magnitude fraction (translations
 * relative to a base and range, times as fractions of a time scale); type 5 keeps a constant
 * translation and 20-byte rotation keys; type 6 packs a time fraction and four 20-bit rotation
 * components into 12 bytes. Keys are read from and, for hip normalisation, written back to their
 * bytes, which usually lie inside an animation image: nothing is copied when an image is parsed.
 *
 * Sampling finds the key after the time by bisection (type 6 first tries the key found last
 * time, which is the right one while playback moves forward), blends the two keys around it,
 * and goes on extrapolating the first or last two keys outside the track's time span.
 */
#pragma once

#include "animation/sk_maths.h"

#include <cstddef>
#include <cstdint>

class SkReadStream;
class SkWriteStream;
struct SkCursor;

enum {
    SK_TRACK_PLAIN = 2,
    SK_TRACK_COMPRESSED = 4,
    SK_TRACK_ROTATION = 5,
    SK_TRACK_PACKED_ROTATION = 6,
};

enum {
    SK_TRACK_MODE_PLAIN = 0,
    SK_TRACK_MODE_RELATIVE = 1,
    SK_TRACK_MODE_HIP = 2,
    SK_TRACK_MODE_ADDITIVE = 3,
};

#define SK_KEY_SIZE_PLAIN 36
#define SK_KEY_SIZE_COMPRESSED 16
#define SK_KEY_SIZE_ROTATION 20
#define SK_KEY_SIZE_PACKED_ROTATION 12

/** One decoded key. */
struct SkTrackKey {
    float time = 0.0f;   ///< seconds (type 6: fraction of the time base)
    SkVec3 translation;  ///< bone translation
    float unused = 0.0f; ///< padding word of the 36-byte form
    SkRotQuat rotation;  ///< bone rotation
};

/** Decodes a 16-bit signed-magnitude fraction (just under +-2). */
float SkDecodeFraction16(uint16_t w);
/** Encodes a value as a 16-bit signed-magnitude fraction, clamping at 0x7FFF. */
uint16_t SkEncodeFraction16(float v);
/** Writes a key as the 16 bytes of a type-4 key (a zero scale or range encodes its values as 0). */
void SkEncodeCompressedKey(uint8_t out[16], const SkTrackKey &key, const SkVec3 &base, float range, float timeScale);
/** Decodes a 20-bit signed-magnitude fraction (about +-1). */
float SkDecodeFraction20(uint32_t b);

/** What every track has. */
class SkCoreBaseTrack {
public:
    explicit SkCoreBaseTrack(uint32_t type_);
    virtual ~SkCoreBaseTrack() = default;
    virtual bool Create() { return true; }
    /** Frees keys the track owns; no keys, bone id -1. */
    virtual void Release() = 0;
    /** Turns every key so that key 0 faces along x at the origin in plan; writes what was removed. */
    virtual void NormaliseKeys(SkRotQuat &heading, SkVec3 &offset);
    /** Applies a heading and offset worked out elsewhere to every key. */
    virtual void ApplyNormalisation(const SkRotQuat &heading, const SkVec3 &offset);
    /** The state at time; false for a track without keys (it then adds nothing). */
    virtual bool SampleAt(float time, SkVec3 &translation, SkRotQuat &rotation);
    virtual int KeyCount() const = 0;
    /** Key n as this type reports it; false when n is out of range. */
    virtual bool GetKey(int n, SkTrackKey &out) const = 0;
    virtual void Nothing() {}
    virtual bool Save(SkWriteStream &stream) const { return false; }
    virtual bool Load(SkReadStream &stream) { return false; }
    /** Reads the track's record from an image (after its leading type word), keys in place. */
    virtual bool LoadInPlace(SkCursor &cursor) = 0;

    /** False with SK_ERROR_INVALID_HANDLE for a negative id. */
    bool SetBoneId(int id);

    SkCoreBaseTrack *next; ///< next track of the animation
    uint8_t normalised;    ///< hip normalisation done
    uint8_t inArena;       ///< object lives in its image's arena (destroyed, never freed)
    uint32_t type;         ///< SK_TRACK_*
    int32_t boneId;        ///< bone index (a name key until bound)
    uint32_t boneKey;      ///< bone name key as read
    uint32_t mode;         ///< SK_TRACK_MODE_*

protected:
    /** Writes key n back (types 2 and 4); false when the type cannot. */
    virtual bool PutKey(int n, const SkTrackKey &key) { return false; }
    /** Time of key n on the scale the search uses. */
    virtual float KeyTime(int n) const = 0;
    /** The search time of a time in seconds. */
    virtual float SearchTime(float time) const { return time; }
    /** Index of the key after t (0 only for a single key). */
    virtual int FindKey(float t);
    /** Types 5 and 6 hold one translation for every key. */
    virtual bool ConstantTranslation(SkVec3 &out) const { return false; }
    int BinarySearch(float t) const;
    /** Reads bone key, mode (and the type word before them, which must match). */
    bool LoadHeader(SkCursor &cursor);
    bool LoadHeader(SkReadStream &stream);
    bool SaveHeader(SkWriteStream &stream, int count) const;
};

/** Keys stored as bytes, owned or inside an image. */
class SkKeyedTrack : public SkCoreBaseTrack {
public:
    SkKeyedTrack(uint32_t type_, uint32_t keySize_);
    ~SkKeyedTrack() override;
    void Release() override;
    int KeyCount() const override { return (int)keyCount; }

    uint32_t keyCount; ///< keys
    uint8_t *keys;     ///< key bytes
    uint32_t inPlace;  ///< keys lie in an image (not owned)
    uint32_t keySize;  ///< bytes per key

protected:
    /** The bytes of key n, or 0 when n is out of range. */
    uint8_t *KeyAt(int n) const { return n >= 0 && (uint32_t)n < keyCount ? keys + (size_t)n * keySize : 0; }
    /** Takes count keys in place from the cursor; false when they are not all there. */
    bool TakeKeys(SkCursor &cursor, uint32_t count);
    /** Reads count keys from a stream into an owned array. */
    bool ReadKeys(SkReadStream &stream, uint32_t count);
    bool WriteKeys(SkWriteStream &stream) const;
    /** Makes an owned, zeroed array of count keys. */
    bool OwnKeys(uint32_t count);
};

/** Type 2: full keys. */
class SkCoreTrack : public SkKeyedTrack {
public:
    SkCoreTrack();
    bool GetKey(int n, SkTrackKey &out) const override;
    bool Save(SkWriteStream &stream) const override;
    bool Load(SkReadStream &stream) override;
    bool LoadInPlace(SkCursor &cursor) override;
    /** Reads a plain image's track (bone id, key count, 32-byte keys) into owned keys. */
    bool LoadPlain(SkCursor &cursor);
    bool PutKey(int n, const SkTrackKey &key) override;

protected:
    float KeyTime(int n) const override;
};

/** Type 4: quantised keys. */
class SkCoreCompressedTrack : public SkKeyedTrack {
public:
    SkCoreCompressedTrack();
    bool GetKey(int n, SkTrackKey &out) const override;
    bool Save(SkWriteStream &stream) const override;
    bool Load(SkReadStream &stream) override;
    bool LoadInPlace(SkCursor &cursor) override;
    bool PutKey(int n, const SkTrackKey &key) override;

    SkVec3 base;             ///< translation origin
    float range = 50.0f;     ///< translation scale
    float timeScale = 60.0f; ///< time scale

protected:
    float KeyTime(int n) const override;
};

/** Types 5 and 6: one translation for every key, rotation keys, no hip normalisation. */
class SkConstantTranslationTrack : public SkKeyedTrack {
public:
    using SkKeyedTrack::SkKeyedTrack;
    void NormaliseKeys(SkRotQuat &heading, SkVec3 &offset) override {}
    void ApplyNormalisation(const SkRotQuat &heading, const SkVec3 &offset) override {}
    /** Reads bone key, mode, the translation, the key count and the keys in place. */
    bool LoadInPlace(SkCursor &cursor) override;

    SkVec3 translation; ///< the track's translation

protected:
    bool ConstantTranslation(SkVec3 &out) const override;
};

/** Type 5: constant translation, rotation keys. */
class SkCoreRotationTrack : public SkConstantTranslationTrack {
public:
    SkCoreRotationTrack();
    bool GetKey(int n, SkTrackKey &out) const override;

protected:
    float KeyTime(int n) const override;
};

/** Type 6: constant translation, packed rotation keys on a time base. */
class SkCorePackedRotationTrack : public SkConstantTranslationTrack {
public:
    SkCorePackedRotationTrack();
    bool GetKey(int n, SkTrackKey &out) const override;
    bool LoadInPlace(SkCursor &cursor) override;

    uint32_t searchHint; ///< key found by the last search
    float timeBase;      ///< the animation's duration

protected:
    float KeyTime(int n) const override;
    float SearchTime(float time) const override;
    int FindKey(float t) override;
};

/** Creates an empty track of a type (2, 4, 5 or 6) with the engine's object allocator; 0 for
 *  another type or when out of memory. */
SkCoreBaseTrack *SkNewTrack(uint32_t type);
/** Releases and destroys a track (an arena track is not freed). */
void SkDeleteTrack(SkCoreBaseTrack *track);
