/** @file test_layout_file.cpp Layout files: round trips, version gates, damaged files and the file operations. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "railway/scenery/table/table_file.h"
#include "tests/railway/world/layout_fixture.h"

namespace {

void PutWord(std::vector<uint8_t> &bytes, size_t at, uint32_t value)
{
    for (int b = 0; b < 4; b++)
        bytes[at + b] = static_cast<uint8_t>(value >> (8 * b));
}

/** @return where each section of a good file starts, and its end as the last entry */
std::vector<size_t> SectionStarts(const std::vector<uint8_t> &bytes)
{
    std::vector<size_t> starts;
    LayoutStage stage;
    size_t at = kLayoutHeaderSize;
    for (uint32_t i = 0; i < kLayoutSectionCount; i++) {
        starts.push_back(at);
        size_t consumed = 0;
        EXPECT_EQ(GetLayoutSections()[i].parse(bytes.data() + at, bytes.size() - at, consumed, stage), 1u);
        at += consumed;
    }
    starts.push_back(at);
    return starts;
}

TEST_F(LayoutTest, EveryPieceTypeRoomAndCamerasComeBackAsTheSameBytes)
{
    BuildEveryKind();
    ControllerStateApply(0x5);
    std::vector<uint8_t> saved = SavedLayout();
    std::vector<size_t> starts = SectionStarts(saved);
    EXPECT_EQ(starts.back(), saved.size()) << "every byte belongs to a section";
    uint32_t pieces = gTrackLayout.pieceCount;
    EXPECT_GE(pieces, 26u);

    ResetTrains();
    gTablePolygons.count = 0;
    gFakeWorld.room = 0;
    gFakeWorld.cameras = {};
    ASSERT_TRUE(LayoutLoadBytes(saved.data(), saved.size()));
    EXPECT_EQ(gTrackLayout.pieceCount, pieces);
    EXPECT_EQ(gRakes.rakes[0].vehicleCount, 3u);
    EXPECT_EQ(gTablePolygons.count, 1);
    EXPECT_EQ(gFakeWorld.room, 2u);
    EXPECT_EQ(gFakeWorld.cameras.cameras[3].mode, 2u) << "the followed vehicle exists";
    EXPECT_EQ(ControllerStateMask(), 0x5u);
    EXPECT_EQ(gFakeWorld.resets, 1u);
    EXPECT_EQ(gFakeWorld.afterLoads, 1u);
    std::vector<uint8_t> again = SavedLayout();
    ASSERT_EQ(again.size(), saved.size());
    size_t first = std::mismatch(again.begin(), again.end(), saved.begin()).first - again.begin();
    EXPECT_EQ(first, saved.size()) << "first difference; sections start at " << starts[1] << ", " << starts[3] << ", "
                                   << starts[4];
}

