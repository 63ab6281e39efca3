/** @file mk_model_read.cpp The model readers: new-style images, old-style images, the split
 *  three-file form, and loading a model by name.
 *
 * Every reader works in two passes. The first reads the image into a build description and
 * checks every count, offset and index against the data length; a bad image is refused there
 * ("Error: corrupt model") before any record, buffer or texture is taken. The second pass takes
 * a record and creates the buffers and textures from the description, which cannot fail half way
 * except when the device refuses a buffer, and then everything taken is given back.
 *
 * Positions are centimetres with z down. New-style vertices are taken as they are; old-style
 * data is either already in the engine frame (scaled by load scale x 100 and moved by the load
 * offset) or y-up and converted with the load scale: (x, y, z) -> (s x + ox, s z + oy, oz - s y).
 */
#include "engine/render/mk_model.h"

#include "engine/core/mk_bytes.h"
#include "engine/core/mk_device.h"
#include "engine/core/mk_hash.h"
#include "engine/core/mk_log.h"
#include "engine/core/mk_memory.h"
#include "engine/render/mk_material.h"
#include "engine/render/mk_model_internal.h"
#include "engine/render/mk_texture.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>

/** What a reader found in an image, checked and converted, before anything is taken. */
struct MKPartNames {
    std::string base, chrome, bump, lightMap;
    // Nonzero means the base texture is the first frame of an animation; see MKLoadPartTextures.
    uint32_t rate;
    int splitMarker;
};

// Filled by one of the three readers and consumed by MKModelCommit. Everything it holds sits in
// its own vectors and strings, so a reader can give up at any point without releasing anything.
struct MKModelBuild {
    int kind; ///< 0 new-style, 1 old-style, 2 split
    std::vector<MKModelPart> parts;
    std::vector<MKPartNames> names;
    uint32_t vertexFlags, vertexFormat, vertexSize;
    int vertexCount;
    std::vector<uint8_t> vertices;  ///< buffer bytes
    std::vector<uint8_t> copy;      ///< 32 bytes per vertex: position, normal, pair 1
    std::vector<Vector4> positions; ///< for the sphere
    std::vector<uint8_t> indices;   ///< 16-bit indices as bytes
    // Empty when the model has no skin, in which case no skin buffer is made.
    std::vector<uint8_t> skin;      ///< 24-byte records for the skin buffer
    std::vector<uint8_t> nodeNames; ///< node-name block
    std::vector<uint8_t> bones;     ///< bone block: MKBoneList header and its areas
    // 0 is unskinned, 1 is a node skeleton where the second weight is zero on each vertex, 2 is
    // one where some vertex has a second weight, and 3 is skinning with part palettes.
    int skinType;
    Vector4 box1, box2, pivot;
    // When set, MKModelCommit replaces the pivot with the bounding sphere once that is known.
    int pivotIsSphere;
    uint32_t lightGroups;
    int triangleStat;
    uint32_t modelFlags;
    uint32_t key; ///< the name key, for messages
};

// Takes bytes up to the first zero or the end of the field, so a name that fills its field needs
// no terminator.
static std::string MKFixedName(const uint8_t *p, size_t size)
{
    size_t n = 0;
    while (n < size && p[n])
        n++;
    return std::string(reinterpret_cast<const char *>(p), n);
}

// Returns 0 so that a reader can report and refuse in one statement.
static int MKCorrupt(const char *name)
{
    MKPrintf(3, "Error: corrupt model %s\n", name ? name : "");
    return 0;
}

/** Checks a part's ranges against the vertex and index counts. */
static int MKPartFits(const MKModelPart &p, int vertexCount, uint32_t indexCount)
{
    // The file words are unsigned, so one with its top bit set shows up here as a negative number
    // and is refused. The sum is 64-bit: first vertex 90 with 20 vertices gives 110 and fails
    // against 100.
    int32_t fv = MKPartFirstVertex(&p), vc = MKPartVertexCount(&p), fi = MKPartFirstIndex(&p);
    if (fv < 0 || vc < 0 || fi < 0 || p.primitiveCount < 0 || (int64_t)fv + vc > vertexCount)
        return 0;
    return fi + MKPartIndexCount(&p) <= (int64_t)indexCount;
}

// An index equal to the vertex count is already out of range. The caller must have checked that
// all the index bytes lie inside the data.
static int MKIndicesFit(const uint8_t *indices, uint32_t count, int vertexCount)
{
    for (uint32_t i = 0; i < count; i++)
        if (MKGetU16(indices, (size_t)i * 2) >= (uint32_t)vertexCount)
            return 0;
    return 1;
}

/** The y-up conversion of a point with scale s and the load offset. */
static Vector4 MKYUpPoint(float x, float y, float z, float s)
{
    // Scale applies to the point only; the offset is added unscaled. With s = 100 and no offset,
    // (1, 2, 3) becomes (100, 300, -200).
    const Vector4 &o = *MKGetModelLoadOffset();
    return Vector4(s * x + o.x, s * z + o.y, o.z - s * y, 0.0f);
}

/** Node names: count at most 256, each terminated within its 128 bytes. */
static int MKNamesTerminated(const uint8_t *first, uint32_t count, size_t stride)
{
    if (count > MK_NODE_NAME_MAX)
        return 0;
    for (uint32_t i = 0; i < count; i++)
        if (!memchr(first + i * stride, 0, MK_NODE_NAME_SIZE))
            return 0;
    return 1;
}

/* ---- New-style images ------------------------------------------------------------------------- */

constexpr size_t kNewHeader = 0x8050, kNewPart = 252, kNewVertex = 88;

