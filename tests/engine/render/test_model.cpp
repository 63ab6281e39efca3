/** @file test_model.cpp The model table and readers on the recording device: layouts, conversions, clones, texture
 *  frames, mesh conversion and damaged images of every form. */

#include "tests/engine/render/render_fixture.h"
#include "tools/writers/model_samples.h"

#include <cmath>

namespace {

// Builds model images in memory with the sample writers, parses them and compares the resulting
// records, buffers and device calls with worked values. New-style, old-style, split and mesh forms
// all end in the same kind of record, so the tests look at the same fields whichever reader ran.
// Loading a name twice gives a clone unless the sharing switch is set, which is why most loads use
// a name of their own. The damage tests compare live models, allocations and buffer counts before
// and after, since a refused image must leave nothing behind. Handles start at 1 and 0 means
// failure.
class ModelTest : public RenderTest {
protected:
    static const float *Vertex(const MKModel *m, int i)
    {
        // Vertices are packed without gaps, so vertex i starts at i times the record's vertex
        // size, and its position comes first.
        return reinterpret_cast<const float *>(m->vertexBuffer->bytes.data() + (size_t)i * m->vertexSize);
    }
    int Load(const std::vector<uint8_t> &image, const char *name = "m", int *first = nullptr)
    {
        // The two null and zero pairs say that there are no separate vertex and index images, so
        // the whole model has to be in this one image.
        return MKModelParseSplit(image.data(), image.size(), first, name, 0, 0, nullptr, 0, nullptr, 0);
    }
    int LiveModels() const
    {
        int n = 0;
        // Freed records stay inside the table's count until it is truncated, so they have to be
        // told apart by their flag.
        for (int h = 1; h <= MKModelCount(); h++)
            n += !(MKModelGetRecord(h)->flags & MK_MODEL_FREE);
        return n;
    }
};

// Sizes add up by flag: 24 bytes for position and normal, 8 for flag 4, 16 for flag 8, 16 for flag
// 64 and 24 for flag 128. All of them together give 24 + 8 + 16 + 16 + 24 = 88. The drawing code
// can differ from the stored one: the skinned set 0x11E is drawn as 0x112, without its weights.
TEST_F(ModelTest, VertexSizeAndCodePerFlagSet)
{
    struct Case {
        uint32_t flags, size, code, draw;
    } cases[] = {
        {1 | 2, 24, 0x12, 0x12},
        {1 | 2 | 4, 32, 0x112, 0x112},
        {1 | 2 | 8, 40, 0x212, 0x212},
        {1 | 2 | 4 | 8, 48, 0x112, 0x312}, // pair 1, then pairs 1 and 2
        {1 | 2 | 4 | 64, 48, 0x80212, 0x80212},
        {1 | 2 | 8 | 64, 56, 0x200312, 0x200312},
        {1 | 2 | 4 | 128, 56, 0x11E, 0x112}, // the code says five weights; skin sits after
        {1 | 2 | 4 | 8 | 64 | 128, 88, 0x8021E, 0x800412},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(MKModelVertexSize(c.flags), c.size);
        EXPECT_EQ(MKModelFvf(c.flags), c.code);
        // Each flag set gets its own name; under one shared name the second load would be a clone
        // and keep the first layout.
        int h = Load(BuildNgm(SampleNgm(c.flags)), ("v" + std::to_string(c.flags)).c_str());
        MKModel *m = MKModelGetRecord(h);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->vertexFormat, c.code);
        EXPECT_EQ(m->vertexSize, c.size);
        EXPECT_EQ(MKModelDrawFvf(m), c.draw);
        // The sample model has four vertices.
        EXPECT_EQ(m->vertexBuffer->length, 4 * c.size);
    }
}

