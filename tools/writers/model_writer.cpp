/** @file model_writer.cpp Writers of new-style, old-style, split and mesh model data. */
#include "tools/writers/model_writer.h"

#include "tools/writers/byte_writer.h"

/** Position and normal as six floats, the normal at normalAt from the position. */
static void PutPositionNormal(ByteWriter &w, size_t at, const float *position, const float *normal, size_t normalAt)
{
    // Every caller passes 12 as normalAt, so the two vectors fill 24 bytes without a gap.
    for (int k = 0; k < 3; k++) {
        w.F32(at + 4 * (size_t)k, position[k]);
        w.F32(at + normalAt + 4 * (size_t)k, normal[k]);
    }
}

NgmPart NgmPlainPart(uint32_t firstVertex, uint32_t vertexCount, uint32_t firstIndex, int32_t triangles,
                     const std::string &base)
{
    // The braces zero the plain fields, which have no defaults of their own; offsets, colour, rate
    // and palette rely on this.
    NgmPart p{};
    p.firstVertex = firstVertex;
    p.vertexCount = vertexCount;
    p.firstIndex = firstIndex;
    p.primitiveCount = triangles;
    p.vertexFlags = 1 | 2 | 4;
    p.base = base;
    p.transform1[0] = p.transform1[1] = 1.0f;
    p.transform2[0] = p.transform2[1] = 1.0f;
    return p;
}

// Writes a fixed header and node-name table, then parts, vertices and indices back to back. Each
// section's start follows from the counts before it, so a record size changed in one place must be
// changed in the offsets too.
std::vector<uint8_t> BuildNgm(const NgmModel &m)
{
    ByteWriter w;
    // Parts start where the name table ends: 0x50 + 256 * 128 = 0x8050. Two parts and four
    // vertices put the vertices at 32848 + 504 = 33352 and the indices at 33352 + 352 = 33704.
    const size_t partsAt = 0x8050, vAt = partsAt + 252 * m.parts.size(), iAt = vAt + 88 * m.vertices.size();
    w.Reserve(iAt + 2 * m.indices.size());
    w.U32(0x04, 0xF000BA70u);
    w.U32(0x10, m.lightGroups);
    w.F32(0x14, m.levelDistance);
    // These are element counts, unlike the old-style header, which holds vertex and index sizes in
    // bytes.
    w.U32(0x18, (uint32_t)m.vertices.size());
    w.U32(0x1C, (uint32_t)m.indices.size());
    w.U32(0x20, (uint32_t)m.parts.size());
    w.U32(0x24, (uint32_t)m.nodeNames.size());
    for (int i = 0; i < 6; i++)
        w.F32(0x28 + 4 * (size_t)i, m.box[i]);
    for (int i = 0; i < 3; i++)
        w.F32(0x40 + 4 * (size_t)i, m.pivot[i]);
    // A name beyond the 256th would land on the part records.
    for (size_t i = 0; i < m.nodeNames.size() && i < 256; i++)
        w.Text(0x50 + 128 * i, m.nodeNames[i], 127);
    for (size_t i = 0; i < m.parts.size(); i++) {
        const NgmPart &p = m.parts[i];
        size_t at = partsAt + 252 * i;
        w.U32(at + 0x04, p.firstVertex);
        w.U32(at + 0x08, p.vertexCount);
        w.U32(at + 0x0C, p.firstIndex);
        w.U32(at + 0x10, (uint32_t)p.primitiveCount);
        w.U32(at + 0x14, p.flags);
        w.U32(at + 0x18, p.vertexFlags);
        w.U32(at + 0x1C, p.colour);
        // Each text width reaches exactly to the next field, here 0x20 + 32 = 0x40, so a wider
        // name would run into its neighbour.
        w.Text(at + 0x20, p.base, 32);
        w.U32(at + 0x40, p.rate);
        // Files hold offsets before scales.
        w.F32(at + 0x44, p.transform1[2]);
        w.F32(at + 0x48, p.transform1[3]);
        w.F32(at + 0x4C, p.transform1[0]);
        w.F32(at + 0x50, p.transform1[1]);
        w.Text(at + 0x54, p.chrome, 36);
        w.F32(at + 0x78, p.chromeParam);
        w.Text(at + 0x7C, p.bump, 36);
        w.F32(at + 0xA0, p.transform2[2]);
        w.F32(at + 0xA4, p.transform2[3]);
        w.F32(at + 0xA8, p.transform2[0]);
        w.F32(at + 0xAC, p.transform2[1]);
        w.Text(at + 0xB0, p.lightMap, 32);
        w.F32(at + 0xD0, p.specularExponent);
        w.U32(at + 0xD4, p.word);
        w.U32(at + 0xD8, p.paletteCount);
        // All 16 slots are written whatever paletteCount says, which fills the record up to 0xDC +
        // 32 = 252 bytes.
        for (int k = 0; k < 16; k++)
            w.U16(at + 0xDC + 2 * (size_t)k, p.palette[k]);
    }
    for (size_t i = 0; i < m.vertices.size(); i++) {
        const NgmVertex &v = m.vertices[i];
        // The stride stays 88 because every attribute is written, even those a part's vertexFlags
        // leave out.
        size_t at = vAt + 88 * i;
        PutPositionNormal(w, at, v.position, v.normal, 0x0C);
        w.F32(at + 0x20, v.uv1[0]);
        w.F32(at + 0x24, v.uv1[1]);
        w.F32(at + 0x28, v.uv2[0]);
        w.F32(at + 0x2C, v.uv2[1]);
        for (int k = 0; k < 4; k++) {
            w.U16(at + 0x30 + 2 * (size_t)k, v.registers[k]);
            w.F32(at + 0x38 + 4 * (size_t)k, v.weights[k]);
            w.F32(at + 0x48 + 4 * (size_t)k, v.extra[k]);
        }
    }
    for (size_t i = 0; i < m.indices.size(); i++)
        w.U16(iAt + 2 * i, m.indices[i]);
    return w.bytes;
}

