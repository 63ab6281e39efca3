/** @file test_switches.cpp Command-line switches: where names are found, and what value switches copy. */
#include "engine/core/mk_switches.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

struct SwitchCase {
    const char *command_line;
    const char *name;
    int found;
};

TEST(Switches, NamesAreFoundAfterADashOrSlashWithoutRegardToCase)
{
    const SwitchCase cases[] = {
        {"-marrik -win", "marrik", 1}, // the very first character may start a switch
        {"-marrik -win", "win", 1},
        {"-MARRIK -WIN", "win", 1},
        {"/F16", "f16", 1},
        {"-window", "win", 1}, // compared over the name's length only
        {"win", "win", 0},     // no dash or slash
        {"-wi", "win", 0},
        {"x-fs", "fs", 1},
        {"", "fs", 0},
        {"-video:c:\\cap", "video:", 1},
    };
    for (const SwitchCase &c : cases) {
        MKSetCommandLine(c.command_line);
        EXPECT_EQ(MKGetSwitch(c.name, nullptr, 0), c.found) << c.command_line << " / " << c.name;
    }
}

TEST(Switches, ValueStopsAtAnUnquotedBlankAndDropsQuotes)
{
    char value[64];
    MKSetCommandLine("-screengrab:\"C:\\My Shots\\\" -joy:1,2 -fs");
    ASSERT_TRUE(MKGetSwitch("screengrab:", value, sizeof(value)));
    EXPECT_STREQ(value, "C:\\My Shots\\");
    ASSERT_TRUE(MKGetFolderSwitch("screengrab:", value, sizeof(value)));
    EXPECT_STREQ(value, "C:\\My Shots"); // without the trailing backslash
    ASSERT_TRUE(MKGetSwitch("joy:", value, sizeof(value)));
    EXPECT_STREQ(value, "1,2");
    ASSERT_TRUE(MKGetSwitch("fs", value, sizeof(value)));
    EXPECT_STREQ(value, "");
    // A small buffer examines size - 1 characters and is always terminated.
    char small[5];
    memset(small, 'z', sizeof(small));
    ASSERT_TRUE(MKGetSwitch("joy:", small, 3));
    EXPECT_STREQ(small, "1,");
    EXPECT_EQ(small[3], 'z');
}

TEST(Switches, LongCommandLinesAreCutNotOverflowed)
{
    std::string huge = "-video:" + std::string(1000, 'a');
    MKSetCommandLine(huge.c_str());
    EXPECT_EQ(strlen(MKGetCommandLine()), (size_t)MK_COMMAND_LINE_SIZE - 1);
    char value[MK_SWITCH_VALUE_SIZE];
    ASSERT_TRUE(MKGetFolderSwitch("video:", value, sizeof(value)));
    EXPECT_EQ(strlen(value), (size_t)MK_COMMAND_LINE_SIZE - 1 - 7);

    // Arguments are joined with blanks, quoted when they hold one; what no longer fits is left off.
    const char *argv[] = {"Cmx2", "-marrik", "-screengrab:my shots\\", "-win"};
    char joined[64];
    EXPECT_TRUE(MKJoinArguments(4, argv, joined, sizeof(joined)));
    EXPECT_STREQ(joined, "-marrik -screengrab:\"my shots\\\" -win");
    MKSetCommandLine(joined);
    char folder[64];
    ASSERT_TRUE(MKGetFolderSwitch("screengrab:", folder, sizeof(folder)));
    EXPECT_STREQ(folder, "my shots");
    EXPECT_FALSE(MKJoinArguments(4, argv, joined, 12));
    EXPECT_STREQ(joined, "-marrik");
}

} // namespace
