/** @file test_registry.cpp The settings store: the .reg text layout read and written, atomic saves, and what a bad file
 *  does. */
#include "platform/registry/plat_registry.h"
#include "tests/platform/store_fixture.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char *const KEY = "HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvell Vazarev\\Corvell Miniverse 2\\1.00";

class Registry : public ::testing::Test {
protected:
    std::filesystem::path folder;
    std::string path;

    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() /
                 ("cmx2_registry_" + std::to_string(getpid()) + "_" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        path = (folder / "registry.reg").string();
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    void WriteFile(const std::string &text) { std::ofstream(path, std::ios::binary) << text; }
    std::string ReadFile()
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(Registry, ValuesSurviveSaveAndReopen)
{
    PlatRegistry *reg = PlatRegistryOpen(path.c_str());
    ASSERT_NE(reg, nullptr);
    EXPECT_FALSE(PlatRegistryKeyExists(reg, KEY));
    EXPECT_TRUE(PlatRegistryWriteDword(reg, KEY, "dwGraphRes", 7));
    EXPECT_TRUE(PlatRegistryWriteDword(reg, KEY, "dwGamma", 0xFFFFFFFFu));
    EXPECT_TRUE(PlatRegistryWriteString(reg, KEY, "szSavePath", "C:\\my \"saves\"\\"));
    ASSERT_TRUE(PlatRegistrySave(reg));
    PlatRegistryClose(reg);

    std::string text = ReadFile();
    EXPECT_NE(text.find("\"dwGraphRes\"=dword:00000007\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"szSavePath\"=\"C:\\\\my \\\"saves\\\"\\\\\"\n"), std::string::npos) << text;

    reg = PlatRegistryOpen(path.c_str());
    ASSERT_NE(reg, nullptr);
    uint32_t value = 0;
    EXPECT_TRUE(PlatRegistryReadDword(reg, KEY, "DWGRAPHRES", &value)); // names ignore case
    EXPECT_EQ(value, 7u);
    EXPECT_TRUE(PlatRegistryReadDword(reg, KEY, "dwGamma", &value));
    EXPECT_EQ(value, 0xFFFFFFFFu);
    char text_value[64];
    EXPECT_TRUE(PlatRegistryReadString(reg, KEY, "szSavePath", text_value, sizeof(text_value)));
    EXPECT_STREQ(text_value, "C:\\my \"saves\"\\");
    // Each level of the key path exists; a sibling does not.
    EXPECT_TRUE(PlatRegistryKeyExists(reg, "HKEY_LOCAL_MACHINE\\SOFTWARE\\Corvell Vazarev"));
    EXPECT_TRUE(PlatRegistryKeyExists(reg, "hkey_local_machine\\software"));
    EXPECT_FALSE(PlatRegistryKeyExists(reg, "HKEY_LOCAL_MACHINE\\SOFT"));
    PlatRegistryClose(reg);
}

TEST_F(Registry, ReadsRefuseTheWrongTypeAndShortBuffers)
{
    PlatRegistry *reg = PlatRegistryOpen(path.c_str());
    PlatRegistryWriteString(reg, KEY, "dwSteam", "2");
    PlatRegistryWriteDword(reg, KEY, "szSavePath", 1);
    PlatRegistryWriteString(reg, KEY, "szLong", "abcdef");
    uint32_t value = 99;
    char buffer[6] = "xxxxx";
    EXPECT_EQ(PlatRegistryValueType(reg, KEY, "dwSteam"), PLAT_REG_SZ);
    EXPECT_FALSE(PlatRegistryReadDword(reg, KEY, "dwSteam", &value));
    EXPECT_FALSE(PlatRegistryReadString(reg, KEY, "szSavePath", buffer, sizeof(buffer)));
    EXPECT_FALSE(PlatRegistryReadString(reg, KEY, "szLong", buffer, sizeof(buffer))); // 6 + terminator > 6
    EXPECT_FALSE(PlatRegistryReadDword(reg, KEY, "missing", &value));
    EXPECT_EQ(PlatRegistryValueType(reg, "HKEY_LOCAL_MACHINE\\nothing", "x"), PLAT_REG_NONE);
    EXPECT_EQ(value, 99u);
    EXPECT_STREQ(buffer, "xxxxx");
    // A line break cannot be stored in the file layout; malformed names are refused.
    EXPECT_FALSE(PlatRegistryWriteString(reg, KEY, "bad", "two\nlines"));
    EXPECT_FALSE(PlatRegistryWriteDword(reg, "", "x", 1));
    EXPECT_FALSE(PlatRegistryWriteDword(reg, "HKEY_LOCAL_MACHINE\\", "x", 1));
    EXPECT_FALSE(PlatRegistryCreateKey(reg, "A\\\\B"));
    PlatRegistryClose(reg);
}

TEST_F(Registry, MissingFileIsEmptyAndBadLinesAreSkipped)
{
    PlatRegistry *reg = PlatRegistryOpen(path.c_str());
    ASSERT_NE(reg, nullptr);
    EXPECT_FALSE(PlatRegistryKeyExists(reg, "HKEY_LOCAL_MACHINE"));
    PlatRegistryClose(reg);

    WriteFile("Windows Registry Editor Version 5.00\r\n"
              "\"orphan\"=dword:00000001\r\n" // before any key
              "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\A]\r\n"
              "\"good\"=dword:0000000a\r\n"
              "\"toolong\"=dword:123456789\r\n" // nine digits
              "\"unclosed\"=\"text\r\n"
              "\"blob\"=hex:01,02,\\\r\n  03\r\n" // another type, continued on the next line
              "garbage\r\n"
              "\"text\"=\"ok\"\r\n");
    reg = PlatRegistryOpen(path.c_str());
    ASSERT_NE(reg, nullptr);
    uint32_t value = 0;
    char text[8];
    EXPECT_TRUE(PlatRegistryReadDword(reg, "HKEY_LOCAL_MACHINE\\SOFTWARE\\A", "good", &value));
    EXPECT_EQ(value, 10u);
    EXPECT_TRUE(PlatRegistryReadString(reg, "HKEY_LOCAL_MACHINE\\SOFTWARE\\A", "text", text, sizeof(text)));
    EXPECT_STREQ(text, "ok");
    EXPECT_EQ(PlatRegistryValueType(reg, "HKEY_LOCAL_MACHINE\\SOFTWARE\\A", "toolong"), PLAT_REG_NONE);
    EXPECT_EQ(PlatRegistryValueType(reg, "HKEY_LOCAL_MACHINE\\SOFTWARE\\A", "unclosed"), PLAT_REG_NONE);
    EXPECT_EQ(PlatRegistryValueType(reg, "HKEY_LOCAL_MACHINE\\SOFTWARE\\A", "blob"), PLAT_REG_OTHER);
    // Saving keeps the value of the other type as it was.
    ASSERT_TRUE(PlatRegistrySave(reg));
    PlatRegistryClose(reg);
    EXPECT_NE(ReadFile().find("\"blob\"=hex:01,02,  03\n"), std::string::npos) << ReadFile();
}

TEST_F(Registry, FailedSaveLeavesTheOldFileAndNoTemporary)
{
    PlatRegistry *reg = PlatRegistryOpen(path.c_str());
    PlatRegistryWriteDword(reg, KEY, "dwSoundOn", 1);
    ASSERT_TRUE(PlatRegistrySave(reg));
    PlatRegistryClose(reg);
    std::string before = ReadFile();

    // The new file cannot be written whole (the file size limit stops it part way, as a full disc does): the
    // save fails and the old file is left as it was.
    reg = PlatRegistryOpen(path.c_str());
    ASSERT_NE(reg, nullptr);
    PlatRegistryWriteDword(reg, KEY, "dwSoundOn", 0);
    rlimit saved;
    getrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool written = PlatRegistrySave(reg);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(written);
    EXPECT_STREQ(PlatRegistryFailureReason(), "File too large") << "the system's reason is kept for the user";
    PlatRegistryClose(reg);
    EXPECT_EQ(ReadFile(), before);
    int entries = 0;
    for (auto &entry : std::filesystem::directory_iterator(folder))
        entries += entry.exists();
    EXPECT_EQ(entries, 1);

    // A store below a file cannot even be read.
    EXPECT_EQ(PlatRegistryOpen((folder / "registry.reg" / "inner.reg").c_str()), nullptr);

    // A store in a folder that does not exist yet creates it.
    std::string nested = (folder / "a" / "b" / "registry.reg").string();
    reg = PlatRegistryOpen(nested.c_str());
    PlatRegistryWriteDword(reg, KEY, "dwSoundOn", 0);
    EXPECT_TRUE(PlatRegistrySave(reg));
    PlatRegistryClose(reg);
    EXPECT_TRUE(std::filesystem::exists(nested));
}

TEST_F(Registry, DefaultPathFollowsTheEnvironment)
{
    char buffer[512];
    setenv("CMX2_REGISTRY_FILE", path.c_str(), 1);
    ASSERT_TRUE(PlatRegistryDefaultPath(buffer, sizeof(buffer)));
    EXPECT_EQ(std::string(buffer), path);
    unsetenv("CMX2_REGISTRY_FILE");
    setenv("XDG_CONFIG_HOME", "/cfg", 1);
    ASSERT_TRUE(PlatRegistryDefaultPath(buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, "/cfg/corvell-miniverse-2/registry.reg");
    unsetenv("XDG_CONFIG_HOME");
    setenv("HOME", "/home/u", 1);
    ASSERT_TRUE(PlatRegistryDefaultPath(buffer, sizeof(buffer)));
    EXPECT_STREQ(buffer, "/home/u/.config/corvell-miniverse-2/registry.reg");
    EXPECT_FALSE(PlatRegistryDefaultPath(buffer, 8));
}

// Whatever a store holds, what it saves must read back to the same store: a line with a NUL
// byte is not text, a value the file ends on with a backslash must not swallow the next line,
// and a carriage return left bare by that backslash must not be taken off only on the next read.
// Every input that ever broke this under fuzzing is replayed as well.
TEST_F(Registry, SavingWhatWasReadIsStable)
{
    std::vector<std::string> cases = {
        std::string("[") + KEY + "]\n\"a\"=dword:00000001\n\"b\"=\"x\0y\"\n\"c\"=\"z\"\n",
        std::string("[") + KEY + "]\n\"bin\"=hex:01,02\\\\",
        std::string("[K]\n\"a\"=x\\\r\\"),
    };
    for (auto &entry : std::filesystem::directory_iterator(CMX2_TESTS_DIR "/fuzz/regressions/registry")) {
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        cases.push_back(bytes.str());
    }
    ASSERT_GE(cases.size(), 5u);
    for (const std::string &input : cases) {
        SCOPED_TRACE(::testing::PrintToString(input));
        WriteFile(input);
        PlatRegistry *reg = PlatRegistryOpen(path.c_str());
        ASSERT_NE(reg, nullptr);
        ASSERT_TRUE(PlatRegistrySave(reg));
        PlatRegistryClose(reg);
        const std::string first = ReadFile();

        reg = PlatRegistryOpen(path.c_str());
        ASSERT_NE(reg, nullptr);
        ASSERT_TRUE(PlatRegistrySave(reg));
        PlatRegistryClose(reg);
        EXPECT_EQ(ReadFile(), first);
        EXPECT_EQ(first.find('\0'), std::string::npos);
    }
}

// A damaged store is not lost: one line says how many lines could not be read and where the
// first is, and the first save keeps the old file beside the new one. Later saves leave that copy.
TEST_F(Registry, DamagedStoreIsKeptBesideTheFirstSave)
{
    std::string garbage;
    uint32_t seed = 12345;
    for (int i = 0; i < 50000; i++) {
        seed = seed * 1103515245u + 12345u;
        garbage.push_back((char)(seed >> 24));
    }
    const std::string damaged = std::string("[") + KEY + "]\n\"dwQuality\"=dword:00000002\nbroken\n" + garbage;
    WriteFile(damaged);
    ::testing::internal::CaptureStderr();
    PlatRegistry *reg = PlatRegistryOpen(path.c_str());
    std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("the first is line 3"), std::string::npos) << log;
    EXPECT_NE(log.find(path + ".bak"), std::string::npos) << log;
    uint32_t value = 0;
    EXPECT_TRUE(PlatRegistryReadDword(reg, KEY, "dwQuality", &value));
    EXPECT_EQ(value, 2u);

    ASSERT_TRUE(PlatRegistrySave(reg));
    std::ifstream in(path + ".bak", std::ios::binary);
    std::stringstream kept;
    kept << in.rdbuf();
    EXPECT_EQ(kept.str(), damaged);
    PlatRegistryWriteDword(reg, KEY, "dwQuality", 1);
    ASSERT_TRUE(PlatRegistrySave(reg));
    PlatRegistryClose(reg);
    std::ifstream again(path + ".bak", std::ios::binary);
    std::stringstream still;
    still << again.rdbuf();
    EXPECT_EQ(still.str(), damaged) << "a second save keeps the damaged file's copy";

    // A clean store makes no copy.
    std::filesystem::remove(path + ".bak");
    reg = PlatRegistryOpen(path.c_str());
    ASSERT_NE(reg, nullptr);
    ASSERT_TRUE(PlatRegistrySave(reg));
    PlatRegistryClose(reg);
    EXPECT_FALSE(std::filesystem::exists(path + ".bak"));

    // Without room for the copy the save fails and the damaged file stays.
    WriteFile(damaged);
    std::filesystem::create_directory(path + ".bak");
    std::filesystem::create_directory(path + ".bak/x");
    ::testing::internal::CaptureStderr();
    reg = PlatRegistryOpen(path.c_str());
    EXPECT_FALSE(PlatRegistrySave(reg));
    ::testing::internal::GetCapturedStderr();
    PlatRegistryClose(reg);
    EXPECT_EQ(ReadFile(), damaged);
}

// Something other than a file where the store should be is no store, not an empty one.
// Only a regular file is a store. A FIFO is opened without waiting (a blocking open would hold the program before
// any window until something wrote into it) and refused like a folder or a device, with the reason.
TEST_F(Registry, WhatIsNotARegularFileIsRefusedWithoutWaiting)
{
    const struct {
        const char *name;
        void (*make)(const std::string &path);
    } cases[] = {
        {"folder", [](const std::string &p) { std::filesystem::create_directory(p); }},
        {"fifo", [](const std::string &p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }},
        {"device", [](const std::string &p) { std::filesystem::create_symlink("/dev/zero", p); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(path);
        c.make(path);
        // In a child with an alarm, so that a store that blocks fails the test instead of hanging it.
        pid_t child = fork();
        if (child == 0) {
            alarm(5);
            PlatRegistrySetQuiet(1);
            _exit(PlatRegistryOpen(path.c_str()) == nullptr &&
                          std::string(PlatRegistryFailureReason()) == "not a regular file"
                      ? 0
                      : 1);
        }
        int status = -1;
        waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status)) << "hung on the store";
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
    }
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(PlatRegistryOpen(path.c_str()), nullptr);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(path + ": not a regular file"), std::string::npos);
    // The path comes from the environment: its terminal escapes and bell are written as "?".
    const std::string planted = (folder / "store\x1b[2J\x07").string();
    std::filesystem::create_directory(planted);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(PlatRegistryOpen(planted.c_str()), nullptr);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find((folder / "store?[2J?: not a regular file").string()), std::string::npos) << said;
    EXPECT_EQ(said.find_first_of("\x1b\x07"), std::string::npos) << said;
}

