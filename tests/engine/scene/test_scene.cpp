/** @file test_scene.cpp Scene files written by the scene writer, loaded on the recording device. */
#include "engine/core/mk_files.h"
#include "engine/core/mk_hash.h"
#include "engine/scene/mk_font.h"
#include "engine/scene/mk_scene.h"
#include "tests/engine/render/render_fixture.h"
#include "tools/writers/font_writer.h"
#include "tools/writers/model_samples.h"
#include "tools/writers/scene_writer.h"

#include <algorithm>
#include <cstring>

namespace {

// Scene bytes are built in memory with the writer tools, stored through the fixture's folder and
// read back with MKSceneLoad. The resulting MKScene is then compared with the blocks that went in,
// and so are the global model, texture and font counts, which outlive a single load. Load, Model
// and Texture are the shared route for this, and the tests vary block order, index words, sizes
// and stray bytes around them. Because the tables are global, tests that load repeatedly take the
// counts before a load and compare differences, and teardown resets the scenes.
class SceneTest : public RenderTest {
protected:
    void TearDown() override
    {
        // The scenes go first, while the base fixture that they were loaded under is still set up.
        MKScenesReset();
        RenderTest::TearDown();
    }
    /** Writes a scene under scenes/ and loads it with the .msf spelling callers use. */
    int Load(const std::string &stem, const std::vector<uint8_t> &bytes, MKScene **out = nullptr)
    {
        // The file is stored with a slash and an upper-case .MSF, but asked for with a backslash
        // and .msf, so a load through this helper also exercises the path handling. Loops that
        // pass the same stem again write to the same file.
        folder_.Write("scenes/" + stem + ".MSF", bytes);
        return MKSceneLoad(("scenes\\" + stem + ".msf").c_str(), out);
    }
    static SceneBlock Model(const std::string &name, uint16_t folder = 0)
    {
        SceneBlock b{"MDL", name, BuildNgm(SampleNgm())};
        b.folder = folder;
        return b;
    }
    // The user number is the key that MKSceneFindTexture searches by. The folder counts only when
    // the scene is built with MK_SCENE_FOLDERS.
    static SceneBlock Texture(const std::string &name, uint16_t user, uint16_t folder = 0)
    {
        SceneBlock b{"TXT", name, BuildP32(4, 4, SamplePalette(), SamplePixels(4, 4))};
        b.user = user;
        b.folder = folder;
        return b;
    }
};

TEST(SceneNames, StoredNamesComeBackWhole)
{
    // The cases run from the empty name to one of 31 characters, the longest that leaves room for
    // the ending zero in a 32-byte field. "aab" has a repeated letter.
    const char *names[] = {"", "a", "aab", "models\\Loco_01", "1234567890123456789012345678901"};
    for (const char *name : names) {
        // The byte that stands before the field takes part in the encoding, so the decoder must be
        // given the same value as the encoder.
        for (uint8_t before : {0x00, 0x41, 0x7F}) {
            uint8_t field[32];
            SceneEncodeName(name, before, field);
            // The check starts at index 1, so the first stored byte may be zero, but no later byte
            // of the name may be.
            for (int i = 1; i < (int)strlen(name); i++)
                EXPECT_NE(field[i], 0) << name;
            MKSceneBlockNameDecode(field, 32, before);
            EXPECT_STREQ((const char *)field, name) << (int)before;
        }
    }
    // A 40-character name is cut to the 31 a field holds, and the field still ends.
    uint8_t field[32];
    SceneEncodeName(std::string(40, 'x'), 0, field);
    MKSceneBlockNameDecode(field, 32, 0);
    EXPECT_EQ(std::string((const char *)field), std::string(31, 'x'));
}

TEST_F(SceneTest, BlocksFillTheRecordAndUnknownTagsAreSkipped)
{
    // Padding makes a block longer than its data. The blocks after this one and after the string
    // table must still be found, so the reader can't step by data size alone.
    SceneBlock unknown{"ZZZ", "odd", {1, 2, 3}};
    unknown.padding = 13;
    SceneBlock lod{"LOD", "house_far", BuildNgm(SampleNgm())};
    // The word of an LOD block is the number of the model it belongs to, counted from 1 within the
    // scene, so 1 means "house" and not "shed".
    lod.word = 1;
    lod.data.resize(lod.data.size());
    SceneBlock strings{"STR", "text", BuildStringTable({"first", "100~d done"})};
    strings.padding = 5;
    std::vector<SceneBlock> blocks = {Texture("bricks", 7, 1),
                                      Texture("roof", 9, 1),
                                      Model("house", 1),
                                      unknown,
                                      Model("shed", 2),
                                      strings,
                                      lod,
                                      {"DID", "rig", BuildDataBlock(3, {9, 8, 7, 6})}};
    MKScene *s = nullptr;
    ASSERT_EQ(Load("town", BuildScene(blocks, MK_SCENE_FOLDERS, 40), &s), 1);
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->fileName, "scenes\\town.MSF");
    // Eight blocks are listed and the writer closes the file with END, which makes 9 seen. Only
    // ZZZ has no handler, which leaves 8 handled.
    EXPECT_EQ(s->blocksSeen, 9);
    EXPECT_EQ(s->blocksHandled, 8);
    EXPECT_EQ(s->modelCount, 2);
    EXPECT_EQ(s->textureCount, 2);
    // Folder 0 stands for the whole scene, so both models are found there at 0 and 1. Folders 1
    // and 2 count from 0 again, which makes "shed" entry 0 of folder 2.
    int house = MKSceneGetModel(s, 0, 0), shed = MKSceneGetModel(s, 0, 1);
    EXPECT_NE(house, 0);
    EXPECT_EQ(MKSceneGetModel(s, 1, 0), house);
    EXPECT_EQ(MKSceneGetModel(s, 2, 0), shed);
    EXPECT_EQ(MKSceneGetModel(s, 1, 1), 0);
    EXPECT_EQ(MKSceneGetModel(s, 32, 0), 0);
    EXPECT_EQ(MKSceneFindTexture(s, 1, 9), MKSceneGetTexture(s, 0, 1));
    EXPECT_EQ(MKSceneFindTexture(s, 1, 8), 0);
    EXPECT_EQ(MKModelGetRecord(house)->nameKey, MKSHash("house"));
    // The level of detail hangs off model 1 and stays out of the list.
    int far = MKModelGetRecord(house)->nextLevel;
    ASSERT_NE(far, 0);
    EXPECT_EQ(MKModelGetRecord(far)->nameKey, MKSHash("house_far"));
    // The table stores "100~d done" and the loaded text has a percent sign in place of the tilde.
    EXPECT_STREQ(MKSceneGetString(s, 1, 1), "100%d done");
    // A null scene still finds a string here, with one scene loaded. A table number that doesn't
    // exist gives "@" and the index instead of a null pointer.
    EXPECT_STREQ(MKSceneGetString(nullptr, 1, 0), "first");
    EXPECT_STREQ(MKSceneGetString(s, 2, 0), "@0");
    ASSERT_EQ(s->dataCount, 1);
    // The size covers 8 bytes in front of the payload as well as its 4 bytes, 12 in all, so the
    // first payload byte, 9, is at offset 8.
    EXPECT_EQ(s->dataSize[0], 12u);
    EXPECT_EQ(s->data[0][8], 9);
}

