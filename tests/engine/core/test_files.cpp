/** @file test_files.cpp The file layer: plain reads, chunks, the single current file, packed and
 *  patch files, the write file and the file list. */
#include "engine/core/mk_files.h"
#include "engine/core/mk_hash.h"
#include "engine/core/mk_log.h"
#include "engine/core/mk_memory.h"
#include "tests/engine/core/test_files_temp.h"
#include "tools/writers/pack_writer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The fill is repeatable, so a test can rebuild the expected bytes instead of keeping them:
// Bytes(3, 3) gives 3, 10, 17. The cast wraps at 256 and the pattern repeats only every 256 bytes,
// so a 1000-byte chunk stored at the wrong offset would show up in a comparison.
std::vector<uint8_t> Bytes(size_t n, uint8_t seed)
{
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; i++)
        b[i] = (uint8_t)(seed + i * 7);
    return b;
}

std::vector<uint8_t> TextBytes(const std::string &s)
{
    return std::vector<uint8_t>(s.begin(), s.end());
}

// A global, because the read callback is a plain function pointer and gets no context argument.
// Files::TearDown empties it between tests.
std::vector<uint32_t> read_calls;
void RecordRead(const char *, uint32_t bytes)
{
    read_calls.push_back(bytes);
}

/* Opens, reads whole and closes a name; "" when it does not open. */
std::string ReadWhole(const char *name)
{
    uint32_t size = MKSFileOpen(name);
    // A failed open leaves no current file, so there is nothing to close on this path.
    if (!size)
        return "";
    std::string text(size, '\0');
    // Size 0 asks for the whole file.
    uint32_t got = MKSFileRead(text.data(), 0);
    MKSFileClose();
    text.resize(got);
    return text;
}

class Files : public ::testing::Test {
protected:
    // Being a member, the folder is made before SetUp and removed only after TearDown has closed
    // the files in it.
    TempWorkingFolder folder;
    // The file layer keeps its state outside the fixture, so everything a test may have set is put
    // back here, even when an ASSERT ended the test early.
    void TearDown() override
    {
        MKSFileClose();
        MKSFileCloseDataFile();
        MKSFileSetReadChunk(0);
        MKSFileSetCallback(MKS_FILE_CALLBACK_READ, 0);
        MKSFileSetFileList(0);
        read_calls.clear();
    }
};

TEST_F(Files, MixedCaseBackslashNameOpensLowerCaseFile)
{
    // The helper takes the host spelling. The open below differs in case and separator, so the
    // lookup has to bridge both.
    folder.WriteText("scenes/track.msf", "track data");
    EXPECT_EQ(ReadWhole("SCENES\\Track.MSF"), "track data");
}

TEST_F(Files, ReadSizeZeroReadsWholeFileAndChunksCallBackPerChunk)
{
    folder.Write("big.bin", Bytes(2500, 3));
    std::vector<uint8_t> buffer(2500);
    MKSFileSetCallback(MKS_FILE_CALLBACK_READ, RecordRead);

    ASSERT_EQ(MKSFileOpen("big.bin"), 2500u);
    EXPECT_EQ(MKSFileRead(buffer.data(), 0), 2500u);
    EXPECT_EQ(buffer, Bytes(2500, 3));
    // With no chunk size set, the whole read is one step and gives one callback.
    EXPECT_EQ(read_calls, std::vector<uint32_t>{2500});
    MKSFileClose();

    read_calls.clear();
    MKSFileSetReadChunk(1000);
    ASSERT_EQ(MKSFileOpen("big.bin"), 2500u);
    EXPECT_EQ(MKSFileRead(buffer.data(), 2500), 2500u);
    // 2500 bytes in chunks of 1000 are two full chunks and a rest of 500, each reported.
    EXPECT_EQ(read_calls, (std::vector<uint32_t>{1000, 1000, 500}));
    MKSFileClose();

    // A short read ends the loop at once, without its callback.
    read_calls.clear();
    std::vector<uint8_t> larger(4000);
    ASSERT_EQ(MKSFileOpen("big.bin"), 2500u);
    EXPECT_EQ(MKSFileRead(larger.data(), 4000), 2500u);
    // The third chunk asks for 1000 and gets 500. Those bytes count in the 2500 returned, but only
    // the two full chunks are reported.
    EXPECT_EQ(read_calls, (std::vector<uint32_t>{1000, 1000}));
}