TEST_F(ModelTest, NewStyleRecordFields)
{
    MKSetModelLoadScale(0.5f);
    int h = Load(BuildNgm(SampleNgm(1 | 2 | 4 | 128)));
    MKModel *m = MKModelGetRecord(h);
    ASSERT_NE(m, nullptr);
    // The box is x 100 without the load scale; the pivot uses it.
    EXPECT_EQ(m->box1.x, 0.0f);
    EXPECT_EQ(m->box1.y, 0.0f);
    EXPECT_EQ(m->box1.z, -200.0f);
    EXPECT_EQ(m->box2.x, 100.0f);
    EXPECT_EQ(m->box2.y, 300.0f);
    EXPECT_EQ(m->box2.z, 0.0f);
    EXPECT_EQ(m->pivot.x, 50.0f);
    // Vertices as they are.
    EXPECT_EQ(Vertex(m, 2)[0], 10.0f);
    EXPECT_EQ(Vertex(m, 2)[1], 10.0f);
    // Parts: offsets first in the file, scales first in the record; colour bytes on top.
    const MKModelPart &p = m->parts[0];
    EXPECT_EQ(p.transform1[0], 2.0f);
    EXPECT_EQ(p.transform1[1], 3.0f);
    EXPECT_EQ(p.transform1[2], 0.25f);
    EXPECT_EQ(p.transform1[3], 0.5f);
    EXPECT_EQ(MKPartColour(&p), 0x112233u);
    EXPECT_EQ(MKPartVertexCount(&p), 4);
    EXPECT_EQ(p.paletteCount, 2);
    EXPECT_EQ(p.palette[1], 36);
    EXPECT_EQ(p.mappingType, MK_MAP_NONE); // a plain part sets no stage state
    EXPECT_EQ(p.specularPower, 1.0f);
    EXPECT_EQ(m->parts[1].flags & MK_PART_STRIP, MK_PART_STRIP);
    EXPECT_EQ(m->lightGroups, 3u);
    EXPECT_EQ(m->triangleStat, 1);
    EXPECT_EQ(m->levelDistance, 1e23f);
    EXPECT_EQ(m->engineWord, -1);
    EXPECT_TRUE(m->flags & MK_MODEL_SCENE_PASS);
    EXPECT_EQ(m->sphere.x, 50.0f);
    // Skin registers whose weight is 0 are written as 0.
    uint16_t regs[4];
    // With flags 1, 2 and 4 the position, normal and texture pair fill 32 bytes, so the skin data
    // starts at byte 32 with four 16-bit registers.
    memcpy(regs, reinterpret_cast<const uint8_t *>(Vertex(m, 0)) + 32, 8);
    EXPECT_EQ(regs[0], 7);
    EXPECT_EQ(regs[1], 0);
    EXPECT_EQ(m->vertexCopy, nullptr); // hardware vertex processing, not skinned
}

TEST(ModelPart, RangesAndColourShareTheirWordsWithoutTouchingEachOther)
{
    MKModelPart p = {};
    // Ranges are signed 24-bit values: 0xFFFFFF reads back as -1, 0x800000 as -8388608, and
    // 0x12345678 loses its top byte.
    MKPartSetRanges(&p, 0xFFFFFFu, 0x800000u, 0x12345678u); // -1, the lowest count, a value past 24 bits
    MKPartSetColour(&p, 0xFFAABBCCu);                       // the top byte is not a colour
    EXPECT_EQ(MKPartColour(&p), 0xAABBCCu);
    EXPECT_EQ(MKPartFirstVertex(&p), -1);
    EXPECT_EQ(MKPartVertexCount(&p), -0x800000);
    EXPECT_EQ(MKPartFirstIndex(&p), 0x345678);
    // Setting the ranges after the colour checks the other order: the top bytes holding the colour
    // must survive.
    MKPartSetRanges(&p, 5, 6, 7);
    EXPECT_EQ(MKPartColour(&p), 0xAABBCCu);
    EXPECT_EQ(MKPartFirstIndex(&p), 7);

    // Indices drawn and the smallest drawable part, for both index layouts.
    const struct {
        uint32_t flags;
        int32_t primitives;
        int64_t indices;
        // For a list the count is in triangles and takes three indices each; for a strip the count
        // is already the number of indices, so fewer than 3 draw nothing. The largest list needs
        // 6442450941 indices, which is why the result is 64 bits wide.
        int tooFew;
    } cases[] = {{0, 0, 0, 1},
                 {0, 1, 3, 0},
                 {0, 0x7FFFFFFF, 0x7FFFFFFFll * 3, 0},
                 {MK_PART_STRIP, 2, 2, 1},
                 {MK_PART_STRIP, 3, 3, 0}};
    for (const auto &c : cases) {
        p.flags = c.flags;
        p.primitiveCount = c.primitives;
        EXPECT_EQ(MKPartIndexCount(&p), c.indices) << c.flags << " " << c.primitives;
        EXPECT_EQ(MKPartTooFewPrimitives(&p), c.tooFew) << c.flags << " " << c.primitives;
    }
}

