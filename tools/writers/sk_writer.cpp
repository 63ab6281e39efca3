/** @file sk_writer.cpp Writers of skeleton files and of plain and packed animation images. */
#include "tools/writers/sk_writer.h"

#include "animation/sk_track.h"

#include <cmath>
#include <cstring>

namespace {

// Builds skeleton and animation images by appending to one growing buffer, numbers least
// significant byte first whatever the host. Each builder writes its header and counts, then walks
// the bones or tracks in the order given and returns the buffer. Nothing is patched afterwards, so
// the order of the append calls is the file layout. Packed rotation tracks pass each key through a
// 12-byte packer that stores every component in 20 bits.
struct Bytes {
    std::vector<uint8_t> b;
    void U32(uint32_t v)
    {
        for (int i = 0; i < 4; i++)
            b.push_back((uint8_t)(v >> (8 * i)));
    }
    void U16(uint16_t v)
    {
        b.push_back((uint8_t)v);
        b.push_back((uint8_t)(v >> 8));
    }
    void F32(float f)
    {
        uint32_t u;
        memcpy(&u, &f, 4);
        U32(u);
    }
    void Floats(const float *f, int n)
    {
        for (int i = 0; i < n; i++)
            F32(f[i]);
    }
    void Raw(const void *p, size_t n)
    {
        const uint8_t *q = (const uint8_t *)p;
        b.insert(b.end(), q, q + n);
    }
};

// Sign and magnitude: bit 19 is the sign, the low 19 bits hold |v| times 524287, rounded. For
// example, -0.5 gives 262144 with the sign bit added, 0xC0000.
uint32_t Encode20(float v)
{
    float a = std::fabs(v) * 524287.0f + 0.5f;
    // Magnitudes of 1 and above saturate here; a larger number would spill into the sign bit.
    uint32_t m = a >= 524287.0f ? 0x7FFFF : (uint32_t)a;
    return v < 0.0f ? (m | 0x80000) : m;
}

} // namespace

std::vector<uint8_t> BuildSkeletonFile(const std::vector<SkWriterBone> &bones, int32_t version)
{
    Bytes out;
    out.Raw("CSF", 4);
    out.U32((uint32_t)version);
    out.U32((uint32_t)bones.size());
    for (const SkWriterBone &bone : bones) {
        // The length counts the terminating zero that the next call copies, so "upper" stores 6.
        out.U32((uint32_t)bone.name.size() + 1);
        out.Raw(bone.name.c_str(), bone.name.size() + 1);
        out.Floats(bone.translation, 3);
        out.Floats(bone.rotation, 4);
        out.Floats(bone.translationBoneSpace, 3);
        out.Floats(bone.rotationBoneSpace, 4);
        out.U32((uint32_t)bone.parent);
        out.U32((uint32_t)bone.children.size());
        for (int32_t c : bone.children)
            out.U32((uint32_t)c);
    }
    return out.b;
}

void SkWriterLinkChildren(std::vector<SkWriterBone> &bones)
{
    // Clearing first lets the function run again on the same bones without doubling the lists.
    for (SkWriterBone &b : bones)
        b.children.clear();
    // Roots (-1) and parents past the end are skipped, which keeps the index in range. Children
    // end up in ascending order.
    for (size_t i = 0; i < bones.size(); i++)
        if (bones[i].parent >= 0 && (size_t)bones[i].parent < bones.size())
            bones[bones[i].parent].children.push_back((int32_t)i);
}

// Uses just the bone and keys of a track; its type, mode and scaling fields have no effect here.
std::vector<uint8_t> BuildPlainAnimation(float duration, const std::vector<SkWriterTrack> &tracks)
{
    Bytes out;
    out.Raw("CAF\0\0\0\0\0", 8);
    out.F32(duration);
    out.U32((uint32_t)tracks.size());
    for (const SkWriterTrack &t : tracks) {
        out.U32(t.bone);
        out.U32((uint32_t)t.keys.size());
        for (const SkWriterKey &k : t.keys) {
            out.F32(k.time);
            out.Floats(k.translation, 3);
            out.Floats(k.rotation, 4);
        }
    }
    return out.b;
}