TEST_F(Files, SecondPlainOpenIsRefusedUntilTheFirstIsClosed)
{
    folder.WriteText("a.txt", "a");
    folder.WriteText("b.txt", "b");
    ASSERT_EQ(MKSFileOpen("a.txt"), 1u);
    testing::internal::CaptureStderr();
    EXPECT_EQ(MKSFileOpen("b.txt"), 0u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Opening file while file is open: b.txt\n");
    // The refused open left a.txt current, so this closes a.txt and frees the slot for b.txt.
    MKSFileClose();
    EXPECT_EQ(ReadWhole("b.txt"), "b");
}

TEST_F(Files, EmptyFileFailsAndDoesNotBlockTheNextOpen)
{
    folder.WriteText("empty.txt", "");
    folder.WriteText("full.txt", "x");
    // The return value is the file size, so an empty file looks like a failed open. It must not
    // stay current, or the next open would be refused.
    EXPECT_EQ(MKSFileOpen("empty.txt"), 0u);
    EXPECT_EQ(MKSFileOpen("full.txt"), 1u);
    EXPECT_EQ(MKSFileOpen("missing.txt"), 0u);
}

TEST_F(Files, SeekAndEndOfPlainFile)
{
    folder.WriteText("s.txt", "0123456789");
    ASSERT_EQ(MKSFileOpen("s.txt"), 10u);
    // Three bytes, so that two-byte reads always leave a terminator for the string comparisons.
    char c[3] = {};
    EXPECT_EQ(MKSFileSeek(3, 0), 1);
    MKSFileRead(c, 2);
    EXPECT_STREQ(c, "34");
    // Origin 0 counts from the start and 2 from the end: 10 - 2 = 8, which reads "89".
    EXPECT_EQ(MKSFileSeek(-2, 2), 1);
    MKSFileRead(c, 2);
    EXPECT_STREQ(c, "89");
    // Standing at position 10 is not yet the end. Only the next read, which finds nothing, sets
    // the state, as with feof.
    EXPECT_FALSE(MKSFileAtEnd());
    MKSFileRead(c, 1);
    EXPECT_TRUE(MKSFileAtEnd());
}

TEST_F(Files, AdditionalFolderIsSearchedFirst)
{
    folder.WriteText("x.txt", "plain");
    folder.WriteText("extra/x.txt", "extra");
    folder.WriteText("y.txt", "only plain");
    MKSSetAdditionalFilePath("Extra");
    EXPECT_EQ(ReadWhole("x.txt"), "extra");
    EXPECT_EQ(ReadWhole("y.txt"), "only plain");

    testing::internal::CaptureStdout();
    // A name of 64 characters is refused and the earlier folder stays in force, as the last read
    // shows.
    MKSSetAdditionalFilePath(std::string(64, 'f').c_str());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "MKSSetAdditionalFilePath string given is too long\n");
    EXPECT_EQ(ReadWhole("x.txt"), "extra");
}

class PackedFiles : public Files {
protected:
    // The hash mode is set before a test writes or opens a pack, and it outlives the test, so
    // TearDown returns it to 0.
    void SetUp() override { MKSSetHashMode(6); }
    void TearDown() override
    {
        Files::TearDown();
        MKSSetHashMode(0);
    }
    void WritePack(const std::string &path, const std::vector<PackWriterEntry> &entries, int sorted)
    {
        folder.Write(path, BuildPackFile(entries, sorted));
    }
};

