/** @file test_files_lst.cpp List files: line rules, pattern matching, loading and checks. */
#include "engine/core/mk_filelist.h"
#include "engine/core/mk_files.h"
#include "tests/engine/core/test_files_temp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(FileList, PatternMatching)
{
    struct {
        const char *name, *pattern;
        int match;
    } cases[] = {
        {"scenes\\track.msf", "scenes\\*.msf", 1},
        {"track.msf", "*.msf", 1},
        {"track.txt", "*.msf", 0},
        {"ABC", "a?c", 1},
        {"ac", "a?c", 1}, // '?' lets the next run start up to one later
        {"abbc", "a?c", 0},
        {"abbc", "a??c", 1},
        {"abcdef", "abc", 1}, // what follows the last run is not examined
        {"xabc", "abc", 0},   // a leading literal run must start the name
        {"ab", "abc", 0},
        {".hidden", "hidden", 1},
        {"a_b", "a_b", 1},
        {"a_b", "a?b", 1},
        {"", "*", 1},
    };
    for (auto c : cases)
        EXPECT_EQ(MKSLstMatch(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
    EXPECT_EQ(MKSLstMatch(("x" + std::string(1000, 'a') + "z").c_str(), "x*z"), 0); // beyond 999
    // With 999 characters between, "z" stands at the furthest start that '*' allows.
    EXPECT_EQ(MKSLstMatch(("x" + std::string(999, 'a') + "z").c_str(), "x*z"), 1);
}

TEST(FileList, LineRules)
{
    for (const char *ignored : {"", "\n", "\r\n", "!note", "#note"})
        EXPECT_EQ(MKSLstLineIsEntry(ignored), 0) << ignored;
    EXPECT_EQ(MKSLstLineIsEntry("name"), 1);

    // A writable array, because MKSLstNextLine ends each line by writing a terminator into the
    // text. It also skips blank lines, so "two" follows "one" directly.
    char text[] = "one\r\n\ntwo\nthree";
    char *line = text;
    char *next = MKSLstNextLine(line);
    EXPECT_STREQ(line, "one");
    EXPECT_STREQ(next, "two\nthree");
    line = MKSLstNextLine(next);
    EXPECT_STREQ(next, "two");
    char *end = MKSLstNextLine(line);
    EXPECT_STREQ(line, "three");
    // After the last line the result points at the text's terminator, which is where a loop over
    // the lines can stop.
    EXPECT_EQ(*end, 0);

    // Only "a" and "c" count: the two patterns, the comment lines and the blank line do not.
    EXPECT_EQ(MKSLstCountNames("a\n#c\n*.msf\nb?\n\n!x\nc"), 2);
}

TEST(FileList, ListAdmitsNamesByHashOrPattern)
{
    const char text[] = "scenes\\track.msf\r\n# comment\nscenics\\*.msf\n";
    ASSERT_EQ(MKSLoadLSTText(text, (uint32_t)strlen(text), "test.lst"), 1);
    // A second load is refused while a list is loaded. The first stays in force, as the message
    // below naming test.lst shows.
    EXPECT_EQ(MKSLoadLSTText(text, (uint32_t)strlen(text), "again.lst"), 0);
    EXPECT_EQ(MKSCheckLSTFileForFName("SCENES\\Track.MSF"), 1);
    EXPECT_EQ(MKSCheckLSTFileForFName("scenics\\tree.msf"), 1);
    testing::internal::CaptureStdout();
    EXPECT_EQ(MKSCheckLSTFileForFName("other.txt"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "MKSCheckLSTFileForFName could not file file other.txt in LST file test.lst\n");
    MKSUnloadLSTFile();
    // With no list loaded, every name is admitted.
    EXPECT_EQ(MKSCheckLSTFileForFName("other.txt"), 1);
}

const char *PreloadName()
{
    return "Data\\Files.LST";
}

TEST(FileList, MissingDataFileLoadsThePreloadList)
{
    TempWorkingFolder folder;
    folder.WriteText("data/files.lst", "a.txt\n");
    folder.WriteText("b.txt", "b");
    MKSSetPreloadListSource(PreloadName);
    // The open returns 1 although the file is missing, and loads the list named by the source
    // function on the way.
    EXPECT_EQ(MKSFileOpenDataFile("missing.dat"), 1);
    EXPECT_EQ(MKSCheckLSTFileForFName("A.TXT"), 1);

    // A name the list does not know still opens; it is only reported.
    testing::internal::CaptureStdout();
    EXPECT_EQ(MKSFileOpen("b.txt"), 1u);
    MKSFileClose();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("could not file file b.txt"), std::string::npos);
    // The list and its source outlive this test, so both are cleared. Without a source, the load
    // that follows returns 0.
    MKSUnloadLSTFile();
    MKSSetPreloadListSource(0);
    EXPECT_EQ(MKSLoadLSTFile(), 0);
}

} // namespace
