/** @file test_datagen.cpp The data generator: two runs give identical bytes, its arrow model loads, and it never writes
 *  over the user's work. */

#include <gtest/gtest.h>

#include "engine/scene/mk_font.h"
#include "tools/datagen/datagen.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

// Tests the data generator at two levels. Some tests run the built program through the shell into
// fresh folders below /tmp and then inspect the tree it leaves, read back as a map from relative
// path to bytes. Others call its file functions directly, to pin down when a file is written, kept
// or removed, and its distance arithmetic. The rule behind many of them is that a sample the user
// has changed survives, while generated data is replaced when its bytes differ.
std::map<std::string, std::vector<char>> ReadTree(const std::string &root)
{
    std::map<std::string, std::vector<char>> files;
    for (const auto &entry : std::filesystem::recursive_directory_iterator(root)) {
        if (!entry.is_regular_file())
            continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // Keys are relative to the root, so trees in two different folders can be compared as
        // whole maps.
        files[std::filesystem::relative(entry.path(), root).string()] = std::vector<char>(
            std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

TEST(Datagen, TwoRunsGiveIdenticalBytes)
{
    // mkdtemp replaces the X's in place, so these have to be writable arrays and not pointers to
    // literals.
    char a[] = "/tmp/cmx2-datagen-XXXXXX", b[] = "/tmp/cmx2-datagen-XXXXXX";
    ASSERT_TRUE(mkdtemp(a) && mkdtemp(b));
    ASSERT_EQ(std::system((std::string(CMX2_DATAGEN) + " " + a).c_str()), 0);
    ASSERT_EQ(std::system((std::string(CMX2_DATAGEN) + " " + b).c_str()), 0);
    std::map<std::string, std::vector<char>> first = ReadTree(a), second = ReadTree(b);
    EXPECT_TRUE(first.count("models/arrow/arrow000.ngm"));
    EXPECT_TRUE(first.count("models/arrow/textures/arrow.p32"));
    // Map equality covers both names and contents, so a file that only one run produced fails here
    // too.
    EXPECT_EQ(first, second);
    // Mark-up drops line ends: every page of the help folder opens with a tag, so a catalogue item's name stands as
    // a heading and does not run into its description.
    for (const auto &[name, bytes] : first) {
        if (name.rfind("help/", 0) == 0) {
            EXPECT_TRUE(!bytes.empty() && bytes[0] == '<') << name;
        }
    }
    for (const char *room : {"loft", "garage", "bedroom", "gamesroom_test"})
        EXPECT_TRUE(first.count(std::string("scenes/") + room + ".msf")) << room;
    // The title picture: a 24-bit image (opaque once loaded) with power-of-two sides.
    const std::vector<char> &splash = first["titlescreen/splash.bmp"];
    // The operator[] above adds an empty entry when the picture is missing, so this check catches
    // that case as well as a short file, and it must come before the fixed offsets are read.
    ASSERT_GE(splash.size(), 54u);
    // Reads four bytes, lowest first. Each goes through uint8_t because char may be signed: 0x80
    // would otherwise widen to 0xFFFFFF80 and spoil the higher bytes.
    auto u32 = [&](size_t at) {
        return (uint32_t)(uint8_t)splash[at] | (uint32_t)(uint8_t)splash[at + 1] << 8 |
               (uint32_t)(uint8_t)splash[at + 2] << 16 | (uint32_t)(uint8_t)splash[at + 3] << 24;
    };
    EXPECT_EQ(splash[0], 'B');
    EXPECT_EQ(splash[1], 'M');
    const uint32_t w = u32(18), h = u32(22);
    // A power of two shares no bit with the number below it: 256 & 255 is 0, but 384 & 383 is 256.
    EXPECT_TRUE(w >= 256 && (w & (w - 1)) == 0) << w;
    EXPECT_TRUE(h >= 256 && (h & (h - 1)) == 0) << h;
    EXPECT_EQ((uint8_t)splash[28], 24);
    // BMP rows are padded to a multiple of 4 bytes. A power-of-two width of at least 256 needs no
    // padding, so the size is exact: 256 x 256 gives 54 + 196608 = 196662.
    EXPECT_EQ(splash.size(), 54u + (size_t)w * h * 3);
    std::filesystem::remove_all(a);
    std::filesystem::remove_all(b);
}

TEST(Datagen, FontsParseWithKerningAndTheBadge)
{
    char root[] = "/tmp/cmx2-datagen-XXXXXX";
    ASSERT_TRUE(mkdtemp(root));
    ASSERT_EQ(std::system((std::string(CMX2_DATAGEN) + " " + root).c_str()), 0);
    std::map<std::string, std::vector<char>> files = ReadTree(root);
    // The font count is shared by the whole process, so it is set to zero here and again at the
    // end.
    MKFontSetCount(0);
    for (const char *stem : {"yellow", "smallwhite", "gray"}) {
        std::string base = std::string("textures/fonts/") + stem;
        ASSERT_TRUE(files.count(base + "000.FMP")) << stem;
        EXPECT_TRUE(files.count(base + "000.p32")) << stem;
        const std::vector<char> &image = files[base + "000.FMP"];
        // Zero is the failure result, so the font may be looked up only after the check below.
        int font = MKFontParse((const uint8_t *)image.data(), (uint32_t)image.size(), nullptr);
        ASSERT_NE(font, 0) << stem;
        const MKFont *f = MKFontGet(font);
        EXPECT_EQ(f->version, 2u);
        // The glyph table starts at character 33, so a character code needs 33 taken off: 'W' (87)
        // is entry 54 and 0xE9 (233) is entry 200.
        EXPECT_GT(f->glyphs['W' - 33].advance, f->glyphs['i' - 33].advance);
        EXPECT_GT(f->glyphs[128 - 33].width, 0.0f); // the badge disc
        EXPECT_GT(f->glyphs[0xE9 - 33].advance, 0); // Latin-1 letters
        // Page 0 was checked above with the font file; the further pages continue its numbering,
        // so page 1 of yellow is yellow001.p32.
        for (uint32_t p = 1; p < f->pageCount; p++)
            EXPECT_TRUE(files.count(base + "00" + std::to_string(p) + ".p32")) << stem;
    }
    MKFontSetCount(0);
    std::filesystem::remove_all(root);
}

/** A fresh folder below /tmp, removed with what it holds when the test ends. */
struct TempFolder {
    std::string path;
    TempFolder()
    {
        char pattern[] = "/tmp/cmx2-datagen-XXXXXX";
        // mkdtemp returns null on failure, which leaves the path empty.
        path = mkdtemp(pattern) ? pattern : "";
    }
    // Runs on an early return from a failed ASSERT too, so tests that hold a TempFolder need no
    // clean-up of their own.
    ~TempFolder() { std::filesystem::remove_all(path); }
};

// A file that cannot be opened gives an empty string, so a caller that needs the file to exist has
// to check for that separately.
std::string ReadText(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Creates the missing parent folders and replaces earlier content. The stream is a temporary,
// closed at the end of its statement, so the bytes can be read or examined as soon as this
// returns.
void WriteText(const std::filesystem::path &path, const std::string &text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

TEST(DatagenFiles, WritesOnlyWhatChangedAndNeverOverTheUsersSample)
{
    const std::string sample = "saves\\demo.bin", data = "scenes\\room.msf";
    const std::string earlier = "sample version 1", current = "sample version 2";
    const std::string earlierSum = DatagenChecksum(earlier.data(), earlier.size());
    // The table keeps only a pointer into earlierSum, which therefore has to outlive it. The
    // current version is deliberately not listed: a sample that already equals the new bytes must
    // be left alone without the table's help.
    const DatagenSampleVersion versions[] = {{"saves\\demo.bin", earlierSum.c_str()}};
    struct Case {
        const char *what;
        std::string name;   // the data name written
        const char *before; // the file as it stands, or null for none
        std::string after;  // the file as it must stand
        bool rewritten;     // a new file took its place
    } cases[] = {
        {"a missing sample is written", sample, nullptr, current, true},
        {"an untouched earlier sample is brought up to date", sample, earlier.c_str(), current, true},
        {"the user's own sample stays", sample, "the user's layout", "the user's layout", false},
        {"a sample as it is now is left alone", sample, current.c_str(), current, false},
        {"a missing data file is written", data, nullptr, current, true},
        {"a changed data file is replaced", data, "old bytes", current, true},
        {"an unchanged data file is not written again", data, current.c_str(), current, false},
    };
    // The checksum separates the sample cases: "sample version 1" is listed, so it counts as
    // untouched and is replaced, while "the user's layout" is not listed and stays. The data file
    // has no such protection, so "old bytes" gives way although no entry mentions it.
    for (const Case &c : cases) {
        TempFolder root;
        std::string relative = c.name;
        // Data names use backslashes, while the file on disk lies below ordinary folders.
        for (char &ch : relative)
            if (ch == '\\')
                ch = '/';
        const std::filesystem::path path = std::filesystem::path(root.path) / relative;
        if (c.before)
            WriteText(path, c.before);
        // Stays all zero when there is no earlier file, because stat then fails; the inode
        // comparison below skips that case.
        struct stat before = {};
        stat(path.c_str(), &before);
        // The result is 1 in all the cases, also where the existing file is deliberately kept, so
        // it does not tell whether anything was written.
        ASSERT_EQ(
            DatagenWriteFileAgainst(root.path.c_str(), c.name.c_str(), current.data(), current.size(), versions, 1), 1)
            << c.what;
        struct stat after = {};
        ASSERT_EQ(stat(path.c_str(), &after), 0) << c.what;
        EXPECT_EQ(ReadText(path), c.after) << c.what;
        // A new file made beside the old one and moved over it has another inode. Writing into the
        // old file would keep the inode and fail the cases marked as rewritten.
        EXPECT_EQ(!c.before || after.st_ino != before.st_ino, c.rewritten) << c.what;
        EXPECT_FALSE(std::filesystem::exists(path.string() + ".tmp")) << c.what;
    }
}

TEST(Datagen, ARunOverAFolderKeepsTheUsersDemoLoop)
{
    TempFolder root;
    const std::string run = std::string(CMX2_DATAGEN) + " " + root.path + " >/dev/null";
    ASSERT_EQ(std::system(run.c_str()), 0);
    const std::filesystem::path demo = std::filesystem::path(root.path) / "saves/demo loop.bin";
    const std::filesystem::path scene = std::filesystem::path(root.path) / "scenes/loft.msf";
    std::string users = ReadText(demo);
    ASSERT_FALSE(users.empty());
    // XOR with a nonzero value is sure to change the byte, and the length stays the same, so a
    // comparison of sizes alone would miss the edit.
    users[users.size() / 2] ^= 0x5A; // saved over with a changed layout
    WriteText(demo, users);
    struct stat sceneBefore = {};
    ASSERT_EQ(stat(scene.c_str(), &sceneBefore), 0);

    // The second run meets both kinds of file: a sample that no longer matches what was generated,
    // and a scene that still does.
    ASSERT_EQ(std::system(run.c_str()), 0);
    EXPECT_EQ(ReadText(demo), users);
    struct stat sceneAfter = {};
    ASSERT_EQ(stat(scene.c_str(), &sceneAfter), 0);
    EXPECT_EQ(sceneAfter.st_ino, sceneBefore.st_ino); // same bytes: not written again
    // The inode alone would miss a rewrite in place, which keeps it but moves the modification
    // time.
    EXPECT_EQ(sceneAfter.st_mtim.tv_nsec, sceneBefore.st_mtim.tv_nsec);
}

// The files hold arbitrary text, so removal has to go by path and not by content. The scene and
// its help page go together, and the file under the present code has to survive.
TEST(DatagenFiles, RemovesTheStockSceneItWroteUnderTheSteamLocosFormerCode)
{
    TempFolder root;
    const std::filesystem::path trains = std::filesystem::path(root.path) / "scenes/trains";
    WriteText(trains / "Q1001.msf", "the steam loco under the straight's code");
    WriteText(std::filesystem::path(root.path) / "help/Q1001.txt", "its page");
    WriteText(trains / "Q1901.msf", "the steam loco now");
    ASSERT_EQ(DatagenRemoveRetired(root.path.c_str()), 1);
    EXPECT_FALSE(std::filesystem::exists(trains / "Q1001.msf"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(root.path) / "help/Q1001.txt"));
    EXPECT_TRUE(std::filesystem::exists(trains / "Q1901.msf"));
    EXPECT_EQ(DatagenRemoveRetired(root.path.c_str()), 1) << "nothing left to remove is no failure";
}

TEST(Datagen, EverySampleItWritesIsAKnownVersion)
{
    TempFolder root;
    ASSERT_EQ(std::system((std::string(CMX2_DATAGEN) + " " + root.path + " >/dev/null").c_str()), 0);
    size_t count = 0;
    const DatagenSampleVersion *known = DatagenKnownSamples(&count);
    for (const auto &entry : std::filesystem::directory_iterator(std::filesystem::path(root.path) / "saves")) {
        // Rebuilds the name with a backslash, as the known versions spell it; with a slash no
        // entry would match.
        const std::string name = "saves\\" + entry.path().filename().string();
        const std::string bytes = ReadText(entry.path());
        const std::string sum = DatagenChecksum(bytes.data(), bytes.size());
        bool listed = false;
        // Name and checksum must match in the same entry. One sample may have several entries, one
        // for each version, so the loop looks through the whole list.
        for (size_t i = 0; i < count; i++)
            listed = listed || (name == known[i].dataName && sum == known[i].sha256);
        // An unlisted version would later be taken for the user's own work and never brought up to
        // date, so a change to a sample's bytes needs a new entry while the older ones stay.
        EXPECT_TRUE(listed) << "The generator writes a new version of " << name
                            << ": add this line to kSampleVersions in tools/datagen/datagen_files.cpp, so that "
                               "folders holding an earlier untouched version get it:\n    {\""
                            << "saves\\\\" << entry.path().filename().string() << "\", \"" << sum << "\"},";
    }
}

TEST(DatagenFarDistance, APartLeftOutWholeGoesWhereItsScreenBoxLightsTwoPixelsAtMost)
{
    // The span is the larger of the screen box's shorter side and half its longer, at the worst view: beyond
    // kDatagenPixelsPerUnit times it a box lights one pixel across and two along at most.
    const struct {
        const char *name;
        float size[3];
        float span;
    } cases[] = {
        {"a cube, across a corner from above", {1.0f, 1.0f, 1.0f}, std::sqrt(2.0f)},
        {"a flat tile, from straight above across its diagonal", {2.0f, 2.0f, 0.0f}, 2.0f * std::sqrt(2.0f)},
        {"an upright stick, seen from the side", {0.0f, 0.0f, 4.0f}, 2.0f},
        {"a thin rail, slantwise from above: its screen box is square", {0.0f, 6.0f, 0.0f}, 6.0f / std::sqrt(2.0f)},
    };
    // For the stick, the shorter side is 0 and half the longer is 2, so the span is 2. The rail
    // turned by 45 degrees has a square box of side 6 / sqrt(2) = 4.24, more than the 3 it gives
    // when seen along an axis. The tolerance is one percent of the span.
    for (const auto &c : cases)
        EXPECT_NEAR(DatagenProjectedBoxSpan(c.size), c.span, 0.01f * c.span) << c.name;
    // The steam loco's chimney, 0.6 x 0.6 x 0.7, lit 3 to 4 pixels where its area alone let it go (432 units):
    // by its box it stays until a pixel across is more than its widest view.
    const float chimney[3] = {0.6f, 0.6f, 0.7f}, low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
    const float area = 0.6f * 0.7f;
    // Each call passes zero for the other measure, so the two limits are tested apart: by area the
    // chimney goes before 430 units, by its box it stays beyond about 787.
    EXPECT_LT(DatagenFarDistance(area, 0.0f, low, high), 430.0f);
    EXPECT_GT(DatagenFarDistance(0.0f, DatagenProjectedBoxSpan(chimney), low, high), 0.6f * std::sqrt(2.0f) * 927.0f);
}

} // namespace