// The 40-byte vertex shared by old-style images and the split form.
static void PutOldVertex(ByteWriter &w, size_t at, const OldVertex &v)
{
    PutPositionNormal(w, at, v.position, v.normal, 12);
    // OldVertex has no fields for these two words, so every vertex gets the same constants.
    w.U32(at + 24, 0xFFFFFFFFu);
    w.U32(at + 28, 0xFF000000u);
    w.F32(at + 32, v.uv[0]);
    w.F32(at + 36, v.uv[1]);
}

// Lays out header, model header, parts, vertices, indices, skin and tail in that order. The first
// three take their sizes from the model, so shorter header and part forms can be written by
// setting headerSize, modelHeaderSize and partSize.
std::vector<uint8_t> BuildOldModel(const OldModel &m)
{
    ByteWriter w;
    // With the default sizes, one part, four vertices and six indices: parts at 52 + 48 = 100,
    // vertices at 260, indices at 420 and skin at 432. Four skin records then put the tail at 528.
    const size_t A = m.headerSize, partsAt = A + m.modelHeaderSize, vAt = partsAt + m.partSize * m.parts.size(),
                 iAt = vAt + 40 * m.vertices.size(), sAt = iAt + 2 * m.indices.size(),
                 tailAt = sAt + 24 * m.skin.size();
    w.Reserve(tailAt + m.tail.size());
    w.U32(0x00, 0xF000BAAAu);
    w.U32(0x04, (uint32_t)A);
    w.U32(0x08, (uint32_t)(40 * m.vertices.size()));
    w.U32(0x0C, (uint32_t)(2 * m.indices.size()));
    w.U32(0x10, m.flags);
    w.F32(0x14, m.levelDistance);
    w.U32(0x18, m.modelHeaderSize);
    w.U32(0x1C, m.partSize);
    // Optional words are written only if the header reaches past them; otherwise they would fall
    // inside the model header at A.
    if (A > 0x20)
        w.U32(0x20, m.skinWord);
    // The three counts go together: a header of 0x2C bytes gets none of them, one of 0x30 gets all
    // three.
    if (A > 0x2C) {
        w.U32(0x24, m.tracks);
        w.U32(0x28, m.steps);
        w.U32(0x2C, m.keys);
    }
    if (A > 0x30)
        w.U32(0x30, m.lightGroups);
    w.U32(A, (uint32_t)m.parts.size());
    for (int i = 0; i < 6; i++)
        w.F32(A + 4 + 4 * (size_t)i, m.box[i]);
    // A shorter model header has no room for the pivot, which would end inside the first part.
    if (m.modelHeaderSize >= 0x30)
        for (int i = 0; i < 3; i++)
            w.F32(A + 0x20 + 4 * (size_t)i, m.pivot[i]);
    for (size_t i = 0; i < m.parts.size(); i++) {
        const OldPart &p = m.parts[i];
        size_t at = partsAt + m.partSize * i;
        w.U32(at + 0x00, p.firstVertex);
        w.U32(at + 0x04, p.vertexCount);
        w.U32(at + 0x08, p.firstIndex);
        w.U32(at + 0x0C, (uint32_t)p.primitiveCount);
        w.Text(at + 0x10, p.base, 32);
        w.Text(at + 0x30, p.chrome, 32);
        w.Text(at + 0x50, p.bump, 32);
        w.U32(at + 0x70, p.colour);
        w.F32(at + 0x74, p.chromeParam);
        w.U32(at + 0x7C, p.flags);
        w.U8(at + 0x80, p.rate);
        for (int k = 0; k < 4; k++) {
            // The cast keeps the bits of negative values, so -1 is stored as 0xFFFF. The order is
            // that of the struct, without the swap BuildNgm makes.
            w.U16(at + 0x84 + 2 * (size_t)k, (uint16_t)p.transform1[k]);
            // The second transform ends at 0x94; in a 0x90-byte record it would spill four bytes
            // into the next part.
            if (m.partSize > 0x90)
                w.U16(at + 0x8C + 2 * (size_t)k, (uint16_t)p.transform2[k]);
        }
    }
    for (size_t i = 0; i < m.vertices.size(); i++)
        PutOldVertex(w, vAt + 40 * i, m.vertices[i]);
    for (size_t i = 0; i < m.indices.size(); i++)
        w.U16(iAt + 2 * i, m.indices[i]);
    // A skin record is four 16-bit registers and four floats, 24 bytes. The number written is that
    // of m.skin, so the caller must keep it in step with the vertices.
    for (size_t i = 0; i < m.skin.size(); i++) {
        for (int k = 0; k < 4; k++) {
            w.U16(sAt + 24 * i + 2 * (size_t)k, m.skin[i].registers[k]);
            w.F32(sAt + 24 * i + 8 + 4 * (size_t)k, m.skin[i].weights[k]);
        }
    }
    // The tail is copied as it stands, so its records must already agree with skinWord, tracks,
    // steps and keys.
    w.Bytes(tailAt, m.tail.data(), m.tail.size());
    return w.bytes;
}