// Reads the header, the fixed name table, the parts, the vertices and the indices, in file order.
// It fills the description as it goes, so after a failure the description is only partly filled
// and must be dropped.
static int MKReadNew(const uint8_t *p, size_t size, const char *name, MKModelBuild *b)
{
    if (size < kNewHeader)
        return MKCorrupt(name);
    uint32_t V = MKGetU32(p, 0x18), I = MKGetU32(p, 0x1C), P = MKGetU32(p, 0x20), c = MKGetU32(p, 0x24);
    // The name table has room for 256 names of 128 bytes between 0x50 and 0x8050, so the size test
    // above already covers each byte this check can touch. The limit on V keeps the later casts to
    // int in range.
    if (V == 0 || V > 0xFFFFFF || I == 0 || P > 0xFFFF || !MKNamesTerminated(p + 0x50, c, MK_NODE_NAME_SIZE))
        return MKCorrupt(name);
    uint64_t vOff = kNewHeader + (uint64_t)kNewPart * P, iOff = vOff + (uint64_t)kNewVertex * V;
    // The order matters: MKIndicesFit reads the index data and may run only after the range tests
    // have passed.
    if (!MKRangeFits(kNewHeader, P, kNewPart, size) || !MKRangeFits(vOff, V, kNewVertex, size) ||
        !MKRangeFits(iOff, I, 2, size) || !MKIndicesFit(p + iOff, I, (int)V))
        return MKCorrupt(name);
    b->kind = 0;
    b->vertexCount = (int)V;
    b->parts.assign(P, MKModelPart{});
    b->names.assign(P, MKPartNames{});
    for (uint32_t i = 0; i < P; i++) {
        const uint8_t *e = p + kNewHeader + kNewPart * i;
        MKModelPart &part = b->parts[i];
        MKPartSetRanges(&part, MKGetU32(e, 0x04), MKGetU32(e, 0x08), MKGetU32(e, 0x0C));
        MKPartSetColour(&part, MKGetU32(e, 0x1C));
        part.primitiveCount = MKGetI32(e, 0x10);
        part.flags = MKGetU32(e, 0x14);
        // All parts share one vertex buffer, so the vertex layout is the union of what the parts
        // ask for. This needs vertexFlags to start at zero.
        b->vertexFlags |= MKGetU32(e, 0x18);
        // The file stores the offset pair before the scale pair, while transforms hold the scale
        // in [0] and [1] and the offset in [2] and [3].
        part.transform1[2] = MKGetF32(e, 0x44);
        part.transform1[3] = MKGetF32(e, 0x48);
        part.transform1[0] = MKGetF32(e, 0x4C);
        part.transform1[1] = MKGetF32(e, 0x50);
        part.chromeParam = MKGetF32(e, 0x78);
        part.transform2[2] = MKGetF32(e, 0xA0);
        part.transform2[3] = MKGetF32(e, 0xA4);
        part.transform2[0] = MKGetF32(e, 0xA8);
        part.transform2[1] = MKGetF32(e, 0xAC);
        // The file value is a logarithmic setting: 0 gives a power of 1, 0.5 gives 32 and 1 gives
        // 1024.
        part.specularPower = powf(2.0f, 10.0f * MKGetF32(e, 0xD0));
        part.fileWord = MKGetU32(e, 0xD4);
        uint32_t pc = MKGetU32(e, 0xD8);
        if (pc > MK_PART_PALETTE_MAX || !MKPartFits(part, (int)V, I))
            return MKCorrupt(name);
        part.paletteCount = (int32_t)pc;
        // The whole palette is copied whatever the count says; only the first paletteCount entries
        // belong to the part.
        for (int k = 0; k < MK_PART_PALETTE_MAX; k++)
            part.palette[k] = MKGetU16(e, 0xDC + 2 * (size_t)k);
        b->names[i] = {MKFixedName(e + 0x20, 32), MKFixedName(e + 0x54, 36), MKFixedName(e + 0x7C, 36),
                       MKFixedName(e + 0xB0, 32), MKGetU32(e, 0x40),         0};
    }
    uint32_t f = b->vertexFlags;
    // Format, size and the writers below must all get the same flags, or the vertices would not
    // match the buffer's declared layout.
    b->vertexFormat = MKModelFvf(f);
    b->vertexSize = MKModelVertexSize(f);
    b->vertices.assign((size_t)V * b->vertexSize, 0);
    b->copy.assign((size_t)V * 32, 0);
    b->positions.resize(V);
    for (uint32_t i = 0; i < V; i++) {
        const uint8_t *v = p + vOff + kNewVertex * i;
        float pos[3], nrm[3], uv[4], extra[4], weights[4];
        uint16_t regs[4];
        for (int k = 0; k < 3; k++) {
            pos[k] = MKGetF32(v, 4 * (size_t)k);
            nrm[k] = MKGetF32(v, 0x0C + 4 * (size_t)k);
        }
        for (int k = 0; k < 4; k++) {
            uv[k] = MKGetF32(v, 0x20 + 4 * (size_t)k);
            regs[k] = MKGetU16(v, 0x30 + 2 * (size_t)k);
            weights[k] = MKGetF32(v, 0x38 + 4 * (size_t)k);
            extra[k] = MKGetF32(v, 0x48 + 4 * (size_t)k);
        }
        uint8_t *c = &b->vertices[(size_t)i * b->vertexSize];
        // Each writer continues from the position the one before it returned, so the order of
        // these calls is the order of the fields in the vertex.
        c = MKVertexPutPosition(c, f, pos);
        c = MKVertexPutNormal(c, f, nrm);
        c = MKVertexPutUv(c, f, uv[0], uv[1]);
        c = MKVertexPutUv2(c, f, uv);
        c = MKVertexPutFloat4(c, f, extra);
        if (f & MK_VF_SKIN)
            MKVertexPutSkin(c, f, regs, weights);
        // The copy has a fixed 32-byte stride even when the buffer's vertices are larger, and it
        // holds only the first texture pair.
        memcpy(&b->copy[(size_t)i * 32], pos, 12);
        memcpy(&b->copy[(size_t)i * 32 + 12], nrm, 12);
        memcpy(&b->copy[(size_t)i * 32 + 24], uv, 8);
        b->positions[i] = Vector4(pos[0], pos[1], pos[2], 0.0f);
    }
    b->indices.assign(p + iOff, p + iOff + (size_t)I * 2);
    float s = MKGetModelLoadScale() * 100.0f;
    b->pivot = Vector4(MKGetF32(p, 0x40) * s, MKGetF32(p, 0x44) * s, MKGetF32(p, 0x48) * s, 0.0f);
    float mn[3], mx[3];
    for (int k = 0; k < 3; k++) {
        mn[k] = MKGetF32(p, 0x28 + 4 * (size_t)k);
        mx[k] = MKGetF32(p, 0x34 + 4 * (size_t)k);
    }
    // The file box is y-up, so the new z is -100 y and the y limits change places. A height from 0
    // to 2 gives box1.z = -200 and box2.z = 0, which keeps box1 the lower corner.
    b->box1 = Vector4(100.0f * mn[0], 100.0f * mn[2], -100.0f * mx[1], 0.0f);
    b->box2 = Vector4(100.0f * mx[0], 100.0f * mx[2], -100.0f * mn[1], 0.0f);
    b->nodeNames.assign(8 + (size_t)MK_NODE_NAME_ENTRY * c, 0);
    // Two bytes are enough for the count, as it is at most 256. The other bytes that are not names
    // stay zero.
    b->nodeNames[4] = (uint8_t)c;
    b->nodeNames[5] = (uint8_t)(c >> 8);
    for (uint32_t i = 0; i < c; i++)
        memcpy(&b->nodeNames[8 + (size_t)MK_NODE_NAME_ENTRY * i], p + 0x50 + (size_t)MK_NODE_NAME_SIZE * i,
               MK_NODE_NAME_SIZE);
    // Node names are what marks a new-style model as skinned; without them MKModelCommit does not
    // keep the name block either.
    b->skinType = c ? 3 : 0;
    b->lightGroups = MKGetU32(p, 0x10);
    b->triangleStat = 1;
    return 1;
}

/* ---- Old-style images ------------------------------------------------------------------------- */