TEST_F(ModelTest, NodeNamesMakeASkinnedModel)
{
    NgmModel named = SampleNgm();
    named.nodeNames = {"root", "arm"};
    int h = Load(BuildNgm(named));
    MKModel *m = MKModelGetRecord(h);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->skinType, 3);
    EXPECT_TRUE(m->flags & MK_MODEL_SKINNED_BOUNDS);
    // The name table is an 8-byte header followed by 132 bytes per node, so two nodes take 272
    // bytes and the second name starts at byte 140.
    ASSERT_EQ(m->nodeNameSize, 8u + 2 * 132);
    EXPECT_STREQ(reinterpret_cast<const char *>(m->nodeNames + 8 + 132), "arm");
    EXPECT_NE(m->vertexCopy, nullptr); // a skinned model keeps its vertex copy
}

// A clone points at the same vertex buffer and part table as its source, so whichever of the two
// is freed first must not take them along.
TEST_F(ModelTest, SecondLoadIsACloneUnlessTheSharingSwitchIsSet)
{
    std::vector<uint8_t> image = BuildNgm(SampleNgm());
    int a = Load(image, "crate"), b = Load(image, "crate");
    ASSERT_NE(a, 0);
    ASSERT_NE(b, a);
    EXPECT_TRUE(MKModelGetRecord(b)->flags & MK_MODEL_CLONE);
    EXPECT_EQ(MKModelGetRecord(b)->vertexBuffer, MKModelGetRecord(a)->vertexBuffer);
    EXPECT_EQ(MKModelGetRecord(b)->parts, MKModelGetRecord(a)->parts);

    // The source may go first: the clone keeps what it shares.
    MKModelFree(a);
    EXPECT_EQ(MKModelFind(MKSHash("crate")), b);
    // Four vertices of 32 bytes: the buffer is still whole after its first owner has gone.
    EXPECT_EQ(MKModelGetRecord(b)->vertexBuffer->length, 128u);

    MKModelSetSharing(1);
    // With the switch set, the same name is parsed again into buffers of its own, although a model
    // of that name is still loaded.
    int c = Load(image, "crate");
    EXPECT_FALSE(MKModelGetRecord(c)->flags & MK_MODEL_CLONE);
    EXPECT_NE(MKModelGetRecord(c)->vertexBuffer, MKModelGetRecord(b)->vertexBuffer);

    // A copy with its own part table.
    int d = MKModelCopy(c, 1);
    // Asking for own parts copies the table with its contents, so a later change to one model's
    // parts does not show in the other.
    EXPECT_TRUE(MKModelGetRecord(d)->flags & MK_MODEL_OWN_PARTS);
    EXPECT_NE(MKModelGetRecord(d)->parts, MKModelGetRecord(c)->parts);
    EXPECT_EQ(MKModelGetRecord(d)->parts[0].transform1[0], 2.0f);
}

TEST_F(ModelTest, LoadByNameTriesExtensionsAndReadsByContent)
{
    // The file has one form's extension and another form's content; the name is only used to find
    // the file, and the bytes decide which reader runs.
    folder_.Write("models/room1/chair.xbm", BuildNgm(SampleNgm()));
    int h = MKLoadModel("chair", nullptr, 0);
    ASSERT_NE(h, 0);
    EXPECT_EQ(MKModelGetRecord(h)->vertexSize, 32u); // read as a new-style image
    folder_.Write("elsewhere/desk.xbs", BuildOldModel(SampleOldModel()));
    // With a last argument of 1 the path is taken as given instead of being looked up below the
    // model folder, and its backslash must still find the file.
    EXPECT_NE(MKLoadModel("elsewhere\\desk", nullptr, 1), 0);
    EXPECT_EQ(MKLoadModel("missing", nullptr, 0), 0);
}