std::vector<uint8_t> OldPaletteTail(const std::vector<std::vector<uint16_t>> &palettes,
                                    const std::vector<std::string> &nodeNames)
{
    ByteWriter w;
    size_t at = 0;
    for (const std::vector<uint16_t> &p : palettes) {
        w.U32(at, (uint32_t)p.size());
        // A palette record is a count and 16 slots, 4 + 32 = 36 bytes; a 17th entry would
        // overwrite the next record.
        for (size_t k = 0; k < p.size() && k < 16; k++)
            w.U16(at + 4 + 2 * k, p[k]);
        at += 36;
    }
    // S counts the bytes after the size word itself. One palette and two names give S = 8 + 264 =
    // 272 and a tail of 36 + 4 + 272 = 312 bytes.
    uint32_t S = 8 + 132 * (uint32_t)nodeNames.size();
    w.U32(at, S);
    w.U32(at + 8, (uint32_t)nodeNames.size());
    for (size_t i = 0; i < nodeNames.size(); i++)
        w.Text(at + 12 + 132 * i, nodeNames[i], 127);
    w.Reserve(at + 4 + S);
    return w.bytes;
}

// Fills three separate buffers: part table, vertices and indices. The header stores only the part
// count, so the vertex and index counts follow from the sizes of the other two, at 40 and 2 bytes
// each.
SplitFiles BuildSplitModel(const std::vector<SplitPart> &parts, const float box[6],
                           const std::vector<OldVertex> &vertices, const std::vector<uint16_t> &indices)
{
    SplitFiles f;
    ByteWriter h;
    h.U32(0, (uint32_t)parts.size());
    for (int i = 0; i < 6; i++)
        h.F32(4 + 4 * (size_t)i, box[i]);
    for (size_t i = 0; i < parts.size(); i++) {
        const SplitPart &p = parts[i];
        size_t at = 0x1C + 96 * i;
        h.U32(at + 0x00, p.firstVertex);
        h.U32(at + 0x04, p.vertexCount);
        h.U32(at + 0x08, p.firstIndex);
        h.U32(at + 0x0C, (uint32_t)p.primitiveCount);
        h.U32(at + 0x10, p.flags);
        // Any nonzero marker gives the same word; its value is not stored.
        h.U32(at + 0x14, p.marker ? 0x00FDABEDu : 0);
        h.Text(at + 0x18, p.base, 24);
        h.Text(at + 0x30, p.chrome, 20);
        h.F32(at + 0x44, p.chromeParam);
        h.Text(at + 0x48, p.bump, 24);
    }
    // With no parts the header is still 0x1C bytes: the count and the box.
    h.Reserve(0x1C + 96 * parts.size());
    f.hdr = h.bytes;
    ByteWriter v;
    for (size_t i = 0; i < vertices.size(); i++)
        PutOldVertex(v, 40 * i, vertices[i]);
    f.vtx = v.bytes;
    ByteWriter x;
    for (size_t i = 0; i < indices.size(); i++)
        x.U16(2 * i, indices[i]);
    f.xbx = x.bytes;
    return f;
}

