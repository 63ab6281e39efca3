/** @file mk_model_mesh.cpp Mesh descriptions (the data of "XBS" scene blocks) converted into
 *  old-style model images and read by the old-style reader.
 *
 * A description is y-up in units of 100 centimetres with materials, 52-byte vertices carrying
 * four bone bytes and weights, 92-byte parts and node names. The converter writes the old-style
 * image the reader expects: a palette-skinned image whose vertices are pre-swizzled so that the
 * reader's y-up conversion lands them at 100 x load scale x (x, y, z) + load offset. The image is
 * sized from the description's counts.
 */
#include "engine/core/mk_bytes.h"
#include "engine/core/mk_log.h"
#include "engine/core/mk_memory.h"
#include "engine/render/mk_model.h"

#include <cfloat>
#include <cstring>

namespace {

// The header is six 32-bit words and then three pivot floats at 0x18, which makes 0x24 bytes. A
// name record is 248 bytes, with the name itself at 0x10.
constexpr size_t kMeshHeader = 0x24, kMeshVertex = 52, kMeshPart = 92, kMeshName = 248;
constexpr size_t kMaterialWide = 444, kMaterialNarrow = 172;
constexpr size_t kImageHeader = 0x40, kModelHeader = 0x30, kImagePart = 160;

void PutU32(uint8_t *p, size_t at, uint32_t v)
{
    p[at] = (uint8_t)v;
    p[at + 1] = (uint8_t)(v >> 8);
    p[at + 2] = (uint8_t)(v >> 16);
    p[at + 3] = (uint8_t)(v >> 24);
}

void PutF32(uint8_t *p, size_t at, float f)
{
    uint32_t v;
    memcpy(&v, &f, 4);
    PutU32(p, at, v);
}

void PutU16(uint8_t *p, size_t at, uint32_t v)
{
    p[at] = (uint8_t)v;
    p[at + 1] = (uint8_t)(v >> 8);
}

/** Copies a material's file name into a 32-byte field: up to the first '.' or the field's end. */
void PutTextureName(uint8_t *field, const uint8_t *name, size_t room)
{
    // "a.b.dds" gives "a". No terminator is written, so the field must already be zero; a name
    // that fills all 32 bytes is still read correctly, because MKFixedName stops at the field's
    // end.
    for (size_t i = 0; i < 32 && i < room && name[i] && name[i] != '.'; i++)
        field[i] = name[i];
}

} // namespace