constexpr size_t kOldVertex = 40, kSkinRecord = 24, kNodeRecord = 128;

/** Converts old 40-byte vertices into 32-byte buffer vertices. */
static void MKOldVertices(MKModelBuild *b, const uint8_t *v, uint32_t V, int engineFrame, float s)
{
    // Shared by the old-style and split readers. The eight bytes at 24 of each source vertex are
    // not carried over, which takes 40 bytes down to 32.
    const Vector4 &o = *MKGetModelLoadOffset();
    b->vertexCount = (int)V;
    b->vertexFormat = 0x112;
    b->vertexSize = 32;
    b->vertices.assign((size_t)V * 32, 0);
    b->positions.resize(V);
    for (uint32_t i = 0; i < V; i++) {
        const uint8_t *e = v + kOldVertex * i;
        float x = MKGetF32(e, 0), y = MKGetF32(e, 4), z = MKGetF32(e, 8);
        float nx = MKGetF32(e, 12), ny = MKGetF32(e, 16), nz = MKGetF32(e, 20);
        Vector4 pos, nrm;
        if (engineFrame) {
            pos = Vector4(s * x + o.x, s * y + o.y, s * z + o.z, 0.0f);
            nrm = Vector4(nx, ny, nz, 0.0f);
        } else {
            pos = MKYUpPoint(x, y, z, s);
            // The same axis turn as MKYUpPoint, but without scale or offset, because a normal is a
            // direction.
            nrm = Vector4(nx, nz, -ny, 0.0f);
        }
        const float out[8] = {pos.x, pos.y, pos.z, nrm.x, nrm.y, nrm.z, MKGetF32(e, 32), MKGetF32(e, 36)};
        memcpy(&b->vertices[(size_t)i * 32], out, 32);
        b->positions[i] = pos;
    }
    // The buffer vertex is already position, normal and one texture pair, so the CPU copy is
    // identical to it.
    b->copy = b->vertices;
}

// Converts four signed 16-bit values, 512 standing for 1.0: 256 gives 0.5 and -512 gives -1.0. A
// scale of 0 is read as 1.0, so zeroed fields mean no change.
static void MKOldTransform(const uint8_t *e, float *t)
{
    float ou = MKGetI16(e, 0) / 512.0f, ov = MKGetI16(e, 2) / 512.0f;
    int16_t su = MKGetI16(e, 4), sv = MKGetI16(e, 6);
    t[0] = su ? su / 512.0f : 1.0f;
    t[1] = sv ? sv / 512.0f : 1.0f;
    t[2] = ou;
    t[3] = ov;
}

// Counts the strip triangles whose three indices all differ. The indices 0 1 2 2 3 form three
// windows, of which only the first counts. The part ranges must have passed MKPartFits before this
// runs.
static int MKStripStatistic(const MKModelBuild &b)
{
    int count = 0;
    for (const MKModelPart &part : b.parts) {
        if (!(part.flags & MK_PART_STRIP))
            continue;
        for (int j = 0; j + 2 < part.primitiveCount; j++) {
            size_t at = (size_t)(MKPartFirstIndex(&part) + j) * 2;
            uint16_t a = MKGetU16(b.indices.data(), at), c = MKGetU16(b.indices.data(), at + 2),
                     d = MKGetU16(b.indices.data(), at + 4);
            if (a != c && c != d && a != d)
                count++;
        }
    }
    return count;
}

/** Builds the bone block: header, nodes, identity outputs, tracks, steps, keys. */
static int MKOldBones(MKModelBuild *b, const char *name, const uint8_t *p, size_t at, uint32_t n, uint32_t t,
                      uint32_t k, uint32_t m, float s)
{
    const Vector4 &o = *MKGetModelLoadOffset();
    // One block holds the header and five areas. Their order here must stay the same as in
    // MKModelCommit, which works out the addresses again after copying the block.
    size_t bytes = sizeof(MKBoneList) + n * (sizeof(MKBoneNode) + sizeof(MKMatrix)) + t * sizeof(MKBoneTrack) +
                   k * sizeof(MKBoneStep) + m * sizeof(MKBoneKey);
    b->bones.assign(bytes, 0);
    MKBoneList *list = reinterpret_cast<MKBoneList *>(b->bones.data());
    list->rate = 64;
    list->nodeCount = (int32_t)n;
    list->trackCount = (int32_t)t;
    list->stepCount = (int32_t)k;
    list->keyCount = (int32_t)m;
    // The root scales by s and moves by the load offset. Its inverse is built beside it and
    // multiplied into each node matrix below.
    list->root = MKIdentityMatrix;
    list->root.m[0] = list->root.m[5] = list->root.m[10] = s;
    list->root.m[12] = o.x;
    list->root.m[13] = o.y;
    list->root.m[14] = o.z;
    MKMatrix inverse = MKIdentityMatrix;
    // A zero scale has no inverse, so the identity stays in place. Otherwise s = 100 with offset
    // 50 takes 1 to 150, and the inverse takes 150 back to 1.5 - 0.5 = 1.
    if (s != 0.0f) {
        inverse.m[0] = inverse.m[5] = inverse.m[10] = 1.0f / s;
        inverse.m[12] = -o.x / s;
        inverse.m[13] = -o.y / s;
        inverse.m[14] = -o.z / s;
    }
    // Areas are addressed when the block is placed (offsets now, pointers in MKModelPlaceBones).
    MKBoneNode *nodes = reinterpret_cast<MKBoneNode *>(list + 1);
    MKMatrix *outputs = reinterpret_cast<MKMatrix *>(nodes + n);
    MKBoneTrack *tracks = reinterpret_cast<MKBoneTrack *>(outputs + n);
    MKBoneStep *steps = reinterpret_cast<MKBoneStep *>(tracks + t);
    MKBoneKey *keys = reinterpret_cast<MKBoneKey *>(steps + k);
    // The cursor "at" runs on through nodes, tracks, steps and keys, so these four loops must keep
    // the file's order. The caller has already checked that all of them fit.
    for (uint32_t i = 0; i < n; i++, at += kNodeRecord) {
        MKBoneNode &node = nodes[i];
        memcpy(node.head, p + at, 24);
        node.parent = MKGetI32(p, at + 0x18);
        node.firstKey = MKGetI32(p, at + 0x1C);
        node.keyCount = MKGetI32(p, at + 0x20);
        // -1 marks a node without a parent; any other value must be the index of a node in this
        // list.
        if (node.parent != -1 && (node.parent < 0 || (uint32_t)node.parent >= n))
            return 0;
        // The sum is 64-bit, and a node whose keys end exactly at the last key is accepted.
        if (node.firstKey < 0 || node.keyCount < 0 || (uint64_t)node.firstKey + (uint64_t)node.keyCount > m)
            return 0;
        // One node with a parent is enough to set the flag for the whole model.
        if (node.parent != -1)
            b->modelFlags |= MK_MODEL_NODE_PARENTS;
        for (int j = 0; j < 4; j++)
            node.values[j] = MKGetF32(p, at + 0x30 + 4 * (size_t)j);
        MKMatrix file;
        for (int j = 0; j < 16; j++)
            file.m[j] = MKGetF32(p, at + 0x40 + 4 * (size_t)j);
        MKMatrixMultiply(&node.matrix, &inverse, &file);
        outputs[i] = MKIdentityMatrix;
    }
    for (uint32_t i = 0; i < t; i++, at += 12) {
        MKBoneTrack &track = tracks[i];
        track = {MKGetU32(p, at), MKGetU32(p, at + 4), MKGetU32(p, at + 8)};
        // With 10 steps, a track starting at 8 with 5 steps ends at 13 and is cut to 2 steps. One
        // starting at 12 is moved to 10 and left with none.
        uint64_t end = (uint64_t)track.stepCount + track.firstStep;
        if (end <= k)
            continue;
        // A track past the step table is cut to the steps there are; the model keeps its other animation.
        MKPrintf(5, "Bone error in model %s (%x) mode %d ad: %d/%d\n", name ? name : "", (unsigned)b->key, (int)i,
                 (int)(end > 0x7FFFFFFF ? 0x7FFFFFFF : end), (int)k);
        if (track.firstStep > k)
            track.firstStep = k;
        track.stepCount = k - track.firstStep;
    }
    // A step takes 8 bytes in the file, of which the last two are not read.
    for (uint32_t i = 0; i < k; i++, at += 8)
        steps[i] = {MKGetU32(p, at), p[at + 4], p[at + 5]};
    for (uint32_t i = 0; i < m; i++, at += 32) {
        keys[i].time = MKGetU32(p, at);
        for (int j = 0; j < 3; j++)
            keys[i].position[j] = MKGetF32(p, at + 4 + 4 * (size_t)j);
        for (int j = 0; j < 4; j++)
            keys[i].rotation[j] = MKGetF32(p, at + 16 + 4 * (size_t)j);
    }
    return 1;
}