TEST_F(PackedFiles, PatchEntriesComeFirstAndUnpackedNamesAreNotLookedForOnDisk)
{
    WritePack("data/pack.dat", {{"scenes\\a.msf", TextBytes("old a")}, {"b.txt", TextBytes("only b")}}, 1);
    WritePack("data/pack.pat", {{"SCENES\\A.MSF", TextBytes("new a")}}, 1);
    folder.WriteText("loose.txt", "on disk");

    testing::internal::CaptureStdout();
    ASSERT_EQ(MKSFileOpenDataFile("data\\pack.dat"), 1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "Data file found data\\pack.dat\nPatch data file found data\\pack.pat\n");
    EXPECT_EQ(MKSFilePackedMode(), MKS_PACKED_DATA_AND_PATCH);
    EXPECT_EQ(ReadWhole("scenes\\a.msf"), "new a");
    EXPECT_EQ(ReadWhole("b.txt"), "only b");
    // While a pack is open there is no fallback to disk. The same name opens once the pack is
    // closed.
    EXPECT_EQ(ReadWhole("loose.txt"), "");

    MKSFileCloseDataFile();
    EXPECT_EQ(MKSFilePackedMode(), MKS_PACKED_NONE);
    EXPECT_EQ(ReadWhole("loose.txt"), "on disk");
}

TEST_F(PackedFiles, SortedAndUnsortedDirectoriesFindEveryName)
{
    std::vector<PackWriterEntry> entries;
    for (int i = 0; i < 40; i++)
        entries.push_back({"file" + std::to_string(i), TextBytes("content " + std::to_string(i))});
    for (int sorted = 0; sorted < 2; sorted++) {
        WritePack("pack.dat", entries, sorted);
        testing::internal::CaptureStdout();
        ASSERT_EQ(MKSFileOpenDataFile("pack.dat"), 1);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(MKSFilePackedMode(), MKS_PACKED_DATA);
        // Each name is asked for in upper case though it was packed in lower case, and its own
        // content tells a wrong entry from the right one.
        for (int i = 0; i < 40; i++)
            EXPECT_EQ(ReadWhole(("FILE" + std::to_string(i)).c_str()), "content " + std::to_string(i));
        EXPECT_EQ(ReadWhole("file40"), "");
        MKSFileCloseDataFile();
    }
}

TEST_F(PackedFiles, BisectionStaysInsideTheDirectory)
{
    // The first field is the key being searched. The missing keys fall below, between and above
    // the three entries, where a bisection could step outside the array.
    MKSPackEntry entries[3] = {{10, 0, 0}, {20, 0, 0}, {30, 0, 0}};
    for (uint32_t key : {0u, 5u, 15u, 25u, 35u, 0xFFFFFFFFu})
        EXPECT_EQ(MKSPackFind(entries, 3, 1, key), -1) << key;
    EXPECT_EQ(MKSPackFind(entries, 3, 1, 30), 2);
    EXPECT_EQ(MKSPackFind(entries, 3, 1, 10), 0);
    // Entry 0 does hold key 10, so -1 here shows that the count of 0 is respected.
    EXPECT_EQ(MKSPackFind(entries, 0, 1, 10), -1);
}

TEST_F(PackedFiles, ReadsAndSeeksStayInsideTheEntry)
{
    WritePack("pack.dat", {{"first", TextBytes("AAAA")}, {"second", TextBytes("BBBBBB")}}, 0);
    testing::internal::CaptureStdout();
    ASSERT_EQ(MKSFileOpenDataFile("pack.dat"), 1);
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(MKSFileOpen("first"), 4u);
    char buffer[16] = {};
    // The request for 10 is cut to the 4 bytes of the entry, although the pack holds more data.
    EXPECT_EQ(MKSFileRead(buffer, 10), 4u);
    EXPECT_STREQ(buffer, "AAAA");
    EXPECT_TRUE(MKSFileAtEnd());
    // In a packed file, origin 2 takes the distance back from the end as a positive number: 4 - 1
    // = 3, leaving one byte to read. The plain file test uses a negative offset for this.
    EXPECT_EQ(MKSFileSeek(1, 2), 1);
    EXPECT_EQ(MKSFileRead(buffer, 0), 1u);
    // Positions past the end or before the start of the entry are refused with 0.
    EXPECT_EQ(MKSFileSeek(5, 0), 0);
    EXPECT_EQ(MKSFileSeek(-1, 0), 0);
    MKSFileClose();
}