TEST_F(ModelTest, OldStyleConversions)
{
    OldModel om = SampleOldModel();
    om.vertices[1].position[0] = 1, om.vertices[1].position[1] = 2, om.vertices[1].position[2] = 3;
    om.vertices[1].normal[0] = 0, om.vertices[1].normal[1] = 1, om.vertices[1].normal[2] = 0;
    MKSetModelLoadScale(2.0f);
    MKSetModelLoadOffset(10, 20, 30, 0);
    int h = Load(BuildOldModel(om), "yup");
    MKModel *m = MKModelGetRecord(h);
    ASSERT_NE(m, nullptr);
    const float *v = Vertex(m, 1);
    // The file's y axis points up, so (x, y, z) becomes (x, z, -y) before the offset is added: 1 *
    // 2 + 10 = 12, 3 * 2 + 20 = 26 and -2 * 2 + 30 = 26. The normal (0, 1, 0) turns into (0, 0,
    // -1) by the same rule, with no scale or offset.
    EXPECT_EQ(v[0], 12.0f);
    EXPECT_EQ(v[1], 26.0f);
    EXPECT_EQ(v[2], 26.0f);
    EXPECT_EQ(v[3], 0.0f);
    EXPECT_EQ(v[4], 0.0f);
    EXPECT_EQ(v[5], -1.0f);
    EXPECT_EQ(m->vertexFormat, 0x112u);
    EXPECT_EQ(m->lightGroups, 0xFFFFFFFFu);
    // Transforms in 1/512 units, a scale of 0 counting as 1; the colour bytes.
    const MKModelPart &p = m->parts[0];
    EXPECT_EQ(p.transform1[0], 1.0f);
    EXPECT_EQ(p.transform1[1], 0.5f);
    EXPECT_EQ(p.transform1[2], 0.0f);
    EXPECT_EQ(p.transform2[0], 1.0f);
    EXPECT_EQ(p.transform2[1], 1.0f);
    EXPECT_EQ(p.transform2[2], 0.25f);
    EXPECT_EQ(MKPartColour(&p) >> 16, 0xFFu);

    // In the engine frame positions are scaled by load scale x 100; the pivot offset by 100 too.
    om.flags = 1;
    om.pivot[0] = 1.0f;
    h = Load(BuildOldModel(om), "engine");
    m = MKModelGetRecord(h);
    v = Vertex(m, 1);
    EXPECT_EQ(v[0], 210.0f);
    EXPECT_EQ(v[1], 420.0f);
    EXPECT_EQ(v[2], 630.0f);
    // The pivot has its offset multiplied by 100 as well, giving 1200, whereas the vertices add
    // the offset as it stands.
    EXPECT_EQ(m->pivot.x, 100.0f * (1.0f * 2.0f + 10.0f));
}

TEST_F(ModelTest, OldStyleSkinForms)
{
    // The skin argument of the sample chooses the form: this one carries a bone palette per part,
    // and the value 2 used below carries a node tree with animation keys.
    int h = Load(BuildOldModel(SampleOldModel(0xBBBBCCCCu)), "palette");
    MKModel *m = MKModelGetRecord(h);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->skinType, 3);
    EXPECT_EQ(m->parts[0].paletteCount, 2);
    EXPECT_EQ(m->parts[0].palette[1], 36);
    ASSERT_NE(m->skinBuffer, nullptr);
    EXPECT_EQ(m->nodeNameSize, 8u + 2 * 132 + 4);

    h = Load(BuildOldModel(SampleOldModel(2)), "nodes");
    m = MKModelGetRecord(h);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->skinType, 1);
    EXPECT_TRUE(m->flags & MK_MODEL_NODE_PARENTS);
    ASSERT_NE(m->bones, nullptr);
    EXPECT_EQ(m->bones->nodeCount, 2);
    EXPECT_EQ(m->bones->rate, 64);
    // The root matrix scales by 100 and the first node by 0.01, so the two cancel in a chain.
    EXPECT_EQ(m->bones->root.m[0], 100.0f);
    EXPECT_EQ(m->bones->nodes[0].matrix.m[0], 0.01f);
    EXPECT_EQ(m->bones->keys[1].time, 1u);
    uint16_t reg;
    memcpy(&reg, m->skinBuffer->bytes.data() + 2, 2);
    // Bone b uses three constant registers starting at (b + 11) * 3, so bone 1 starts at 36. The
    // offset of 2 bytes skips the vertex's first register.
    EXPECT_EQ(reg, (1 + 11) * 3);
    int clone = Load(BuildOldModel(SampleOldModel(2)), "nodes");
    // A clone has its own bone list, so it can be posed by itself, but the key data is shared with
    // its source.
    EXPECT_NE(MKModelGetRecord(clone)->bones, m->bones);
    EXPECT_EQ(MKModelGetRecord(clone)->bones->keys, m->bones->keys);
}

