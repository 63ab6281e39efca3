/** @file rig_figure_writer.cpp A figure on the humanoid rig and a crate, as scene blocks.
 *
 * The mesh is boxes in mesh-description units (the loader makes them hundreds of engine units,
 * as the bone matrices do skeleton units), z turned over as the skin turns it, each box following
 * one bone with full weight, so the pictures show the pose bone by bone.
 */
#include "tools/writers/rig_figure_writer.h"

#include <cmath>

#include "engine/core/mk_hash.h"
#include "tools/writers/model_writer.h"

namespace {

struct FigureBone {
    const char *name;
    int parent;
    float x, y, z; ///< rest translation relative to the parent
};

const FigureBone kFigure[FIGURE_BONES] = {
    {"BodyGenerator01:Hips", -1, 0.0f, 0.0f, 1.0f},
    {"BodyGenerator01:Head", FIGURE_HIPS, 0.0f, 0.0f, 0.7f},
    {"BodyGenerator01:Nose", FIGURE_HEAD, 0.15f, 0.0f, 0.05f},
    {"BodyGenerator01:LeftShoulder", FIGURE_HIPS, 0.0f, 0.25f, 0.5f},
    {"BodyGenerator01:LeftHand", FIGURE_LEFT_SHOULDER, 0.0f, 0.0f, -0.5f},
    {"BodyGenerator01:LeftFinger31", FIGURE_LEFT_HAND, 0.0f, 0.03f, -0.08f},
    {"BodyGenerator01:LeftFinger32", FIGURE_LEFT_HAND, 0.0f, -0.03f, -0.08f},
    {"BodyGenerator01:RightShoulder", FIGURE_HIPS, 0.0f, -0.25f, 0.5f},
    {"BodyGenerator01:RightHand", FIGURE_RIGHT_SHOULDER, 0.0f, 0.0f, -0.5f},
    {"BodyGenerator01:RightFinger31", FIGURE_RIGHT_HAND, 0.0f, 0.03f, -0.08f},
    {"BodyGenerator01:RightFinger32", FIGURE_RIGHT_HAND, 0.0f, -0.03f, -0.08f},
};

/** Bones from a table of names, parents and relative translations; unturned, so the absolute
 *  translation is the sum along the chain and bone space undoes it. */
std::vector<SkWriterBone> BonesOf(const FigureBone *table, int count)
{
    std::vector<SkWriterBone> bones((size_t)count);
    for (int i = 0; i < count; i++) {
        SkWriterBone &b = bones[(size_t)i];
        b.name = table[i].name;
        b.parent = table[i].parent;
        b.translation[0] = table[i].x;
        b.translation[1] = table[i].y;
        b.translation[2] = table[i].z;
        float at[3] = {0, 0, 0};
        for (int j = i; j >= 0; j = table[j].parent) {
            at[0] += table[j].x;
            at[1] += table[j].y;
            at[2] += table[j].z;
        }
        for (int k = 0; k < 3; k++)
            b.translationBoneSpace[k] = -at[k];
    }
    SkWriterLinkChildren(bones);
    return bones;
}

/** The absolute rest translation of a bone of the table. */
void RestOf(const FigureBone *table, int i, float out[3])
{
    out[0] = out[1] = out[2] = 0.0f;
    for (int j = i; j >= 0; j = table[j].parent) {
        out[0] += table[j].x;
        out[1] += table[j].y;
        out[2] += table[j].z;
    }
}

/** Boxes weighted to one palette entry each. */
struct SkinnedBoxes {
    MeshDescription mesh;

