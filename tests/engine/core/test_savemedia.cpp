/** @file test_savemedia.cpp The save-media state machine with a fake clock (the game tick), a fake pad
 *  and drawing, in a temporary folder. */
#include "engine/core/mk_savemedia.h"
#include "engine/core/mk_tick.h"
#include "tests/engine/core/test_files_temp.h"
#include "tools/writers/savemedia_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Drives the save-media system through whole requests and checks the state texts passed, the files
// left on disk, the pad sounds and the drawn rows. The fixture plugs the fakes below into the
// service table. A test then makes a request, queues pad presses and calls Run, which updates the
// system and moves the game tick until the request ends or a screen waits for input. The fakes are
// plain functions, so they share their input and output through these file-wide variables, and
// SetUp clears them for each test.
std::deque<std::vector<int>> pad_queue; ///< buttons pressed at each pad read, in order
std::vector<int> sounds;
// One drawText call. Only the text, height on screen and colour are kept, because those are what
// the tests compare.
struct Drawn {
    std::string text;
    float y;
    uint32_t colour;
};
std::vector<Drawn> drawn;
// A test may raise this to force line wrapping. SetUp puts it back to 8.
float width_per_character = 8;

// One queue entry is used up per read, so an empty entry {} stands for a read with nothing
// pressed. It lets a test draw one more frame of a waiting screen without changing anything.
// Buttons are only set here and never cleared.
void FakePad(int, uint8_t *pressed)
{
    if (pad_queue.empty())
        return;
    for (int button : pad_queue.front())
        pressed[button] = 1;
    pad_queue.pop_front();
}
void FakeSound(int sound, int)
{
    sounds.push_back(sound);
}
// A fixed 14/12/2026 21:05, so the date bytes in a saved header can be compared exactly.
void FakeTime(int *day, int *month, int *year, int *hour, int *minute)
{
    *day = 14, *month = 12, *year = 2026, *hour = 21, *minute = 5;
}
void FakeText(int, const char *text, float, float y, float, uint32_t, uint32_t colour, int)
{
    drawn.push_back({text, y, colour});
}
// Width depends on the character count alone: at the default 8, "NEW" is 24 wide. Wrapping can
// therefore be worked out by hand.
float FakeWidth(int, const char *text)
{
    return width_per_character * (float)strlen(text);
}
float FakeHeight(int)
{
    return 16;
}

// Indices into the pressed array that FakePad fills.
enum { CONFIRM = 0, BACK = 2, UP = 14, DOWN = 15 };

// Holds the system initialised with language 0 and the fakes installed. Save paths such as
// "Saves/game001/game.dat" are relative, and the tests find those files under the temporary
// folder.
class SaveMedia : public ::testing::Test {
protected:
    TempWorkingFolder folder;
    // The 0xEE fill shows which bytes a load wrote: after a load of 10 bytes, buffer[10] must
    // still be 0xEE.
    std::vector<uint8_t> buffer = std::vector<uint8_t>(100, 0xEE);

    void SetUp() override
    {
        // The reset comes before the fakes, since the other way round it would take them out
        // again.
        MKSaveMediaServicesReset();
        g_mkSaveMediaServices.padPressed = FakePad;
        g_mkSaveMediaServices.playSound = FakeSound;
        g_mkSaveMediaServices.localTime = FakeTime;
        g_mkSaveMediaServices.drawText = FakeText;
        g_mkSaveMediaServices.textWidth = FakeWidth;
        g_mkSaveMediaServices.lineHeight = FakeHeight;
        pad_queue.clear();
        sounds.clear();
        drawn.clear();
        width_per_character = 8;
        // The tick is global, so a fixed start keeps a test independent of where the one before
        // left it.
        MKSetGameTick(1000);
        ASSERT_EQ(MKSSaveMediaSystemInitialise(1, 2, 0xFF000000u, 1, "test", "", 640, 480, 0), 1);
    }
    void TearDown() override
    {
        // Shutdown runs while the fakes are still installed; the services are reset after it.
        MKSSaveMediaShutdown();
        MKSaveMediaServicesReset();
    }