// Handles headers of several lengths. The header size A, the model header size B and the part size
// C say which optional fields exist, and each field is read only after the size that covers it has
// been tested.
static int MKReadOld(const uint8_t *p, size_t size, const char *name, MKModelBuild *b)
{
    if (size < 0x20)
        return MKCorrupt(name);
    uint32_t A = MKGetU32(p, 4), vBytes = MKGetU32(p, 8), iBytes = MKGetU32(p, 0x0C), flags = MKGetU32(p, 0x10);
    uint32_t B = MKGetU32(p, 0x18), C = MKGetU32(p, 0x1C);
    uint32_t skinWord = 0, t = 0, k = 0, m = 0;
    if (A > 0x20) {
        if (size < 0x24)
            return MKCorrupt(name);
        // This word has three meanings: 0 is no skin, MK_PALETTE_SKIN is part palettes with a name
        // table, and any other value is the number of skeleton nodes.
        skinWord = MKGetU32(p, 0x20);
    }
    int nodeForm = skinWord != 0 && skinWord != MK_PALETTE_SKIN;
    if (nodeForm) {
        if (A < 0x30 || size < 0x30)
            return MKCorrupt(name);
        t = MKGetU32(p, 0x24);
        k = MKGetU32(p, 0x28);
        m = MKGetU32(p, 0x2C);
    }
    uint32_t lightGroups = 0;
    if (A > 0x30) {
        if (size < 0x34)
            return MKCorrupt(name);
        lightGroups = MKGetU32(p, 0x30);
    }
    int hasPivot = B >= 0x30;
    // 0x1C bytes are the part count and the six box floats; the pivot takes the next read up to
    // 0x2C.
    if (!MKRangeFits(A, 1, hasPivot ? 0x2C : 0x1C, size) || B < 0x1C)
        return MKCorrupt(name);
    int32_t P = MKGetI32(p, A);
    uint32_t V = vBytes / kOldVertex, I = iBytes / 2;
    // A part needs 0x8C bytes to hold its first texture transform. Sizes 0x91 to 0x93 are refused
    // because anything above 0x90 is taken to include the second transform, which ends at 0x94.
    if (P < 1 || P > 0xFFFF || C < 0x8C || (C > 0x90 && C < 0x94) || V == 0 || V > 0xFFFFFF || I == 0)
        return MKCorrupt(name);
    // Vertices, indices and skin records follow the parts directly. The offsets advance by the
    // byte counts in the header, not by V x 40, so leftover bytes do not shift the next section.
    uint64_t partsAt = (uint64_t)A + B, vAt = partsAt + (uint64_t)P * C, iAt = vAt + vBytes, sAt = iAt + iBytes;
    if (!MKRangeFits(partsAt, (uint64_t)P, C, size) || !MKRangeFits(vAt, 1, vBytes, size) ||
        !MKRangeFits(iAt, 1, iBytes, size) || !MKIndicesFit(p + iAt, I, (int)V))
        return MKCorrupt(name);
    uint64_t after = sAt;
    if (skinWord) {
        // Both kinds of skin have one 24-byte record per vertex here; what comes after the records
        // differs between them.
        if (!MKRangeFits(sAt, V, kSkinRecord, size))
            return MKCorrupt(name);
        after = sAt + (uint64_t)V * kSkinRecord;
    }

    float loadScale = MKGetModelLoadScale();
    int engineFrame = flags & 1;
    // Data already in the engine frame is scaled by 100 on top of the load scale; y-up data gets
    // the load scale alone.
    float s = engineFrame ? loadScale * 100.0f : loadScale;
    b->kind = 1;
    b->parts.assign((size_t)P, MKModelPart{});
    b->names.assign((size_t)P, MKPartNames{});
    for (int32_t i = 0; i < P; i++) {
        const uint8_t *e = p + partsAt + (uint64_t)C * i;
        MKModelPart &part = b->parts[(size_t)i];
        MKPartSetRanges(&part, MKGetU32(e, 0), MKGetU32(e, 4), MKGetU32(e, 8));
        MKPartSetColour(&part, MKGetU32(e, 0x70));
        part.primitiveCount = MKGetI32(e, 0x0C);
        part.flags = MKGetU32(e, 0x7C);
        MKOldTransform(e + 0x84, part.transform1);
        // A short part record has one transform, which then serves both texture stages.
        if (C > 0x90)
            MKOldTransform(e + 0x8C, part.transform2);
        else
            memcpy(part.transform2, part.transform1, sizeof(part.transform1));
        part.chromeParam = MKGetF32(e, 0x74);
        if (!MKPartFits(part, (int)V, I))
            return MKCorrupt(name);
        b->names[(size_t)i] = {
            MKFixedName(e + 0x10, 32), MKFixedName(e + 0x30, 32), MKFixedName(e + 0x50, 32), "", e[0x80], 0};
    }
    MKOldVertices(b, p + vAt, V, engineFrame, s);
    b->indices.assign(p + iAt, p + iAt + (size_t)I * 2);

    if (skinWord == MK_PALETTE_SKIN) {
        // Each part has a 36-byte palette record, and the 4-byte size of the name table follows
        // the last one.
        if (!MKRangeFits(after, (uint64_t)P, 36, size) || !MKRangeFits(after + 36ull * P, 1, 4, size))
            return MKCorrupt(name);
        for (int32_t i = 0; i < P; i++) {
            const uint8_t *e = p + after + 36ull * i;
            uint32_t count = MKGetU32(e, 0);
            if (count > MK_PART_PALETTE_MAX)
                return MKCorrupt(name);
            b->parts[(size_t)i].paletteCount = (int32_t)count;
            for (int j = 0; j < MK_PART_PALETTE_MAX; j++)
                b->parts[(size_t)i].palette[j] = MKGetU16(e, 4 + 2 * (size_t)j);
        }
        uint64_t sizeAt = after + 36ull * P;
        uint32_t S = MKGetU32(p, sizeAt);
        if (S < 8 || !MKRangeFits(sizeAt + 4, 1, S, size))
            return MKCorrupt(name);
        const uint8_t *table = p + sizeAt + 4;
        uint32_t c = MKGetU32(table, 4);
        // S counts the table's own 8-byte start as well as the names. Both limits are needed: the
        // first keeps the count small, the second keeps the names inside S.
        if (c > MK_NODE_NAME_MAX || 8 + (uint64_t)MK_NODE_NAME_ENTRY * c > S ||
            !MKNamesTerminated(table + 8, c, MK_NODE_NAME_ENTRY))
            return MKCorrupt(name);
        b->nodeNames.assign(table, table + S);
        b->nodeNames.resize((size_t)S + 4, 0);
        // The first word and the word after each name are cleared, so whatever the file held there
        // does not reach the model. MKReadNew leaves the same words zero.
        memset(b->nodeNames.data(), 0, 4);
        for (uint32_t i = 0; i < c; i++)
            memset(&b->nodeNames[8 + (size_t)MK_NODE_NAME_ENTRY * i + MK_NODE_NAME_SIZE], 0, 4);
        b->skinType = 3;
        // These records already hold constant numbers and are taken as they are, unlike the bone
        // numbers of the node form below.
        b->skin.assign(p + sAt, p + sAt + (size_t)V * kSkinRecord);
    } else if (nodeForm) {
        uint32_t n = skinWord;
        // The counts are limited first, and the four area sizes are then added in 64 bits and
        // tested as one range.
        if (n > 0xFFFF || t > 0xFFFF || k > 0xFFFFF || m > 0xFFFFF ||
            !MKRangeFits(after, 1, (uint64_t)n * kNodeRecord + (uint64_t)t * 12 + (uint64_t)k * 8 + (uint64_t)m * 32,
                         size))
            return MKCorrupt(name);
        if (!MKOldBones(b, name, p, after, n, t, k, m, loadScale * 100.0f))
            return MKCorrupt(name);
        b->skin.assign(p + sAt, p + sAt + (size_t)V * kSkinRecord);
        b->skinType = 1;
        for (uint32_t i = 0; i < V; i++) {
            uint8_t *r = &b->skin[(size_t)i * kSkinRecord];
            // The float at 12 is the vertex's second weight. One vertex that uses it switches the
            // whole model to type 2.
            if (MKGetF32(r, 12) != 0.0f)
                b->skinType = 2;
            for (int j = 0; j < 4; j++) {
                // Turns a bone number into its first constant: three constants per bone, starting
                // at 33. Bone 0 gives 33 and bone 2 gives 39.
                uint32_t reg = (MKGetU16(r, 2 * (size_t)j) + 11u) * 3u;
                r[2 * j] = (uint8_t)reg;
                r[2 * j + 1] = (uint8_t)(reg >> 8);
            }
        }
    }

    float mn[3], mx[3];
    for (int j = 0; j < 3; j++) {
        mn[j] = MKGetF32(p, A + 4 + 4 * (size_t)j);
        mx[j] = MKGetF32(p, A + 0x10 + 4 * (size_t)j);
    }
    // The y limits are swapped because the conversion negates y. With s = 1, no offset and y from
    // 0 to 180, box1.z is -180 and box2.z is 0.
    b->box1 = MKYUpPoint(mn[0], mx[1], mn[2], s);
    b->box2 = MKYUpPoint(mx[0], mn[1], mx[2], s);
    b->pivotIsSphere = !hasPivot;
    if (hasPivot) {
        float px = MKGetF32(p, A + 0x20), py = MKGetF32(p, A + 0x24), pz = MKGetF32(p, A + 0x28);
        const Vector4 &o = *MKGetModelLoadOffset();
        if (engineFrame)
            b->pivot = Vector4(100.0f * (px * loadScale + o.x), 100.0f * (py * loadScale + o.y),
                               100.0f * (pz * loadScale + o.z), 0.0f);
        else
            b->pivot = MKYUpPoint(px, py, pz, loadScale);
    }
    // Walking each strip costs time, so the count is made only when statistics are switched on.
    b->triangleStat = MKGetModelStats() ? MKStripStatistic(*b) : 0;
    // Zero, or a header too short to have the word, means all groups.
    b->lightGroups = lightGroups ? lightGroups : 0xFFFFFFFFu;
    return 1;
}