    /** A box between two skeleton-space corners, following palette entry bone. */
    void Box(const float a[3], const float b[3], int bone)
    {
        float lo[3], hi[3];
        for (int k = 0; k < 3; k++) {
            const float s = k == 2 ? -1.0f : 1.0f;
            lo[k] = std::fmin(a[k] * s, b[k] * s);
            hi[k] = std::fmax(a[k] * s, b[k] * s);
        }
        static const int kFaces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                                         {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
        static const float kNormals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, -1, 0}, {0, 1, 0}, {-1, 0, 0}, {1, 0, 0}};
        for (int f = 0; f < 6; f++) {
            const uint16_t first = (uint16_t)mesh.vertices.size();
            for (int c = 0; c < 4; c++) {
                const int corner = kFaces[f][c];
                MeshVertex v = {};
                v.position[0] = corner & 1 ? hi[0] : lo[0];
                v.position[1] = corner & 2 ? hi[1] : lo[1];
                v.position[2] = corner & 4 ? hi[2] : lo[2];
                for (int k = 0; k < 3; k++)
                    v.normal[k] = kNormals[f][k];
                v.uv[0] = c == 1 || c == 2 ? 1.0f : 0.0f;
                v.uv[1] = c >= 2 ? 1.0f : 0.0f;
                // Constants counted from 9, three per bone; the bone bytes lie in colour order, so
                // the first weight's bone is the third byte.
                v.bones[2] = (uint8_t)(9 + 3 * bone);
                v.weights[0] = 1.0f;
                mesh.vertices.push_back(v);
            }
            // One strip for the whole mesh (scene meshes are strips): each face a strip of four,
            // joined to the last by two repeated indices, which keeps every face's winding alike.
            if (!mesh.indices.empty())
                mesh.indices.insert(mesh.indices.end(), {mesh.indices.back(), first});
            mesh.indices.insert(mesh.indices.end(),
                                {first, (uint16_t)(first + 1), (uint16_t)(first + 3), (uint16_t)(first + 2)});
        }
    }
    /** A box of half width w around the segment from a to b (padded by w along it). */
    void Segment(const float a[3], const float b[3], float w, int bone)
    {
        float lo[3], hi[3];
        for (int k = 0; k < 3; k++) {
            lo[k] = std::fmin(a[k], b[k]) - w;
            hi[k] = std::fmax(a[k], b[k]) + w;
        }
        Box(lo, hi, bone);
    }
    std::vector<uint8_t> Build(const std::vector<std::string> &names)
    {
        mesh.materials = {{"base.tga", "", "", 0.0f}};
        MeshPart part = {};
        part.primitiveCount = (int32_t)mesh.indices.size(); // a strip counts its indices
        part.vertexCount = (uint32_t)mesh.vertices.size();
        part.paletteCount = (uint32_t)names.size();
        for (uint32_t i = 0; i < part.paletteCount; i++)
            part.palette[i] = i;
        mesh.parts = {part};
        mesh.nodeNames = names;
        return BuildMeshDescription(mesh);
    }
};

SkWriterKey KeyAt(float time, const float t[3], float angle, int axis)
{
    SkWriterKey k;
    k.time = time;
    for (int i = 0; i < 3; i++)
        k.translation[i] = t[i];
    k.rotation[axis] = std::sin(angle * 0.5f);
    k.rotation[3] = std::cos(angle * 0.5f);
    return k;
}

} // namespace

std::vector<SkWriterBone> RigFigureBones()
{
    return BonesOf(kFigure, FIGURE_BONES);
}

std::vector<SkWriterTrack> RigFigureTracks(float travel, float raise)
{
    std::vector<SkWriterTrack> tracks;
    for (int i = 0; i < FIGURE_BONES; i++) {
        SkWriterTrack t;
        t.bone = (uint32_t)i;
        const float rest[3] = {kFigure[i].x, kFigure[i].y, kFigure[i].z};
        const bool shoulder = i == FIGURE_LEFT_SHOULDER || i == FIGURE_RIGHT_SHOULDER;
        // A turn about y by -raise lifts the hanging arm (along -z) forward towards +x.
        for (int k = 0; k < 2; k++) {
            float at[3] = {rest[0], rest[1], rest[2]};
            if (i == FIGURE_HIPS)
                at[0] += travel * (float)k;
            t.keys.push_back(KeyAt((float)k, at, shoulder ? raise : 0.0f, 1));
        }
        tracks.push_back(t);
    }
    return tracks;
}