TEST_F(LayoutTest, VersionGates)
{
    BuildEveryKind();
    ControllerStateApply(0x0);
    std::vector<uint8_t> saved = SavedLayout();
    std::vector<size_t> starts = SectionStarts(saved);
    uint32_t pieces = gTrackLayout.pieceCount;
    struct Case {
        const char *name;
        uint32_t version; ///< kLayoutHeaderless: the sections without header
        size_t end;       ///< the section the file ends after
        uint32_t loads;
        uint32_t rakesLoaded, roomLoaded, controllers;
    } cases[] = {
        // A rake with a loco opens its controller as it is loaded; the controller section then sets the mask.
        {"headerless", kLayoutHeaderless, LAYOUT_SCENERY, 1, 0, 0, 0x80},
        {"0x1000", 0x1000, LAYOUT_TABLE, 1, 1, 0, 0x1},
        {"0x1001", 0x1001, LAYOUT_CAMERAS, 1, 1, 1, 0x1},
        {"0x1002", 0x1002, LAYOUT_CONTROLLERS, 1, 1, 1, 0},
        {"0x0FFF", 0x0FFF, LAYOUT_CONTROLLERS, 0, 0, 0, 0x80},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> file;
        if (c.version == kLayoutHeaderless) {
            file.assign(saved.begin() + kLayoutHeaderSize, saved.begin() + starts[c.end + 1]);
        } else {
            file.assign(saved.begin(), saved.begin() + starts[c.end + 1]);
            PutWord(file, 4, c.version);
        }
        // A different layout stands before each load.
        ResetTrains();
        LayStraightLine(1);
        gFakeWorld.room = 4;
        gFakeWorld.cameras.current = 1;
        ControllerStateApply(0x80);
        gFakeWorld.resets = gFakeWorld.afterLoads = 0;
        EXPECT_EQ(LayoutLoadBytes(file.data(), file.size()), c.loads != 0);
        EXPECT_EQ(gTrackLayout.pieceCount, c.loads ? pieces : 1u);
        EXPECT_EQ(gRakes.rakes[0].inUse, c.rakesLoaded);
        EXPECT_EQ(gFakeWorld.room, c.roomLoaded ? 2u : 4u);
        EXPECT_EQ(gFakeWorld.cameras.current, c.roomLoaded ? 4u : 1u);
        EXPECT_EQ(ControllerStateMask(), c.controllers);
        EXPECT_EQ(gFakeWorld.resets, c.loads);
        EXPECT_EQ(gFakeWorld.afterLoads, c.loads);
    }
}

TEST_F(LayoutTest, DamagedFilesChangeNothing)
{
    BuildEveryKind();
    std::vector<uint8_t> good = SavedLayout();
    std::vector<size_t> starts = SectionStarts(good);
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    files.push_back({"empty", {}});
    files.push_back({"magic only", std::vector<uint8_t>(good.begin(), good.begin() + 4)});
    for (uint32_t i = 0; i < kLayoutSectionCount; i++) {
        // Cut at the start of each section and one byte into it.
        files.push_back(
            {"cut before section " + std::to_string(i), std::vector<uint8_t>(good.begin(), good.begin() + starts[i])});
        files.push_back({"cut inside section " + std::to_string(i),
                         std::vector<uint8_t>(good.begin(), good.begin() + starts[i] + 1)});
    }
    files.push_back({"cut inside a piece record", std::vector<uint8_t>(good.begin(), good.begin() + kLayoutHeaderSize +
                                                                                         4 + kTrackRecordSize + 100)});
    std::vector<uint8_t> tooMany = good;
    PutWord(tooMany, kLayoutHeaderSize, kMaxLaidPieces + 1);
    files.push_back({"2049 pieces", tooMany});
    std::vector<uint8_t> badType = good;
    PutWord(badType, kLayoutHeaderSize + 4 + kTrackRecordSize + 64, 99);
    files.push_back({"unknown piece type", badType});
    std::vector<uint8_t> badTag = good;
    badTag[starts[LAYOUT_TABLE]] = 'X';
    files.push_back({"table without its tag", badTag});
    std::vector<uint8_t> manyOutlines = good;
    PutWord(manyOutlines, starts[LAYOUT_TABLE] + kPolyBuildTagSize, kMaxTablePolygons + 1);
    files.push_back({"11 table outlines", manyOutlines});
    std::vector<uint8_t> manyScenics = good;
    PutWord(manyScenics, starts[LAYOUT_SCENERY], kMaxScenics + 1);
    files.push_back({"4097 scenic items", manyScenics});

    for (const auto &[name, file] : files) {
        SCOPED_TRACE(name);
        gFakeWorld.resets = gFakeWorld.afterLoads = 0;
        EXPECT_FALSE(LayoutLoadBytes(file.data(), file.size()));
        EXPECT_EQ(gFakeWorld.resets + gFakeWorld.afterLoads, 0u) << "no reset and no after-load steps";
        EXPECT_EQ(SavedLayout(), good);
    }
}