void SkWriterPackedRotationKey(uint8_t out[12], float fraction, const float rotation[4])
{
    float f = fraction < 0.0f ? 0.0f : fraction > 1.0f ? 1.0f : fraction;
    // Maps 0 to 1 onto the full 16 bits: 0.25 becomes 16384.
    uint32_t t = (uint32_t)(f * 65535.0f + 0.5f);
    uint32_t x = Encode20(rotation[0]), y = Encode20(rotation[1]), z = Encode20(rotation[2]), w = Encode20(rotation[3]);
    // The 96 bits run from the top of d0 down: 16 of time, then 20 each for x, y, z and w. x is
    // split 16 and 4 over d0 and d1, z is split 8 and 12 over d1 and d2.
    uint32_t d0 = t << 16 | x >> 4;
    uint32_t d1 = (x & 0xF) << 28 | y << 8 | z >> 12;
    uint32_t d2 = (z & 0xFFF) << 20 | w;
    const uint32_t d[3] = {d0, d1, d2};
    for (int i = 0; i < 3; i++)
        for (int j = 0; j < 4; j++)
            out[4 * i + j] = (uint8_t)(d[i] >> (8 * j));
}

std::vector<uint8_t> BuildPackedAnimation(const std::string &name, bool mca2, float duration,
                                          const std::vector<SkWriterTrack> &tracks)
{
    Bytes out;
    char header[32] = {0};
    // At most 27 characters are kept, so byte 27 stays zero and ends the name before the tag at
    // 28.
    memcpy(header, name.c_str(), name.size() < 27 ? name.size() : 27);
    if (mca2)
        memcpy(header + 28, "MCA2", 4);
    out.Raw(header, 32);
    out.F32(duration);
    out.U32((uint32_t)tracks.size());
    for (const SkWriterTrack &t : tracks) {
        out.U32(t.type);
        out.U32(t.type);
        out.U32(t.bone);
        out.U32(t.mode);
        switch (t.type) {
            case SK_TRACK_PLAIN:
                out.U32((uint32_t)t.keys.size());
                for (const SkWriterKey &k : t.keys) {
                    out.F32(k.time);
                    out.Floats(k.translation, 3);
                    // This extra zero makes a full key 36 bytes here, against 32 in a plain image.
                    out.F32(0.0f);
                    out.Floats(k.rotation, 4);
                }
                break;
            case SK_TRACK_COMPRESSED:
                out.U32((uint32_t)t.keys.size());
                out.Floats(t.base, 3);
                out.F32(t.range);
                out.F32(t.timeScale);
                for (const SkWriterKey &k : t.keys) {
                    SkTrackKey key;
                    key.time = k.time;
                    key.translation.Set(k.translation[0], k.translation[1], k.translation[2]);
                    key.rotation.Set(k.rotation[0], k.rotation[1], k.rotation[2], k.rotation[3]);
                    uint8_t bytes[SK_KEY_SIZE_COMPRESSED];
                    // Must use the same base, range and time scale as the track header above,
                    // since the key is encoded relative to them.
                    SkEncodeCompressedKey(bytes, key, SkVec3(t.base[0], t.base[1], t.base[2]), t.range, t.timeScale);
                    out.Raw(bytes, sizeof bytes);
                }
                break;
            case SK_TRACK_ROTATION:
                out.Floats(t.translation, 3);
                out.U32((uint32_t)t.keys.size());
                for (const SkWriterKey &k : t.keys) {
                    out.F32(k.time);
                    out.Floats(k.rotation, 4);
                }
                break;
            case SK_TRACK_PACKED_ROTATION:
                out.Floats(t.translation, 3);
                out.U32((uint32_t)t.keys.size());
                for (const SkWriterKey &k : t.keys) {
                    uint8_t key[12];
                    // A zero duration gives fraction 0 instead of a division by zero; times beyond
                    // the duration are clamped to 1 by the packer.
                    SkWriterPackedRotationKey(key, duration != 0.0f ? k.time / duration : 0.0f, k.rotation);
                    out.Raw(key, 12);
                }
                break;
        }
    }
    return out.b;
}