    /** Updates with the clock moving 0.11 s a time until the operation is over or waits on a screen;
     *  returns the texts of the states passed. */
    std::string Run()
    {
        std::string texts;
        // The cap of 200 updates stops a state machine that never settles from hanging the test.
        // The returned texts then show where it stuck.
        for (int i = 0; i < 200 && MKSSaveMediaGetState() != 0; i++) {
            int state = MKSSaveMediaGetState();
            // Neighbouring states with the same text are recorded once. A state with an empty text
            // still adds its bar, which is why a finished request reads "Saving|Save Successful|".
            // A request that stops on a waiting screen ends without the bar.
            if (texts.empty() || texts.substr(texts.rfind('|') + 1) != MKSSaveMediaStateText())
                texts += std::string("|") + MKSSaveMediaStateText();
            // These states wait for the pad. With no presses queued the loop stops here, after the
            // state's text was recorded, so the next Run starts with that same text.
            if (state == 12 || state == 23 || state == 25 || state == 27 || state == 38) {
                if (pad_queue.empty())
                    break;
                // Clearing before each update of a waiting screen means that, if the run stops on
                // one, drawn holds just its last frame and not every frame since the test began.
                drawn.clear();
            }
            MKSSaveMediaSystemUpdate();
            MKSetGameTick(MKGameTick() + 11);
        }
        // Drops the leading bar that the first text was given.
        return texts.empty() ? texts : texts.substr(1);
    }
    void Put(const std::string &relative, const SaveMediaWriterSpec &spec)
    {
        folder.Write(relative, BuildSaveMediaFile(spec));
    }
    // The day (3) and month (11) differ, so a test can tell day-first from month-first dates. The
    // file built from this is a 38-byte header followed by the given number of fill bytes.
    SaveMediaWriterSpec Spec(const std::string &description, size_t bytes, uint8_t fill)
    {
        SaveMediaWriterSpec spec;
        spec.description = description;
        spec.day = 3;
        spec.month = 11;
        spec.year = 2025;
        spec.hour = 9;
        spec.minute = 7;
        spec.data.assign(bytes, fill);
        return spec;
    }
    std::vector<std::string> Texts()
    {
        std::vector<std::string> t;
        for (const Drawn &d : drawn)
            t.push_back(d.text);
        return t;
    }
};

TEST_F(SaveMedia, ShorterResaveLeavesNoTailAndLoadsBack)
{
    std::vector<uint8_t> first(100, 0x11), second(10, 0x22);
    // The request only starts the work: status is 1 until Run has carried it through, then 0, with
    // result 2 for success. The last argument picks the texts, 0 for "Saving" and 1 for
    // "Autosaving".
    ASSERT_EQ(MKSSaveMediaSave("game001.dat", first.data(), 100, 0, "first", 0, 0, 0), 1);
    EXPECT_EQ(MKSSaveMediaGetStatus(), 1u);
    EXPECT_EQ(Run(), "Saving|Save Successful|");
    EXPECT_EQ(MKSSaveMediaGetStatus(), 0u);
    EXPECT_EQ(MKSSaveMediaGetResult(), 2u);
    ASSERT_EQ(MKSSaveMediaSave("game001.dat", second.data(), 10, 0, "a description of more than 32 bytes", 0, 0, 1), 1);
    EXPECT_EQ(Run(), "Autosaving|Autosaving Successful|");

    std::string file = folder.Read("Saves/game001/game.dat");
    // 38 header bytes and 10 of data. Had the second save written over the first in place, the
    // file would still have its 38 + 100 = 138 bytes.
    ASSERT_EQ(file.size(), 48u) << "the old tail is gone";
    // The description fills all 32 bytes of its field, so nothing ends it there and a reader must
    // stop by length.
    EXPECT_EQ(file.substr(0, 32), "a description of more than 32 by");
    EXPECT_EQ((uint8_t)file[32], 14);
    EXPECT_EQ((uint8_t)file[33], 12);
    // The year takes two bytes, low byte first; day, month, hour and minute take one each.
    EXPECT_EQ((uint8_t)file[34] | ((uint8_t)file[35] << 8), 2026);
    EXPECT_EQ((uint8_t)file[36], 21);
    EXPECT_EQ((uint8_t)file[37], 5);
    // Looks at the first directory entry, which must be the save itself.
    EXPECT_EQ(std::filesystem::directory_iterator(folder.path + "/Saves/game001")->path().filename(), "game.dat")
        << "no temporary file is left";

    ASSERT_EQ(MKSSaveMediaLoad("game001.dat", buffer.data(), 100, 0), 1);
    EXPECT_EQ(Run(), "Checking|Loading|Load Successful|");
    EXPECT_EQ(MKSSaveMediaGetResult(), 2u);
    EXPECT_EQ(MKSSaveMediaGetDataSize(), 10u);
    EXPECT_EQ(std::vector<uint8_t>(buffer.begin(), buffer.begin() + 10), second);
    EXPECT_EQ(buffer[10], 0xEE);
}

