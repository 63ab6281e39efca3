/** @file test_files.cpp Data names below the working folder: case-insensitive resolution, names
 *  that climb out, drive roots, sorted listings and ForEachFile. */
#include "platform/files/files.h"
#include "tests/engine/core/test_files_temp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// FilesResolve returns 1 and writes the path in the disk's letter case, not the caller's, with
// backslashes turned and ".", ".." and doubled separators folded away. The third name enters
// trains, leaves and enters it again. The empty name gives the working folder itself.
TEST(PlatformFiles, NamesResolveComponentByComponentInAnyCase)
{
    TempWorkingFolder folder;
    folder.WriteText("scenes/trains/loco.msf", "loco");
    struct {
        const char *name;
        const char *path;
    } cases[] = {
        {"SCENES\\Trains\\LOCO.MSF", "/scenes/trains/loco.msf"},
        {"scenes/trains/loco.msf", "/scenes/trains/loco.msf"},
        {"scenes\\\\.\\trains\\..\\trains\\Loco.msf", "/scenes/trains/loco.msf"},
        {"Scenes", "/scenes"},
        {"", ""},
    };
    for (auto c : cases) {
        std::string path;
        ASSERT_EQ(FilesResolve(c.name, 0, path), 1) << c.name;
        EXPECT_EQ(path, folder.path + c.path) << c.name;
    }
    std::string path;
    EXPECT_EQ(FilesResolve("scenes\\missing.msf", 0, path), 0);
    // An absolute name is accepted when it lies below the working folder, and the part after the
    // folder is still matched in any letter case.
    std::string absolute = folder.path + "/SCENES/trains/loco.msf";
    ASSERT_EQ(FilesResolve(absolute.c_str(), 0, path), 1);
    EXPECT_EQ(path, folder.path + "/scenes/trains/loco.msf");
}

TEST(PlatformFiles, NamesThatClimbOutAreRefused)
{
    TempWorkingFolder folder;
    folder.WriteText("a/x.txt", "x");
    // The sibling must exist, so that a missing folder can't cause the refusal. Beside a folder
    // /tmp/t it is /tmp/t-sibling: a bare prefix comparison would count it as inside, so the match
    // must end at a separator.
    std::filesystem::create_directories(folder.path + "-sibling");
    std::string sibling = folder.path + "-sibling/x.txt";
    // A name may use ".." only while it stays inside: a\..\..\x.txt goes to depth 1, back to 0,
    // then above the folder. The last name climbs above a drive's root.
    for (const char *name : {"..\\x.txt", "a\\..\\..\\x.txt", "/etc/passwd", "\\etc\\passwd", "..", "c:\\..\\x.txt"}) {
        std::string path;
        EXPECT_EQ(FilesResolve(name, 1, path), 0) << name;
        EXPECT_EQ(FilesOpen(name, "rb"), nullptr) << name;
    }
    std::string path;
    EXPECT_EQ(FilesResolve(sibling.c_str(), 1, path), 0); // shares the folder's name as a prefix
    std::filesystem::remove_all(folder.path + "-sibling");
}

TEST(PlatformFiles, CachedNamesFollowRenames)
{
    TempWorkingFolder folder;
    folder.WriteText("Data/TRACK.MSF", "1");
    std::string path;
    ASSERT_EQ(FilesResolve("data\\track.msf", 0, path), 1);
    EXPECT_EQ(path, folder.path + "/Data/TRACK.MSF");
    // The rename goes through std::filesystem, so the files code isn't told of it; a path
    // remembered from the first call must be checked against the disk, or the old spelling would
    // come back.
    std::filesystem::rename(folder.path + "/Data/TRACK.MSF", folder.path + "/Data/Track.msf");
    ASSERT_EQ(FilesResolve("data\\track.msf", 0, path), 1);
    EXPECT_EQ(path, folder.path + "/Data/Track.msf");
}

