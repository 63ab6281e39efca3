/** @file test_log.cpp The log threshold and file output, the error-text providers and the profiler report. */
#include "engine/core/mk_device.h"
#include "engine/core/mk_log.h"
#include "engine/core/mk_maths.h"
#include "engine/core/mk_profile.h"
#include "platform/gfx/gfx_common.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// A message is written when its level is not above the threshold: at 5, levels 5 and 3 pass and 6
// is dropped. -1 lies below every threshold used here, so it gets through.
TEST(Log, ThresholdDecidesWhatIsWritten)
{
    MKSetLogLevel(5);
    testing::internal::CaptureStderr();
    MKPrintf(5, "five;");
    MKPrintf(6, "six;");
    MKPrintf(-1, "always;");
    MKPrintf(3, "error %d;", 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "five;always;error 3;");
    EXPECT_EQ(MKSetLogLevel(-1), 5); // -1 only reads
    // The call returns the level that held before it, so this gives 5 although the threshold is
    // now 3.
    EXPECT_EQ(MKSetLogLevel(3), 5);
    testing::internal::CaptureStderr();
    MKPrintf(5, "quiet");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The level is global, and the later tests here count on 5.
    MKSetLogLevel(5);
}

// A name from a file or the environment reaches the terminal only as printable characters; the line keeps its own
// breaks and tabs.
TEST(Log, OutsideTextIsWrittenPrintable)
{
    testing::internal::CaptureStderr();
    // Escape, bell and carriage return each become one '?', so the text keeps its length; the
    // "[2J" after the escape is printable and stays.
    MKPrintf(3, "Layout folder not found: %s\n\tfrom the settings\n", "/srv/\x1b[2J\x07saves\r");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Layout folder not found: /srv/?[2J?saves?\n\tfrom the settings\n");
}

TEST(Log, LongLinesAreCutAtTheBuffer)
{
    std::string huge(10000, 'x');
    testing::internal::CaptureStderr();
    MKPrintf(5, "%s", huge.c_str());
    // One byte of the buffer goes to the closing zero, which leaves MK_LOG_LINE_SIZE - 1
    // characters of the 10000.
    EXPECT_EQ(testing::internal::GetCapturedStderr().size(), (size_t)MK_LOG_LINE_SIZE - 1);
}

TEST(Log, FileOutputAppendsBelowTheMappedDriveRoot)
{
    // The process id keeps test runs side by side from sharing a folder.
    std::filesystem::path data = std::filesystem::temp_directory_path() / ("cmx2_log_" + std::to_string(getpid()));
    // The log appends, so a file left by an earlier run with the same id would end up in front of
    // the expected text.
    std::filesystem::remove_all(data);
    // Has to be set before the log is switched to its file, whose path lies below this folder; the
    // "c" folder in it stands for the drive c:.
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    MKSetLogToFile(1);
    testing::internal::CaptureStderr();
    MKPrintf(5, "first\n");
    // The threshold holds for the file as it does for the terminal, so level 6 is dropped here
    // too.
    MKPrintf(6, "dropped\n");
    MKPrintf(3, "second");
    MKSetLogToFile(0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    std::ifstream in(data / "corvell-miniverse-2" / "c" / "log.txt");
    std::stringstream text;
    text << in.rdbuf();
    // The text is stored as given: "second" had no line break and gets none.
    EXPECT_EQ(text.str(), "first\nsecond");
    std::filesystem::remove_all(data);
}

TEST(Log, ErrorTextComesFromTheFirstProviderThatKnowsIt)
{
    // Drops the registered providers, so the unknown code gets the fallback text.
    MKSResetErrors();
    EXPECT_STREQ(MKSGetErrorText(0x8876086C), "Unrecognized error value.");
    auto odd = [](uint32_t v) -> const char * { return v & 1 ? "odd" : nullptr; };
    auto any = [](uint32_t) -> const char * { return "any"; };
    // Adding a provider returns how many there are now, and 0 once the table is full. The loop
    // below fills it from 3 up to the limit.
    EXPECT_EQ(MKSAddErrorTextProvider(odd), 1);
    EXPECT_EQ(MKSAddErrorTextProvider(any), 2);
    // Providers are asked in the order they were added, and null passes the question on. 3 is odd
    // and the first one answers; for 4 it gives null and the second one does.
    EXPECT_STREQ(MKSGetErrorText(3), "odd");
    EXPECT_STREQ(MKSGetErrorText(4), "any");
    for (int i = 3; i <= MK_MAX_ERROR_PROVIDERS; i++)
        EXPECT_EQ(MKSAddErrorTextProvider(any), i);
    EXPECT_EQ(MKSAddErrorTextProvider(any), 0);

    // Formatting a message raises the error word to 1 only when no error is recorded.
    MKSResetErrors();
    MKSFormatMessage("bad %s", "list");
    EXPECT_STREQ(MKSGetMessageLine(), "bad list");
    EXPECT_EQ(MKSGetErrorWord(), 1u);
    MKSSetLastError(0x88780096);
    MKSFormatMessage("again");
    EXPECT_EQ(MKSGetErrorWord(), 0x88780096u);
    MKSResetErrors();
}

TEST(Log, DumpsWriteEveryRow)
{
    MKMatrix m = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 20, 30, 1}};
    testing::internal::CaptureStderr();
    MKLogMatrixHex(nullptr, &m);
    std::string hex = testing::internal::GetCapturedStderr();
    // The last row as the bit patterns of its floats: 10, 20, 30 and 1.
    EXPECT_NE(hex.find("  [41200000 41a00000 41f00000 3f800000]\n"), std::string::npos) << hex;

    // With a reader set, the dump takes its values from here and needs no device. State 22 gives
    // 3, which fills both the hexadecimal and the decimal column.
    MKSetRenderStateReader([](uint32_t state) -> uint32_t { return state == 22 ? 3 : 0; });
    testing::internal::CaptureStderr();
    EXPECT_EQ(MKDumpRenderStates("states\n"), 1);
    std::string states = testing::internal::GetCapturedStderr();
    MKSetRenderStateReader(nullptr);
    EXPECT_NE(states.find("    22: D3DRS_CULLMODE                           3            3 \n"), std::string::npos)
        << states;
    int lines = 0;
    for (char c : states)
        lines += c == '\n';
    EXPECT_EQ(lines, 75);
}