TEST_F(SceneTest, ALevelOfDetailTakesOverBeyondItsOwnDistance)
{
    // The distance an LOD block carries is the one at which its level replaces the model before it.
    NgmModel far = SampleNgm();
    far.levelDistance = 500.0f;
    SceneBlock lod{"LOD", "house_far", BuildNgm(far)};
    lod.word = 1;
    MKScene *s = nullptr;
    ASSERT_EQ(Load("levels", BuildScene({Model("house"), lod}), &s), 1);
    const int house = MKSceneGetModel(s, 0, 0), level = MKModelGetRecord(house)->nextLevel;
    ASSERT_NE(level, 0);
    const MKModel *m = MKModelGetRecord(house);
    const Vector4 centre = m->position.Add(m->sphere);
    // Distance is measured from the centre of the bounding sphere, so the model's position and the
    // sphere offset are added first. The eye moves along x alone: 499 is inside the limit of 500
    // and keeps the model, 501 is beyond it and selects the level.
    EXPECT_EQ(MKModelSelectLevel(house, centre.x + 499.0f, centre.y, centre.z), house);
    EXPECT_EQ(MKModelSelectLevel(house, centre.x + 501.0f, centre.y, centre.z), level);
}

TEST_F(SceneTest, FoldersNeedTheSceneFlag)
{
    MKScene *s = nullptr;
    // The block asks for folder 1, but the scene is built without the flag, so folder 1 stays
    // empty and the model is found in folder 0 only.
    ASSERT_EQ(Load("plain", BuildScene({Model("box", 1)}), &s), 1);
    EXPECT_EQ(MKSceneGetModel(s, 1, 0), 0);
    EXPECT_NE(MKSceneGetModel(s, 0, 0), 0);
}