/* ---- Split form ------------------------------------------------------------------------------- */

constexpr size_t kSplitPart = 96;

// The header, the vertices and the indices come as three separate blocks. Vertex and index counts
// follow from the block sizes, rounding down, so a trailing fragment is ignored.
static int MKReadSplit(const uint8_t *hdr, size_t size, const uint8_t *vtx, size_t vBytes, const uint8_t *xbx,
                       size_t iBytes, const char *name, MKModelBuild *b)
{
    MKPrintf(3, "Old-style model: %s - please replace\n", name ? name : "");
    if (size < 0x1C)
        return MKCorrupt(name);
    int32_t P = MKGetI32(hdr, 0);
    uint32_t V = (uint32_t)(vBytes / kOldVertex), I = (uint32_t)(iBytes / 2);
    // The vertex pointer needs no test, because MKModelParseOld takes this path only when it is
    // not null. The index pointer does.
    if (P < 1 || P > 0xFFFF || V == 0 || V > 0xFFFFFF || I == 0 || !xbx ||
        !MKRangeFits(0x1C, (uint64_t)P, kSplitPart, size) || !MKIndicesFit(xbx, I, (int)V))
        return MKCorrupt(name);
    b->kind = 2;
    b->parts.assign((size_t)P, MKModelPart{});
    b->names.assign((size_t)P, MKPartNames{});
    for (int32_t i = 0; i < P; i++) {
        const uint8_t *e = hdr + 0x1C + kSplitPart * (size_t)i;
        MKModelPart &part = b->parts[(size_t)i];
        MKPartSetRanges(&part, MKGetU32(e, 0), MKGetU32(e, 4), MKGetU32(e, 8));
        part.primitiveCount = MKGetI32(e, 0x0C);
        part.flags = MKGetU32(e, 0x10);
        const float t[4] = {512.0f, 512.0f, 0.0f, 0.0f};
        memcpy(part.transform1, t, sizeof(t));
        memcpy(part.transform2, t, sizeof(t));
        if (!MKPartFits(part, (int)V, I))
            return MKCorrupt(name);
        // Only a part with the marker has real chrome and bump names. Without it those fields are
        // not read as names, and MKLoadPartTextures stops after the base texture.
        int marker = MKGetU32(e, 0x14) == MK_SPLIT_TEXTURE_MARKER;
        b->names[(size_t)i] = {MKFixedName(e + 0x18, 24),
                               marker ? MKFixedName(e + 0x30, 20) : "",
                               marker ? MKFixedName(e + 0x48, 24) : "",
                               "",
                               0,
                               marker};
        part.chromeParam = MKGetF32(e, 0x44);
    }
    float s = MKGetModelLoadScale();
    const Vector4 &o = *MKGetModelLoadOffset();
    MKOldVertices(b, vtx, V, 0, s);
    b->indices.assign(xbx, xbx + (size_t)I * 2);
    float box[6];
    for (int j = 0; j < 6; j++)
        box[j] = MKGetF32(hdr, 4 + 4 * (size_t)j);
    // The six floats come as a pair for each axis, x then y then z, not as two corners as in
    // MKReadOld.
    b->box1 = Vector4(s * box[0] + o.x, s * box[4] + o.y, o.z - s * box[2], 0.0f);
    b->box2 = Vector4(s * box[1] + o.x, s * box[5] + o.y, o.z - s * box[3], 0.0f);
    b->pivotIsSphere = 1;
    b->lightGroups = 0xFFFFFFFFu;
    return 1;
}