TEST_F(ModelTest, ANodeTrackPastItsStepsIsCutAndTheModelKept)
{
    // Two nodes, one track, two steps, two keys: the track record lies before the steps and keys.
    const std::vector<uint8_t> nodes = BuildOldModel(SampleOldModel(2));
    // Counted back from the end of the image: 64 and 16 bytes for the arrays after the track, then
    // the 12-byte track record itself.
    const size_t track = nodes.size() - 2 * 32 - 2 * 8 - 12;
    struct Case {
        uint32_t count, first, keptCount, keptFirst;
    } cases[] = {{5, 0, 2, 0}, {1, 7, 0, 2}, {3, 1, 1, 1}, {2, 0, 2, 0}};
    // A track may not reach past the two steps. First step 7 is cut to 2 with nothing left to
    // play, and 3 steps from step 1 are cut to the one that remains; the last case is valid and
    // stays as it is.
    for (const Case &c : cases) {
        std::vector<uint8_t> image = nodes;
        for (int k = 0; k < 4; k++) {
            // Writes the step count and then the first step, low byte first, into the track
            // record.
            image[track + k] = (uint8_t)(c.count >> (8 * k));
            image[track + 4 + k] = (uint8_t)(c.first >> (8 * k));
        }
        std::string name = "track" + std::to_string(c.count) + "_" + std::to_string(c.first);
        int h = Load(image, name.c_str());
        ASSERT_NE(h, 0) << name;
        const MKBoneList *bones = MKModelGetRecord(h)->bones;
        ASSERT_NE(bones, nullptr);
        EXPECT_EQ(bones->tracks[0].stepCount, c.keptCount) << name;
        EXPECT_EQ(bones->tracks[0].firstStep, c.keptFirst) << name;
        EXPECT_EQ(bones->nodeCount, 2) << name;
    }
}

TEST_F(ModelTest, SplitFormAndMissingFiles)
{
    SplitFiles f = SampleSplit(0);
    folder_.Write("models/room1/old.vtx", f.vtx);
    folder_.Write("models/room1/old.hdr", f.hdr);
    // Two of the three files are present, so the loader has already read data when the third turns
    // out to be missing; the equal allocation count shows that it was freed again.
    long live = XAllocLiveCount();
    EXPECT_EQ(MKLoadModel("old", nullptr, 0), 0); // no .xbx
    EXPECT_EQ(XAllocLiveCount(), live);
    folder_.Write("models/room1/old.xbx", f.xbx);
    int h = MKLoadModel("old", nullptr, 0);
    MKModel *m = MKModelGetRecord(h);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->parts[0].transform1[0], 512.0f);
    EXPECT_EQ(m->parts[0].transform2[1], 512.0f);
    EXPECT_EQ(m->parts[0].mappingType, MK_MAP_NONE);
    EXPECT_EQ(m->pivot.w, m->sphere.w);
    EXPECT_EQ(m->lightGroups, 0xFFFFFFFFu);
    EXPECT_EQ(m->box1.x, 0.0f);
    EXPECT_EQ(m->box2.x, 1.0f);
}

TEST_F(ModelTest, TextureFramesAndRates)
{
    TexturePalette p = SamplePalette();
    for (int i = 7; i <= 12; i++) {
        char name[64];
        snprintf(name, sizeof(name), "textures/flame%02d.p32", i);
        folder_.Write(name, BuildP32(2, 2, p, SamplePixels(2, 2)));
    }
    // A stray texture loaded in between: the frames do not get consecutive handles.
    folder_.Write("textures/stray.p32", BuildP32(2, 2, p, SamplePixels(2, 2)));
    struct Case {
        uint32_t rate;
        int ticks;
    } cases[] = {{30, 3}, {200, 1}};
    for (const Case &c : cases) {
        NgmModel nm = SampleNgm(1 | 2 | 4, "flame07");
        nm.parts[0].rate = c.rate;
        // Both passes use the name "fire"; without this switch the second would be a clone and
        // keep the first pass's rate.
        MKModelSetSharing(1);
        int h = Load(BuildNgm(nm), "fire");
        MKModel *m = MKModelGetRecord(h);
        ASSERT_NE(m, nullptr);
        // A rate of 200 still gives one tick per frame, so a very high rate cannot produce zero.
        EXPECT_EQ(m->parts[0].ticksPerFrame, c.ticks);
        // Further frames are found by counting the number at the end of the name upwards until a
        // texture is missing: flame07 to flame12 are six, with a carry from 09 to 10.
        EXPECT_EQ(m->parts[0].frameCount, 6);
        ASSERT_NE(m->parts[0].frames, nullptr);
        EXPECT_EQ(m->parts[0].frames[0], m->parts[0].texture);
        EXPECT_EQ(MKTextureGetKey(m->parts[0].frames[5]), MKSHash("flame12"));
        EXPECT_EQ(m->parts[1].frameCount, 0);
        MKTextureLoad("stray", 0);
    }
    // A name of only nines runs off its start and stops probing.
    folder_.Write("textures/99.p32", BuildP32(2, 2, p, SamplePixels(2, 2)));
    NgmModel nines = SampleNgm(1 | 2 | 4, "99");
    nines.parts[0].rate = 10;
    int h = Load(BuildNgm(nines), "nines");
    // Counting up from 99 would need a third digit in front, which the name has no room for, so
    // the base texture stays the single frame.
    EXPECT_EQ(MKModelGetRecord(h)->parts[0].frameCount, 1);
}