TEST_F(LayoutTest, AFileWithoutTrainsLeavesNoPieceOccupied)
{
    BuildEveryKind();
    std::vector<uint8_t> saved = SavedLayout();
    std::vector<size_t> starts = SectionStarts(saved);
    ASSERT_NE(gTrackLayout.pieces[2].occupancyMask, 0u);
    std::vector<uint8_t> headerless(saved.begin() + kLayoutHeaderSize, saved.begin() + starts[LAYOUT_TRAINS]);
    ClearAllRakes(); // as the world's reset does
    ASSERT_TRUE(LayoutLoadBytes(headerless.data(), headerless.size()));
    for (uint32_t p = 0; p < gTrackLayout.pieceCount; p++)
        EXPECT_EQ(gTrackLayout.pieces[p].occupancyMask, 0u) << p;
    ASSERT_TRUE(LayoutLoadBytes(saved.data(), saved.size()));
    EXPECT_NE(gTrackLayout.pieces[2].occupancyMask, 0u) << "the loaded rake marks its pieces";
}

TEST_F(LayoutTest, AFileWhoseTrackLostPiecesLoadsWithoutItsTrains)
{
    struct Case {
        const char *name;
        uint32_t piece, offset, value; ///< the record word changed
        std::vector<uint32_t> rakePieces;
    };
    float farOut = 650.0f;
    uint32_t farOutBits;
    std::memcpy(&farOutBits, &farOut, 4);
    const Case cases[] = {
        {"a piece 650 units out", 3, 0, farOutBits, {6, 25}},
        {"a piece of a type without a model", 0, 64, TRACK_ISOLATING_STRAIGHT, {4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ResetTrains();
        LayLoop(4);
        for (uint32_t piece : c.rakePieces)
            ASSERT_EQ(PlaceRake({FIXTURE_LOCO, FIXTURE_COACH}, piece), ADD_TRAIN_PLACED);
        const uint32_t pieces = gTrackLayout.pieceCount;
        std::vector<uint8_t> file = SavedLayout();
        PutWord(file, kLayoutHeaderSize + kTrackSectionHeader + c.piece * kTrackRecordSize + c.offset, c.value);
        gFakeWorld.messages.clear();
        ASSERT_TRUE(LayoutLoadBytes(file.data(), file.size()));
        EXPECT_EQ(gTrackLayout.pieceCount, pieces - 1);
        for (uint32_t r = 0; r < kMaxRakes; r++)
            EXPECT_EQ(gRakes.rakes[r].inUse, 0u) << r;
        EXPECT_EQ(gFakeWorld.messages, std::vector<std::string>{"TRAINS REMOVED: 1 TRACK PIECE WAS DROPPED"});
    }
}

TEST_F(LayoutTest, DroppedTrackDoesNotLetADamagedRakeThrough)
{
    LayLoop(4);
    ASSERT_EQ(PlaceRake({FIXTURE_LOCO, FIXTURE_COACH}, 6), ADD_TRAIN_PLACED);
    std::vector<uint8_t> file = SavedLayout();
    std::vector<size_t> starts = SectionStarts(file);
    PutWord(file, kLayoutHeaderSize + kTrackSectionHeader + 64, TRACK_ISOLATING_STRAIGHT);
    // The vehicle count of the first rake record, after the stock-id table and the rake count.
    const size_t rakeRecord = starts[LAYOUT_TRAINS] + 4 + gStockCatalogue.count * kStockIdSize + 4;
    PutWord(file, rakeRecord + 23040, 40);
    uint32_t resets = gFakeWorld.resets;
    EXPECT_FALSE(LayoutLoadBytes(file.data(), file.size()));
    EXPECT_EQ(gFakeWorld.resets, resets);
    EXPECT_EQ(gRakes.rakes[0].inUse, 1u);
}

TEST_F(LayoutTest, CamerasAreCheckedAgainstTheLoadedTrains)
{
    BuildEveryKind();
    gFakeWorld.cameras.current = 9;
    gFakeWorld.cameras.followPick = gFakeWorld.cameras.watchPick = 1;
    gFakeWorld.cameras.cameras[0] = SampleCamera(2, 0, 3, 1);   // vehicle 3 of a rake of 3
    gFakeWorld.cameras.cameras[1] = SampleCamera(3, 7, 0, 1);   // a rake not in use
    gFakeWorld.cameras.cameras[2] = SampleCamera(7, -1, -1, 1); // no such mode
    gFakeWorld.cameras.cameras[4] = SampleCamera(1, 0, 1, 1);
    gFakeWorld.cameras.cameras[4].forward = Vector4(0, 3, 0, 0);
    gFakeWorld.cameras.cameras[5] = SampleCamera(2, 0, 1, 1);
    gFakeWorld.cameras.cameras[5].eye.y = std::nanf("");
    std::vector<uint8_t> file = SavedLayout();
    ASSERT_TRUE(LayoutLoadBytes(file.data(), file.size()));
    const LayoutCameras &c = gFakeWorld.cameras;
    EXPECT_EQ(c.current, 0u);
    EXPECT_EQ(c.followPick + c.watchPick, 0u);
    EXPECT_EQ(c.cameras[0].mode, 0u);
    EXPECT_EQ(c.cameras[1].mode, 0u);
    EXPECT_EQ(c.cameras[2].mode, 0u);
    EXPECT_EQ(c.cameras[3].mode, 2u);
    EXPECT_EQ(c.cameras[4].mode, 1u);
    EXPECT_FLOAT_EQ(c.cameras[4].forward.y, 1.0f) << "axes are renormalised";
    EXPECT_EQ(c.cameras[5].mode, 0u) << "a number that is not finite frees the camera";
    EXPECT_EQ(c.cameras[5].eye.y, 0.0f);
    // What was loaded saves and loads as itself.
    std::vector<uint8_t> again = SavedLayout();
    ASSERT_TRUE(LayoutLoadBytes(again.data(), again.size()));
    EXPECT_EQ(SavedLayout(), again);
}

/** Empties the layout as the world's reset does: the trains go (the fake world's reset only counts). */
void InstallResetThatEmptiesTheTrains()
{
    GetLayoutWorldHooks().resetLayout = [] {
        gFakeWorld.resets++;
        ClearAllRakes();
    };
}

/** Puts the program back as it starts: no layout, no trains, the world's first room and cameras. */
void StartAfresh()
{
    ResetTrains();
    gTablePolygons.count = 0;
    ControllerStateApply(0);
    InstallFakeWorld();
    InstallResetThatEmptiesTheTrains();
}

TEST_F(LayoutTest, ALoadSavesTheSameWhateverWasLoadedBefore)
{
    // A: a train with cameras following and watching it.
    BuildEveryKind();
    const std::vector<uint8_t> a = SavedLayout();
    // B: other track with a train of its own in another place, and free cameras.
    StartAfresh();
    LayStraightLine(3);
    ASSERT_EQ(PlaceRake({FIXTURE_LOCO}, 1), ADD_TRAIN_PLACED);
    gFakeWorld.room = 1;
    for (uint32_t k = 0; k < kUserCameraCount; k++)
        gFakeWorld.cameras.cameras[k] = SampleCamera(0, -1, -1, 3.0f * k);
    const std::vector<uint8_t> whole = SavedLayout();
    const std::vector<size_t> starts = SectionStarts(whole);
    const struct {
        const char *name;
        std::vector<uint8_t> b;
        uint32_t version;
    } cases[] = {
        {"a whole file", whole, kLayoutVersionControls},
        // The sections such a file lacks (table, room, cameras and controllers) stay as A left them.
        {"a file without header",
         {whole.begin() + kLayoutHeaderSize, whole.begin() + starts[LAYOUT_TRAINS]},
         kLayoutHeaderless},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StartAfresh();
        ASSERT_TRUE(LayoutLoadBytes(c.b.data(), c.b.size()));
        const std::vector<uint8_t> alone = SavedLayout();
        StartAfresh();
        ASSERT_TRUE(LayoutLoadBytes(a.data(), a.size()));
        gFakeWorld.cameras.followPick = 1; // the user set out to pick one of A's vehicles
        ASSERT_TRUE(LayoutLoadBytes(c.b.data(), c.b.size()));
        const std::vector<uint8_t> afterA = SavedLayout();
        const std::vector<size_t> at = SectionStarts(afterA), atAlone = SectionStarts(alone);
        for (uint32_t i = 0; i < kLayoutSectionCount; i++) {
            const LayoutSection &section = GetLayoutSections()[i];
            const bool held = c.version == kLayoutHeaderless ? section.headerless : c.version >= section.firstVersion;
            if (!held && i != LAYOUT_TRAINS)
                continue;
            EXPECT_TRUE(std::equal(afterA.begin() + at[i], afterA.begin() + at[i + 1], alone.begin() + atAlone[i],
                                   alone.begin() + atAlone[i + 1]))
                << section.name << " section";
        }
        for (uint32_t k = 0; k < kUserCameraCount; k++)
            EXPECT_EQ(gFakeWorld.cameras.cameras[k].mode, 0u) << "camera " << k << " is left on A's train";
        EXPECT_EQ(gFakeWorld.cameras.followPick, 0u) << "a pick meant for A's trains is dropped";
        // What was saved loads as itself.
        ASSERT_TRUE(LayoutLoadBytes(afterA.data(), afterA.size()));
        EXPECT_EQ(SavedLayout(), afterA);
    }
}

TEST_F(LayoutTest, RoomChoice)
{
    gFakeWorld.loadedRooms = 0x13; // rooms 0, 1 and 4 have scenes
    // A room that changes sets its cameras up before the stored records are laid over them;
    // one refused or unchanged leaves the cameras to the records alone.
    const std::vector<std::string> setUpThenApply1 = {"set up 1", "apply"}, setUpThenApply3 = {"set up 3", "apply"},
                                   applyOnly = {"apply"};
    const struct {
        uint32_t stored, expected;
        const std::vector<std::string> &steps;
    } kCases[] = {
        {1, 1, setUpThenApply1}, {3, 3, setUpThenApply3}, {2, 4, applyOnly}, {4, 4, applyOnly}, {9, 4, applyOnly}};
    for (const auto &c : kCases) {
        gFakeWorld.room = c.stored;
        std::vector<uint8_t> file = SavedLayout();
        gFakeWorld.room = 4;
        gFakeWorld.cameraSteps.clear();
        ASSERT_TRUE(LayoutLoadBytes(file.data(), file.size()));
        EXPECT_EQ(gFakeWorld.room, c.expected) << "stored " << c.stored;
        EXPECT_EQ(gFakeWorld.cameraSteps, c.steps) << "stored " << c.stored;
    }
}

TEST_F(LayoutTest, SaveLoadListAndDelete)
{
    BuildEveryKind();
    ASSERT_TRUE(LayoutSave());
    EXPECT_STREQ(LayoutName(), "Untitled");
    EXPECT_EQ(ReadFile("Untitled.bin"), SavedLayout());
    EXPECT_TRUE(LayoutExists());
    EXPECT_STREQ(CurrentLayoutFileName(), "Untitled.bin");

    WriteFile("NAME.BIN", SavedLayout());
    std::string longName(80, 'x');
    WriteFile(longName + ".bin", SavedLayout());
    WriteFile("notes.txt", {1, 2, 3});
    LayoutFileList list;
    list.scroll = -3;
    LayoutListFiles(list);
    EXPECT_EQ(list.scroll, 0);
    ASSERT_EQ(list.fileCount, 3u);
    EXPECT_EQ(list.files[0], "NAME.BIN");
    EXPECT_STREQ(list.captions[0], "NAME.BIN");
    EXPECT_EQ(list.files[1], "Untitled.bin");
    EXPECT_STREQ(list.captions[1], "Untitled");
    EXPECT_EQ(list.files[2], longName + ".bin") << "the row keeps the whole name";
    EXPECT_EQ(list.captions[2], longName) << "the row shortens the caption to its width as it draws";
    EXPECT_STREQ(list.captions[3], "unused");

    ResetTrains();
    EXPECT_TRUE(LayoutLoad(list.files[0].c_str()));
    EXPECT_STREQ(LayoutName(), "NAME.BIN") << "only a final .bin is dropped";
    EXPECT_GE(gTrackLayout.pieceCount, 26u);
    EXPECT_TRUE(LayoutLoad(list.files[2].c_str()));
    EXPECT_EQ(LayoutName(), longName);

    EXPECT_TRUE(LayoutDelete("NAME.BIN"));
    EXPECT_FALSE(LayoutDelete("NAME.BIN"));
    EXPECT_FALSE(LayoutLoad("missing.bin"));
    ASSERT_EQ(gFakeWorld.messages.size(), 2u);
    LayoutListFiles(list);
    EXPECT_EQ(list.fileCount, 2u);
}

TEST_F(LayoutTest, RowsOfTheFileList)
{
    struct Case {
        uint32_t files;
        int32_t scroll;
        uint32_t rows, background;
    } cases[] = {{0, 0, 0, 0}, {10, 0, 10, 9}, {11, 0, 10, 9}, {11, 1, 10, 9}, {20, 15, 5, 9}, {1, 0, 1, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.files);
        std::filesystem::remove_all(folder);
        for (uint32_t i = 0; i < c.files; i++)
            WriteFile("layout" + std::to_string(100 + i) + ".bin", {});
        LayoutFileList list;
        list.scroll = c.scroll;
        LayoutListFiles(list);
        EXPECT_EQ(list.fileCount, c.files);
        EXPECT_EQ(list.rowCount, c.rows);
        EXPECT_EQ(list.backgroundRows, c.background);
        if (c.rows > 0) {
            EXPECT_EQ(list.files[0], "layout" + std::to_string(100 + c.scroll) + ".bin");
        }
    }
}

TEST_F(LayoutTest, FailedSavesKeepTheOldFile)
{
    BuildEveryKind();
    SetLayoutName("kept");
    ASSERT_TRUE(LayoutSave());
    std::vector<uint8_t> old = ReadFile("kept.bin");
    LayStraightLine(2); // the layout differs from the file now
    for (size_t limit : {size_t(0), size_t(4), size_t(9), size_t(5000), old.size() - 300000, old.size() - 1}) {
        SCOPED_TRACE(limit);
        gFakeWorld.messages.clear();
        EXPECT_FALSE(LayoutSaveLimited(limit));
        EXPECT_EQ(ReadFile("kept.bin"), old);
        for (const auto &entry : std::filesystem::directory_iterator(folder))
            EXPECT_EQ(entry.path().filename(), "kept.bin") << "left behind";
        EXPECT_EQ(gFakeWorld.messages, std::vector<std::string>{"COULDN'T SAVE LAYOUT: No space left on device"});
    }
    // The system's own limit, part way through the file: the file size limit fails writes as a full disc does.
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = old.size() / 2;
    setrlimit(RLIMIT_FSIZE, &small);
    gFakeWorld.messages.clear();
    EXPECT_FALSE(LayoutSave());
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(ReadFile("kept.bin"), old);
    EXPECT_EQ(gFakeWorld.messages, std::vector<std::string>{"COULDN'T SAVE LAYOUT: File too large"});
    // A folder that cannot be written, when the test is not run by the superuser (who may write anywhere).
    if (::geteuid() != 0) {
        std::filesystem::permissions(folder, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        gFakeWorld.messages.clear();
        EXPECT_FALSE(LayoutSave());
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
        EXPECT_EQ(gFakeWorld.messages, std::vector<std::string>{"COULDN'T SAVE LAYOUT: Permission denied"});
    }
}

// Two copies may share a layout folder: a temporary file is removed only when no process writes it any more (its
// writer holds a lock on it); a print's the same way. What is not a temporary of a layout or a print stays.
TEST_F(LayoutTest, ListingRemovesOnlyWhatEndedWritersLeftBehind)
{
    const struct {
        const char *name;
        bool held;    ///< another process writes it
        bool removed; ///< the listing removes it
    } cases[] = {
        {"cut.bin.Ab3dE9xQ.tmp", false, true},
        {"demo - Track Schematic.pdf.Zz09aaBB.tmp", false, true},
        {"busy.bin.Ab3dE9xR.tmp", true, false}, // another copy still writes it
        {"busy - Track Schematic.pdf.Zz09aaBC.tmp", true, false},
        {"old.bin.tmp", false, false},        // no token
        {"old.bin.12345.tmp", false, false},  // not the writer's kind of token
        {"notes.Ab3dE9xQ.tmp", false, false}, // not a layout's
        {"photo.jpg.Ab3dE9xQ.tmp", false, false},
    };
    WriteFile("kept.bin", {});
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    pid_t holder = fork();
    if (holder == 0) {
        // Holds the lock a writer holds while it writes, on each file another copy writes.
        for (const auto &c : cases) {
            int fd = c.held ? open((folder / c.name).c_str(), O_RDWR | O_CREAT, 0644) : -1;
            if (fd >= 0)
                flock(fd, LOCK_EX);
        }
        close(ready[0]);
        if (write(ready[1], "x", 1) != 1)
            _exit(1);
        pause();
        _exit(0);
    }
    close(ready[1]);
    char byte;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    for (const auto &c : cases)
        if (!c.held)
            WriteFile(c.name, {1, 2});
    std::filesystem::create_directories(folder / "dir.bin.Ab3dE9xS.tmp");
    std::filesystem::create_symlink(folder / "kept.bin", folder / "link.bin.Ab3dE9xT.tmp");
    LayoutFileList list;
    LayoutListFiles(list);
    kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
    ASSERT_EQ(list.fileCount, 1u);
    EXPECT_EQ(list.files[0], "kept.bin");
    for (const auto &c : cases)
        EXPECT_EQ(std::filesystem::exists(folder / c.name), !c.removed) << c.name;
    EXPECT_TRUE(std::filesystem::exists(folder / "dir.bin.Ab3dE9xS.tmp"));
    EXPECT_TRUE(std::filesystem::is_symlink(folder / "link.bin.Ab3dE9xT.tmp"));
    // Once its writer has gone, what it was writing is a leftover too.
    LayoutListFiles(list);
    EXPECT_FALSE(std::filesystem::exists(folder / "busy.bin.Ab3dE9xR.tmp"));
}

// Two processes save into one folder at once, each under its own temporary name and listing the folder between
// saves: neither removes the other's file in progress, and every save lands whole.
TEST_F(LayoutTest, TwoProcessesSavingIntoOneFolderKeepTheirFilesApart)
{
    BuildEveryKind();
    SetLayoutName("shared");
    ASSERT_TRUE(LayoutSave());
    const std::vector<uint8_t> whole = ReadFile("shared.bin");
    auto saveAndList = [] {
        uint32_t saved = 0;
        LayoutFileList list;
        for (int k = 0; k < 15; k++) {
            saved += LayoutSave();
            LayoutListFiles(list);
        }
        return saved;
    };
    pid_t child = fork();
    if (child == 0)
        _exit(saveAndList() == 15 ? 0 : 1);
    EXPECT_EQ(saveAndList(), 15u);
    int status = -1;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other process's saves failed";
    EXPECT_EQ(ReadFile("shared.bin"), whole);
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename(), "shared.bin") << "left behind";
}

// A folder the settings name that is not there (a drive not mounted) is never made: saves and loads say so, and
// so does the list. Only the default folder is made, and not its parents. The log names the folder as the settings
// give it, its terminal escapes and bell shown as "?".
TEST_F(LayoutTest, AMissingLayoutFolderIsSaidAndNeverMade)
{
    const std::filesystem::path missing = folder / "unmounted\x1b[2J\x07" / "layouts";
    SetLayoutFolder(missing.c_str());
    testing::internal::CaptureStderr();
    EXPECT_TRUE(LayoutFolderMissing());
    EXPECT_FALSE(LayoutSave());
    EXPECT_FALSE(LayoutLoad("any.bin"));
    EXPECT_FALSE(LayoutExists());
    LayoutFileList list;
    LayoutListFiles(list);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(list.folderMissing, 1u);
    EXPECT_EQ(list.fileCount, 0u);
    EXPECT_EQ(gFakeWorld.messages, (std::vector<std::string>{"COULDN'T SAVE LAYOUT: LAYOUT FOLDER NOT FOUND",
                                                             "COULDN'T LOAD LAYOUT: LAYOUT FOLDER NOT FOUND"}));
    EXPECT_NE(log.find("Layout folder not found: " + folder.string() + "/unmounted?[2J?/layouts\n"), std::string::npos)
        << log;
    EXPECT_EQ(log.find_first_of("\x1b\x07"), std::string::npos) << log;
    EXPECT_FALSE(std::filesystem::exists(folder / "unmounted\x1b[2J\x07"));

    std::filesystem::create_directories(folder / "work");
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder / "work");
    SetLayoutFolder("");
    EXPECT_FALSE(LayoutFolderMissing());
    std::filesystem::current_path(previous);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "work" / "saves"));
}