TEST_F(SaveMedia, SingleNamesGiveTheirFolderAndFile)
{
    // A name of 7 or more characters is split: "game001.dat" loses its last 4 for the folder,
    // "game001", and its last 7, with ".dat" put back, for the file, "game.dat". At exactly 7,
    // "x01.dat" leaves nothing before the extension.
    struct {
        const char *name;
        const char *path;
    } cases[] = {
        {"game001.dat", "Saves/game001/game.dat"},
        {"game", "Saves/game/game"},
        {"ab.dat", "Saves/ab.dat/ab.dat"}, // under 7 characters: a plain name
        {"x01.dat", "Saves/x01/.dat"},
    };
    std::vector<uint8_t> data(4, 1);
    for (auto c : cases) {
        ASSERT_EQ(MKSSaveMediaSave(c.name, data.data(), 4, 0, "d", 0, 0, 1), 1) << c.name;
        EXPECT_EQ(Run(), "Autosaving|Autosaving Successful|") << c.name;
        // 38 header bytes and 4 of data.
        EXPECT_EQ(folder.Read(c.path).size(), 42u) << c.name;
    }
    // An empty name and names with "..", a backslash or a colon are refused at the request itself,
    // so there is nothing to Run.
    for (const char *bad : {"", "..", "a\\b", "c:x", "../x"})
        EXPECT_EQ(MKSSaveMediaSave(bad, data.data(), 4, 0, "d", 0, 0, 1), 0) << bad;
}

TEST_F(SaveMedia, LoadsAndSavesThatFail)
{
    Put("Saves/exact/exact", Spec("x", 0, 0));
    Put("Saves/long/long", Spec("x", 101, 0));
    std::vector<uint8_t> data(4, 9);
    // The requests themselves succeed; the failure comes while the states run. "long" holds 101
    // data bytes for a buffer of 100 and fails at the check, before "Loading" is reached.
    struct {
        const char *name;
        int save;
        uint32_t size;
        const char *texts;
    } cases[] = {
        {"exact", 0, 100, "Checking|Loading|Load Failed|"}, // 0 data bytes read is a failure
        {"long", 0, 100, "Checking|Load Failed|"},
        {"missing", 0, 100, "Checking|No save files found|"},
        {"long", 1, 0, "Saving|Save Failed|"}, // nothing to save
    };
    for (auto c : cases) {
        testing::internal::CaptureStderr();
        if (c.save)
            ASSERT_EQ(MKSSaveMediaSave(c.name, data.data(), c.size, 0, "d", 0, 0, 0), 1);
        else
            ASSERT_EQ(MKSSaveMediaLoad(c.name, buffer.data(), c.size, 0), 1);
        EXPECT_EQ(Run(), c.texts) << c.name;
        std::string log = testing::internal::GetCapturedStderr();
        EXPECT_EQ(MKSSaveMediaGetResult(), 3u) << c.name;
        if (!c.save && std::string(c.name) == "long") {
            // The first number is the whole file, 38 + 101 = 139, not the data alone.
            EXPECT_NE(log.find("larger than buffer provided (139/100)"), std::string::npos) << log;
        }
    }
    EXPECT_EQ(folder.Read("Saves/long/long").size(), 139u) << "a failed save keeps the old file";
}