// A store over the limit is refused before a byte of it is read, with the reason, and neither copied nor written
// over; one at the limit is read. A save that would come out over the limit is not written, so the store never
// writes a file it would refuse to read.
TEST_F(Registry, AStoreOverTheLimitIsRefusedUnreadAndNeverWritten)
{
    WriteOversizedStore(path);
    const uint64_t before = BytesReadSoFar();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(PlatRegistryOpen(path.c_str()), nullptr);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_LT(BytesReadSoFar() - before, 65536u) << "the store was read";
    EXPECT_TRUE(PlatRegistryTooLarge());
    EXPECT_STREQ(PlatRegistryFailureReason(), "File too large (over 64 KiB)");
    EXPECT_NE(log.find(path + ": File too large (over 64 KiB)"), std::string::npos) << log;
    EXPECT_EQ(std::filesystem::file_size(path), 2ull << 30);
    EXPECT_FALSE(std::filesystem::exists(path + ".bak"));

    // The store that replaces it, once the user asks for that, starts empty and is saved in its place.
    PlatRegistry *reg = PlatRegistryOpenEmpty(path.c_str());
    ASSERT_NE(reg, nullptr);
    EXPECT_FALSE(PlatRegistryKeyExists(reg, KEY));
    PlatRegistryWriteDword(reg, KEY, "dwSoundOn", 1);
    ASSERT_TRUE(PlatRegistrySave(reg));
    PlatRegistryClose(reg);
    EXPECT_LT(std::filesystem::file_size(path), 1024u);
    EXPECT_FALSE(std::filesystem::exists(path + ".bak"));

    // At the limit a store is read (with a line it cannot read, kept as its copy); one byte more and it is not.
    const std::string atLimit = "[" + std::string(KEY) + "]\n\"a\"=dword:00000001\nbroken\n";
    WriteFile(atLimit + std::string(kPlatRegistryLargestFile - atLimit.size() - 1, ';') + "\n");
    ::testing::internal::CaptureStderr();
    reg = PlatRegistryOpen(path.c_str());
    ::testing::internal::GetCapturedStderr();
    ASSERT_NE(reg, nullptr);
    ASSERT_TRUE(PlatRegistrySave(reg));
    PlatRegistryClose(reg);
    EXPECT_EQ(std::filesystem::file_size(path + ".bak"), kPlatRegistryLargestFile);
    WriteFile(std::string(kPlatRegistryLargestFile, ';') + "\n");
    PlatRegistrySetQuiet(1);
    EXPECT_EQ(PlatRegistryOpen(path.c_str()), nullptr);
    PlatRegistrySetQuiet(0);
    EXPECT_TRUE(PlatRegistryTooLarge());

    // Numbers are written with all their digits: a store read at the limit may not fit it once saved.
    std::string short_numbers = "[K]\n";
    for (int i = 0; short_numbers.size() < kPlatRegistryLargestFile - 32; i++)
        short_numbers += "\"" + std::to_string(i) + "\"=dword:1\n";
    WriteFile(short_numbers);
    reg = PlatRegistryOpen(path.c_str());
    ASSERT_NE(reg, nullptr);
    PlatRegistrySetQuiet(1);
    EXPECT_FALSE(PlatRegistrySave(reg));
    PlatRegistrySetQuiet(0);
    EXPECT_TRUE(PlatRegistryTooLarge());
    PlatRegistryClose(reg);
    EXPECT_EQ(ReadFile(), short_numbers);
}