// Every listed file loads under its whole name, however long, and a name the name entry cannot hold is left out
// with a log line; a caption shows what the list's font cannot draw as "?".
TEST_F(LayoutTest, ListedNamesLoadWholeAndCaptionsShowOnlyDrawableCharacters)
{
    BuildEveryKind();
    const std::string longest(kMaxLayoutFileName, 'L'), tooLong(200, 'T');
    for (const std::string &name : {longest, tooLong, std::string("Bahnhof M\xc3\xbcnchen \xe2\x86\x92 \x01Ost")}) {
        SetLayoutName(name.c_str());
        ASSERT_TRUE(LayoutSave()) << name.size();
    }
    LayoutFileList list;
    testing::internal::CaptureStderr();
    LayoutListFiles(list);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_EQ(list.fileCount, 2u);
    EXPECT_EQ(list.files[0], "Bahnhof M\xc3\xbcnchen \xe2\x86\x92 \x01Ost.bin");
    EXPECT_STREQ(list.captions[0], "Bahnhof M?nchen ? ?Ost");
    EXPECT_EQ(list.files[1], longest + ".bin");
    EXPECT_EQ(list.captions[1], longest);
    EXPECT_NE(log.find("left out of the list"), std::string::npos) << log;
    EXPECT_NE(log.find(tooLong), std::string::npos) << log;
    testing::internal::CaptureStderr();
    LayoutListFiles(list); // the list is refilled at every click on it: the name was told once
    EXPECT_EQ(testing::internal::GetCapturedStderr().find("left out of the list"), std::string::npos);
    gFakeWorld.messages.clear();
    EXPECT_TRUE(LayoutLoad(list.files[1].c_str()));
    EXPECT_EQ(LayoutName(), longest);
    EXPECT_TRUE(gFakeWorld.messages.empty());
}

TEST_F(LayoutTest, FilesLargerThanAnyLayoutAreRefusedUnread)
{
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "huge.bin").close();
    std::filesystem::resize_file(folder / "huge.bin", LayoutLargestFile() + 1);
    EXPECT_FALSE(LayoutLoad("huge.bin"));
    EXPECT_EQ(gFakeWorld.resets, 0u);
    ASSERT_EQ(gFakeWorld.messages.size(), 1u);
}

TEST_F(LayoutTest, DefaultFolderIsSavesBelowTheWorkingFolder)
{
    std::filesystem::create_directories(folder);
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    SetLayoutFolder("");
    SetLayoutName("here");
    EXPECT_TRUE(LayoutSave());
    std::filesystem::current_path(previous);
    EXPECT_TRUE(std::filesystem::exists(folder / "saves" / "here.bin"));
    SetLayoutFolder((folder.string() + "/").c_str());
    EXPECT_EQ(LayoutFolder(), folder) << "a trailing separator is dropped";
}

} // namespace
