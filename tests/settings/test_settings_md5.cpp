/** @file test_settings_md5.cpp The checksum: libmd fed from a buffer and streamed from a file, checked against the RFC
 *  1321 test suite and md5sum; and where the Cmx2 program file is looked for. */
#include "settings/settings_md5.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Taking the array by reference fixes its size at compile time; a bare pointer would not be
// accepted.
std::string Hex(const uint8_t (&digest)[kMd5DigestSize])
{
    char text[2 * kMd5DigestSize + 1];
    // Each pass writes two digits and a terminator, which the next pass overwrites. Byte 0 fills
    // places 0 to 2, byte 1 starts at 2, and the last terminator takes the extra character.
    for (size_t i = 0; i < kMd5DigestSize; i++)
        snprintf(text + 2 * i, 3, "%02x", digest[i]);
    return text;
}

TEST(SettingsMd5, RfcTestSuite)
{
    struct Case {
        const char *message;
        const char *digest;
    } cases[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const Case &c : cases) {
        uint8_t digest[kMd5DigestSize];
        // The length comes from strlen, so the terminator is not hashed and the empty message is
        // hashed with length 0.
        MD5Buffer(c.message, strlen(c.message), digest);
        EXPECT_EQ(Hex(digest), c.digest) << '"' << c.message << '"';
    }
}

class SettingsMd5Files : public ::testing::Test {
protected:
    std::filesystem::path folder;
    void SetUp() override
    {
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/cmx2-md5-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
    }
    void TearDown() override
    {
        // With an error code the removal reports failure without throwing out of the teardown.
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
    std::string WriteFile(const std::string &name, const std::vector<uint8_t> &bytes)
    {
        std::string path = (folder / name).string();
        // The stream is a temporary, closed at the end of this statement, so the bytes are in the
        // file before anything reads the path. A folder in the name must already exist.
        std::ofstream(path, std::ios::binary).write((const char *)bytes.data(), (std::streamsize)bytes.size());
        return path;
    }
};

// Reads only the 32 hex digits that md5sum prints before the file name. The path must hold no
// single quote, since it is quoted for the shell.
std::string Md5sum(const std::string &path)
{
    std::string command = "md5sum '" + path + "'";
    FILE *pipe = popen(command.c_str(), "r");
    char text[33] = {};
    if (pipe) {
        // A short read yields an empty string, which the caller's length check turns into a
        // failure.
        if (fread(text, 1, 32, pipe) != 32)
            text[0] = '\0';
        pclose(pipe);
    }
    return text;
}

// Lengths around the 56-byte point where the padding spills into a second block, and a file
// longer than one read of the streamed hash.
TEST_F(SettingsMd5Files, FilesAgreeWithMd5sum)
{
    // A fixed seed gives the same bytes on each run; it carries on from one length to the next.
    uint32_t seed = 12345;
    // Padding adds at least one byte and an 8-byte length: 55 + 9 = 64 fills one block exactly,
    // while 56 + 9 = 65 needs a second.
    for (size_t length : {0, 1, 55, 56, 63, 64, 65, 127, 128, 65536 + 65}) {
        std::vector<uint8_t> bytes(length);
        for (uint8_t &b : bytes)
            b = (uint8_t)((seed = seed * 1103515245u + 12345u) >> 16);
        std::string path = WriteFile("file" + std::to_string(length), bytes);
        std::string expected = Md5sum(path);
        ASSERT_EQ(expected.size(), 32u) << "md5sum did not run";

        uint8_t fromFile[kMd5DigestSize], fromBuffer[kMd5DigestSize];
        ASSERT_TRUE(SettingsHashFile(path.c_str(), fromFile));
        MD5Buffer(bytes.data(), bytes.size(), fromBuffer);
        EXPECT_EQ(Hex(fromFile), expected) << length;
        EXPECT_EQ(Hex(fromBuffer), expected) << length;
    }
}

TEST_F(SettingsMd5Files, ProgramFileIsLookedForBesideTheProgramThenInTheCurrentFolder)
{
    std::string own = (folder / "bin").string(), current = (folder / "cwd").string();
    std::filesystem::create_directories(own);
    std::filesystem::create_directories(current);
    std::string path;
    EXPECT_FALSE(SettingsFindProgramFile(own, current, path));

    // A folder of that name is not the program.
    std::filesystem::create_directories(std::filesystem::path(own) / kMainProgramFileName);
    EXPECT_FALSE(SettingsFindProgramFile(own, current, path));

    // The folder of the same name is still in bin, so the search has to pass over it to reach this
    // file.
    WriteFile(std::string("cwd/") + kMainProgramFileName, {1, 2, 3});
    ASSERT_TRUE(SettingsFindProgramFile(own, current, path));
    EXPECT_EQ(path, current + "/" + kMainProgramFileName);
    // An empty program folder must not stop the search from reaching the current one.
    ASSERT_TRUE(SettingsFindProgramFile("", current, path));

    // The folder has to go first, as a file can't be created under a name it holds.
    std::filesystem::remove(std::filesystem::path(own) / kMainProgramFileName);
    WriteFile(std::string("bin/") + kMainProgramFileName, {4, 5});
    // Both places now hold a file, so this shows that the program's own folder wins.
    ASSERT_TRUE(SettingsFindProgramFile(own, current, path));
    EXPECT_EQ(path, own + "/" + kMainProgramFileName);

    uint8_t digest[kMd5DigestSize] = {};
    EXPECT_FALSE(SettingsHashFile((folder / "none").c_str(), digest));
    EXPECT_FALSE(SettingsHashFile(folder.c_str(), digest)); // a folder reads as an error
}

} // namespace
