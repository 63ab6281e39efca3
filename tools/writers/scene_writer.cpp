/** @file scene_writer.cpp Scene files and the block data the engine's handlers read. */
#include "tools/writers/scene_writer.h"

#include "engine/core/mk_hash.h"
#include "engine/scene/mk_scene_format.h"
#include "tools/writers/byte_writer.h"

#include <cmath>

// Each character is stored as its difference (XOR) from the one before it, so a name can only be
// read back from the front. The first character uses before as its predecessor and is also masked
// with the key. The field must have room for 32 bytes.
void SceneEncodeName(const std::string &name, uint8_t before, uint8_t *field)
{
    for (int i = 0; i < 32; i++)
        field[i] = 0;
    // The bare key is what a zero difference gives in the first byte, so an empty name unmasks to
    // the end mark.
    if (name.empty()) {
        field[0] = MK_SCENE_NAME_KEY;
        return;
    }
    // A longer name is cut to 31 bytes, which leaves at least the last byte of the field zero as
    // the end mark.
    size_t n = name.size() < 31 ? name.size() : 31;
    // Bit 7 on every later byte keeps a repeated letter from storing 0, the loader's end mark.
    field[0] = (uint8_t)(((uint8_t)name[0] ^ before) & 0x7F) ^ MK_SCENE_NAME_KEY;
    // For "AAB" the second byte is 0x80 (no difference) and the third 0x83 (0x41 ^ 0x42 = 0x03,
    // with bit 7 set).
    for (size_t i = 1; i < n; i++)
        field[i] = (uint8_t)((((uint8_t)name[i] ^ (uint8_t)name[i - 1]) & 0x7F) | 0x80);
}

std::vector<uint8_t> BuildScene(const std::vector<SceneBlock> &blocks, uint32_t sceneFlags, uint32_t extraHeader)
{
    ByteWriter w;
    // The first block starts right at this offset, so the extra bytes move the blocks along and
    // both stored copies of the size follow.
    uint32_t header = MK_SCENE_FILE_HEADER + extraHeader;
    w.Text(0, "MSF", 4);
    w.U32(4, header);
    w.U32(12, sceneFlags);
    w.U32(16, header);
    w.Reserve(header);
    // Works on a copy so that the END block can be added without touching the caller's list.
    std::vector<SceneBlock> all = blocks;
    if (all.empty() || all.back().tag != "END")
        all.push_back(SceneBlock{"END", "", {}});
    size_t at = header;
    for (const SceneBlock &b : all) {
        // The total counts header, padding and data, and at advances by it, so the next header
        // follows the data directly; the data size alone is stored separately at 12.
        uint32_t total = MK_SCENE_BLOCK_HEADER + b.padding + (uint32_t)b.data.size();
        w.Text(at, "BLK", 4);
        w.Text(at + 4, b.tag, 3);
        w.U32(at + 8, total);
        w.U32(at + 12, (uint32_t)b.data.size());
        w.U32(at + 16, b.word);
        w.U16(at + 24, b.user);
        w.U16(at + 26, b.folder);
        w.U32(at + 28, b.flags & 0x7FFFFFFFu);
        uint8_t field[32];
        // Byte 31 is read back from the output because it belongs to the flags word at 28, which
        // must therefore be written before the name is encoded.
        SceneEncodeName(b.name, w.bytes[at + 31], field);
        w.Bytes(at + 32, field, 32);
        w.U32(at + 64, b.id);
        w.U32(at + 68, b.modelFlags);
        w.Reserve(at + total);
        w.Bytes(at + MK_SCENE_BLOCK_HEADER + b.padding, b.data.data(), b.data.size());
        at += total;
    }
    return w.bytes;
}

// The word at 12 is the index of the last entry, not the count. Offsets start at 20 and the text
// follows the last one: three entries give last = 2, offsets at 20, 24 and 28, and text at 32. An
// empty table still keeps one offset slot, with its text at 24.
std::vector<uint8_t> BuildStringTableRaw(const std::vector<int32_t> &offsets, const std::string &text)
{
    ByteWriter w;
    uint32_t last = offsets.empty() ? 0 : (uint32_t)offsets.size() - 1;
    w.U32(12, last);
    for (size_t i = 0; i < offsets.size(); i++)
        w.U32(20 + 4 * i, (uint32_t)offsets[i]);
    w.Reserve(24 + 4 * last);
    w.Bytes(24 + 4 * last, text.data(), text.size());
    // Ends the text even when the caller's last string carries no zero of its own.
    w.U8(24 + 4 * last + text.size(), 0);
    return w.bytes;
}

std::vector<uint8_t> BuildStringTable(const std::vector<std::string> &strings)
{
    std::vector<int32_t> offsets;
    std::string text;
    for (const std::string &s : strings) {
        // Offsets count from the start of the text, so "ab" and "c" get 0 and 3, the zero after
        // "ab" included.
        offsets.push_back((int32_t)text.size());
        text += s;
        text += '\0';
    }
    return BuildStringTableRaw(offsets, text);
}