TEST_F(SceneTest, StringOffsetsAfterTheFirstZeroMeanNoString)
{
    // "zero" and 8 zero bytes put "twelve" at 12; its 6 letters and 22 zero bytes put "forty" at
    // 40. Offset 0 is valid for entry 0, but for entry 2 it means that there is no string.
    std::string text = std::string("zero") + std::string(8, '\0') + "twelve" + std::string(22, '\0') + "forty";
    MKScene *s = nullptr;
    ASSERT_EQ(Load("str", BuildScene({{"STR", "t", BuildStringTableRaw({0, 12, 0, 40}, text)}}), &s), 1);
    EXPECT_STREQ(MKSceneGetString(s, 1, 0), "zero");
    EXPECT_STREQ(MKSceneGetString(s, 1, 1), "twelve");
    EXPECT_STREQ(MKSceneGetString(s, 1, 2), "@2");
    EXPECT_STREQ(MKSceneGetString(s, 1, 3), "forty");
    EXPECT_STREQ(MKSceneGetString(s, 1, 4), "@4");
}

TEST_F(SceneTest, OutOfRangeStringTablesAreRefused)
{
    struct Case {
        std::vector<int32_t> offsets;
        std::string text;
    } cases[] = {{{0, 500}, "ab"}, {{0, -7}, "ab"}};
    for (const Case &c : cases) {
        MKScene *s = nullptr;
        ASSERT_EQ(Load("badstr", BuildScene({{"STR", "t", BuildStringTableRaw(c.offsets, c.text)}}), &s), 1);
        // A bad table doesn't fail the load. The scene comes back without any strings, whether an
        // offset is past the text or negative.
        EXPECT_EQ(s->stringCount, 0);
        MKSceneFree(s);
    }
    std::vector<uint8_t> table = BuildStringTable({"a"});
    table[12] = 200; // the last index runs past the data
    MKScene *s = nullptr;
    ASSERT_EQ(Load("badstr", BuildScene({{"STR", "t", table}}), &s), 1);
    EXPECT_EQ(s->stringCount, 0);
}

TEST_F(SceneTest, RegisteringReplacesOnlyWhenAsked)
{
    ASSERT_EQ(Load("empty", BuildScene({})), 1);
    auto mute = [](const MKSceneBlockHeader *, uint8_t *, MKScene *) -> uint32_t { return 1; };
    // The last argument says whether an existing handler may be replaced. With 0 the call returns
    // 0 and slot 1 keeps the model handler; with 1 it returns the slot number.
    int n = MKSceneRegisterBlock(MKSceneTag("MDL"), mute, 0);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(MKSceneGetHandler(1)->handler, &MKSceneBlockModel);
    EXPECT_EQ(MKSceneRegisterBlock(MKSceneTag("MDL"), mute, 1), 1);
    MKSceneRegisterBlock(MKSceneTag("OCC"), mute, 1);
    // COL is a new tag, so it is added even with the replace argument at 0, and takes slot 17
    // after the 16 already there.
    EXPECT_EQ(MKSceneRegisterBlock(MKSceneTag("COL"), mute, 0), 17);
    MKScene *s = nullptr;
    ASSERT_EQ(Load("muted", BuildScene({Model("box")}), &s), 1);
    EXPECT_EQ(s->modelCount, 0);                                 // the muted handler stays across loads
    EXPECT_EQ(MKSceneGetHandler(15)->handler, &MKSceneBlockOcc); // OCC is put back
}

