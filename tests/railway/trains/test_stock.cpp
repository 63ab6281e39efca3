/** @file test_stock.cpp The stock catalogue: type words, ids, descriptors, the folder walk and the rig reader. */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

#include "platform/files/files.h"
#include "railway/trains/stock_kind.h"
#include "railway/trains/stock_rig.h"
#include "railway/trains/trains_hooks.h"
#include "tools/writers/rig_writer.h"

namespace {

// Words match whole and in any letter case: "Passenger" and "loco" are second words for coach and
// steam, while "COACHES" is not taken as "COACH". A word that is not known gives kStockTypeUnread
// and still sets unpowered to 1, so such a vehicle can never pass for a loco.
TEST(StockType, WordsSetTypeUnpoweredAndLead)
{
    struct Case {
        const char *word;
        uint32_t number, type, unpowered, canLead;
    };
    const Case cases[] = {
        {"coach", 7, STOCK_COACH, 1, 0},        {"Passenger", 7, STOCK_COACH, 1, 0},
        {"STEAM", 7, STOCK_STEAM, 0, 1},        {"loco", 7, STOCK_STEAM, 0, 1},
        {"Diesel", 7, STOCK_DIESEL, 0, 1},      {"ELECTRIC", 7, STOCK_ELECTRIC, 0, 1},
        {"freight", 7, STOCK_FREIGHT, 1, 0},    {"tender", 7, kStockTypeUnread, 1, 0},
        {"COACHES", 7, kStockTypeUnread, 1, 0}, {"COACH", kLeadCapableCatalogueNumber, STOCK_COACH, 1, 1},
    };
    for (const Case &c : cases) {
        StockKind kind;
        // The number has to be in place before the word is parsed, because canLead depends on
        // both: "COACH" gives 0 with number 7 and 1 with kLeadCapableCatalogueNumber.
        kind.catalogueNumber = c.number;
        ParseStockType(&kind, c.word);
        EXPECT_EQ(kind.type, c.type) << c.word;
        EXPECT_EQ(kind.unpowered, c.unpowered) << c.word;
        EXPECT_EQ(kind.canLead, c.canLead) << c.word;
    }
    ParseStockType(nullptr, "COACH"); // nothing happens
}

TEST(StockId, AtMostNineLettersAndDigits)
{
    struct Case {
        const char *text;
        uint32_t ok;
    };
    // The letter counts towards the nine characters: Q and eight digits pass, Q and nine digits
    // are refused. Empty text, a blank, and the dots and backslash of a path are refused too.
    const Case cases[] = {{"Q12345678", 1}, {"Q123456789", 0}, {"Q12345678901", 0}, {"", 0}, {"..\\x", 0}, {"Q1 2", 0}};
    for (const Case &c : cases) {
        StockKind kind;
        EXPECT_EQ(kind.SetCatalogueId('Q', 1, nullptr, c.text), c.ok) << c.text;
        EXPECT_STREQ(kind.id, c.ok ? c.text : "") << c.text;
        // The last byte stays zero after accepted and refused text alike, so the id can always be
        // read as a C string.
        EXPECT_EQ(kind.id[kStockIdSize - 1], 0);
    }
}

/** A scene's strings by number; missing numbers read as absent. */
struct FakeStrings {
    std::map<uint32_t, std::string> strings;
    static const char *Get(void *scene, uint32_t number)
    {
        // The pointer handed back belongs to the string in the map, so it holds only as long as
        // that entry is neither changed nor removed.
        auto &map = static_cast<FakeStrings *>(scene)->strings;
        auto it = map.find(number);
        return it == map.end() ? nullptr : it->second.c_str();
    }
};

TEST(StockDescriptor, ReadsCodeTypeNameAndPlaceholders)
{
    // String 1 is the catalogue code, 2 the type word, 3 the name and 4 the description. Number 3
    // is left out on purpose: the name then becomes the placeholder "@3".
    FakeStrings scene{{{1, "Q 42"}, {2, "diesel"}, {4, "A loco for tests."}}};
    StockKind kind;
    // The counts start above zero so that the checks at the end prove that reading a descriptor
    // clears them; a fresh kind could not show it.
    kind.bodyNodeCount = 3;
    kind.couplingRodCount = 1;
    EXPECT_EQ(ReadStockDescriptor(kind, {&scene, FakeStrings::Get, 77}, 5), 0u); // "Q 42" holds a blank: no id
    scene.strings[1] = "Q42";
    EXPECT_EQ(ReadStockDescriptor(kind, {&scene, FakeStrings::Get, 77}, 5), 1u);
    EXPECT_EQ(kind.catalogueLetter, 'Q');
    EXPECT_EQ(kind.catalogueNumber, 42u);
    EXPECT_STREQ(kind.id, "Q42");
    EXPECT_STREQ(kind.name, "@3");
    EXPECT_STREQ(kind.description, "A loco for tests.");
    EXPECT_EQ(kind.type, STOCK_DIESEL);
    EXPECT_EQ(kind.catalogueIndex, 5u);
    EXPECT_EQ(kind.thumbnail, 77u);
    EXPECT_EQ(kind.bodyNodeCount, 0u);
    EXPECT_EQ(kind.couplingRodCount, 0u);
}

/** Counts the descriptor pass's tag muting and answers for stock files from a table. */
struct CatalogueHooks {
    // The hooks below are captureless functions with no object to work on, so what they count and
    // look up has to be static. Install clears the two counters but not the codes, which a test
    // sets for itself.
    static inline int begun = 0, ended = 0;
    static inline std::map<std::string, std::string> codes; ///< file name -> catalogue code ("" fails to load)

