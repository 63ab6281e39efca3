/** @file test_layout_writers.cpp What a neighbour sharing the layout folder may plant where a save, a print or the
 *  settings store writes: links, files and FIFOs at the temporary and the final names. */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <string>
#include <thread>

#include "platform/files/files.h"
#include "platform/print/plat_print.h"
#include "platform/registry/plat_registry.h"
#include "tests/railway/world/layout_fixture.h"

namespace fs = std::filesystem;

namespace {

/** The token of the next temporary name when planted is set: the name a neighbour planted something at. */
bool gPlantedNext = false;
int gFreshTokens = 0;

void PlantedToken(char token[kFilesTokenSize])
{
    const std::string text = gPlantedNext ? "Planted1" : "Fresh" + std::to_string(100 + gFreshTokens++ % 900);
    gPlantedNext = false;
    std::memcpy(token, text.c_str(), kFilesTokenSize);
}

/** A writer of the program: its final name in the folder and how it writes it. */
struct Writer {
    const char *name;                      ///< the writer
    const char *file;                      ///< its final name in the layout folder
    bool (*write)(const fs::path &folder); ///< writes it; true when it says it did
    const char *refusal;                   ///< the message of a refused save, or null where no message is shown
};

bool SaveLayout(const fs::path &)
{
    SetLayoutName("shared");
    return LayoutSave();
}

bool PrintPdf(const fs::path &)
{
    SetLayoutName("shared");
    PrintJob *job = PrintOpenDefault("Track Schematic");
    if (job == nullptr)
        return false;
    PrintStartDoc(job);
    PrintStartPage(job);
    PrintText(job, 0, 100, 2, "page");
    return PrintWritePdf(job).outcome == PRINT_SENDING;
}

bool SaveSettings(const fs::path &folder)
{
    PlatRegistry *store = PlatRegistryOpen((folder / "settings.reg").c_str());
    if (store == nullptr)
        return false;
    PlatRegistryWriteDword(store, "Software\\Corvell", "Width", 1024);
    const bool saved = PlatRegistrySave(store) == 1;
    PlatRegistryClose(store);
    return saved;
}

const Writer kWriters[] = {
    {"save", "shared.bin", SaveLayout, "COULDN'T SAVE LAYOUT: not a regular file"},
    {"print", "shared - Track Schematic.pdf", PrintPdf, nullptr},
    {"settings store", "settings.reg", SaveSettings, nullptr},
};

/** What is planted, and where. */
enum Obstacle {
    LINK_AT_TEMPORARY,  ///< a link to a file outside at the writer's temporary name (and at every name it once used)
    FILE_AT_TEMPORARY,  ///< a file of the neighbour's at the temporary name
    FIFO_AT_TEMPORARY,  ///< a FIFO at the temporary name
    LINK_AT_FINAL,      ///< a link to a file outside at the final name
    FIFO_AT_FINAL,      ///< a FIFO at the final name
    EARLIER_FILE_FINAL, ///< an earlier file of the writer's own at the final name
};

struct ObstacleCase {
    const char *name;
    Obstacle obstacle;
    bool written; ///< the writer succeeds
};

const ObstacleCase kObstacles[] = {
    {"link at the temporary name", LINK_AT_TEMPORARY, true},
    {"file at the temporary name", FILE_AT_TEMPORARY, true},
    {"FIFO at the temporary name", FIFO_AT_TEMPORARY, true},
    {"link at the final name", LINK_AT_FINAL, false},
    {"FIFO at the final name", FIFO_AT_FINAL, false},
    {"earlier file at the final name", EARLIER_FILE_FINAL, true},
};

std::string ReadText(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class LayoutWriters : public LayoutTest {
protected:
    fs::path outside; ///< a folder of the user's that the neighbour aims at

    void SetUp() override
    {
        LayoutTest::SetUp();
        outside = folder.string() + "-outside";
        fs::remove_all(outside);
        fs::create_directories(outside);
        FilesSetTokenSource(PlantedToken);
    }
    void TearDown() override
    {
        FilesSetTokenSource(nullptr);
        fs::remove_all(outside);
        LayoutTest::TearDown();
    }

    /** Plants the obstacle for a final name; returns the names planted at. */
    std::vector<fs::path> Plant(Obstacle obstacle, const fs::path &final)
    {
        const std::string pid = std::to_string(getpid());
        // Every name a writer of this program ever wrote its temporary under: the token's, and the process id's.
        std::vector<fs::path> names = {final.string() + ".Planted1.tmp", final.string() + "." + pid + ".tmp",
                                       final.string() + "." + pid + ".part", final.string() + ".tmp." + pid};
        if (obstacle == LINK_AT_FINAL || obstacle == FIFO_AT_FINAL || obstacle == EARLIER_FILE_FINAL)
            names = {final};
        for (const fs::path &name : names) {
            if (obstacle == LINK_AT_TEMPORARY || obstacle == LINK_AT_FINAL)
                fs::create_symlink(outside / "victim.txt", name);
            else if (obstacle == FIFO_AT_TEMPORARY || obstacle == FIFO_AT_FINAL)
                EXPECT_EQ(mkfifo(name.c_str(), 0600), 0);
            else
                std::ofstream(name) << (obstacle == EARLIER_FILE_FINAL ? "earlier" : "neighbour's");
        }
        return names;
    }
};

TEST_F(LayoutWriters, NothingPlantedIsWrittenThroughAndResultsAreRegularFiles)
{
    for (const Writer &w : kWriters) {
        for (const ObstacleCase &c : kObstacles) {
            SCOPED_TRACE(std::string(w.name) + ", " + c.name);
            for (const auto &entry : fs::directory_iterator(folder))
                fs::remove(entry.path());
            std::ofstream(outside / "victim.txt") << "victim";
            gFakeWorld.messages.clear();
            const fs::path final = folder / w.file;
            const std::vector<fs::path> planted = Plant(c.obstacle, final);
            gPlantedNext = true;
            const auto start = std::chrono::steady_clock::now();
            const bool written = w.write(folder);
            EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << "waited on a FIFO";
            EXPECT_EQ(written, c.written);
            EXPECT_EQ(ReadText(outside / "victim.txt"), "victim") << "a file outside the folder was written";
            if (c.written) {
                EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(final)));
                EXPECT_NE(ReadText(final), "earlier");
                EXPECT_FALSE(ReadText(final).empty());
            }
            for (const fs::path &name : planted) {
                const fs::file_status status = fs::symlink_status(name);
                if (c.obstacle == LINK_AT_TEMPORARY || c.obstacle == LINK_AT_FINAL) {
                    EXPECT_TRUE(fs::is_symlink(status)) << name;
                } else if (c.obstacle == FIFO_AT_TEMPORARY || c.obstacle == FIFO_AT_FINAL) {
                    EXPECT_TRUE(fs::is_fifo(status)) << name;
                } else if (c.obstacle == FILE_AT_TEMPORARY && fs::exists(status)) {
                    // A sweep of leftovers may take it for one (it has the name of one), but never writes it.
                    EXPECT_EQ(ReadText(name), "neighbour's") << name;
                }
            }
            if (!c.written && w.refusal != nullptr) {
                EXPECT_EQ(gFakeWorld.messages, std::vector<std::string>{w.refusal});
            }
            for (const auto &entry : fs::directory_iterator(folder)) {
                const std::string name = entry.path().filename().string();
                EXPECT_TRUE(name.find(".Fresh") == std::string::npos) << "left behind: " << name;
            }
        }
    }
}

