/** @file skin_scene_writer.cpp A small skinned figure as scene blocks. */
#include "tools/writers/skin_scene_writer.h"

#include <cmath>

#include "engine/core/mk_hash.h"
#include "tools/writers/model_writer.h"

std::vector<SkWriterBone> SkinArmBones()
{
    std::vector<SkWriterBone> bones(2);
    bones[0].name = "upper";
    bones[1].name = "fore";
    bones[1].parent = 0;
    bones[1].translation[0] = 1.0f;
    // Skeleton space to bone space: the elbow sits one unit along x.
    bones[1].translationBoneSpace[0] = -1.0f;
    SkWriterLinkChildren(bones);
    return bones;
}

std::vector<SkWriterTrack> SkinArmTracks(float bend, float travel)
{
    SkWriterTrack upper, fore;
    upper.bone = 0;
    fore.bone = 1;
    for (int i = 0; i < 2; i++) {
        SkWriterKey k;
        k.time = (float)i;
        k.translation[0] = travel * (float)i;
        upper.keys.push_back(k);
        SkWriterKey f;
        f.time = (float)i;
        f.translation[0] = 1.0f;
        f.rotation[2] = std::sin(bend * 0.5f);
        f.rotation[3] = std::cos(bend * 0.5f);
        fore.keys.push_back(f);
    }
    return {upper, fore};
}

std::vector<SceneBlock> SkinArmBlocks(const std::string &name, float bend, float travel)
{
    const uint32_t key = MKSHash(name.c_str());
    MeshDescription mesh;
    mesh.materials = {{"base.tga", "", "", 0.0f}};
    const float along[4] = {0.0f, 1.0f, 1.0f, 2.0f};
    for (int i = 0; i < 4; i++) {
        MeshVertex v = {};
        v.position[0] = along[i];
        v.position[1] = (i & 1) ? 0.1f : -0.1f;
        v.normal[2] = 1.0f;
        // Constants counted from 9, three per bone. The first weight goes with the third bone byte:
        // the loader reads the bytes in colour order (2, 1, 0, 3).
        v.bones[2] = (uint8_t)(9 + 3 * (i / 2));
        v.weights[0] = 1.0f;
        mesh.vertices.push_back(v);
    }
    mesh.indices = {0, 1, 2, 3};
    MeshPart part = {};
    part.primitiveCount = (int32_t)mesh.indices.size(); // a strip counts its indices
    part.vertexCount = 4;
    part.paletteCount = 2;
    part.palette[0] = 0;
    part.palette[1] = 1;
    mesh.parts = {part};
    mesh.nodeNames = {"upper", "fore"};

    SceneBlock skeleton{"CSF", name, BuildSkeletonFile(SkinArmBones())};
    SceneBlock model{"XBS", name + "_mesh", BuildMeshDescription(mesh)};
    model.word = key;
    SceneBlock animation{"MCA", name + "_bend",
                         BuildPackedAnimation(name + "_bend", false, 1.0f, SkinArmTracks(bend, travel))};
    animation.word = key;
    return {skeleton, model, animation};
}