    static uint32_t Load(const char *path, StockKind &kind, uint32_t index)
    {
        // Keeps what follows the last backslash. Without a backslash rfind gives npos, and npos +
        // 1 wraps to 0, so the whole path is taken as the name.
        std::string name = std::string(path).substr(std::string(path).rfind('\\') + 1);
        auto it = codes.find(name);
        if (it == codes.end() || it->second.empty())
            return 0;
        FakeStrings scene{{{1, it->second}, {2, "COACH"}, {3, name}}};
        // The result is dropped and 1 returned even when the code is refused. A file like that
        // counts as loaded but leaves a kind without an id, which the catalogue must leave out by
        // itself.
        ReadStockDescriptor(kind, {&scene, FakeStrings::Get, 0}, index);
        return 1;
    }
    static void Install()
    {
        begun = ended = 0;
        GetTrainsHooks().beginDescriptorPass = [] { begun++; };
        GetTrainsHooks().endDescriptorPass = [] { ended++; };
        GetTrainsHooks().loadStockDescriptor = Load;
    }
};

class StockCatalogueFolder : public ::testing::Test {
protected:
    std::filesystem::path root;
    void SetUp() override
    {
        // The process id in the name keeps test runs that go on at the same time out of each
        // other's folders, which matters because TearDown deletes the whole tree.
        root = std::filesystem::temp_directory_path() / ("cmx2_stock_" + std::to_string(getpid()));
        std::filesystem::create_directories(root / "scenes" / "trains");
        FilesSetWorkingFolder(root.c_str());
        ResetTrainsHooks();
        CatalogueHooks::Install();
    }
    void TearDown() override
    {
        // The catalogue is given back while the hooks it was loaded through are still installed;
        // the folder goes last.
        FreeStockCatalogue();
        ResetTrainsHooks();
        std::filesystem::remove_all(root);
    }
    // The stream is a temporary that closes at the end of the statement, so the file is on disk
    // when this returns. Its content does not matter, as Load answers from the codes table.
    void Touch(const char *name) { std::ofstream(root / "scenes" / "trains" / name) << "x"; }
};

TEST_F(StockCatalogueFolder, EmptyFolderGivesEmptyCatalogue)
{
    EXPECT_EQ(LoadStockCatalogue(0), 0u);
    EXPECT_EQ(StockKindById("Q1"), nullptr);
    // The tags are muted and given back exactly once even when the walk finds no file.
    EXPECT_EQ(CatalogueHooks::begun, 1);
    EXPECT_EQ(CatalogueHooks::ended, 1);
}

TEST_F(StockCatalogueFolder, FilesInNameOrderBadOnesLeftOutTagsRestored)
{
    for (const char *name : {"b.msf", "a.msf", "c.msf", "d.msf", "e.txt"})
        Touch(name);
    // Walked by name, a.msf gives Q10, b.msf has a code of ten characters and is refused, c.msf
    // fails to load and d.msf gives Q9. Two kinds remain, in file order and not in the order of
    // their ids.
    CatalogueHooks::codes = {{"a.msf", "Q10"}, {"b.msf", "Q123456789"}, {"c.msf", ""}, {"d.msf", "Q9"}};
    EXPECT_EQ(LoadStockCatalogue(0), 2u);
    EXPECT_STREQ(gStockCatalogue.kinds[0].id, "Q10");
    EXPECT_STREQ(gStockCatalogue.kinds[1].id, "Q9");
    // The index counts the kinds that were kept, not the files seen: d.msf is the fourth stock
    // file but gets index 1, its place in the kinds array.
    EXPECT_EQ(gStockCatalogue.kinds[1].catalogueIndex, 1u);
    EXPECT_EQ(StockKindById("Q9"), &gStockCatalogue.kinds[1]);
    // Ids are compared with their letter case, unlike type words.
    EXPECT_EQ(StockKindById("q9"), nullptr);
    // The load of c.msf failed on the way: the tags were given back all the same.
    EXPECT_EQ(CatalogueHooks::begun, 1);
    EXPECT_EQ(CatalogueHooks::ended, 1);
}

/** Models of a fake scene: id word, local box and sphere centre. */
struct FakeModel {
    uint32_t id;
    Vector4 least, greatest, centre;
};

struct FakeScene {
    std::vector<FakeModel> models;
    // Handles run on from here in the order of the models. Starting above zero keeps 0 free to
    // mean that no model has the id.
    uint32_t base = 100; ///< handle of the first model

