/** @file model_writer.h Writers of the model formats: new-style images, old-style images, the
 *  split three-file form and mesh descriptions. */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

/* ---- New-style images ---- */

struct NgmVertex {
    float position[3];
    float normal[3];
    float uv1[2], uv2[2];
    uint16_t registers[4];
    float weights[4];
    float extra[4];
};

struct NgmPart {
    uint32_t firstVertex, vertexCount, firstIndex;
    int32_t primitiveCount;
    uint32_t flags;       ///< bit 0 strip
    uint32_t vertexFlags; ///< 1 position, 2 normal, 4 pair 1, 8 pairs 1 and 2, 64 extra, 128 skin
    uint32_t colour;      ///< 0x00RRGGBB
    std::string base, chrome, bump, lightMap;
    uint32_t rate;       ///< texture frames per second, 0 none
    float transform1[4]; ///< scale u, scale v, offset u, offset v
    float transform2[4];
    float chromeParam;
    float specularExponent; ///< power = 2^(10 e)
    uint32_t word;
    uint32_t paletteCount;
    uint16_t palette[16];
};

struct NgmModel {
    uint32_t lightGroups;
    float levelDistance;
    float box[6]; ///< y-up minimum x, y, z then maximum x, y, z
    float pivot[3];
    std::vector<std::string> nodeNames;
    std::vector<NgmPart> parts;
    std::vector<NgmVertex> vertices;
    std::vector<uint16_t> indices;
};

/** A part with unit transforms and the given ranges. */
NgmPart NgmPlainPart(uint32_t firstVertex, uint32_t vertexCount, uint32_t firstIndex, int32_t triangles,
                     const std::string &base);
std::vector<uint8_t> BuildNgm(const NgmModel &model);

/* ---- Old-style images ---- */

struct OldVertex {
    float position[3];
    float normal[3];
    float uv[2];
};

struct OldPart {
    uint32_t firstVertex, vertexCount, firstIndex;
    int32_t primitiveCount;
    std::string base, chrome, bump;
    uint32_t colour;
    float chromeParam;
    uint32_t flags;
    uint8_t rate;
    int16_t transform1[4]; ///< offset u, offset v, scale u, scale v in 1/512 units
    int16_t transform2[4];
};

struct OldSkinRecord {
    uint16_t registers[4];
    float weights[4];
};

struct OldModel {
    uint32_t headerSize = 0x34; ///< A
    uint32_t flags = 0;         ///< bit 0: engine frame
    float levelDistance = 0;
    uint32_t modelHeaderSize = 0x30; ///< B (0x30 and above carry a pivot)
    uint32_t partSize = 160;         ///< C
    uint32_t skinWord = 0;           ///< 0, 0xBBBBCCCC or a node count
    uint32_t tracks = 0, steps = 0, keys = 0;
    uint32_t lightGroups = 0;
    float box[6] = {};
    float pivot[3] = {};
    std::vector<OldPart> parts;
    std::vector<OldVertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<OldSkinRecord> skin;
    std::vector<uint8_t> tail; ///< palettes and node names, or node, track, step and key records
};

std::vector<uint8_t> BuildOldModel(const OldModel &model);
/** The palette-skin tail: P palettes then the node-name block (size word first). */
std::vector<uint8_t> OldPaletteTail(const std::vector<std::vector<uint16_t>> &palettes,
                                    const std::vector<std::string> &nodeNames);

/* ---- Split form ---- */

struct SplitPart {
    uint32_t firstVertex, vertexCount, firstIndex;
    int32_t primitiveCount;
    uint32_t flags;
    int marker; ///< writes the texture marker: chrome and bump names count
    std::string base, chrome, bump;
    float chromeParam;
};

struct SplitFiles {
    std::vector<uint8_t> hdr, vtx, xbx;
};

SplitFiles BuildSplitModel(const std::vector<SplitPart> &parts, const float box[6],
                           const std::vector<OldVertex> &vertices, const std::vector<uint16_t> &indices);

/* ---- Mesh descriptions ---- */

struct MeshMaterial {
    std::string base, chrome, bump;
    float chromeParam;
};

struct MeshVertex {
    float position[3], normal[3], uv[2];
    uint8_t bones[4];
    float weights[4];
};

struct MeshPart {
    uint32_t material, firstIndex;
    int32_t primitiveCount;
    uint32_t vertexCount;
    uint32_t paletteCount;
    uint32_t palette[16];
};

struct MeshDescription {
    uint32_t form = 1; ///< 0 short material records, else 444-byte records
    float pivot[3] = {};
    std::vector<MeshMaterial> materials;
    std::vector<MeshVertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<MeshPart> parts;
    std::vector<std::string> nodeNames;
};

std::vector<uint8_t> BuildMeshDescription(const MeshDescription &mesh);