// The overwrite question asks whether a layout of the name exists: a FIFO of that name is no layout, and the
// question is answered at once rather than waiting for someone to write into it.
TEST_F(LayoutWriters, TheOverwriteQuestionNeverWaitsOnAFifo)
{
    const fs::path fifo = folder / "fifo.bin";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    SetLayoutName("fifo");
    auto asked = std::async(std::launch::async, [] { return LayoutExists(); });
    const bool answered = asked.wait_for(std::chrono::seconds(3)) == std::future_status::ready;
    if (!answered) {
        // Lets the waiting open go, so that the test can end.
        int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (writer >= 0)
            close(writer);
    }
    EXPECT_TRUE(answered) << "the question waited on the FIFO";
    EXPECT_FALSE(asked.get());
    EXPECT_FALSE(LayoutSave());
    EXPECT_EQ(gFakeWorld.messages, std::vector<std::string>{"COULDN'T SAVE LAYOUT: not a regular file"});
    EXPECT_FALSE(LayoutLoad("fifo.bin"));
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fifo)));
}

// SAVE asks before it overwrites a layout, and refuses before any question a name taken by anything else: a link
// (even to a layout), a FIFO, a folder. The refusal says why, as the save itself would.
TEST_F(LayoutWriters, OnlyARegularLayoutIsOverwrittenAndAnyOtherNameIsRefusedAtOnce)
{
    std::ofstream(folder / "plain.bin") << "layout";
    fs::create_symlink(folder / "plain.bin", folder / "linked.bin");
    fs::create_symlink(folder / "nowhere.bin", folder / "dangling.bin");
    fs::create_directory(folder / "folder.bin");
    ASSERT_EQ(mkfifo((folder / "fifo.bin").c_str(), 0600), 0);
    const struct {
        const char *name;
        bool exists, refused;
    } kNames[] = {
        {"plain", true, false},    {"free", false, false},  {"linked", false, true},
        {"dangling", false, true}, {"folder", false, true}, {"fifo", false, true},
    };
    for (const auto &n : kNames) {
        SCOPED_TRACE(n.name);
        gFakeWorld.messages.clear();
        SetLayoutName(n.name);
        EXPECT_EQ(LayoutExists(), n.exists);
        EXPECT_EQ(LayoutNameRefused(), n.refused);
        EXPECT_EQ(gFakeWorld.messages, n.refused ? std::vector<std::string>{"COULDN'T SAVE LAYOUT: not a regular file"}
                                                 : std::vector<std::string>{});
    }
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(folder / "linked.bin")));
}

} // namespace