/* ---- Building the record ---------------------------------------------------------------------- */

/** Steps a frame name on: the last character goes up, a digit past 9 wraps to 0 and carries.
 *  Returns 0 when the carry runs off the start of the name. */
static int MKAdvanceFrameName(std::string &s)
{
    // "fire09" becomes "fire10", and "fire99" becomes "firf00" because the carry also steps
    // letters. An empty name or one made only of nines gives 0, and the nines have by then been
    // overwritten.
    for (int i = (int)s.size() - 1; i >= 0; i--) {
        unsigned char c = (unsigned char)s[(size_t)i];
        if (c == '9') {
            s[(size_t)i] = '0';
            continue;
        }
        if (c >= 0x7E)
            return 0;
        s[(size_t)i] = (char)(c + 1);
        return 1;
    }
    return 0;
}

// Needs the record's parts, part count and vertex flags to be set already. The later blocks
// overwrite mappingType, so their order decides which mapping wins.
static void MKLoadPartTextures(MKModel *m, const MKModelBuild &b, const char *name)
{
    std::string context = name ? name : "";
    for (int i = 0; i < m->partCount; i++) {
        MKModelPart &part = m->parts[i];
        const MKPartNames &n = b.names[(size_t)i];
        // Set again for each part, because the chrome and bump branches below change the context.
        MKTextureSetContext(context.c_str());
        part.texture = MKTextureLoad(n.base.c_str(), MK_TEX_MIPMAPS);
        part.frameCount = 0;
        part.ticksPerFrame = 0;
        if (n.rate) {
            // The search for frames normally ends with a name that does not load, so messages are
            // held back until it is over.
            MKTextureSetQuiet(1);
            // Whole hundredths: rate 30 gives 3 ticks and rate 200 would give 0, which is raised
            // to 1.
            uint32_t ticks = 100 / n.rate;
            part.ticksPerFrame = (uint8_t)(ticks ? ticks : 1);
            // The spare slot takes the handle that may still be loaded once the count has reached
            // the limit; it is not copied to the part.
            int32_t frames[MK_TEXTURE_FRAMES_MAX + 1];
            frames[0] = part.texture;
            std::string frame = n.base;
            int count = 0;
            int handle = 1;
            // The base texture always counts as a frame. If two more names load, the count goes 1,
            // 2, 3 and the third search fails, leaving 3.
            while (handle && count < MK_TEXTURE_FRAMES_MAX) {
                count++;
                handle = MKAdvanceFrameName(frame) ? MKTextureLoad(frame.c_str(), MK_TEX_MIPMAPS) : 0;
                if (handle && count < MK_TEXTURE_FRAMES_MAX + 1)
                    frames[count] = handle;
            }
            MKTextureSetQuiet(0);
            part.frameCount = (uint8_t)count;
            part.frames = static_cast<int32_t *>(XAllocCopy(frames, sizeof(int32_t) * (size_t)count));
        }
        if (b.kind == 2 && !n.splitMarker)
            continue;
        if (!n.chrome.empty()) {
            MKTextureSetContext((context + " (chrome)").c_str());
            part.chromeTexture = MKTextureLoad(n.chrome.c_str(), MK_TEX_MIPMAPS);
            // Depends on the alpha of the base texture, so the base has to be loaded before the
            // chrome.
            part.mappingType = MKTextureHasAlpha(part.texture) ? MK_MAP_ENV_OVER_ALPHA : MK_MAP_ENV;
        } else if (b.kind != 0) {
            part.chromeParam = 0.0f;
        }
        if (b.kind == 0 && !n.lightMap.empty())
            part.lightMapTexture = MKTextureLoad(n.lightMap.c_str(), MK_TEX_MIPMAPS);
        if (b.kind == 2) {
            if (!n.bump.empty()) {
                MKTextureLoad(n.bump.c_str(), MK_TEX_MIPMAPS);
                // This call takes no argument, so it has to come directly after the load of the
                // texture it converts.
                part.bumpTexture = MKCreateBumpMapFromTexture();
                part.mappingType = MK_MAP_BUMP_ENV;
            }
        } else if (b.kind == 0 && (m->vertexFlags & MK_VF_EXTRA)) {
            // Parts of a new-style model with extra vertex data always get a multi-texture mapping
            // here, even if chrome chose another above. Three textures need both a bump and a
            // light map.
            part.mappingType = MK_MAP_TWO_TEXTURES;
            if (!n.bump.empty()) {
                part.bumpTexture = MKTextureLoad(n.bump.c_str(), 0x101);
                if (part.lightMapTexture)
                    part.mappingType = MK_MAP_THREE_TEXTURES;
            }
        } else if (!g_mkDevice.noBump && !n.bump.empty()) {
            MKTextureSetContext((context + " (bump)").c_str());
            part.bumpTexture = MKTextureLoad(n.bump.c_str(), MK_TEX_MIPMAPS | MK_TEX_BUMP);
            part.mappingType = MK_MAP_BUMP_ENV;
        }
    }
    MKTextureSetContext("");
}