std::vector<uint8_t> BuildDataBlock(uint32_t kind, const std::vector<uint8_t> &payload)
{
    ByteWriter w;
    w.U32(0, kind);
    w.U32(4, 8 + (uint32_t)payload.size());
    w.Bytes(8, payload.data(), payload.size());
    return w.bytes;
}

uint32_t SceneNameKey(const std::string &name)
{
    return MKSHashMode(name.c_str(), 6);
}

// Position fills bytes 4 to 15 and direction 20 to 35; the words at 0, 16 and 36 to 48 are given
// no value here.
std::vector<uint8_t> BuildFlareBlock(const float position[3], const float direction[4], float size, uint32_t colour,
                                     uint32_t flags, uint32_t user, float depthBias, uint32_t textureKey)
{
    ByteWriter w;
    for (int i = 0; i < 3; i++)
        w.F32(4 + 4 * i, position[i]);
    for (int i = 0; i < 4; i++)
        w.F32(20 + 4 * i, direction[i]);
    w.F32(52, size);
    w.U32(56, colour);
    w.U32(60, flags);
    w.U32(64, user);
    w.F32(68, depthBias);
    w.U32(72, textureKey);
    return w.bytes;
}

SceneBlock CollisionBlockAround(const std::string &name, const float low[3], const float high[3], uint32_t number)
{
    float c[3], h[3];
    for (int i = 0; i < 3; i++) {
        c[i] = (low[i] + high[i]) * 0.5f;
        // The margin of 0.05 on each side gives even a flat model a box with some thickness: 0 to
        // 2 becomes centre 1 and half size 1.05, reaching from -0.05 to 2.05.
        h[i] = (high[i] - low[i]) * 0.5f + 0.05f;
    }
    SceneBlock collision{"COL", name, BuildCollisionBlock({CollisionBox(c[0], c[1], c[2], h[0], h[1], h[2])})};
    collision.word = number;
    return collision;
}

std::vector<uint8_t> BuildCollisionBlock(const std::vector<CollisionBoxSpec> &nodes, int64_t count)
{
    ByteWriter w;
    // A count given by the caller is stored as it is, even if it differs from the number of nodes
    // written below.
    w.U32(0, count < 0 ? (uint32_t)nodes.size() : (uint32_t)count);
    for (size_t i = 0; i < nodes.size(); i++) {
        const CollisionBoxSpec &n = nodes[i];
        size_t at = 4 + 64 * i;
        for (int k = 0; k < 3; k++) {
            w.F32(at + 4 * k, n.centre[k]);
            for (int a = 0; a < 3; a++)
                w.F32(at + 12 + 12 * a + 4 * k, n.axes[a][k]);
        }
        w.U32(at + 48, n.firstChild);
        w.U32(at + 52, n.secondChild);
        w.F32(at + 56, n.length);
        w.U32(at + 60, n.spare);
    }
    return w.bytes;
}

CollisionBoxSpec CollisionBox(float cx, float cy, float cz, float hx, float hy, float hz)
{
    CollisionBoxSpec b = {};
    b.centre[0] = cx, b.centre[1] = cy, b.centre[2] = cz;
    b.axes[0][0] = hx, b.axes[1][1] = hy, b.axes[2][2] = hz;
    // The length is the box's half diagonal, the distance from centre to corner: half sizes 3, 4
    // and 12 give 13.
    b.length = std::sqrt(hx * hx + hy * hy + hz * hz);
    return b;
}

std::vector<uint8_t> BuildSceneOriginBlock(const std::vector<std::array<float, 3>> &elements, uint32_t index,
                                           uint32_t floats)
{
    ByteWriter w;
    w.U32(4, 24);
    w.U32(8, 12);
    // This changes only the stored word; the elements below are written as three floats each
    // whatever it says.
    w.U32(12, floats);
    w.U32(20, index);
    w.Reserve(24);
    for (size_t i = 0; i < elements.size(); i++)
        for (int k = 0; k < 3; k++)
            w.F32(24 + 12 * i + 4 * k, elements[i][k]);
    return w.bytes;
}

std::vector<uint8_t> BuildFloorOutlineBlock(const std::vector<std::array<float, 3>> &points, uint32_t skipped,
                                            int64_t count)
{
    ByteWriter w;
    w.U32(4, skipped);
    for (uint32_t i = 0; i < skipped; i++)
        w.U32(8 + 4 * (size_t)i, 0xC0FFEE00u + i);
    // The count moves back by one word for each skipped one: with two skipped it lies at 16 and
    // the points start at 20.
    size_t at = 8 + 4 * (size_t)skipped;
    w.U32(at, count < 0 ? (uint32_t)points.size() : (uint32_t)count);
    for (size_t i = 0; i < points.size(); i++)
        for (int k = 0; k < 3; k++)
            w.F32(at + 4 + 12 * i + 4 * k, points[i][k]);
    return w.bytes;
}