TEST_F(SceneTest, MalformedFilesAreRefusedWithNothingHalfBuilt)
{
    std::vector<uint8_t> good = BuildScene({Model("a"), {"STR", "s", BuildStringTable({"x"})}});
    // The second block starts after the 20-byte file header, the 72-byte header of the first block
    // and that block's model data. The cases below patch fields relative to this offset.
    const size_t block2 = 20 + 72 + BuildNgm(SampleNgm()).size();
    // Returns a copy of the good file with one 32-bit field overwritten, low byte first, so that
    // each patched case differs from a loadable file in that field alone.
    auto with = [&](size_t at, uint32_t v) {
        std::vector<uint8_t> b = good;
        for (int i = 0; i < 4; i++)
            b[at + i] = (uint8_t)(v >> (8 * i));
        return b;
    };
    SceneBlock lod0{"LOD", "l", BuildNgm(SampleNgm())}, lodHigh = lod0;
    // Model numbers start at 1 and these scenes hold one model, so 0 and 2 are the nearest values
    // outside the range on either side.
    lodHigh.word = 2;
    // The cut leaves the whole 72-byte header of the second block but only 8 bytes of its data.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + (long)block2 + 80);
    std::vector<uint8_t> noNul = good;
    // The name field takes bytes 32 to 63 of the block header. Filling it leaves no ending zero,
    // yet the model must still load.
    std::fill(noNul.begin() + 20 + 32, noNul.begin() + 20 + 64, (uint8_t)0xC1);
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        int loads;
        int models;
    } cases[] = {
        {"header size 10", with(4, 10), 0, 0},
        {"header size 5000", with(16, 5000), 0, 0},
        {"header size and first block differ", with(16, 24), 0, 0},
        {"total below data + 72", with(block2 + 8, 72), 0, 0},
        {"total past the end", with(block2 + 8, 100000), 0, 0},
        {"data past the end", truncated, 0, 0},
        {"bad magic", with(0, 0x46534E), 0, 0},
        {"bad block marker", with(block2, 0x4B4C43), 0, 0},
        {"name without NUL", noNul, 1, 1},
        {"LOD index 0", BuildScene({Model("a"), lod0}), 1, 1},
        {"LOD index too high", BuildScene({Model("a"), lodHigh}), 1, 1},
    };
    for (const Case &c : cases) {
        // Models outlive the scene that loaded them, so the count is taken afresh for each case. A
        // refused file must leave it unchanged even when its first model came before the damage.
        int modelsBefore = MKModelCount();
        MKScene *s = nullptr;
        EXPECT_EQ(Load("bad", c.bytes, &s), c.loads) << c.what;
        EXPECT_EQ(MKModelCount() - modelsBefore, c.models) << c.what;
        if (c.loads) {
            EXPECT_EQ(MKModelGetRecord(MKSceneGetModel(s, 0, 0))->nextLevel, 0) << c.what;
            MKSceneFreeLast();
        }
        EXPECT_EQ(MKSceneCount(), 0) << c.what;
    }
    // The file layer is free again: a good scene loads after all of them.
    MKScene *s = nullptr;
    ASSERT_EQ(Load("good", good, &s), 1);
    // Handle 1 shows that the scenes of the earlier cases gave their slots back.
    EXPECT_EQ(s->handle, 1);
    EXPECT_STREQ(MKSceneGetString(s, 1, 0), "x");
}

TEST_F(SceneTest, BytesAfterEndThatAreNoBlockEndTheRead)
{
    MKFontInstall();
    MKFontSetCount(0);
    const std::vector<uint8_t> good = BuildScene(
        {Texture("hud000", 1), Texture("bricks", 2), Model("a"), {"FNT", "hud000", SampleFmp(2)}});
    std::vector<uint8_t> cutHeader(72, 0); // a block header whose block is not there
    std::memcpy(cutHeader.data(), "BLK\0MDL\0", 8);
    // The block's total size is the 32-bit value at offset 8, low byte first. Setting byte 10
    // makes it 65536, far more than the 72 bytes that are there.
    cutHeader[10] = 1;
    struct Case {
        const char *what;
        std::vector<uint8_t> after;
    } cases[] = {{"16 stray bytes", std::vector<uint8_t>(16, 0xAB)},
                 {"72 stray bytes", std::vector<uint8_t>(72, 0xAB)},
                 {"120 stray bytes", std::vector<uint8_t>(120, 0xAB)},
                 {"a block header without its block", cutHeader}};
    for (const Case &c : cases) {
        std::vector<uint8_t> bytes = good;
        bytes.insert(bytes.end(), c.after.begin(), c.after.end());
        const int models = MKModelCount(), textures = MKTextureCount(), fonts = MKFontCount();
        MKScene *s = nullptr;
        ASSERT_EQ(Load("junk", bytes, &s), 1) << c.what;
        // Four blocks and END make 5, so the stray bytes must not be counted as a block.
        EXPECT_EQ(s->blocksSeen, 5) << c.what;
        EXPECT_EQ(MKModelCount() - models, 1) << c.what;
        EXPECT_EQ(MKTextureCount() - textures, 2) << c.what;
        EXPECT_EQ(MKFontCount() - fonts, 1) << c.what;
        EXPECT_EQ(MKSceneGetFont(s, 0), MKFontCount()) << c.what;
        MKSceneFreeLast();
    }
    // A whole block after END still loads.
    MKScene *s = nullptr;
    // The writer adds its own END after the last block, so this file holds a model, an END,
    // another model and a second END.
    ASSERT_EQ(Load("late", BuildScene({Model("a"), {"END", "", {}}, Model("late")}), &s), 1);
    EXPECT_EQ(s->modelCount, 2);
    MKFontSetCount(0);
}