TEST_F(ModelTest, ChromePartsTakeTypeTwoOrTen)
{
    TexturePalette p = SamplePalette();
    TexturePalette see = p;
    // The pixels all use palette entry 0, so lowering that entry's alpha to 100 makes the whole
    // glass texture see-through.
    see.rgba[3] = 100;
    folder_.Write("textures/solid.p32", BuildP32(2, 2, p, std::vector<uint8_t>(4, 0)));
    folder_.Write("textures/glass.p32", BuildP32(2, 2, see, std::vector<uint8_t>(4, 0)));
    folder_.Write("textures/env.p32", BuildP32(2, 2, p, SamplePixels(2, 2)));
    NgmModel nm = SampleNgm(1 | 2 | 4, "solid");
    nm.parts[0].chrome = "env";
    nm.parts[1].chrome = "env";
    nm.parts[1].base = "glass";
    int first = 0;
    int h = Load(BuildNgm(nm), "shiny", &first);
    MKModel *m = MKModelGetRecord(h);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->parts[0].mappingType, MK_MAP_ENV);
    // The same chrome texture gives a different mapping type here because the base texture has
    // translucent texels.
    EXPECT_EQ(m->parts[1].mappingType, MK_MAP_ENV_OVER_ALPHA);
    EXPECT_EQ(first, m->parts[0].texture);
    EXPECT_NE(m->parts[0].chromeTexture, 0);
    int cloneFirst = 0;
    Load(BuildNgm(nm), "shiny", &cloneFirst);
    // A clone loads no textures of its own, yet the caller still gets the first texture's handle.
    EXPECT_EQ(cloneFirst, first);
}

TEST_F(ModelTest, MeshDescriptionsConvertToPaletteSkinnedModels)
{
    MKSetModelLoadScale(2.0f);
    std::vector<uint8_t> mesh = BuildMeshDescription(SampleMesh());
    int h = MKModelFromMeshData(mesh.data(), mesh.size(), "mesh");
    MKModel *m = MKModelGetRecord(h);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->skinType, 3);
    // Positions end at 100 x load scale x (x, y, z).
    EXPECT_FLOAT_EQ(Vertex(m, 1)[0], 200.0f);
    EXPECT_FLOAT_EQ(Vertex(m, 2)[1], 200.0f);
    // The v coordinate is flipped by the part transform.
    EXPECT_EQ(m->parts[0].transform1[1], -1.0f);
    EXPECT_EQ(m->parts[0].transform1[3], 1.0f);
    EXPECT_EQ(m->parts[0].flags, 1u);
    EXPECT_EQ(m->parts[0].palette[0], 0x21);
    // Bone byte 12 becomes register 36; a zero register stays; a zero weight copies the first.
    const uint8_t *skin = m->skinBuffer->bytes.data();
    uint16_t regs[4];
    memcpy(regs, skin, 8);
    EXPECT_EQ(regs[0], 36);
    EXPECT_EQ(regs[1], 36); // vertex 0: second weight 0.0
    EXPECT_EQ(regs[2], 36);
    // Each vertex has 24 bytes of skin data, so this reads the registers of vertex 1.
    memcpy(regs, skin + 24, 8);
    // Bone bytes start at 9 and go up in steps of 3: byte 15 is bone 2, whose registers start at
    // 33 + 6 = 39.
    EXPECT_EQ(regs[1], (15 - 9) / 3 * 3 + 33);
    EXPECT_EQ(m->nodeNameSize, 8u + 2 * 132 + 4);

    MeshDescription narrow = SampleMesh();
    narrow.form = 0;
    mesh = BuildMeshDescription(narrow);
    EXPECT_NE(MKModelFromMeshData(mesh.data(), mesh.size(), "narrow"), 0);
}