// Checks the whole description before allocating, then writes one block in the layout MKReadOld
// walks. On success the caller owns *out and releases it with XFree; on failure *out stays null.
int MKMeshToImage(const void *description, size_t size, const char *name, uint8_t **out, size_t *outSize)
{
    *out = nullptr;
    *outSize = 0;
    const uint8_t *d = static_cast<const uint8_t *>(description);
    const char *shown = name ? name : "";
    if (!d || size < kMeshHeader) {
        MKPrintf(3, "Error: corrupt model %s\n", shown);
        return 0;
    }
    uint32_t form = MKGetU32(d, 0), V = MKGetU32(d, 4), I = MKGetU32(d, 8), P = MKGetU32(d, 0x0C),
             c = MKGetU32(d, 0x10), M = MKGetU32(d, 0x14);
    size_t stride = form == 0 ? kMaterialNarrow : kMaterialWide;
    // The sections follow each other without gaps: materials, vertices, indices, parts, names. The
    // products are 64-bit so that a huge count fails the range checks below instead of wrapping to
    // a small offset.
    uint64_t vAt = kMeshHeader + (uint64_t)M * stride, iAt = vAt + (uint64_t)V * kMeshVertex,
             pAt = iAt + (uint64_t)I * 2, nAt = pAt + (uint64_t)P * kMeshPart;
    // Index values and part ranges are not looked at here. They are copied into the image, where
    // MKReadOld checks them with MKIndicesFit and MKPartFits.
    if (V == 0 || V > 0xFFFF || I == 0 || I > 0xFFFFFF || P == 0 || P > 0xFFFF || c > MK_NODE_NAME_MAX || M > 0xFFFF ||
        !MKRangeFits(kMeshHeader, M, stride, size) || !MKRangeFits(vAt, V, kMeshVertex, size) ||
        !MKRangeFits(iAt, I, 2, size) || !MKRangeFits(pAt, P, kMeshPart, size) ||
        !MKRangeFits(nAt, c, kMeshName, size)) {
        MKPrintf(3, "Error: corrupt model %s\n", shown);
        return 0;
    }
    // Each part starts with its material index, which is later used to address a material record,
    // so a description without materials is refused as well.
    for (uint32_t i = 0; i < P; i++)
        if (MKGetU32(d, pAt + kMeshPart * i) >= M || MKGetU32(d, pAt + kMeshPart * i + 0x18) > MK_PART_PALETTE_MAX) {
            MKPrintf(3, "Error: corrupt model %s\n", shown);
            return 0;
        }
    for (uint32_t i = 0; i < c; i++)
        if (!memchr(d + nAt + kMeshName * i + 0x10, 0, MK_NODE_NAME_SIZE)) {
            MKPrintf(3, "Error: corrupt model %s\n", shown);
            return 0;
        }
    if (form == 0)
        MKPrintf(3, "Mesh %s uses short material records, which name no textures\n", shown);

    uint32_t S = 8 + MK_NODE_NAME_ENTRY * c;
    // The order must match the offsets MKReadOld derives. With P = 2, V = 100 and I = 300: parts
    // at 112, vertices at 432, indices at 4432, skin records at 5032, palettes at 7432, names at
    // 7504.
    size_t partsAt = kImageHeader + kModelHeader, imgV = partsAt + kImagePart * P, imgI = imgV + 40 * (size_t)V,
           imgS = imgI + 2 * (size_t)I, imgPal = imgS + 24 * (size_t)V, imgN = imgPal + 36 * (size_t)P,
           total = imgN + 4 + S;
    // Fields not written below count on XAlloc handing out zeroed memory. The flag word at 0x10,
    // for one, must be 0 for the reader to take its y-up branch.
    uint8_t *img = static_cast<uint8_t *>(XAlloc(total));
    if (!img)
        return 0;
    PutU32(img, 0x00, MK_OLD_STYLE_WORD);
    PutU32(img, 0x04, kImageHeader);
    PutU32(img, 0x08, 40 * V);
    PutU32(img, 0x0C, 2 * I);
    // A model header of 0x30 bytes tells the reader that a pivot is present, and a part size of
    // 160 that a second texture transform is.
    PutU32(img, 0x18, kModelHeader);
    PutU32(img, 0x1C, kImagePart);
    PutU32(img, 0x20, MK_PALETTE_SKIN);
    PutU32(img, 0x30, 0xFFFFFFFFu);

    float mn[3] = {FLT_MAX, FLT_MAX, FLT_MAX}, mx[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (uint32_t i = 0; i < V; i++) {
        const uint8_t *v = d + vAt + kMeshVertex * i;
        float x = MKGetF32(v, 0), y = MKGetF32(v, 4), z = MKGetF32(v, 8);
        // The reader turns (x, y, z) into (x, z, -y), so this applies the opposite turn first. The
        // point (1, 2, 3) is stored as (100, -300, 200) and comes out as (100, 200, 300) with load
        // scale 1 and no offset.
        const float p[3] = {100.0f * x, -100.0f * z, 100.0f * y};
        for (int k = 0; k < 3; k++) {
            mn[k] = p[k] < mn[k] ? p[k] : mn[k];
            mx[k] = p[k] > mx[k] ? p[k] : mx[k];
        }
        uint8_t *o = img + imgV + 40 * (size_t)i;
        for (int k = 0; k < 3; k++)
            PutF32(o, 4 * (size_t)k, p[k]);
        PutF32(o, 12, MKGetF32(v, 12));
        // Normals get the same turn as positions, without the factor of 100.
        PutF32(o, 16, -MKGetF32(v, 20));
        PutF32(o, 20, MKGetF32(v, 16));
        PutU32(o, 24, 0xFFFFFFFFu);
        PutU32(o, 28, 0xFF000000u);
        PutF32(o, 32, MKGetF32(v, 0x18));
        PutF32(o, 36, MKGetF32(v, 0x1C));

        // Bone bytes move from constants counted from 9 to constants counted from 33.
        uint8_t *s = img + imgS + 24 * (size_t)i;
        // The first and third bone bytes are stored swapped, while the weights are in plain order;
        // this table pairs each weight with its own bone.
        static const int kOrder[4] = {0x22, 0x21, 0x20, 0x23};
        int regs[4];
        float weights[4];
        for (int k = 0; k < 4; k++) {
            int r = v[kOrder[k]];
            // Byte 9 becomes 33 and byte 12 becomes 36, since each bone takes three constants.
            // Byte 0 stays 0.
            regs[k] = r ? ((r - 9) / 3 + 11) * 3 : 0;
            weights[k] = MKGetF32(v, 0x24 + 4 * (size_t)k);
        }
        // A slot without weight adds nothing to the vertex, but its index may still be used for a
        // lookup, so it repeats the bone of slot 0.
        for (int k = 1; k < 4; k++)
            if (weights[k] == 0.0f)
                regs[k] = regs[0];
        for (int k = 0; k < 4; k++) {
            PutU16(s, 2 * (size_t)k, (uint32_t)regs[k]);
            PutF32(s, 8 + 4 * (size_t)k, weights[k]);
        }
    }
    uint8_t *h = img + kImageHeader;
    PutU32(h, 0, P);
    for (int k = 0; k < 3; k++) {
        PutF32(h, 4 + 4 * (size_t)k, mn[k]);
        PutF32(h, 0x10 + 4 * (size_t)k, mx[k]);
        PutF32(h, 0x20 + 4 * (size_t)k, MKGetF32(d, 0x18 + 4 * (size_t)k));
    }
    for (uint32_t i = 0; i < P; i++) {
        const uint8_t *part = d + pAt + kMeshPart * i;
        uint8_t *o = img + partsAt + kImagePart * i;
        PutU32(o, 0x04, MKGetU32(part, 0x10));
        PutU32(o, 0x08, MKGetU32(part, 0x04));
        PutU32(o, 0x0C, MKGetU32(part, 0x08));
        if (form != 0) {
            const uint8_t *mat = d + kMeshHeader + kMaterialWide * MKGetU32(part, 0);
            // The three names land in the base, chrome and bump fields of the old-style part. The
            // last argument is the room up to the next material field, so the copy cannot run into
            // it.
            PutTextureName(o + 0x10, mat + 0x30, 0xB4 - 0x30);
            PutTextureName(o + 0x30, mat + 0xB4, 0x134 - 0xB4);
            PutTextureName(o + 0x50, mat + 0x138, kMaterialWide - 0x138);
            if (o[0x30])
                PutF32(o, 0x74, MKGetF32(mat, 0x134));
        }
        PutU32(o, 0x7C, 1);
        // The transform words count 512 as 1.0. With offset 1.0 and scale -1.0, v = 0.25 becomes
        // 0.75.
        PutU16(o, 0x86, 512);    // offset v 1.0
        PutU16(o, 0x88, 512);    // scale u 1.0
        PutU16(o, 0x8A, 0xFE00); // scale v -1.0: v is flipped
        PutU16(o, 0x90, 512);
        PutU16(o, 0x92, 512);
        uint8_t *pal = img + imgPal + 36 * (size_t)i;
        PutU32(pal, 0, MKGetU32(part, 0x18));
        for (int k = 0; k < MK_PART_PALETTE_MAX; k++)
            PutU16(pal, 4 + 2 * (size_t)k, MKGetU32(part, 0x1C + 4 * (size_t)k) & 0xFFFF);
    }
    memcpy(img + imgI, d + iAt, 2 * (size_t)I);
    // The size word S does not count itself. The table starts right after it, with its count at +4
    // and its first name at +8, hence 8 and 12 from here.
    PutU32(img, imgN, S);
    PutU32(img, imgN + 8, c);
    for (uint32_t i = 0; i < c; i++)
        memcpy(img + imgN + 12 + MK_NODE_NAME_ENTRY * (size_t)i, d + nAt + kMeshName * i + 0x10, MK_NODE_NAME_SIZE);
    *out = img;
    *outSize = total;
    return 1;
}

int MKModelFromMeshData(const void *description, size_t size, const char *name)
{
    uint8_t *image;
    size_t imageSize;
    if (!MKMeshToImage(description, size, name, &image, &imageSize))
        return 0;
    // Key 0 makes the reader hash the name. If that key is already loaded, the result is a clone
    // and the image just converted goes unused.
    int h = MKModelParseOld(image, imageSize, nullptr, name, 0, 0, nullptr, 0, nullptr, 0);
    XFree(image);
    return h;
}

int MKLoadMeshFile(const char *fileName)
{
    void *block = nullptr;
    uint32_t size = fileName ? XAllocAndReadQuiet(fileName, &block) : 0;
    if (!size)
        return 0;
    int h = MKModelFromMeshData(block, size, fileName);
    XFree(block);
    return h;
}