TEST(PlatformFiles, WritingCreatesOnlyTheLastComponent)
{
    TempWorkingFolder folder;
    folder.WriteText("saves/old.bin", "");
    // The folder is found in any letter case, SAVES as saves, while a file not there yet keeps the
    // caller's spelling, New.bin.
    FILE *f = FilesOpen("SAVES\\New.bin", "wb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    EXPECT_TRUE(std::filesystem::exists(folder.path + "/saves/New.bin"));
    EXPECT_EQ(FilesOpen("nofolder\\new.bin", "wb"), nullptr);
    EXPECT_EQ(FilesOpen("saves", "rb"), nullptr); // a folder is not a file
}

TEST(PlatformFiles, DriveRootsMapToTheUserDataFolder)
{
    TempWorkingFolder folder;
    TempWorkingFolder data; // only its path is used
    FilesSetWorkingFolder(folder.path.c_str());
    setenv("XDG_DATA_HOME", data.path.c_str(), 1);
    FILE *f = FilesOpen("C:\\Log.txt", "a");
    ASSERT_NE(f, nullptr);
    fputs("line", f);
    fclose(f);
    EXPECT_EQ(data.Read("corvell-miniverse-2/c/Log.txt"), "line");
    std::string path;
    ASSERT_EQ(FilesResolve("c:\\log.TXT", 0, path), 1);
    EXPECT_EQ(path, data.path + "/corvell-miniverse-2/c/Log.txt");
    unsetenv("XDG_DATA_HOME");
}

TEST(PlatformFiles, ListingsAreSortedFilesOnly)
{
    TempWorkingFolder folder;
    for (const char *name : {"b.msf", "A.msf", "c.txt", "a2.msf", "sub/inner.msf"})
        folder.WriteText(std::string("scenics/") + name, "");
    std::vector<std::string> names;
    ASSERT_EQ(FilesListFolder("Scenics", names), 1);
    // sub is a folder, so neither it nor the inner.msf in it is listed.
    EXPECT_EQ(names, (std::vector<std::string>{"A.msf", "a2.msf", "b.msf", "c.txt"}));
    EXPECT_EQ(FilesListFolder("missing", names), 0);
}

TEST(PlatformFiles, PatternMatching)
{
    // Letter case is ignored, *.* also takes a name without a dot, and ? takes exactly one
    // character. For acb against a*b*c the b is found last, and no c is left after it.
    struct {
        const char *name, *pattern;
        int match;
    } cases[] = {
        {"loco.msf", "*.msf", 1},
        {"LOCO.MSF", "*.msf", 1},
        {"loco.msfx", "*.msf", 0},
        {"loco", "*.*", 1},
        {"a1.msf", "a?.msf", 1},
        {"a12.msf", "a?.msf", 0},
        {"abc", "a*b*c", 1},
        {"acb", "a*b*c", 0},
        {"x", "*", 1},
        {"", "?", 0},
    };
    for (auto c : cases)
        EXPECT_EQ(FilesPatternMatch(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

struct Seen {
    std::vector<std::string> names;
    size_t stop_after = 100;
};

int Collect(const FileFindRecord *record, void *context)
{
    Seen *seen = (Seen *)context;
    seen->names.push_back(record->name + std::string(":") + std::to_string(record->size));
    // Nonzero asks for the next file, 0 ends the walk. The name is added before the comparison, so
    // stop_after 1 gives 1 < 1, that is 0, after one file.
    return seen->names.size() < seen->stop_after;
}

TEST(PlatformFiles, ForEachFileWalksMatchesInNameOrderUntilToldToStop)
{
    TempWorkingFolder folder;
    folder.WriteText("scenics/tree.msf", "12");
    folder.WriteText("scenics/Barn.MSF", "1");
    folder.WriteText("scenics/notes.txt", "");
    Seen all;
    EXPECT_EQ(ForEachFile("SCENICS\\*.msf", Collect, &all), 2);
    EXPECT_EQ(all.names, (std::vector<std::string>{"Barn.MSF:1", "tree.msf:2"}));
    Seen first;
    first.stop_after = 1;
    // The result counts the files handed to the callback, the one that ended the walk included: 1,
    // though * fits all three.
    EXPECT_EQ(ForEachFile("scenics\\*", Collect, &first), 1);
    EXPECT_EQ(ForEachFile("missing\\*.msf", Collect, &all), 0);
}

TEST(PlatformFiles, FoldersAreMadeAndRemovedAndFilesReplacedWhole)
{
    TempWorkingFolder folder;
    EXPECT_EQ(FilesCreateFolder("Saves"), 1);
    EXPECT_EQ(FilesCreateFolder("SAVES"), 1) << "an existing folder, in any letter case";
    EXPECT_EQ(FilesCreateFolder("Saves\\game001"), 1);
    EXPECT_EQ(FilesCreateFolder("missing\\game001"), 0) << "the parent must exist";
    EXPECT_TRUE(std::filesystem::is_directory(folder.path + "/Saves/game001"));

    folder.WriteText("Saves/game001/game.dat", "old and long");
    folder.WriteText("Saves/game001/game.tmp", "new");
    EXPECT_EQ(FilesRemoveFolder("saves\\game001"), 0) << "a folder with files stays";
    // GAME.DAT finds the existing game.dat, so that file is replaced and no second one appears
    // beside it. The new text is shorter, so a leftover of the old would show in the read.
    EXPECT_EQ(FilesRename("saves\\game001\\game.tmp", "saves\\game001\\GAME.DAT"), 1);
    EXPECT_EQ(folder.Read("Saves/game001/game.dat"), "new");
    EXPECT_EQ(FilesRename("saves\\game001\\game.tmp", "saves\\game001\\game.dat"), 0) << "source gone";

    EXPECT_EQ(FilesRemoveFile("saves\\game001\\game.dat"), 1);
    EXPECT_EQ(FilesRemoveFile("saves\\game001\\game.dat"), 0) << "already gone";
    EXPECT_EQ(FilesRemoveFile("saves\\game001"), 0) << "a folder is not a file";
    EXPECT_EQ(FilesRemoveFolder("saves\\game001"), 1);
    EXPECT_FALSE(std::filesystem::exists(folder.path + "/Saves/game001"));
    EXPECT_EQ(FilesRemoveFolder("saves\\game001"), 0);
}

} // namespace