/** Creates and fills a device buffer; returns null when the device refuses it. */
template <typename Buffer>
static Buffer *MKMakeBuffer(const std::vector<uint8_t> &bytes)
{
    // An empty byte array counts as a failure here, so a caller with an optional buffer must test
    // for emptiness first, as MKModelCommit does for the skin.
    Buffer *buffer = nullptr;
    if (!g_pD3DDevice || bytes.empty())
        return nullptr;
    uint32_t usage = GFX_USAGE_WRITEONLY;
    GfxResult r;
    if constexpr (std::is_same_v<Buffer, GfxIndexBuffer>)
        r = g_pD3DDevice->CreateIndexBuffer((uint32_t)bytes.size(), usage, GFX_FMT_INDEX16, GFX_POOL_MANAGED, &buffer);
    else
        r = g_pD3DDevice->CreateVertexBuffer((uint32_t)bytes.size(), usage, 0, GFX_POOL_MANAGED, &buffer);
    if (r != GFX_OK || !buffer)
        return nullptr;
    uint8_t *data = nullptr;
    MKLockDevice();
    if (buffer->Lock(0, 0, &data, 0) == GFX_OK) {
        memcpy(data, bytes.data(), bytes.size());
        buffer->Unlock();
    }
    MKUnlockDevice();
    return buffer;
}

/** The common start of every reader: a table, the key, and a clone when the key is loaded. */
static int MKReaderStart(const char *name, uint32_t *key, int *firstTexture)
{
    // Returns 0 when the key is new and the reader should go on, a handle when a clone was made,
    // and -1 when the model was found but could not be copied.
    if (!MKModelTableReady()) {
        MKPrintf(5, "Model list not allocated: using default max model count : %d\n", 2048);
        MKModelTableInit(2048);
    }
    // The key goes back through the pointer, because the caller stores the same value in the new
    // record.
    if (!*key)
        *key = MKSHash(name ? name : "");
    int found = MKModelFind(*key);
    if (!found)
        return 0;
    int copy = MKModelCopy(found, 0);
    MKModel *m = MKModelGetRecord(copy);
    if (m && firstTexture)
        *firstTexture = m->partCount > 0 && m->parts ? m->parts[0].texture : 0;
    return copy ? copy : -1;
}

/** Takes a record and builds the model of a checked description. */
static int MKModelCommit(MKModelBuild &b, int *firstTexture, const char *name, uint32_t userFlags, uint32_t key)
{
    size_t bytes = b.vertices.size();
    GfxVertexBuffer *vb = MKMakeBuffer<GfxVertexBuffer>(b.vertices);
    if (!vb) {
        MKPrintf(3, "Unable to create vertex buffer (%d bytes) for model %s\n", (int)bytes, name ? name : "");
        return 0;
    }
    GfxIndexBuffer *ib = MKMakeBuffer<GfxIndexBuffer>(b.indices);
    GfxVertexBuffer *sb = b.skin.empty() ? nullptr : MKMakeBuffer<GfxVertexBuffer>(b.skin);
    // The record is taken last, once the buffers exist, so a failure up to here only has to
    // release buffers.
    int h = ib && (b.skin.empty() || sb) ? MKModelAlloc() : 0;
    if (!h) {
        if (!ib || (!b.skin.empty() && !sb))
            MKPrintf(3, "Unable to create vertex buffer (%d bytes) for model %s\n", (int)b.indices.size(),
                     name ? name : "");
        vb->Release();
        if (ib)
            ib->Release();
        if (sb)
            sb->Release();
        return 0;
    }
    MKModel *m = MKModelGetRecord(h);
    *m = MKModel{};
    // The key has to be in the record before MKModelIndexKey is called, as that call gets nothing
    // but the handle.
    m->nameKey = key;
    MKModelIndexKey(h);
    MKModelShared *shared = static_cast<MKModelShared *>(XAlloc(sizeof(MKModelShared)));
    *shared = MKModelShared{};
    // The buffers, parts, vertex copy and bones are recorded in this shared block, which starts
    // with the new model as its one user.
    shared->refs = 1;
    shared->vertexBuffer = m->vertexBuffer = vb;
    shared->indexBuffer = m->indexBuffer = ib;
    shared->skinBuffer = m->skinBuffer = sb;
    // A CPU copy is kept only when vertices may be processed in software or the model is skinned.
    if ((g_mkDevice.behaviour & GFX_CREATE_SOFTWARE_VERTEXPROCESSING) || b.skinType)
        shared->vertexCopy = m->vertexCopy = static_cast<uint8_t *>(XAllocCopy(b.copy.data(), b.copy.size()));
    m->partCount = (int32_t)b.parts.size();
    if (!b.parts.empty())
        m->parts = static_cast<MKModelPart *>(XAllocCopy(b.parts.data(), sizeof(MKModelPart) * b.parts.size()));
    shared->parts = m->parts;
    shared->partCount = m->partCount;
    m->shared = shared;
    m->flags = b.modelFlags;
    m->vertexFlags = b.vertexFlags;
    m->vertexFormat = b.vertexFormat;
    m->vertexSize = b.vertexSize;
    m->userKey = key;
    m->userFlags = userFlags;
    uint32_t override = MKGetModelLightGroupsOverride();
    m->lightGroups = override ? override : b.lightGroups;
    m->skinType = b.skinType;
    m->triangleStat = b.triangleStat;
    m->box1 = b.box1;
    m->box2 = b.box2;
    m->pivot = b.pivot;
    if (!b.bones.empty()) {
        // The copy lives at a new address, so the area pointers are set here and not in
        // MKOldBones.
        shared->bones = static_cast<MKBoneList *>(XAllocCopy(b.bones.data(), b.bones.size()));
        MKBoneList *list = shared->bones;
        list->nodes = reinterpret_cast<MKBoneNode *>(list + 1);
        list->outputs = reinterpret_cast<MKMatrix *>(list->nodes + list->nodeCount);
        list->tracks = reinterpret_cast<MKBoneTrack *>(list->outputs + list->nodeCount);
        list->steps = reinterpret_cast<MKBoneStep *>(list->tracks + list->trackCount);
        list->keys = reinterpret_cast<MKBoneKey *>(list->steps + list->stepCount);
        // The model gets its own header and output matrices. After the header is copied only
        // outputs is redirected; nodes, tracks, steps and keys still point into the shared block,
        // which must therefore outlive this one.
        MKBoneList *own = static_cast<MKBoneList *>(
            XAlloc(sizeof(MKBoneList) + sizeof(MKMatrix) * (size_t)list->nodeCount));
        *own = *list;
        own->outputs = reinterpret_cast<MKMatrix *>(own + 1);
        for (int i = 0; i < own->nodeCount; i++)
            own->outputs[i] = MKIdentityMatrix;
        m->bones = own;
    }
    if (!b.nodeNames.empty() && (b.kind != 0 || b.skinType)) {
        m->nodeNames = static_cast<uint8_t *>(XAllocCopy(b.nodeNames.data(), b.nodeNames.size()));
        m->nodeNameSize = (uint32_t)b.nodeNames.size();
    }
    if (b.kind == 0 && b.skinType)
        MKModelSetSkinnedBounds(h, 1);
    MKLoadPartTextures(m, b, name);
    if (firstTexture)
        *firstTexture = m->partCount > 0 ? m->parts[0].texture : 0;

    // Finish.
    m->vertexCount = b.vertexCount;
    m->levelDistance = 1e23f;
    m->axis1 = Vector4(1, 0, 0, 0);
    m->axis2 = Vector4(0, 1, 0, 0);
    m->alpha = 1.0f;
    m->partWord = 1;
    const uint32_t far[3] = {0x4CEB79A3u, 0x4F0BD038u, 0x4F4E0A6Au};
    memcpy(m->lastLit, far, sizeof(far));
    m->scaleWord = 1.0f;
    // The sphere is centred on the box, but its radius reaches to the farthest vertex, not to a
    // box corner, so it is usually tighter. Squared lengths are compared and one root is taken at
    // the end.
    Vector4 centre = m->box1.Add(m->box2).Scale(0.5f);
    float largest = 0.0f;
    for (const Vector4 &p : b.positions) {
        float d = p.Subtract(centre).LengthSquared();
        if (d > largest)
            largest = d;
    }
    m->sphere = Vector4(centre.x, centre.y, centre.z, sqrtf(largest));
    // Has to follow the sphere; the pivot's fourth component then holds the radius.
    if (b.pivotIsSphere)
        m->pivot = m->sphere;
    m->engineWord = -1;
    // The hook and the scene pass come last, so that both see a finished record.
    MKModelAnnounceLoaded(h, name);
    MKModelAddToScenePass(h);
    return h;
}