    static uint32_t Find(void *scene, uint32_t id)
    {
        auto &s = *static_cast<FakeScene *>(scene);
        for (uint32_t k = 0; k < s.models.size(); k++)
            if (s.models[k].id == id)
                return s.base + k;
        return 0;
    }
    static void Box(void *scene, uint32_t model, Vector4 &least, Vector4 &greatest)
    {
        auto &s = *static_cast<FakeScene *>(scene);
        // Taking base away turns a handle back into an index. There is no range check, so the
        // handle must be one that Find gave out.
        least = s.models[model - s.base].least;
        greatest = s.models[model - s.base].greatest;
    }
    static Vector4 Centre(void *scene, uint32_t model)
    {
        auto &s = *static_cast<FakeScene *>(scene);
        return s.models[model - s.base].centre;
    }
    // The view holds a plain pointer to this scene, so the scene must outlive it.
    StockSceneModels View() { return {this, Find, Box, Centre}; }
};

/**
 * A steam loco: body 0xB0..0xB5 spanning y -6 to 7 (0xB4 to 13, 0xB5 to 15), bogie 0xC0 at y = -4 with two small
 * wheels, then a wheel-centred group of two driving wheels at y = 10 and 12 (radius 1).
 */
FakeScene SteamScene()
{
    // The order of the pushes fixes the handles the tests expect: bodies 100 to 105, the bogie
    // 106, its wheels 107 and 108, the driving wheels 109 and 110.
    FakeScene scene;
    for (uint32_t k = 0; k < 6; k++)
        scene.models.push_back({0xB0 + k, Vector4(-1, -6, 0),
                                Vector4(1,
                                        k == 4   ? 13.0f
                                        : k == 5 ? 15.0f
                                                 : 7.0f,
                                        3),
                                Vector4(0, 0, 0)});
    scene.models.push_back({0xC0, Vector4(-1, -5, 0), Vector4(1, -3, 1), Vector4(0, -4, 0.5f)});
    // The small wheels are 1 long in y but 0.5 in z, so the expected radius of 0.25 fits half the
    // z extent and not half the y extent.
    scene.models.push_back({0xD0, Vector4(0, -4.5f, 0), Vector4(0, -3.5f, 0.5f), Vector4(0, -4.5f, 0.25f)});
    scene.models.push_back({0xD1, Vector4(0, -3.5f, 0), Vector4(0, -2.5f, 0.5f), Vector4(0, -3.5f, 0.25f)});
    scene.models.push_back({0xE0, Vector4(0, 9, 0), Vector4(0, 11, 2), Vector4(0, 10, 1)});
    scene.models.push_back({0xE1, Vector4(0, 11, 0), Vector4(0, 13, 2), Vector4(0, 12, 1)});
    return scene;
}

RigWriterSpec SteamRig()
{
    RigWriterSpec spec;
    spec.bodyIds = {0xB0, 0xB1, 0xB2, 0xB3, 0xB4};
    // A group is a bogie id, its wheel ids and a flag for wheel-centred. The second group has
    // bogie id 0: it has no model of its own and takes its place from its wheels.
    spec.groups = {{0xC0, {0xD0, 0xD1}, 0}, {0, {0xE0, 0xE1}, 1}};
    // Each pair is a motion type and an index into bodyIds, not a model id: type 1 makes node 0 a
    // coupling rod, type 2 makes node 3 a connecting rod. Type 3 is a rod follower.
    spec.motion = {{1, 0}, {2, 3}};
    return spec;
}

uint32_t ReadRig(const RigWriterSpec &spec, FakeScene &scene, StockKind &kind)
{
    std::string text = BuildRigText(spec);
    return ReadStockRig(reinterpret_cast<const uint8_t *>(text.data()), static_cast<uint32_t>(text.size()), kind,
                        scene.View());
}

TEST(StockRig, ReadsNodesGroupsMotionAndOverhangs)
{
    FakeScene scene = SteamScene();
    StockKind kind;
    ASSERT_EQ(ReadRig(SteamRig(), scene, kind), 1u);
    EXPECT_EQ(kind.bodyNodeCount, 3u); // 5 less the two motion nodes
    // The list closes up when motion nodes leave it: of handles 100 to 104, nodes 0 and 3 are
    // taken out, and 101, 102 and 104 move to places 0, 1 and 2.
    EXPECT_EQ(kind.bodyNodes[0], 101u);
    EXPECT_EQ(kind.bodyNodes[2], 104u);
    ASSERT_EQ(kind.couplingRodCount, 1u);
    EXPECT_EQ(kind.couplingRods[0], 100u);
    ASSERT_EQ(kind.connectingRodCount, 1u);
    EXPECT_EQ(kind.connectingRods[0], 103u);
    EXPECT_EQ(kind.groupCount, 2u);
    EXPECT_EQ(kind.groups[0].bogieModel, 106u);
    EXPECT_FLOAT_EQ(kind.groups[0].point.y, -4.0f);
    // The bogie's centre lies at z 0.5, yet the group's point is put at height 0; only its place
    // along the body is taken from the model.
    EXPECT_EQ(kind.groups[0].point.z, 0.0f);
    EXPECT_FLOAT_EQ(kind.groups[0].wheels[1].radius, 0.25f);
    EXPECT_EQ(kind.groups[1].bogieModel, 0u);
    EXPECT_FLOAT_EQ(kind.groups[1].point.y, 11.0f); // the mean of wheel centres at 10 and 12
    EXPECT_FLOAT_EQ(kind.groups[1].wheels[0].radius, 1.0f);
    // From the bogie at -4 to the middle of the driving wheels at 11.
    EXPECT_FLOAT_EQ(kind.bogieSpacing[1], 15.0f);
    EXPECT_FLOAT_EQ(kind.frontOverhang, 2.0f); // -4 - (-6)
    EXPECT_FLOAT_EQ(kind.rearOverhang, 2.0f);  // 13 - 11: 0xB5 is no part of the rig
    EXPECT_EQ(kind.countShifted, 0u);
}

TEST(StockRig, LayoutVariantsReadTheSame)
{
    FakeScene scene = SteamScene();
    StockKind plain;
    ASSERT_EQ(ReadRig(SteamRig(), scene, plain), 1u);
    struct Case {
        const char *what;
        uint32_t comments, carriageReturns, countShifted;
    };
    const Case cases[] = {
        {"comments", 1, 0, 0}, {"CR before LF", 0, 1, 0}, {"count shifted", 0, 0, 1}, {"all", 1, 1, 1}};
    for (const Case &c : cases) {
        RigWriterSpec spec = SteamRig();
        spec.comments = c.comments;
        spec.carriageReturns = c.carriageReturns;
        spec.countShifted = c.countShifted;
        StockKind kind;
        ASSERT_EQ(ReadRig(spec, scene, kind), 1u) << c.what;
        EXPECT_EQ(kind.countShifted, c.countShifted) << c.what;
        // This field is the one allowed difference. With it cleared, the whole struct can be
        // compared byte by byte, handles included, since both kinds read the same scene.
        kind.countShifted = 0;
        EXPECT_EQ(std::memcmp(&kind, &plain, sizeof kind), 0) << c.what;
    }
}

TEST(StockRig, LastLineWithoutLineFeedIsLost)
{
    FakeScene scene = SteamScene();
    RigWriterSpec spec = SteamRig();
    // The line lost is the last motion record, {2, 3}. The read still succeeds, but node 3 stays
    // an ordinary body node, which leaves 5 - 1 = 4 of them.
    spec.lastLineFeed = 0;
    StockKind kind;
    ASSERT_EQ(ReadRig(spec, scene, kind), 1u);
    EXPECT_EQ(kind.couplingRodCount, 1u);
    EXPECT_EQ(kind.connectingRodCount, 0u);
    EXPECT_EQ(kind.bodyNodeCount, 4u);
}

TEST(StockRig, EveryReadStartsFromEmptyLists)
{
    FakeScene scene = SteamScene();
    RigWriterSpec spec = SteamRig();
    spec.motion = {{1, 0}, {1, 1}, {2, 3}};
    StockKind kind;
    // The same kind is read three times over. If a read added to the old lists, the second one
    // would end with four coupling rods instead of two.
    for (int load = 0; load < 3; load++) {
        ASSERT_EQ(ReadRig(spec, scene, kind), 1u) << load;
        EXPECT_EQ(kind.couplingRodCount, 2u);
        EXPECT_EQ(kind.connectingRodCount, 1u);
        EXPECT_EQ(kind.bodyNodeCount, 2u);
    }
}

TEST(StockRig, RigsBeyondTheCapacitiesAreRefused)
{
    FakeScene scene = SteamScene();
    struct Case {
        const char *what;
        void (*change)(RigWriterSpec &);
    };
    const Case cases[] = {
        {"33 body nodes", [](RigWriterSpec &s) { s.bodyIds.assign(33, 0xB0); }},
        {"no groups", [](RigWriterSpec &s) { s.groups.clear(); }},
        {"5 groups", [](RigWriterSpec &s) { s.groups.assign(5, s.groups[0]); }},
        {"11 wheels in a group", [](RigWriterSpec &s) { s.groups[0].wheelIds.assign(11, 0xD0); }},
        {"33 wheels in all",
         [](RigWriterSpec &s) {
             // Four groups of nine stay below the five groups and the eleven wheels refused above,
             // so it is the total of 36 wheels that is too many.
             s.groups.assign(4, {0xC0, std::vector<uint32_t>(9, 0xD0), 0});
         }},
        {"3 coupling rods",
         [](RigWriterSpec &s) {
             s.motion = {{1, 0}, {1, 1}, {1, 2}};
         }},
        {"9 connecting rods",
         [](RigWriterSpec &s) {
             s.motion.assign(9, {2, 1});
         }},
        {"3 rod followers",
         [](RigWriterSpec &s) {
             s.motion.assign(3, {3, 1});
         }},
        {"body node 5 of 5",
         [](RigWriterSpec &s) {
             // Five nodes have the indices 0 to 4, so 5 is the first one past the end.
             s.motion = {{1, 5}};
         }},
        {"negative body node",
         [](RigWriterSpec &s) {
             s.motion = {{1, -1}};
         }},
        {"cut short", [](RigWriterSpec &s) { s.groups[1].wheelIds.clear(), s.motion.clear(), s.lastLineFeed = 0; }},
    };
    StockKind before;
    ASSERT_EQ(ReadRig(SteamRig(), scene, before), 1u);
    for (const Case &c : cases) {
        RigWriterSpec spec = SteamRig();
        c.change(spec);
        // Starting from a kind that was read well shows that a refused rig changes nothing: every
        // byte must still equal the earlier read, not just the counts.
        StockKind kind = before;
        EXPECT_EQ(ReadRig(spec, scene, kind), 0u) << c.what;
        EXPECT_EQ(std::memcmp(&kind, &before, sizeof kind), 0) << c.what;
    }
}

} // namespace
