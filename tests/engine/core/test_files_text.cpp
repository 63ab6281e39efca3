/** @file test_files_text.cpp Byte-order and text utilities. */
#include "engine/core/mk_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(TextUtilities, IncrementDigits)
{
    struct {
        const char *before, *after;
        int changed;
    } cases[] = {
        {"file099", "file100", 4}, {"x19", "x20", 1}, {"a9", "a0", 1}, {"999", "000", 0}, {"7", "8", 0},
        {"file", "file", -1},      {"", "", -1},
    };
    for (auto c : cases) {
        char text[16];
        strcpy(text, c.before);
        char *changed = MKIncrementDigits(text);
        EXPECT_STREQ(text, c.after) << c.before;
        EXPECT_EQ(changed ? (int)(changed - text) : -1, c.changed) << c.before;
    }
}

TEST(TextUtilities, PrintableStrings)
{
    EXPECT_EQ(MKIsPrintableString(nullptr, 10), 0);
    EXPECT_EQ(MKIsPrintableString("plain text~", 11), 1);
    EXPECT_EQ(MKIsPrintableString("plain text~", 10), 0);
    EXPECT_EQ(MKIsPrintableString("tab\there", 20), 0);
    EXPECT_EQ(MKIsPrintableString("caf\xe9", 20), 0);
    EXPECT_EQ(MKIsPrintableString("", 0), 1);
}

TEST(TextUtilities, PathFolder)
{
    EXPECT_STREQ(MKSPathFolder("scenes\\trains\\loco.msf"), "scenes\\trains");
    EXPECT_STREQ(MKSPathFolder("loco.msf"), "");
    EXPECT_EQ(strlen(MKSPathFolder((std::string(400, 'd') + "\\x").c_str())), (size_t)MKS_PATH_FOLDER_CAPACITY - 1);
}

TEST(TextUtilities, SwapBytesReturnsTheEnd)
{
    unsigned char b[4] = {1, 2, 3, 4};
    EXPECT_EQ(MKSwapBytes(b, 4), b + 4);
    EXPECT_EQ(b[0], 4);
    EXPECT_EQ(b[3], 1);
}

TEST(TextUtilities, SwapRecordFollowsItsDescriptor)
{
    // A big-endian record: u16 tag, a counted u8 (3, in the first free variable, number 0),
    // three u16 repeated by that count, then a group (pair index 6) of one u32 and two bytes,
    // repeated twice.
    const int16_t descriptor[] = {1, 2, -1, 1, -256, 2, 2, -6, 0, 0, 0, 0, 1, 4, 2, 1, 0, 0};
    unsigned char record[] = {0x12, 0x34, 3,   0,   1,   0,   2,   0,   3,   0xA, 0xB,
                              0xC,  0xD,  'x', 'y', 0x1, 0x2, 0x3, 0x4, 'z', 'w'};
    const unsigned char expected[] = {0x34, 0x12, 3,   1,   0,   2,   0,   3,   0,   0xD, 0xC,
                                      0xB,  0xA,  'x', 'y', 0x4, 0x3, 0x2, 0x1, 'z', 'w'};
    EXPECT_EQ(MKSwapRecord(record, sizeof(record), descriptor), record + sizeof(record));
    EXPECT_EQ(memcmp(record, expected, sizeof(record)), 0);

    // A count from the data that would run past the record stops the walk.
    unsigned char short_record[] = {0x12, 0x34, 200, 0, 1};
    EXPECT_EQ(MKSwapRecord(short_record, sizeof(short_record), descriptor), nullptr);
}

} // namespace