TEST_F(SaveMedia, EraseReportsWhatTheRemovalDid)
{
    Put("Saves/old/old", Spec("x", 3, 0));
    ASSERT_EQ(MKSSaveMediaErase("old", 1), 1);
    EXPECT_EQ(Run(), "Checking|Autodeleting|Autodelete Successful|");
    EXPECT_FALSE(std::filesystem::exists(folder.path + "/Saves/old/old"));
    EXPECT_TRUE(std::filesystem::exists(folder.path + "/Saves/old")) << "the folder stays";

    Put("Saves/old/old", Spec("x", 3, 0));
    ASSERT_EQ(MKSSaveMediaErase("old", 1), 1);
    // Steps by hand up to state 33, where the file has been found but not yet removed. Run can't
    // be used for this, as it would go on to the end.
    for (int i = 0; MKSSaveMediaGetState() != 33 && i < 10; i++) {
        MKSSaveMediaSystemUpdate();
        MKSetGameTick(MKGameTick() + 11);
    }
    std::filesystem::remove(folder.path + "/Saves/old/old"); // gone before the removal runs
    EXPECT_EQ(Run(), "Autodeleting|Autodelete Failed|");
    EXPECT_EQ(MKSSaveMediaGetResult(), 3u);

    // The folder is still there from before, but without the file the check ends the request and
    // no removal is tried.
    ASSERT_EQ(MKSSaveMediaErase("old", 1), 1);
    EXPECT_EQ(Run(), "Checking|No file to delete|");
}

TEST_F(SaveMedia, ScanListsSlotsAndNewSavesIntoTheFirstFreeNumber)
{
    Put("Saves/game000/game.dat", Spec("zero", 4, 0));
    Put("Saves/game002/game.dat", Spec("two", 4, 0));
    std::vector<uint8_t> data(5, 0x55);
    // Slots 0 and 2 are taken, so NEW must go to 1 and not to 3, the number after the last.
    ASSERT_EQ(MKSSaveMediaListSave("game", 5, data.data(), 5, 0, "fresh"), 1);
    EXPECT_EQ(Run(), "Checking|Select Save");
    EXPECT_EQ(MKSSaveMediaEntryCount(), 2);
    EXPECT_EQ(MKSSaveMediaGetFileNumber(), 1) << "cursor on NEW: the first free number";
    // An empty read draws one frame of the list and leaves the cursor alone.
    pad_queue.push_back({});
    Run();
    EXPECT_EQ(Texts(),
              (std::vector<std::string>{"Select Save", "NEW", "zero - 03/11/2025 09:07", "two - 03/11/2025 09:07"}))
        << "the save list shows the day first";
    EXPECT_EQ(drawn[1].y, 64 + 20);
    // Rows away from the cursor are plain white, while the cursor's row changes colour with the
    // tick.
    EXPECT_EQ(drawn[2].colour, 0x00FFFFFFu);
    EXPECT_NE(drawn[1].colour, 0x00FFFFFFu) << "the row under the cursor pulses";
    pad_queue.push_back({CONFIRM});
    EXPECT_EQ(Run(), "Select Save|Saving|Save Successful|");
    EXPECT_EQ(folder.Read("Saves/game001/game.dat").size(), 43u);
    // Sound 2 is the one heard for a confirm.
    EXPECT_EQ(sounds, std::vector<int>{2});

    ASSERT_EQ(MKSSaveMediaListLoad("game", 5, buffer.data(), 100), 1);
    EXPECT_EQ(Run(), "Checking|Choose profile to load");
    pad_queue.push_back({});
    Run();
    EXPECT_EQ(Texts()[1], "zero - 11/03/2025 09:07") << "the load list shows the month first";
    // The load list has no NEW row, so the cursor starts on "zero" and one step down reaches slot
    // 1, the save just made.
    pad_queue.push_back({DOWN});
    pad_queue.push_back({CONFIRM});
    EXPECT_EQ(Run(), "Choose profile to load|Checking|Loading|Load Successful|");
    EXPECT_EQ(MKSSaveMediaGetFileNumber(), 1);
    EXPECT_EQ(MKSSaveMediaGetDataSize(), 5u);
    EXPECT_EQ(buffer[0], 0x55);
}

