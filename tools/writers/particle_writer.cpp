/** @file particle_writer.cpp PTL and LLN block data, the steam template and its texture. */
#include "tools/writers/particle_writer.h"

#include <algorithm>
#include <cmath>

#include "tools/writers/byte_writer.h"
#include "tools/writers/texture_writer.h"

namespace {

// The first word tells version 1, with its fixed entry size, from the later form, which stores the
// entry size behind the header.
constexpr uint32_t kPtlMagic1 = 0xFAEA0001u, kPtlMagic2 = 0xFAEA0002u;
// A full entry is a 256-byte path and a 204-byte template; version 1 keeps only the first 172
// bytes of the template.
constexpr size_t kPtlHeader = 336, kPtlEntry1 = 428, kPtlEntryFull = 460, kPath = 256;

void Vector(ByteWriter &w, size_t at, const float v[4])
{
    for (int c = 0; c < 4; c++)
        w.F32(at + 4 * (size_t)c, v[c]);
}

/** The template at t (after the path), cut to the bytes an entry holds. */
void Template(ByteWriter &w, size_t t, const PtlTemplate &e)
{
    w.U32(t + 0, (uint32_t)e.count);
    w.U32(t + 4, 0);
    w.U32(t + 8, e.blendMode);
    w.U32(t + 12, e.flags);
    w.U32(t + 16, (uint32_t)e.lifeMin);
    w.U32(t + 20, (uint32_t)e.lifeMax);
    // The array order is the file order, filling bytes 24 to 79; swapping two names would change
    // the format.
    const float floats[14] = {e.sizeMin,    e.sizeMax,    e.speedMin,        e.speedMax,       e.spreadYMin,
                              e.spreadYMax, e.spreadZMin, e.spreadZMax,      e.offsetYMin,     e.offsetYMax,
                              e.offsetZMin, e.offsetZMax, e.sizeFactorBirth, e.sizeFactorDeath};
    for (int k = 0; k < 14; k++)
        w.F32(t + 24 + 4 * (size_t)k, floats[k]);
    w.U32(t + 80, e.startColour);
    w.U32(t + 84, e.endColour);
    w.F32(t + 88, e.scale);
    Vector(w, t + 92, e.position);
    Vector(w, t + 108, e.axisX);
    Vector(w, t + 124, e.axisY);
    Vector(w, t + 140, e.axisZ);
    Vector(w, t + 156, e.acceleration);
    // Fields from here on lie past the cut of version 1 and are lost there.
    w.U16(t + 172, e.columnsLog2);
    w.U16(t + 174, e.bone);
    w.U16(t + 176, e.rowsLog2);
    w.U16(t + 178, (uint16_t)e.countStep);
    w.U32(t + 180, (uint32_t)e.animSpeed);
    w.U32(t + 184, e.animMode);
    w.F32(t + 188, e.sortDistance);
    w.F32(t + 192, e.depthBias);
    w.F32(t + 196, e.damping);
    w.F32(t + 200, e.extraVertical);
}

} // namespace

std::vector<uint8_t> BuildPtlBlock(const PtlBlock &b)
{
    ByteWriter w;
    // Any version other than 1 is written in the later form.
    const int v1 = b.version == 1;
    // The later form has one more word at 336 for the entry size, so its entries start at 340. The
    // second entry of a version 1 block starts at 336 + 428 = 764.
    const size_t first = v1 ? kPtlHeader : kPtlHeader + 4;
    const size_t step = v1 ? kPtlEntry1 : b.entrySize;
    w.U32(0, v1 ? kPtlMagic1 : kPtlMagic2);
    w.U32(4, (uint32_t)b.entries.size());
    w.U32(8, b.attachFlags);
    w.U32(12, v1 ? 0 : (uint32_t)first);
    for (int c = 0; c < 3; c++)
        w.F32(272 + 4 * (size_t)c, b.attachOffset[c]);
    for (int k = 0; k < 3; k++)
        Vector(w, 288 + 16 * (size_t)k, b.attachAxes[k]);
    if (!v1)
        w.U32(kPtlHeader, b.entrySize);
    w.Reserve(first);
    for (size_t i = 0; i < b.entries.size(); i++) {
        // Each entry is written whole and then cut to its size, so a short entry loses its tail.
        ByteWriter entry;
        entry.Text(0, b.entries[i].texturePath, kPath);
        Template(entry, kPath, b.entries[i]);
        // The copy below reads step bytes from this buffer, so it must be at least that long even
        // when entrySize exceeds 460.
        entry.Reserve(std::max(step, kPtlEntryFull));
        w.Bytes(first + i * step, entry.bytes.data(), step);
    }
    return w.bytes;
}

