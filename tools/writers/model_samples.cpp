/** @file model_samples.cpp Small complete models and textures of every form. */
#include "tools/writers/model_samples.h"

#include <cstring>

// Builds small fixed models, a palette and an index image in memory, with values chosen so that
// many fields differ from zero. SampleNgm, SampleOldModel and SampleMesh return plain descriptions
// that still have to go through their Build function, while SampleSplit calls BuildSplitModel
// itself and returns finished bytes. The functions share no state and may be called in any order.
// Counts and index ranges are set by hand, so a change to a vertex or index list must be carried
// into the parts as well.
NgmModel SampleNgm(uint32_t vertexFlags, const std::string &texture)
{
    NgmModel m = {};
    m.lightGroups = 3;
    const float box[6] = {0, 0, 0, 1, 2, 3};
    for (int i = 0; i < 6; i++)
        m.box[i] = box[i];
    m.pivot[0] = 1.0f;
    const float corners[4][2] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    for (int i = 0; i < 4; i++) {
        NgmVertex v = {};
        v.position[0] = corners[i][0];
        v.position[1] = corners[i][1];
        v.normal[2] = -1.0f;
        v.uv1[0] = corners[i][0] / 10;
        v.uv1[1] = corners[i][1] / 10;
        v.uv2[0] = 0.5f;
        v.registers[0] = 7;
        v.registers[1] = 9;
        v.weights[0] = 1.0f;
        v.extra[3] = 2.0f;
        m.vertices.push_back(v);
    }
    // The first six indices are two list triangles; the last four, 0 1 3 2, walk the same quad as
    // a strip.
    m.indices = {0, 1, 2, 0, 2, 3, 0, 1, 3, 2};
    NgmPart list = NgmPlainPart(0, 4, 0, 2, texture);
    // The strip starts at index 6 and its count of 4 equals its indices, whereas the list's count
    // of 2 is its triangles.
    NgmPart strip = NgmPlainPart(0, 4, 6, 4, texture);
    strip.flags = 1;
    list.vertexFlags = strip.vertexFlags = vertexFlags;
    list.colour = 0x00112233;
    // Scales come first here, then offsets; BuildNgm swaps the pairs when it writes them.
    list.transform1[0] = 2.0f;
    list.transform1[1] = 3.0f;
    list.transform1[2] = 0.25f;
    list.transform1[3] = 0.5f;
    list.paletteCount = 2;
    list.palette[0] = 33;
    list.palette[1] = 36;
    m.parts = {list, strip};
    return m;
}