TEST_F(SaveMedia, FortySlotsListThirtyTwoAndStillFindTheFreeNumber)
{
    for (int n = 0; n < 40; n++) {
        char path[64];
        snprintf(path, sizeof(path), "Saves/slot%03d/slot.dat", n);
        Put(path, Spec("s" + std::to_string(n), 1, 0));
    }
    ASSERT_EQ(MKSSaveMediaListSave("slot", 32, buffer.data(), 1, 0, "d"), 1);
    EXPECT_EQ(Run(), "Checking|Select Save");
    ASSERT_EQ(MKSSaveMediaEntryCount(), 32);
    EXPECT_EQ(MKSSaveMediaEntries()[31].slot, 31u);
    // Only 32 entries are kept, but the scan goes on past them. Slots 0 to 39 exist, so the first
    // free number is 40.
    EXPECT_EQ(MKSSaveMediaGetFileNumber(), 40);

    // A cursor of 12 in the list shows rows 3 to 12.
    for (int i = 0; i < 12; i++)
        pad_queue.push_back({DOWN});
    pad_queue.push_back({});
    Run();
    std::vector<std::string> rows = Texts();
    // The title and ten rows. NEW is row 0, so row n shows entry n - 1, and the row under the
    // cursor, 12, is "s11" at the bottom.
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[1], "s2 - 03/11/2025 09:07") << "row 3 is entry 2";
    EXPECT_EQ(rows[10], "s11 - 03/11/2025 09:07");

    pad_queue.push_back({BACK});
    EXPECT_EQ(Run(), "Select Save");
    // Going back leaves status 3, which sets it apart from the 0 of a finished request. The state
    // is 0 at once, so the text above has no bar at its end.
    EXPECT_EQ(MKSSaveMediaGetStatus(), 3u);
    EXPECT_EQ(MKSSaveMediaGetState(), 0);

    testing::internal::CaptureStderr();
    EXPECT_EQ(MKSSaveMediaListLoad("slot", 33, buffer.data(), 100), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Too many entries requested for MKSSaveMediaListLoad (33/32)\n");
}

TEST_F(SaveMedia, NewFailsWhenEverySlotIsTakenAndAnEmptyListOffersOnlyNew)
{
    std::vector<uint8_t> data(2, 7);
    ASSERT_EQ(MKSSaveMediaListSave("empty", 1, data.data(), 2, 0, "d"), 1);
    EXPECT_EQ(Run(), "Checking|Select Save");
    pad_queue.push_back({DOWN});
    pad_queue.push_back({CONFIRM});
    EXPECT_EQ(Run(), "Select Save|Saving|Save Successful|");
    // Sound 3 marks a move that can't be made. The cursor stays on NEW, and the confirm then saves
    // into number 000.
    EXPECT_EQ(sounds, (std::vector<int>{3, 2})) << "down at the last row";
    EXPECT_EQ(folder.Read("Saves/empty000/empty.dat").size(), 40u);

    for (int n = 0; n < 999; n++) {
        char path[64];
        snprintf(path, sizeof(path), "Saves/full%03d/full.dat", n);
        // 38 zero bytes are a header without data, enough for the slot to count as taken.
        folder.Write(path, std::vector<uint8_t>(38, 0));
    }
    ASSERT_EQ(MKSSaveMediaListSave("full", 1, data.data(), 2, 0, "d"), 1);
    EXPECT_EQ(Run(), "Checking|Select Save");
    // Numbers 0 to 998 are taken, and the search gives -1 although no slot 999 exists. The list
    // still opens; it is the confirm on NEW that fails.
    EXPECT_EQ(MKSSaveMediaGetFileNumber(), -1);
    pad_queue.push_back({CONFIRM});
    EXPECT_EQ(Run(), "Select Save|Save Failed|");
    EXPECT_EQ(MKSSaveMediaGetResult(), 3u);
}