std::vector<uint8_t> BuildLlnBlock(const LlnEffect &e)
{
    ByteWriter w;
    w.U32(0, 0x314E4C4Cu);
    Vector(w, 4, e.endA);
    Vector(w, 20, e.endB);
    w.U32(36, e.colour);
    w.U32(40, e.switches);
    const std::string *names[4] = {&e.ribbonTexture, &e.sparkTexture, &e.textureA, &e.textureB};
    // Cutting to 31 characters leaves the last byte of each 32-byte field free of text.
    for (int k = 0; k < 4; k++)
        w.Text(44 + 32 * (size_t)k, names[k]->substr(0, 31), 32);
    for (int end = 0; end < 2; end++) {
        // Two 24-byte attachment records follow the four names, 44 + 128 = 172, and end the block
        // at 220.
        const size_t at = 172 + 24 * (size_t)end;
        w.U32(at, e.attach[end].modelIndex);
        w.U32(at + 4, e.attach[end].bone);
        Vector(w, at + 8, e.attach[end].offset);
    }
    w.Reserve(220);
    return w.bytes;
}

PtlTemplate SteamTemplate(const std::string &texturePath)
{
    PtlTemplate t;
    t.texturePath = texturePath;
    t.count = 200;
    t.blendMode = 0; // plain alpha, sorted
    t.flags = 0x40;  // damped: the puffs slow as they rise
    t.lifeMin = 40;
    t.lifeMax = 64;
    t.sizeMin = 0.3f;
    t.sizeMax = 0.45f;
    t.speedMin = 0.08f;
    t.speedMax = 0.12f;
    t.spreadYMin = t.spreadZMin = -0.25f;
    t.spreadYMax = t.spreadZMax = 0.25f;
    t.offsetYMin = t.offsetZMin = -0.05f;
    t.offsetYMax = t.offsetZMax = 0.05f;
    // Puffs go from 0.8 to 3 times their size over their life.
    t.sizeFactorBirth = 0.8f;
    t.sizeFactorDeath = 3.0f;
    // The grey darkens a little while the high byte falls from 0xD0 to 0.
    t.startColour = 0xD0F4F4F4u;
    t.endColour = 0x00D8D8D8u;
    t.scale = 1.0f;
    // Up is -z; the spread axes lie flat.
    t.axisX[2] = -1.0f;
    t.axisY[0] = 1.0f;
    t.axisZ[1] = 1.0f;
    // With up at -z, this negative value pushes the puffs upwards.
    t.acceleration[2] = -0.0008f;
    t.damping = 0.96f;
    return t;
}

PtlBlock SteamBlock(const std::string &texturePath, const float chimney[3])
{
    PtlBlock b;
    b.entries.push_back(SteamTemplate(texturePath));
    const PtlTemplate &t = b.entries.back();
    b.attachFlags = 3; // the position follows the model, the axes its rotation
    for (int c = 0; c < 3; c++)
        b.attachOffset[c] = chimney[c];
    for (int c = 0; c < 4; c++) {
        // The block's axes copy those of the template, so both describe the same frame.
        b.attachAxes[0][c] = t.axisX[c];
        b.attachAxes[1][c] = t.axisY[c];
        b.attachAxes[2][c] = t.axisZ[c];
    }
    return b;
}

// Divides the lengths of a block by loadScale, which must not be zero. The block is passed by
// value, so the caller's own stays as it was.
PtlBlock PtlBlockAtLoadScale(PtlBlock block, float loadScale)
{
    const float k = 1.0f / loadScale;
    for (float &c : block.attachOffset)
        c *= k;
    for (PtlTemplate &t : block.entries) {
        // Spreads, size factors and damping are left alone as they are not lengths. At loadScale 2
        // a sizeMin of 0.3 becomes 0.15.
        float *lengths[] = {&t.sizeMin,    &t.sizeMax,    &t.speedMin,   &t.speedMax,
                            &t.offsetYMin, &t.offsetYMax, &t.offsetZMin, &t.offsetZMax};
        for (float *length : lengths)
            *length *= k;
        for (int c = 0; c < 4; c++) {
            t.position[c] *= k;
            t.acceleration[c] *= k;
        }
    }
    return block;
}

std::vector<uint8_t> SteamTexture(int size)
{
    TexturePalette palette = {};
    // Every entry is white with its index as alpha, so a pixel's value is directly its opacity.
    for (int i = 0; i < 256; i++) {
        palette.rgba[4 * i] = palette.rgba[4 * i + 1] = palette.rgba[4 * i + 2] = 255;
        palette.rgba[4 * i + 3] = (uint8_t)i;
    }
    std::vector<uint8_t> pixels((size_t)size * (size_t)size);
    const float centre = (float)(size - 1) / 2.0f;
    for (int y = 0; y < size; y++)
        for (int x = 0; x < size; x++) {
            // Dividing by half the size keeps pixel centres just inside the edge: for size 64, x =
            // 0 gives -31.5 / 32 = -0.984. For size 1 the divisor is 0.5, never zero.
            const float dx = ((float)x - centre) / (centre + 0.5f), dy = ((float)y - centre) / (centre + 0.5f);
            const float r = std::sqrt(dx * dx + dy * dy);
            // A smooth bump: full in the middle, nothing at the rim.
            const float k = r >= 1.0f ? 0.0f : (1.0f - r * r) * (1.0f - r * r);
            // The bump stays within 0 to 1, so the result fits a byte: r = 0.5 gives 0.5625 * 255,
            // rounded to 143.
            pixels[(size_t)(y * size + x)] = (uint8_t)std::lround(k * 255.0f);
        }
    return BuildP32(size, size, palette, pixels);
}
