/** @file sk_writer.h Writers of skeleton files and of plain and packed animation images. */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/** One bone of a skeleton file. */
struct SkWriterBone {
    std::string name;                          ///< bone name
    float translation[3] = {0, 0, 0};          ///< rest translation relative to the parent
    float rotation[4] = {0, 0, 0, 1};          ///< rest rotation x, y, z, w
    float translationBoneSpace[3] = {0, 0, 0}; ///< inverse bind translation
    float rotationBoneSpace[4] = {0, 0, 0, 1}; ///< inverse bind rotation
    int32_t parent = -1;                       ///< parent id, -1 for a root
    std::vector<int32_t> children;             ///< child ids
};

/** One key before encoding. */
struct SkWriterKey {
    float time = 0.0f;                ///< seconds
    float translation[3] = {0, 0, 0}; ///< translation
    float rotation[4] = {0, 0, 0, 1}; ///< rotation x, y, z, w
};

/** One track of an image. */
struct SkWriterTrack {
    uint32_t type = 2;                ///< 2, 4, 5 or 6 (plain images: always full keys)
    uint32_t bone = 0;                ///< bone id, or the bone's name key
    uint32_t mode = 0;                ///< 0 plain, 1 relative, 2 hip, 3 additive
    float base[3] = {0, 0, 0};        ///< type 4: translation origin
    float range = 50.0f;              ///< type 4: translation scale
    float timeScale = 60.0f;          ///< type 4: time scale
    float translation[3] = {0, 0, 0}; ///< types 5 and 6: the constant translation
    std::vector<SkWriterKey> keys;    ///< keys in time order
};

/** The bytes of a skeleton file ("CSF", version, bones); a skeleton image is the same. */
std::vector<uint8_t> BuildSkeletonFile(const std::vector<SkWriterBone> &bones, int32_t version = 700);

/** Fills the children lists of bones from their parents. */
void SkWriterLinkChildren(std::vector<SkWriterBone> &bones);

/** The bytes of a plain ("CAF") image: duration and tracks of full keys. */
std::vector<uint8_t> BuildPlainAnimation(float duration, const std::vector<SkWriterTrack> &tracks);

/** The bytes of a packed image; with mca2 the tracks name their bones by name key. Type 6
 *  times are fractions of the duration. */
std::vector<uint8_t> BuildPackedAnimation(const std::string &name, bool mca2, float duration,
                                          const std::vector<SkWriterTrack> &tracks);

/** The 12 bytes of a type-6 key. */
void SkWriterPackedRotationKey(uint8_t out[12], float fraction, const float rotation[4]);