TEST_F(SaveMedia, QuestionsOverwriteOrGoBackToTheirList)
{
    Put("Saves/p000/p.dat", Spec("one", 4, 1));
    std::vector<uint8_t> data(6, 2);
    ASSERT_EQ(MKSSaveMediaListSave("p", 1, data.data(), 6, 0, "new"), 1);
    Run();
    // Row 0 is NEW, so one step down selects the existing save, and confirming that asks before
    // overwriting.
    pad_queue.push_back({DOWN});
    pad_queue.push_back({CONFIRM});
    EXPECT_EQ(Run(), "Select Save|Are you sure you wish to overwrite this save file?");
    pad_queue.push_back({CONFIRM}); // the answer starts at No
    // Answering No scans again, hence the second "Checking", and then shows the list.
    EXPECT_EQ(Run(), "Are you sure you wish to overwrite this save file?|Checking|Select Save");
    EXPECT_EQ(MKSSaveMediaGetCursor(), 1) << "the save list comes back as it was left";
    pad_queue.push_back({CONFIRM});
    // Moves the answer from No to Yes.
    pad_queue.push_back({UP});
    pad_queue.push_back({CONFIRM});
    EXPECT_EQ(Run(), "Select Save|Are you sure you wish to overwrite this save file?|Saving|Save Successful|");
    EXPECT_EQ(folder.Read("Saves/p000/p.dat").size(), 44u);

    ASSERT_EQ(MKSSaveMediaListDelete("p", 1), 1);
    EXPECT_EQ(MKSSaveMediaGetCursor(), 0) << "a list request resets the cursor";
    // Both presses are queued up front: the checking states leave the queue alone, so the first
    // reaches the list and the second the question.
    pad_queue.push_back({CONFIRM});
    pad_queue.push_back({CONFIRM}); // the answer kept from the last question: Yes
    EXPECT_EQ(Run(), "Checking|Select file to delete|Checking|Are you sure you wish to delete this save file?|"
                     "Deleting|Delete Successful|");
    EXPECT_FALSE(std::filesystem::exists(folder.path + "/Saves/p000/p.dat"));
}

TEST_F(SaveMedia, LongStateTextsWrapAtSpaces)
{
    width_per_character = 100; // every word is wider than the 576 units a line may take
    Put("Saves/q000/q.dat", Spec("one", 4, 1));
    ASSERT_EQ(MKSSaveMediaListDelete("q", 1), 1);
    // Chooses the save, which brings up the question. The empty read further down then draws a
    // single frame of it.
    pad_queue.push_back({CONFIRM});
    Run();
    pad_queue.push_back({});
    Run();
    std::vector<std::string> t = Texts();
    ASSERT_GE(t.size(), 10u);
    // No two neighbouring words fit one line: the shortest pair, "Are you", is 7 x 100 = 700
    // against 576. "delete" alone is 600 and still stays whole on its own line. Only the first ten
    // texts are compared, as more may be drawn after the question.
    EXPECT_EQ(std::vector<std::string>(t.begin(), t.begin() + 10),
              (std::vector<std::string>{"Are", "you", "sure", "you", "wish", "to", "delete", "this", "save", "file?"}));
    EXPECT_EQ(drawn[1].y - drawn[0].y, 24) << "a line height and 8";
}