/* ---- Entries ---------------------------------------------------------------------------------- */

static int MKIsNewStyle(const uint8_t *p, size_t size)
{
    // In an old-style image the word at 8 is the vertex byte count, which cannot be 0 in a valid
    // one, so the two forms are not confused.
    return size >= 12 && MKGetU32(p, 4) == MK_NEW_STYLE_MAGIC && MKGetU32(p, 8) == 0;
}

int MKModelParseNew(const void *image, size_t size, int *firstTexture, const char *name, uint32_t userFlags,
                    uint32_t key)
{
    // The lookup comes before the image is examined, so a model already loaded is cloned even if
    // the image is null or damaged.
    int clone = MKReaderStart(name, &key, firstTexture);
    if (clone)
        return clone > 0 ? clone : 0;
    MKModelBuild b{};
    if (!image || !MKReadNew(static_cast<const uint8_t *>(image), size, name, &b))
        return 0;
    return MKModelCommit(b, firstTexture, name, userFlags, key);
}

int MKModelParseOld(const void *image, size_t size, int *firstTexture, const char *name, uint32_t userFlags,
                    uint32_t key, const void *vertexData, size_t vertexBytes, const void *indexData, size_t indexBytes)
{
    int clone = MKReaderStart(name, &key, firstTexture);
    if (clone)
        return clone > 0 ? clone : 0;
    // The braces zero the plain fields, which the readers rely on: they add bits to the flags and
    // leave unused fields alone.
    MKModelBuild b{};
    b.key = key;
    const uint8_t *p = static_cast<const uint8_t *>(image);
    // Separate vertex data selects the split reader; otherwise the image must hold everything.
    int ok = !p           ? MKCorrupt(name)
             : vertexData ? MKReadSplit(p, size, static_cast<const uint8_t *>(vertexData), vertexBytes,
                                        static_cast<const uint8_t *>(indexData), indexBytes, name, &b)
                          : MKReadOld(p, size, name, &b);
    if (!ok)
        return 0;
    return MKModelCommit(b, firstTexture, name, userFlags, key);
}

int MKModelParseSplit(const void *image, size_t size, int *firstTexture, const char *name, uint32_t userFlags,
                      uint32_t key, const void *vertexData, size_t vertexBytes, const void *indexData,
                      size_t indexBytes)
{
    // The form is decided by the content, not by the file extension.
    if (image && MKIsNewStyle(static_cast<const uint8_t *>(image), size))
        return MKModelParseNew(image, size, firstTexture, name, userFlags, key);
    return MKModelParseOld(image, size, firstTexture, name, userFlags, key, vertexData, vertexBytes, indexData,
                           indexBytes);
}

static std::string MKModelFileName(const char *name, uint32_t flags, const char *extension)
{
    // Bit 0 says that the name already includes its path, so only the extension is added.
    if (flags & 1)
        return std::string(name) + extension;
    return std::string(MKGetModelPath()) + "\\" + name + extension;
}

int MKLoadModel(const char *name, int *firstTexture, uint32_t flags)
{
    if (!name)
        return 0;
    // The key comes from the bare name, without path or extension, so the same name finds the
    // loaded model whichever file it came from.
    uint32_t key = MKSHash(name);
    static const char *const kExtensions[3] = {".ngm", ".xbm", ".xbs"};
    for (const char *extension : kExtensions) {
        void *block = nullptr;
        uint32_t size = XAllocAndReadQuiet(MKModelFileName(name, flags, extension).c_str(), &block);
        if (!size)
            continue;
        // The first file that can be read decides the result. If it is corrupt the answer is 0,
        // and the remaining extensions are not tried.
        int h = MKModelParseSplit(block, size, firstTexture, name, 0, key, nullptr, 0, nullptr, 0);
        XFree(block);
        return h;
    }
    void *vtx = nullptr, *xbx = nullptr, *hdr = nullptr;
    // Each file is read only if the one before it had data, so a missing .vtx ends the search
    // after one attempt.
    uint32_t vBytes = XAllocAndReadQuiet(MKModelFileName(name, flags, ".vtx").c_str(), &vtx);
    uint32_t iBytes = vBytes ? XAllocAndReadQuiet(MKModelFileName(name, flags, ".xbx").c_str(), &xbx) : 0;
    uint32_t hBytes = iBytes ? XAllocAndReadQuiet(MKModelFileName(name, flags, ".hdr").c_str(), &hdr) : 0;
    int h = 0;
    if (hBytes)
        h = MKModelParseSplit(hdr, hBytes, firstTexture, name, 0, key, vtx, vBytes, xbx, iBytes);
    // Also reached when only some files were read; the pointers of the others are still null, and
    // XFree has to accept that.
    XFree(vtx);
    XFree(xbx);
    XFree(hdr);
    return h;
}

int MKLoadModelImage(const char *fileName)
{
    void *block = nullptr;
    uint32_t size = fileName ? XAllocAndReadQuiet(fileName, &block) : 0;
    if (!size)
        return 0;
    // Key 0 makes the reader hash the full file name, so a model loaded here does not share a key
    // with the same model loaded by bare name through MKLoadModel.
    int h = MKModelParseSplit(block, size, nullptr, fileName, 0, 0, nullptr, 0, nullptr, 0);
    XFree(block);
    return h;
}