// Three kinds of damage are each tried in the data file and in the patch file. A damaged patch
// also rejects the good data file beside it, so the mode stays at none.
TEST_F(PackedFiles, DamagedPackedFilesAreRefusedWhole)
{
    std::vector<uint8_t> good = BuildPackFile({{"a", TextBytes("aaaa")}}, 1);
    std::vector<uint8_t> past_end = good;
    past_end[12] = 200; // size of entry 0 runs past the file
    std::vector<uint8_t> too_many = good;
    too_many[0] = 2; // two entries announced, one present
    std::vector<uint8_t> no_count = {1, 0};
    for (const std::vector<uint8_t> *bad : {&past_end, &too_many, &no_count}) {
        // A bad data file, and a good data file with a bad patch file.
        for (int in_patch = 0; in_patch < 2; in_patch++) {
            folder.Write("pack.dat", in_patch ? good : *bad);
            folder.Write("pack.pat", in_patch ? *bad : good);
            testing::internal::CaptureStdout();
            testing::internal::CaptureStderr();
            EXPECT_EQ(MKSFileOpenDataFile("pack.dat"), 0);
            testing::internal::GetCapturedStdout();
            EXPECT_NE(testing::internal::GetCapturedStderr().find("Packed file"), std::string::npos);
            EXPECT_EQ(MKSFilePackedMode(), MKS_PACKED_NONE);
        }
    }
    // Nothing was left open.
    folder.WriteText("plain.txt", "p");
    // A pack left open would hide this file, and a plain file left open would make the open fail.
    EXPECT_EQ(ReadWhole("plain.txt"), "p");
}

TEST_F(PackedFiles, MissingDataFileKeepsPlainFiles)
{
    // A missing data file counts as success, unlike a damaged one, which returns 0.
    EXPECT_EQ(MKSFileOpenDataFile("nothing.dat"), 1);
    EXPECT_EQ(MKSFilePackedMode(), MKS_PACKED_NONE);
}

TEST_F(Files, WriteAndAppend)
{
    // Writing makes no folders, as the last check shows, so this file is here to create "out".
    folder.WriteText("out/keep.txt", "");
    ASSERT_EQ(MKSFileOpenWrite("OUT\\Saved.bin"), 1);
    // The result is 1 for success, not the number of bytes. A size of 0 gives 0.
    EXPECT_EQ(MKSFileWrite("abc", 3), 1u);
    EXPECT_EQ(MKSFileWrite("abc", 0), 0u);
    MKSFileCloseWrite();
    // The append finds the existing Saved.bin despite the different case, so both writes end up in
    // one file.
    ASSERT_EQ(MKSFileOpenAppend("out\\saved.bin"), 1);
    MKSFileWrite("de", 2);
    MKSFileCloseWrite();
    EXPECT_EQ(folder.Read("out/Saved.bin"), "abcde");
    EXPECT_EQ(MKSFileOpenWrite("missing\\x.bin"), 0);
}

TEST_F(Files, FileListRecordsPlainOpens)
{
    folder.WriteText("a.txt", "a");
    folder.WriteText("b.txt", "b");
    ASSERT_EQ(MKSFileSetFileList("opened.lst"), 1);
    ReadWhole("a.txt");
    ReadWhole("B.TXT");
    ReadWhole("missing.txt");
    // Passing 0 ends the recording, so the open after it leaves no line. The list keeps names as
    // the caller spelled them and leaves out failed opens.
    MKSFileSetFileList(0);
    ReadWhole("a.txt");
    EXPECT_EQ(folder.Read("opened.lst"), "a.txt\nB.TXT\n");

    EXPECT_EQ(MKSFileSetFileList("no\\such\\folder.lst"), 0);
    EXPECT_NE(std::string(MKSGetMessageLine()).find("Couldn't create file list no\\such\\folder.lst\n"),
              std::string::npos);
}

TEST_F(Files, AllocAndReadGivesTheWholeFileOrNothing)
{
    folder.WriteText("r.txt", "read me");
    void *block = 0;
    EXPECT_EQ(XAllocAndRead("R.TXT", &block), 7u);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::string((char *)block, 7), "read me");
    // The caller owns the block and releases it with XFree.
    XFree(block);

    testing::internal::CaptureStderr();
    EXPECT_EQ(XAllocAndRead("gone.txt", &block), 0u);
    // The variable still held the freed block's address, so a failed read must clear it.
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unable to open file gone.txt\n");
}

} // namespace
