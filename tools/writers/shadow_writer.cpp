/** @file shadow_writer.cpp Shadow proxy blocks and occluder entries. */
#include "tools/writers/shadow_writer.h"

#include "tools/writers/byte_writer.h"

// Points, faces, edges and bone names follow one another from 0x50 without gaps, so the order of
// the loops is the layout. The header pairs each of the first three counts with its record size
// (16, 32, 16), which must match the steps of at below. A box of 8 points has its faces at 0x50 +
// 128 = 208.
std::vector<uint8_t> BuildShadowProxy(const ShadowProxy &p)
{
    ByteWriter w;
    const uint32_t pointsAt = 0x50;
    w.U32(0x04, pointsAt);
    w.U32(0x08, p.owner);
    w.U32(0x10, (uint32_t)p.points.size());
    w.U32(0x14, 16);
    w.U32(0x18, (uint32_t)p.faces.size());
    w.U32(0x1C, 32);
    w.U32(0x20, (uint32_t)p.edges.size());
    w.U32(0x24, 16);
    w.U32(0x30, p.identifier);
    // The count sits in the low half under a fixed upper half, so three bones give 0xB02E0003;
    // without bones the whole word is 0.
    w.U32(0x4C, p.bones.empty() ? 0 : 0xB02E0000u | (uint32_t)p.bones.size());
    size_t at = pointsAt;
    for (const ProxyPoint &q : p.points) {
        w.F32(at, q.x);
        w.F32(at + 4, q.y);
        w.F32(at + 8, q.z);
        w.U32(at + 12, q.bone);
        at += 16;
    }
    for (const ProxyFace &f : p.faces) {
        for (int i = 0; i < 4; i++)
            w.F32(at + 4 * i, f.plane[i]);
        for (int i = 0; i < 3; i++)
            w.U32(at + 16 + 4 * i, f.points[i]);
        w.U32(at + 28, 0);
        at += 32;
    }
    for (const ProxyEdge &e : p.edges) {
        w.U32(at, e.points[0]);
        w.U32(at + 4, e.points[1]);
        w.U32(at + 8, e.faces[0]);
        w.U32(at + 12, e.faces[1]);
        at += 16;
    }
    for (const std::string &name : p.bones) {
        w.Text(at, name, 124);
        // The zero word fills the 128-byte record and ends even a name that uses the full 124
        // bytes.
        w.U32(at + 124, 0);
        at += 128;
    }
    w.Reserve(at);
    return w.bytes;
}

ShadowProxy BoxShadowProxy(const float lo[3], const float hi[3])
{
    ShadowProxy p;
    // The bits of a corner's number choose high or low along x, y and z: corner 5 is high x, low
    // y, high z. The side table below relies on this numbering.
    for (int i = 0; i < 8; i++)
        p.points.push_back({i & 1 ? hi[0] : lo[0], i & 2 ? hi[1] : lo[1], i & 4 ? hi[2] : lo[2], 0});
    // Each side as two triangles wound so that their normal points out of the box.
    struct Side {
        int a, b, c, d; ///< corners in order around the side
        float n[3];
        int axis, high;
    };
    static const Side sides[6] = {{0, 4, 6, 2, {-1, 0, 0}, 0, 0}, {1, 3, 7, 5, {1, 0, 0}, 0, 1},
                                  {0, 1, 5, 4, {0, -1, 0}, 1, 0}, {2, 6, 7, 3, {0, 1, 0}, 1, 1},
                                  {0, 2, 3, 1, {0, 0, -1}, 2, 0}, {4, 5, 7, 6, {0, 0, 1}, 2, 1}};
    for (const Side &s : sides) {
        const float level = s.high ? hi[s.axis] : lo[s.axis];
        // With a high side at 2, d is -2; with a low side at -1, the normal is -1 and d is -1, so
        // 1 - 1 = 0.
        const float d = s.high ? -level : level; // n . p + d = 0 on the side
        ProxyFace f1{{s.n[0], s.n[1], s.n[2], d}, {(uint32_t)s.a, (uint32_t)s.b, (uint32_t)s.c}};
        ProxyFace f2{{s.n[0], s.n[1], s.n[2], d}, {(uint32_t)s.a, (uint32_t)s.c, (uint32_t)s.d}};
        p.faces.push_back(f1);
        p.faces.push_back(f2);
    }
    // Edges: every triangle side once, with the faces on either side.
    for (uint32_t f = 0; f < p.faces.size(); f++) {
        for (int k = 0; k < 3; k++) {
            uint32_t a = p.faces[f].points[k], b = p.faces[f].points[(k + 1) % 3];
            bool known = false;
            // Neighbouring triangles run along their shared side in opposite directions, so a
            // known edge is found with its ends swapped. The second face then replaces the 0xFFFF
            // placeholder. The box gives 18 edges: its own 12 and 6 diagonals.
            for (ProxyEdge &e : p.edges)
                if (e.points[0] == b && e.points[1] == a) {
                    e.faces[1] = f;
                    known = true;
                }
            if (!known)
                p.edges.push_back({{a, b}, {f, 0xFFFF}});
        }
    }
    return p;
}

std::vector<uint8_t> BuildOccluderEntry(const OccluderEntry &e)
{
    ByteWriter w;
    w.Reserve(0x338);
    w.U32(0x000, e.pointCountOverride != 0xFFFFFFFFu ? e.pointCountOverride : (uint32_t)e.points.size());
    size_t at = 0x004;
    for (const auto &p : e.points) {
        // Point records may fill 0x004 up to the flags at 0x304, which is room for 48 of 16 bytes;
        // further points are not written.
        if (at + 16 > 0x304)
            break;
        w.F32(at, p[0]);
        w.F32(at + 4, p[1]);
        w.F32(at + 8, p[2]);
        at += 16;
    }
    // Types 1, 2 and 3 become the single bits 2, 4 and 8; other types store no flag.
    const uint32_t flags = e.type == 1 ? 2u : e.type == 2 ? 4u : e.type == 3 ? 8u : 0u;
    w.U32(0x304, flags);
    w.U32(0x330, e.parent);
    w.U32(0x334, e.model);
    return w.bytes;
}