OldModel SampleOldModel(uint32_t skinWord)
{
    OldModel m;
    m.skinWord = skinWord;
    const float box[6] = {0, 0, 0, 1, 1, 1};
    for (int i = 0; i < 6; i++)
        m.box[i] = box[i];
    m.pivot[1] = 1.0f;
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; i++) {
        OldVertex v = {};
        v.position[0] = corners[i][0];
        v.position[2] = corners[i][1];
        v.normal[1] = 1.0f;
        v.uv[0] = corners[i][0];
        v.uv[1] = corners[i][1];
        m.vertices.push_back(v);
    }
    m.indices = {0, 1, 2, 0, 2, 3};
    OldPart p = {};
    p.vertexCount = 4;
    p.primitiveCount = 2;
    p.colour = 0x00FF8040;
    // Old parts keep offsets first and scales last, in 1/512 units, so 512 is a scale of 1 and 256
    // is a half.
    p.transform1[2] = 512;
    p.transform1[3] = 256;
    p.transform2[0] = 128;
    m.parts = {p};
    // The palette word must be tested before the node count, or it would be taken as a count of
    // over three billion nodes.
    if (skinWord == 0xBBBBCCCCu) {
        for (int i = 0; i < 4; i++)
            m.skin.push_back({{33, 36, 0, 0}, {0.5f, 0.5f, 0, 0}});
        m.tail = OldPaletteTail({{33, 36}}, {"root", "arm"});
    } else if (skinWord) {
        for (int i = 0; i < 4; i++)
            m.skin.push_back({{0, 1, 0, 0}, {1.0f, 0, 0, 0}});
        // These counts must match the records appended to the tail below: one track, two steps and
        // two keys.
        m.tracks = 1;
        m.steps = 2;
        m.keys = 2;

        std::vector<uint8_t> tail;
        auto u32 = [&](uint32_t v) {
            for (int k = 0; k < 4; k++)
                tail.push_back((uint8_t)(v >> (8 * k)));
        };
        for (uint32_t n = 0; n < skinWord; n++) {
            size_t at = tail.size();
            // Growing by 128 zero bytes leaves the fields not set below at zero. Offsets are used
            // because growth can move the buffer.
            tail.resize(at + 128, 0);
            // Node 0 has no parent, marked by all ones; the other nodes hang from node 0.
            uint32_t parent = n == 0 ? 0xFFFFFFFFu : 0;
            for (int k = 0; k < 4; k++) {
                tail[at + 0x18 + k] = (uint8_t)(parent >> (8 * k));
                tail[at + 0x20 + k] = (uint8_t)((n == 0 ? 2u : 0u) >> (8 * k));
            }
            const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
            memcpy(&tail[at + 0x40], identity, sizeof(identity));
        }
        u32(2);
        u32(0);
        u32(0);
        for (int i = 0; i < 2; i++) {
            u32(10u * (uint32_t)i);
            u32(5);
        }
        // A key is eight words: its number, then seven floats of which the fourth is 1.0
        // (0x3F800000). Two nodes give a tail of 256 + 12 + 16 + 64 = 348 bytes.
        for (int i = 0; i < 2; i++) {
            u32((uint32_t)i);
            for (int k = 0; k < 7; k++)
                u32(k == 3 ? 0x3F800000u : 0);
        }
        m.tail = tail;
    }
    return m;
}

SplitFiles SampleSplit(int marker)
{
    std::vector<OldVertex> vertices;
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; i++) {
        OldVertex v = {};
        v.position[0] = corners[i][0];
        v.position[1] = corners[i][1];
        v.normal[1] = 1.0f;
        vertices.push_back(v);
    }
    SplitPart p = {};
    p.vertexCount = 4;
    p.primitiveCount = 2;
    p.marker = marker;
    const float box[6] = {0, 1, 0, 1, 0, 0};
    return BuildSplitModel({p}, box, vertices, {0, 1, 2, 0, 2, 3});
}

MeshDescription SampleMesh()
{
    MeshDescription m;
    m.materials = {{"base.tga", "", "", 0.0f}};
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; i++) {
        MeshVertex v = {};
        v.position[0] = corners[i][0];
        v.position[1] = corners[i][1];
        v.normal[1] = 1.0f;
        v.bones[2] = 12; // first register: constants counted from 9
        v.bones[1] = 15;
        v.weights[0] = 0.5f;
        // Vertex 0 has weights that sum to 0.5; those of the other three sum to 1.
        v.weights[1] = i == 0 ? 0.0f : 0.5f;
        m.vertices.push_back(v);
    }
    m.indices = {0, 1, 3, 2};
    MeshPart p = {};
    p.primitiveCount = 4;
    p.vertexCount = 4;
    p.paletteCount = 2;
    // This is 33 with bit 16 set as well; mesh palettes are 32 bits wide, so the extra bit reaches
    // the file.
    p.palette[0] = 0x10021;
    p.palette[1] = 36;
    m.parts = {p};
    m.nodeNames = {"root", "arm"};
    return m;
}

TexturePalette SamplePalette()
{
    TexturePalette p;
    for (int i = 0; i < 256; i++) {
        p.rgba[i * 4] = (uint8_t)i;
        p.rgba[i * 4 + 1] = (uint8_t)(255 - i);
        p.rgba[i * 4 + 2] = (uint8_t)(i / 2);
        p.rgba[i * 4 + 3] = 255;
    }
    return p;
}

std::vector<uint8_t> SamplePixels(int width, int height)
{
    std::vector<uint8_t> pixels((size_t)width * height);
    // Values wrap at 256: x 200, y 30 gives 290 & 255 = 34.
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
            pixels[(size_t)y * width + x] = (uint8_t)((x + y * 3) & 255);
    return pixels;
}