std::vector<SceneBlock> RigFigureBlocks(const std::string &name, float travel, float raise)
{
    SkinnedBoxes boxes;
    float hips[3], head[3], nose[3], shoulder[2][3], hand[2][3];
    RestOf(kFigure, FIGURE_HIPS, hips);
    RestOf(kFigure, FIGURE_HEAD, head);
    RestOf(kFigure, FIGURE_NOSE, nose);
    for (int s = 0; s < 2; s++) {
        RestOf(kFigure, s ? FIGURE_RIGHT_SHOULDER : FIGURE_LEFT_SHOULDER, shoulder[s]);
        RestOf(kFigure, s ? FIGURE_RIGHT_HAND : FIGURE_LEFT_HAND, hand[s]);
    }
    // Legs and body follow the hips; the head and the nose their own bones; arms their shoulders.
    for (int s = 0; s < 2; s++) {
        const float hip[3] = {0.0f, s ? -0.12f : 0.12f, hips[2]}, foot[3] = {0.0f, hip[1], 0.04f};
        boxes.Segment(hip, foot, 0.06f, FIGURE_HIPS);
    }
    const float neck[3] = {0.0f, 0.0f, shoulder[0][2]};
    const float body[2][3] = {{-0.08f, -0.2f, hips[2]}, {0.08f, 0.2f, neck[2]}};
    boxes.Box(body[0], body[1], FIGURE_HIPS);
    boxes.Segment(head, head, 0.11f, FIGURE_HEAD);
    boxes.Segment(nose, nose, 0.04f, FIGURE_NOSE);
    for (int s = 0; s < 2; s++) {
        boxes.Segment(shoulder[s], hand[s], 0.045f, s ? FIGURE_RIGHT_SHOULDER : FIGURE_LEFT_SHOULDER);
        boxes.Segment(hand[s], hand[s], 0.05f, s ? FIGURE_RIGHT_HAND : FIGURE_LEFT_HAND);
    }
    std::vector<std::string> names;
    for (const FigureBone &b : kFigure)
        names.push_back(b.name);
    const uint32_t key = MKSHash(name.c_str());
    SceneBlock skeleton{"CSF", name, BuildSkeletonFile(RigFigureBones())};
    SceneBlock model{"XBS", name + "_mesh", boxes.Build(names)};
    model.word = key;
    SceneBlock pose{"MCA", name + "_pose",
                    BuildPackedAnimation(name + "_pose", false, 1.0f, RigFigureTracks(travel, raise))};
    pose.word = key;
    return {skeleton, model, pose};
}

namespace {

const FigureBone kCrate[2] = {{"crate", -1, 0.0f, 0.0f, 0.0f}, {"crate_end", 0, 0.5f, 0.0f, 0.0f}};

} // namespace

std::vector<SkWriterTrack> RigCrateTracks()
{
    std::vector<SkWriterTrack> tracks;
    for (int i = 0; i < 2; i++) {
        SkWriterTrack t;
        t.bone = (uint32_t)i;
        const float at[3] = {kCrate[i].x, kCrate[i].y, kCrate[i].z};
        t.keys = {KeyAt(0.0f, at, 0.0f, 2), KeyAt(1.0f, at, 0.0f, 2)};
        tracks.push_back(t);
    }
    return tracks;
}

std::vector<SceneBlock> RigCrateBlocks(const std::string &name)
{
    SkinnedBoxes boxes;
    const float lo[3] = {0.0f, -0.15f, -0.15f}, hi[3] = {0.5f, 0.15f, 0.15f};
    boxes.Box(lo, hi, 0);
    const std::vector<SkWriterTrack> tracks = RigCrateTracks();
    const uint32_t key = MKSHash(name.c_str());
    SceneBlock skeleton{"CSF", name, BuildSkeletonFile(BonesOf(kCrate, 2))};
    SceneBlock model{"XBS", name + "_mesh", boxes.Build({"crate", "crate_end"})};
    model.word = key;
    SceneBlock pose{"MCA", name + "_pose", BuildPackedAnimation(name + "_pose", false, 1.0f, tracks)};
    pose.word = key;
    return {skeleton, model, pose};
}