/** Lookup by key answers as a walk of the table from handle 1 would: the lowest record in use with that key. */
TEST_F(ModelTest, FindByKeyTakesTheLowestRecordInUse)
{
    MKModelTableInit(64);
    // The key has to be set before the record is filed, because filing uses the key the record
    // holds at that moment.
    auto keyed = [](uint32_t key) {
        int h = MKModelAlloc();
        MKModelGetRecord(h)->nameKey = key;
        MKModelIndexKey(h);
        return h;
    };
    // Keys 128 apart share one of the 128 buckets: a chain holds more than one key.
    int a = keyed(5), b = keyed(5 + 128), c = keyed(5), d = keyed(7);
    EXPECT_EQ(MKModelFind(5), a);
    EXPECT_EQ(MKModelFind(5 + 128), b);
    EXPECT_EQ(MKModelFind(7), d);
    EXPECT_EQ(MKModelFind(9), 0);
    MKModelFree(a);
    EXPECT_EQ(MKModelFind(5), c) << "a freed record is not found";
    int reused = keyed(7);
    EXPECT_EQ(reused, a) << "the free list hands the record out again";
    EXPECT_EQ(MKModelFind(7), a) << "now under its new key, and lower than the older one";
    EXPECT_EQ(MKModelFind(5), c) << "and no longer under its old key";
    // The record is still in the chain of its old key, so the lookup has to compare the key in the
    // record and cannot rely on the chain alone.
    MKModelGetRecord(c)->nameKey = 6;
    EXPECT_EQ(MKModelFind(5), 0) << "a record whose key changed since it was filed does not answer";
    // Only handle 1 stays, now under key 7. The chains must lose the dropped handles too, and the
    // next record allocated gets handle 2.
    MKModelTableTruncate(1);
    EXPECT_EQ(MKModelFind(5 + 128), 0);
    EXPECT_EQ(MKModelFind(7), a);
    EXPECT_EQ(keyed(5 + 128), 2);
    EXPECT_EQ(MKModelFind(5 + 128), 2);
}

TEST_F(ModelTest, TableOfOne)
{
    MKModelTableInit(1);
    EXPECT_EQ(MKModelAlloc(), 1);
    // The size given at the start is a hard limit and the table does not grow. Handle 0 stands for
    // failure and is not counted in it.
    EXPECT_EQ(MKModelAlloc(), 0);
    MKModelFree(1);
    EXPECT_EQ(MKModelAlloc(), 1);
    MKModelGetRecord(1)->nameKey = 77;
    MKModelFree(1);
    EXPECT_EQ(MKModelFind(77), 0);
    // Freeing a record that is already free succeeds without effect, while a handle past the table
    // is refused.
    EXPECT_EQ(MKModelFree(1), 1);
    EXPECT_EQ(MKModelFree(2), 0);
}