std::vector<uint8_t> BuildMeshDescription(const MeshDescription &m)
{
    ByteWriter w;
    // One long material, four vertices, four indices and one part place these sections at 480,
    // 688, 696 and 788.
    const size_t stride = m.form == 0 ? 172 : 444, vAt = 0x24 + stride * m.materials.size(),
                 iAt = vAt + 52 * m.vertices.size(), pAt = iAt + 2 * m.indices.size(), nAt = pAt + 92 * m.parts.size();
    w.Reserve(nAt + 248 * m.nodeNames.size());
    w.U32(0x00, m.form);
    w.U32(0x04, (uint32_t)m.vertices.size());
    w.U32(0x08, (uint32_t)m.indices.size());
    w.U32(0x0C, (uint32_t)m.parts.size());
    w.U32(0x10, (uint32_t)m.nodeNames.size());
    w.U32(0x14, (uint32_t)m.materials.size());
    for (int i = 0; i < 3; i++)
        w.F32(0x18 + 4 * (size_t)i, m.pivot[i]);
    // Form 0 skips the loop, so its 172-byte records keep their space but receive no names from
    // the materials.
    for (size_t i = 0; i < m.materials.size() && m.form != 0; i++) {
        size_t at = 0x24 + stride * i;
        // Widths are written as the distance to the next field, so moving an offset means changing
        // the width before it.
        w.Text(at + 0x30, m.materials[i].base, 0xB4 - 0x30);
        w.Text(at + 0xB4, m.materials[i].chrome, 0x134 - 0xB4);
        w.F32(at + 0x134, m.materials[i].chromeParam);
        w.Text(at + 0x138, m.materials[i].bump, 444 - 0x138);
    }
    for (size_t i = 0; i < m.vertices.size(); i++) {
        const MeshVertex &v = m.vertices[i];
        size_t at = vAt + 52 * i;
        PutPositionNormal(w, at, v.position, v.normal, 12);
        w.F32(at + 0x18, v.uv[0]);
        w.F32(at + 0x1C, v.uv[1]);
        for (int k = 0; k < 4; k++) {
            w.U8(at + 0x20 + (size_t)k, v.bones[k]);
            w.F32(at + 0x24 + 4 * (size_t)k, v.weights[k]);
        }
    }
    for (size_t i = 0; i < m.indices.size(); i++)
        w.U16(iAt + 2 * i, m.indices[i]);
    for (size_t i = 0; i < m.parts.size(); i++) {
        const MeshPart &p = m.parts[i];
        size_t at = pAt + 92 * i;
        w.U32(at + 0x00, p.material);
        w.U32(at + 0x04, p.firstIndex);
        w.U32(at + 0x08, (uint32_t)p.primitiveCount);
        w.U32(at + 0x10, p.vertexCount);
        w.U32(at + 0x18, p.paletteCount);
        // Palette entries take 32 bits here, against 16 in the new-style part, and end the 92-byte
        // record.
        for (int k = 0; k < 16; k++)
            w.U32(at + 0x1C + 4 * (size_t)k, p.palette[k]);
    }
    // The name sits 0x10 bytes into a 248-byte node record; no other field of the record is set
    // here.
    for (size_t i = 0; i < m.nodeNames.size(); i++)
        w.Text(nAt + 248 * i + 0x10, m.nodeNames[i], 127);
    return w.bytes;
}