TEST_F(SaveMedia, IdleUninitialisedAndOddInputs)
{
    // Undoes what SetUp did. TearDown will shut down once more, so a second shutdown must be
    // harmless.
    MKSSaveMediaShutdown();
    EXPECT_EQ(MKSSaveMediaSystemUpdate(), 1);
    EXPECT_EQ(MKSSaveMediaGetState(), 0);
    testing::internal::CaptureStderr();
    // The last argument is the language. 1 is refused, and the spare text reads "Invalid Language"
    // afterwards.
    EXPECT_EQ(MKSSaveMediaSystemInitialise(1, 2, 0, 1, "x", "", 640, 480, 1), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("invalid lanuage = 1"), std::string::npos);
    EXPECT_EQ(MKSSaveMediaLoad("x", buffer.data(), 100, 0), 1);
    MKSSaveMediaSystemUpdate();
    EXPECT_EQ(MKSSaveMediaGetStatus(), 1u) << "the request was taken";
    EXPECT_EQ(MKSSaveMediaGetState(), 1) << "but an uninitialised system does not advance";
    EXPECT_STREQ(MKSSaveMediaYesText(), "Yes");
    EXPECT_STREQ(MKSSaveMediaSpareText(), "Invalid Language");
    // 32 for the description, 1 each for day and month, 2 for the year, 1 each for hour and
    // minute.
    EXPECT_EQ(MKSSaveMediaHeaderSize(), 38);

    // The pulse follows the tick, so a fixed tick gives a fixed colour.
    MKSetGameTick(0);
    EXPECT_EQ(MKSSaveMediaPulseColour(), 0x00CC6600u);
    const uint8_t bytes[] = {1, 2, 3};
    EXPECT_EQ(MKSSaveMediaChecksum(bytes, 0), 0u);
    // The sum starts at 0 and is shifted left by 7 before each byte is mixed in: 1, then 128 ^ 2 =
    // 130, then 16640 ^ 3 = 16643.
    EXPECT_EQ(MKSSaveMediaChecksum(bytes, 3), ((((1u << 7) ^ 2u) << 7) ^ 3u));
}

TEST_F(SaveMedia, ResetClosesTheOpenFileAndParseRefusesShortFiles)
{
    char slot[MK_SAVE_MEDIA_NAME_SIZE] = "  slot  ";
    // Starts at 99 so that the 0 must have been written by the call.
    uint32_t length = 99;
    ASSERT_EQ(MKSSaveMediaOpenFile(slot, "file", &length, ""), 1);
    EXPECT_STREQ(slot, "slot") << "trimmed in place";
    EXPECT_EQ(length, 0u) << "made empty";
    EXPECT_EQ(MKSSaveMediaWriteBytes("abc", 3), 1);
    EXPECT_EQ(MKSSaveMediaWriteBytes("abc", 0), 0);
    EXPECT_EQ(MKSSaveMediaReset(), 1);
    EXPECT_EQ(MKSSaveMediaWriteBytes("abc", 3), 0) << "no open file after the reset";
    EXPECT_EQ(MKSSaveMediaIsReady(), 1);
    EXPECT_EQ(folder.Read("Saves/slot/file"), "abc") << "closed, so its bytes are down";
    // With 1 as its last argument this removes the folder too, unlike the erase request, which
    // leaves it.
    EXPECT_EQ(MKSSaveMediaDelete("slot", "file", "", 1), 1);
    EXPECT_FALSE(std::filesystem::exists(folder.path + "/Saves/slot"));

    std::vector<uint8_t> file = BuildSaveMediaFile(Spec("d", 0, 0));
    MKSaveMediaHeader header;
    size_t offset = 0, size = 0;
    // A file of exactly 38 bytes is a whole header with no data and parses. One byte less is
    // refused.
    EXPECT_EQ(MKSaveMediaParse(file.data(), file.size(), &header, &offset, &size), 1);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(header.year, 2025);
    testing::internal::CaptureStderr();
    EXPECT_EQ(MKSaveMediaParse(file.data(), 37, &header, &offset, &size), 0);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("shorter than its header"), std::string::npos);
}

} // namespace