TEST(Log, RenderStateDumpReadsTheDevice)
{
    GfxRecordingSystem system;
    MKSetGraphicsSystem(&system);
    // An empty message box, so that a device error cannot stop the run with a dialog.
    g_mkDeviceMessageBox = [](const char *, const char *) {};
    ASSERT_EQ(MKGraphicsInit(nullptr, 640, 480, 1, 0, 0, 32), 0);
    // 0x80 tells the two value columns apart: 80 in hexadecimal, 128 in decimal.
    g_pD3DDevice->SetRenderState(GFX_RS_ALPHAREF, 0x80);
    testing::internal::CaptureStderr();
    MKDumpRenderState("D3DRS_ALPHAREF", GFX_RS_ALPHAREF);
    std::string line = testing::internal::GetCapturedStderr();
    MKGraphicsShutdown();
    MKSetGraphicsSystem(nullptr);
    EXPECT_EQ(line, "    24: D3DRS_ALPHAREF                          80          128 \n");
}

TEST(Profile, UnusedCounterPrintsNoLineButItsChildrenDo)
{
    MKProfileReset();
    ASSERT_TRUE(MKProfileCounterDefine(0, "load", -1));
    MKProfileGetCounter(0)->ticks = 2000;
    // Counter 5 is not defined but sits under "load"; its child 6 prints two levels down.
    MKProfileGetCounter(5)->parent = 0;
    ASSERT_TRUE(MKProfileCounterDefine(6, "textures", 5));
    MKProfileGetCounter(6)->ticks = 500;
    ASSERT_TRUE(MKProfileCounterDefine(7, "models", 0));
    MKProfileGetCounter(7)->ticks = 500;
    EXPECT_FALSE(MKProfileCounterDefine(MK_MAX_PROFILE_COUNTERS, "past the end", -1));

    testing::internal::CaptureStderr();
    // -1 starts at the counters without a parent. Each level indents by two spaces, and the
    // undefined counter 5 still takes up a level, so "textures" below it stands four spaces in.
    MKProfilePrint(-1, 0);
    std::string out = testing::internal::GetCapturedStderr();
    std::istringstream lines(out);
    std::string load, textures, models, extra;
    std::getline(lines, load);
    std::getline(lines, textures);
    std::getline(lines, models);
    EXPECT_FALSE(std::getline(lines, extra)) << out;
    EXPECT_EQ(load.rfind("load ", 0), 0u) << out;
    EXPECT_EQ(textures.rfind("    textures ", 0), 0u) << out;
    EXPECT_EQ(models.rfind("  models ", 0), 0u) << out;
    EXPECT_NE(models.find(" 25.00"), std::string::npos) << out;   // 500 of its parent's 2000 ticks
    // Counter 5 has no ticks to divide by, so the share is printed as zero.
    EXPECT_NE(textures.find("  0.00"), std::string::npos) << out; // its parent has no ticks
    MKProfileReset();
}

} // namespace