/** Damaged images of every form: refused, nothing left taken. */
TEST_F(ModelTest, DamagedImagesAreRefused)
{
    // Takes the image by value and returns the changed copy, so each case starts from an intact
    // image. The value is written low byte first.
    auto poke = [](std::vector<uint8_t> b, size_t at, uint32_t v) {
        for (int k = 0; k < 4; k++)
            b[at + k] = (uint8_t)(v >> (8 * k));
        return b;
    };
    std::vector<uint8_t> ngm = BuildNgm(SampleNgm());
    std::vector<uint8_t> old = BuildOldModel(SampleOldModel());
    std::vector<uint8_t> pal = BuildOldModel(SampleOldModel(0xBBBBCCCCu));
    std::vector<uint8_t> nodes = BuildOldModel(SampleOldModel(2));
    // The new-style parts come after a header of 0x50 bytes and 256 name slots of 128 bytes, 0x50
    // + 0x8000 = 0x8050. This is also why a name count of 257 has to be refused.
    const size_t part = 0x8050, oldParts = 0x34 + 0x30;
    std::vector<std::pair<const char *, std::vector<uint8_t>>> images = {
        {"new cut", std::vector<uint8_t>(ngm.begin(), ngm.end() - 1)},
        {"new header only", std::vector<uint8_t>(ngm.begin(), ngm.begin() + 0x8050)},
        {"new vertex count", poke(ngm, 0x18, 0x40000000)},
        {"new index count", poke(ngm, 0x1C, 0x7FFFFFFF)},
        {"new part count", poke(ngm, 0x20, 3)},
        {"new 257 names", poke(ngm, 0x24, 257)},
        {"new unterminated name",
         [&] {
             auto b = poke(ngm, 0x24, 1);
             // Fills the whole first name slot so that no terminator is found inside its 128
             // bytes.
             memset(&b[0x50], 'a', 128);
             return b;
         }()},
        {"new part past vertices", poke(ngm, part + 0x08, 5)},
        {"new part past indices", poke(ngm, part + 0x10, 4)},
        {"new negative first", poke(ngm, part + 0x04, 0x00FFFFFF)},
        {"new 17 palette entries", poke(ngm, part + 0xD8, 17)},
        {"new index past vertices",
         [&] {
             auto b = ngm;
             // The indices are the last data in the image, so this changes the low byte of the
             // final 16-bit index to 9, while the model has four vertices.
             b[b.size() - 2] = 9;
             return b;
         }()},
        {"old no parts", poke(old, 0x34, 0)},
        {"old header past end", poke(old, 4, 0x7FFFFFF0)},
        {"old cut", std::vector<uint8_t>(old.begin(), old.end() - 1)},
        {"old short part size", poke(old, 0x1C, 0x40)},
        {"old part past indices", poke(old, oldParts + 0x0C, 3)},
        {"old vertex bytes", poke(old, 8, 0xFFFFFFF0)},
        {"palette skin cut", std::vector<uint8_t>(pal.begin(), pal.end() - 1)},
        {"palette count 17", poke(pal, pal.size() - (8 + 264) - 4 - 36, 17)},
        {"node names 300", poke(pal, pal.size() - (8 + 264) + 4, 300)},
        {"node form cut", std::vector<uint8_t>(nodes.begin(), nodes.end() - 1)},
        {"node parent", poke(nodes, nodes.size() - 64 - 16 - 12 - 128 + 0x18, 7)},
        {"tiny", {1, 2, 3}},
    };
    long live = XAllocLiveCount();
    // An unchanged count after the loop shows that images are checked before a vertex buffer is
    // asked for.
    int buffers = Calls("CreateVertexBuffer");
    for (auto &image : images) {
        EXPECT_EQ(Load(image.second, image.first), 0) << image.first;
    }
    EXPECT_EQ(LiveModels(), 0);
    EXPECT_EQ(MKTextureCount(), 0);
    EXPECT_EQ(Calls("CreateVertexBuffer"), buffers);
    EXPECT_EQ(XAllocLiveCount(), live);

    SplitFiles f = SampleSplit(1);
    std::vector<uint8_t> hdrCut(f.hdr.begin(), f.hdr.end() - 1), badIndex = f.xbx;
    badIndex[0] = 4;
    // The split form takes its three images separately, so each is damaged in turn while the other
    // two stay whole: a short header, an index past the vertices and short vertex data.
    EXPECT_EQ(MKModelParseOld(hdrCut.data(), hdrCut.size(), nullptr, "s", 0, 0, f.vtx.data(), f.vtx.size(),
                              f.xbx.data(), f.xbx.size()),
              0);
    EXPECT_EQ(MKModelParseOld(f.hdr.data(), f.hdr.size(), nullptr, "s", 0, 0, f.vtx.data(), f.vtx.size(),
                              badIndex.data(), badIndex.size()),
              0);
    EXPECT_EQ(
        MKModelParseOld(f.hdr.data(), f.hdr.size(), nullptr, "s", 0, 0, f.vtx.data(), 39, f.xbx.data(), f.xbx.size()),
        0);

    std::vector<uint8_t> mesh = BuildMeshDescription(SampleMesh());
    // Skips the parts of the mesh image in front of the part table: 36 + 444 + 208 + 8 = 696
    // bytes.
    const size_t meshParts = 0x24 + 444 + 52 * 4 + 8;
    for (auto bad : {std::vector<uint8_t>(mesh.begin(), mesh.end() - 1), poke(mesh, meshParts, 1),
                     poke(mesh, meshParts + 0x18, 17), poke(mesh, 0x10, 257), poke(mesh, 4, 0xFFFFFF)}) {
        EXPECT_EQ(MKModelFromMeshData(bad.data(), bad.size(), "mesh"), 0);
    }
    EXPECT_EQ(LiveModels(), 0);
    EXPECT_EQ(XAllocLiveCount(), live);
}

TEST_F(ModelTest, HooksRunOnLoadAndOnceOnRelease)
{
    // The hooks are plain function pointers and their lambdas cannot capture, so the counters are
    // static and zeroed before use.
    static int loaded, freed;
    loaded = freed = 0;
    MKSetModelLoadedHook([](int, const char *) { loaded++; });
    MKSetModelFreedHook([](int) { freed++; });
    std::vector<uint8_t> image = BuildNgm(SampleNgm());
    int a = Load(image, "hooked");
    Load(image, "hooked"); // a clone: no loaded hook
    EXPECT_EQ(loaded, 1);
    // Without a permanent base the next call frees both the model and its clone, and the freed
    // hook runs once for each record.
    MKClearPermanentBase();
    MKFreeToPermanentBase();
    EXPECT_EQ(freed, 2);
    EXPECT_EQ(MKModelCount(), 0);
    EXPECT_EQ(MKTextureCount(), 0);
    // The table was truncated and not just marked free, so numbering starts at 1 again.
    EXPECT_EQ(MKModelAlloc(), 1);
    (void)a;
    // The hooks are global; left in place, they would go on running during later tests.
    MKSetModelLoadedHook(nullptr);
    MKSetModelFreedHook(nullptr);
}

} // namespace