TEST_F(SceneTest, ARefusedSceneGivesBackWhatItMade)
{
    MKFontInstall();
    MKFontSetCount(0);
    MKScene *first = nullptr;
    ASSERT_EQ(Load("first", BuildScene({Texture("shared000", 1), Model("kept"), Model("freed")}), &first), 1);
    const int shared = MKSceneGetTexture(first, 0, 0), kept = MKSceneGetModel(first, 0, 0);
    // A model freed since leaves a hole that the next load fills first.
    const int hole = MKSceneGetModel(first, 0, 1);
    // Freeing the second model here means that the refused scene's model goes into an old slot, so
    // the undo has to cover reused slots as well as new ones.
    ASSERT_EQ(MKModelFree(hole), 1);
    const int models = MKModelCount(), textures = MKTextureCount(), fonts = MKFontCount();
    // Its own textures, one shared with the first scene, a model and fonts on both, then a broken END block.
    std::vector<uint8_t> bad = BuildScene({Texture("shared000", 3),
                                           Texture("page000", 4),
                                           Model("lost"),
                                           {"FNT", "page000", SampleFmp(2)},
                                           {"FNT", "shared000", SampleFmp(0)}});
    // END carries no data, so it is the last 72 bytes of the file and this changes the first byte
    // of its marker. The load fails only after the five blocks before it were built, when there is
    // most to take back.
    bad[bad.size() - 72] = 'X';
    EXPECT_EQ(Load("bad", bad), 0);
    EXPECT_EQ(MKModelCount(), models);
    EXPECT_EQ(MKTextureCount(), textures);
    EXPECT_EQ(MKFontCount(), fonts);
    EXPECT_EQ(MKSceneCount(), 1);
    EXPECT_TRUE(MKModelGetRecord(hole)->flags & MK_MODEL_FREE) << "the hole the refused scene filled is free again";
    // What the first scene made is whole.
    EXPECT_NE(MKTextureGetInterface(shared), nullptr);
    EXPECT_EQ(MKModelGetRecord(kept)->nameKey, MKSHash("kept"));
    MKScene *again = nullptr;
    ASSERT_EQ(Load("good", BuildScene({Texture("page000", 4), {"FNT", "page000", SampleFmp(2)}}), &again), 1);
    EXPECT_EQ(MKSceneGetTexture(again, 0, 0), textures + 1) << "the handles given back are handed out again";
    EXPECT_EQ(MKFontGet(MKSceneGetFont(again, 0))->pages[0], (uint32_t)textures + 1);
    MKFontSetCount(0);
}

TEST_F(SceneTest, NamesAndExtensions)
{
    folder_.Write("scenes/room.ngf", BuildScene({}));
    EXPECT_EQ(MKSceneLoad("scenes\\room.ngf", nullptr), 1);
    folder_.Write("scenes/room.ngfx", BuildScene({}));
    EXPECT_EQ(MKSceneLoad("scenes\\room.ngfx", nullptr), 1);
    EXPECT_EQ(MKSceneLoad("a.b", nullptr), 0);
    // 60 characters and the extension make a path of 64, which needs 65 bytes with its ending
    // zero.
    EXPECT_EQ(MKSceneLoad((std::string(60, 'x') + ".msf").c_str(), nullptr), 0);
    EXPECT_EQ(MKSceneLoad("scenes\\missing.msf", nullptr), 0);
    EXPECT_EQ(MKSceneCount(), 2);
}

TEST_F(SceneTest, FreeLastDropsTheLatestLoadInUse)
{
    MKScene *a = nullptr, *b = nullptr, *c = nullptr;
    ASSERT_EQ(Load("a", BuildScene({Model("ma")}), &a), 1);
    ASSERT_EQ(Load("b", BuildScene({Model("mb")}), &b), 1);
    MKSceneFree(a);
    // The freed record is reused; freeing the latest must take it, not the older scene above.
    ASSERT_EQ(Load("c", BuildScene({Model("mc")}), &c), 1);
    EXPECT_EQ(c, a);
    int model = MKSceneGetModel(c, 0, 0);
    EXPECT_EQ(MKSceneFreeLast(), 2);
    // The two records must differ in bit 0, since the call frees just one of them. Both are read
    // after it, so a freed record has to stay readable.
    EXPECT_EQ(b->flags & 1, 0u);
    EXPECT_EQ(c->flags & 1, 1u);
    EXPECT_TRUE(MKModelIsValid(model)); // models stay
    EXPECT_EQ(MKSceneFreeLast(), 0);
}

} // namespace