// A store that would not fit its file sheds what its owner does not keep, the last in the file first and no more
// than it must; a key goes once it holds nothing. What it keeps alone over the limit is still refused.
TEST_F(Registry, FitDropsWhatIsNotKeptFromTheEndUntilTheStoreFits)
{
    PlatRegistry *reg = PlatRegistryOpen(path.c_str());
    ASSERT_NE(reg, nullptr);
    const std::string big(20000, 'x');
    for (const char *name : {"a1", "a2"})
        PlatRegistryWriteString(reg, "A", name, big.c_str());
    PlatRegistryWriteString(reg, "Keep", "k1", big.c_str());
    PlatRegistryWriteString(reg, "Keep", "x1", big.c_str());
    PlatRegistryWriteDword(reg, "Keep", "k2", 2);
    PlatRegistryWriteDword(reg, "B", "b1", 1);
    auto keep = [](const char *key, const char *name) {
        return strcmp(key, "Keep") == 0 && (name == nullptr || name[0] == 'k');
    };
    std::vector<std::string> dropped;
    ASSERT_TRUE(PlatRegistryFit(reg, keep, &dropped));
    EXPECT_EQ(dropped, (std::vector<std::string>{"B\\b1", "B", "Keep\\x1"}));
    ASSERT_TRUE(PlatRegistrySave(reg));
    PlatRegistryClose(reg);
    const std::string text = ReadFile();
    EXPECT_LE(text.size(), kPlatRegistryLargestFile);
    EXPECT_EQ(text.find("[B]"), std::string::npos) << "an empty key that is not kept is dropped with its values";
    const size_t k1 = text.find("\"k1\""), k2 = text.find("\"k2\"");
    EXPECT_TRUE(k1 != std::string::npos && k2 != std::string::npos && k1 < k2) << "kept values keep their order";
    reg = PlatRegistryOpen(path.c_str());
    ASSERT_NE(reg, nullptr);
    EXPECT_EQ(PlatRegistryValueType(reg, "A", "a1"), PLAT_REG_SZ);
    EXPECT_EQ(PlatRegistryValueType(reg, "A", "a2"), PLAT_REG_SZ);
    EXPECT_EQ(PlatRegistryValueType(reg, "Keep", "x1"), PLAT_REG_NONE);
    EXPECT_FALSE(PlatRegistryKeyExists(reg, "B"));

    // Kept alone, the store is still over the limit: the fit says so and the save refuses it.
    PlatRegistryWriteString(reg, "Keep", "k3", (big + big + big + big).c_str());
    dropped.clear();
    EXPECT_FALSE(PlatRegistryFit(
        reg, [](const char *, const char *) { return true; }, &dropped));
    EXPECT_TRUE(dropped.empty());
    PlatRegistrySetQuiet(1);
    EXPECT_FALSE(PlatRegistrySave(reg));
    PlatRegistrySetQuiet(0);
    PlatRegistryClose(reg);
}

// Values are found by name through an index, not by a walk over every value: a store packed with values to the
// limit reads in a few times the time of a store of its size that holds none.
TEST_F(Registry, ManyValuesReadInTimeWithTheStoresSize)
{
    const std::string many = ManyValuedStore(KEY, "\"Last\"=dword:0000002a\n");
    ExpectReadInLinearTime([&](const std::string &text) { WriteFile(text); },
                           [&] { PlatRegistryClose(PlatRegistryOpen(path.c_str())); }, many);
    PlatRegistry *reg = PlatRegistryOpen(path.c_str());
    ASSERT_NE(reg, nullptr);
    uint32_t value = 0;
    EXPECT_TRUE(PlatRegistryReadDword(reg, KEY, "LAST", &value));
    EXPECT_EQ(value, 42u);
    EXPECT_EQ(PlatRegistryValueType(reg, "k999", "V"), PLAT_REG_OTHER);
    PlatRegistryClose(reg);
}

} // namespace
