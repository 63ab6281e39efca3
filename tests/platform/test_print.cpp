/** @file test_print.cpp PDF print jobs, checked with poppler's pdfinfo, pdftotext and pdftoppm. */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/print/plat_print.h"
#include "platform/system/plat_system.h"
#include "tests/platform/fake_print_system.h"
#include "tests/platform/pdf_check.h"

namespace fs = std::filesystem;

namespace {

// PathInFolder receives nothing but the document name, so the folder of the running test reaches
// it through this global. SetUp sets it before the path source is installed.
fs::path gPrintFolder;

// Serves both as the path source of the print code and as the tests' own way to find the result:
// "Alignment" gives "demo loop - Alignment.pdf" in the test's folder.
std::string PathInFolder(const char *document)
{
    return (gPrintFolder / (std::string("demo loop - ") + document + ".pdf")).string();
}

class Print : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep tests that run side by side out of each other's
        // folders. The folder is still cleared first, as a process id can come round again.
        gPrintFolder = fs::temp_directory_path() / ("cmx2_print_" + std::to_string(getpid()) + "_" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(gPrintFolder);
        fs::create_directories(gPrintFolder);
        PrintSetPathSource(PathInFolder);
    }
    void TearDown() override
    {
        // The path source is taken back before its folder goes, so that no later print is pointed
        // at a removed folder.
        PrintSetPathSource(nullptr);
        fs::remove_all(gPrintFolder);
    }

    /** @return the files the folder holds */
    std::vector<std::string> Files()
    {
        // The order of a directory listing is unspecified, so the tests compare this list only
        // where they expect a single entry.
        std::vector<std::string> names;
        for (const auto &entry : fs::directory_iterator(gPrintFolder))
            names.push_back(entry.path().filename().string());
        return names;
    }
};

// That is 0.24 points: x 1000 on the page lies 240 points from the left edge in the PDF.
constexpr double kPoint = 72.0 / 300.0; ///< PDF points in one page unit

TEST_F(Print, TwoA4LandscapePagesUnderTheLayoutAndDocumentName)
{
    PrintJob *job = PrintOpenDefault("Corvell Document");
    ASSERT_NE(job, nullptr);
    // A4 on its side at 300 dots per inch: 297 mm / 25.4 * 300 is 3508 and 210 mm is 2480.
    EXPECT_EQ(job->pageWidth, 3508);
    EXPECT_EQ(job->pageHeight, 2480);
    EXPECT_EQ(job->columnUnit, 250);
    EXPECT_GT(job->textHeight, 0);
    EXPECT_EQ(PrintStartDoc(job), 1);
    EXPECT_EQ(PrintStartPage(job), 1);
    PrintSelectFont(job, "Arial", 700, 18, 0, 1, 0);
    int32_t height = PrintText(job, 0, 200, 1, "CMX2 Shopping List");
    // 18 * 300 / 72 is 75 units; the slack of 20 allows for the font's own ascent and descent.
    EXPECT_NEAR(height, 18 * 300 / 72, 20) << "an 18 point line at 300 dots per inch";
    EXPECT_GE(PrintLineHeight(job), height);
    EXPECT_EQ(PrintEndPage(job), 1);
    EXPECT_EQ(PrintStartPage(job), 1);
    PrintSelectFont(job, "Arial", 400, 8, 0, 0, 0);
    PrintText(job, 500, 500, 1, "second");
    PrintLine(job, 125, 600, 3450, 600, 0, 10);
    // The folder is listed while the job is still open, to catch the name the file has during
    // writing.
    const std::vector<std::string> writing = Files();
    ASSERT_EQ(writing.size(), 1u);
    EXPECT_TRUE(std::regex_match(writing[0], std::regex(R"(demo loop - Corvell Document\.pdf\.[A-Za-z0-9]{8}\.tmp)")))
        << writing[0] << ": no final name before close, and a temporary name no one can foresee";
    EXPECT_EQ(PrintClose(job), 1);
    // Closing must rename the temporary file, not copy it: the final name is the one entry left.
    ASSERT_EQ(Files(), std::vector<std::string>{"demo loop - Corvell Document.pdf"});
    std::string pdf = PathInFolder("Corvell Document");
    std::string info = RunCommand("pdfinfo '" + pdf + "'");
    size_t pages = info.find("Pages:");
    ASSERT_NE(pages, std::string::npos) << info;
    // "Pages:" is six characters long, and atoi skips the blanks that pad the number.
    EXPECT_EQ(std::atoi(info.c_str() + pages + 6), 2) << info;
    // The page units times 0.24: 3508 gives 841.92 and 2480 gives 595.2.
    EXPECT_NE(info.find("841.92 x 595.2 pts (A4)"), std::string::npos) << info;
    std::string text = RunCommand("pdftotext -layout '" + pdf + "' -");
    EXPECT_NE(text.find("CMX2 Shopping List"), std::string::npos) << text;
    // pdftotext marks page ends with a form feed.
    EXPECT_NE(text.find("\f"), std::string::npos);
    // Arial was asked for above; the PDF must carry Liberation Sans in its place.
    EXPECT_NE(RunCommand("pdffonts '" + pdf + "'").find("LiberationSans"), std::string::npos);
}

// The argument before the text picks the alignment: 1 starts the text at x, 0 ends it there and 2
// centres it on x. Another value, here 7, acts as 1. With x 0, alignment 0 centres on the page
// instead, since text ending at the left edge could not be seen.
TEST_F(Print, TextAlignment)
{
    PrintJob *job = PrintOpenDefault("Alignment");
    ASSERT_NE(job, nullptr);
    PrintStartDoc(job);
    PrintStartPage(job);
    PrintText(job, 1000, 100, 1, "Starts");
    PrintText(job, 1000, 400, 0, "Ends");
    PrintText(job, 1000, 700, 2, "Centred");
    PrintText(job, 0, 1000, 0, "Page");
    PrintText(job, 3000, 1300, 7, "Other");
    // A disabled job still measures, so a caller can lay out text without drawing it; the last
    // check shows that the word never reached the page.
    PrintSetEnabled(job, 0);
    EXPECT_GT(PrintText(job, 1000, 1600, 1, "Hidden"), 0) << "measured while disabled";
    PrintSetEnabled(job, 1);
    // The page was not ended by hand: closing has to finish an open page as well.
    ASSERT_EQ(PrintClose(job), 1);
    std::string pdf = PathInFolder("Alignment");
    const double x = 1000 * kPoint, slack = 2.0;
    WordBox starts = FindWord(pdf, "Starts"), ends = FindWord(pdf, "Ends"), centred = FindWord(pdf, "Centred");
    WordBox page = FindWord(pdf, "Page"), other = FindWord(pdf, "Other");
    EXPECT_NEAR(starts.xMin, x, slack);
    EXPECT_NEAR(ends.xMax, x, slack);
    EXPECT_NEAR((centred.xMin + centred.xMax) / 2, x, slack);
    // The middle of the page is 1754 units, or 420.96 points.
    EXPECT_NEAR((page.xMin + page.xMax) / 2, 3508 / 2 * kPoint, slack) << "x 0 centres on the page";
    EXPECT_NEAR(other.xMin, 3000 * kPoint, slack);
    EXPECT_NEAR(starts.yMin, 100 * kPoint, 4.0) << "y is the top of the text";
    // The check rests on FindWord giving a negative xMin for a word that is not on the page.
    EXPECT_LT(FindWord(pdf, "Hidden").xMin, 0);
}

TEST_F(Print, FailuresLeaveNoPdf)
{
    // A folder that is a file: the document cannot be made.
    std::ofstream(gPrintFolder / "plain") << "x";
    // "plain" is a regular file, so no path below it can be created, whatever rights the user
    // running the tests has.
    PrintSetPathSource([](const char *document) { return (gPrintFolder / "plain" / document).string(); });
    EXPECT_EQ(PrintOpenDefault("Corvell Document"), nullptr);
    // A folder that is not there (a drive not mounted) is named, and not made.
    PrintSetPathSource([](const char *document) { return (gPrintFolder / "unmounted" / document).string(); });
    PrintResult failure;
    EXPECT_EQ(PrintOpenDefault("Corvell Document", &failure), nullptr);
    EXPECT_EQ(failure.outcome, PRINT_NOT_WRITTEN);
    EXPECT_EQ(failure.reason, "folder not found: " + (gPrintFolder / "unmounted").string());
    PrintSetPathSource(PathInFolder);
    // A document without a page is not a print.
    PrintJob *job = PrintOpenDefault("Empty");
    ASSERT_NE(job, nullptr);
    PrintStartDoc(job);
    EXPECT_EQ(PrintClose(job), 0);
    // None of the three attempts may leave anything behind: no temporary file, no "unmounted"
    // folder and no PDF without pages.
    EXPECT_EQ(Files(), std::vector<std::string>{"plain"});
    EXPECT_EQ(PrintClose(nullptr), 0);
}

/** A BMP file of a picture, 24 bits a pixel, bottom row first. */
std::vector<uint8_t> Bmp24(int32_t width, int32_t height, uint32_t (*colour)(int32_t x, int32_t y))
{
    // Rows are padded to a multiple of four bytes: 3 pixels take 9 bytes and get a stride of 12,
    // so a 3 x 2 picture is 54 + 24 = 78 bytes. The zero fill supplies the padding and the header
    // fields not set below, among them "no compression".
    uint32_t stride = (width * 3 + 3) & ~3u, size = 54 + stride * height;
    std::vector<uint8_t> b(size, 0);
    // BMP numbers are little-endian; writing them byte by byte keeps the result independent of the
    // host's order.
    auto word = [&](size_t at, uint32_t v) {
        for (int k = 0; k < 4; k++)
            b[at + k] = static_cast<uint8_t>(v >> (8 * k));
    };
    b[0] = 'B';
    b[1] = 'M';
    word(2, size);
    // The pixels start after the 14-byte file header and the 40-byte info header.
    word(10, 54);
    word(14, 40);
    word(18, width);
    word(22, height);
    b[26] = 1;
    b[28] = 24;
    for (int32_t y = 0; y < height; y++)
        for (int32_t x = 0; x < width; x++) {
            // The file's row 0 is the bottom of the picture, so colour is asked for the mirrored
            // row and callers can count y from the top.
            uint32_t c = colour(x, height - 1 - y);
            uint8_t *p = &b[54 + y * stride + x * 3];
            // Samples are stored blue, green, red.
            p[0] = c & 0xFF;
            p[1] = (c >> 8) & 0xFF;
            p[2] = (c >> 16) & 0xFF;
        }
    return b;
}

TEST_F(Print, BitmapDecoding)
{
    // The top row is red and the bottom row is blue at 85, 170 and 255, so swapped rows, columns
    // or channels would each show. Pixel 5 is the right end of the bottom row, full blue.
    std::vector<uint8_t> bmp = Bmp24(
        3, 2, [](int32_t x, int32_t y) -> uint32_t { return y == 0 ? 0xFF0000 : 0x0000FF * (x + 1) / 3; });
    PrintPicture picture;
    ASSERT_TRUE(PrintDecodeBitmap(bmp.data(), bmp.size(), picture));
    EXPECT_EQ(picture.width, 3);
    EXPECT_EQ(picture.height, 2);
    EXPECT_EQ(picture.pixels[0], 0xFFFF0000u) << "the top row comes first";
    EXPECT_EQ(picture.pixels[5], 0xFF0000FFu);
    // 8 bits a pixel with a two-colour table, top-down.
    std::vector<uint8_t> indexed(54 + 8 + 8, 0);
    indexed[0] = 'B';
    indexed[1] = 'M';
    indexed[10] = 62;
    indexed[14] = 40;
    indexed[18] = 2;
    for (int k = 22; k < 26; k++)
        indexed[k] = 0xFF; // height -1: top-down
    indexed[26] = 1;
    indexed[28] = 8;
    // The count of colours used; left at 0 it would mean a full table of 256 at this depth.
    indexed[46] = 2;
    indexed[54 + 4 + 1] = 0xFF; // colour 1: green
    indexed[62 + 1] = 1;
    ASSERT_TRUE(PrintDecodeBitmap(indexed.data(), indexed.size(), picture));
    // The table's fourth byte is 0 for both colours, yet the decoded pixels must be opaque.
    EXPECT_EQ(picture.pixels[0], 0xFF000000u);
    EXPECT_EQ(picture.pixels[1], 0xFF00FF00u);
    std::vector<uint8_t> notBmp = bmp;
    notBmp[0] = 'X';
    EXPECT_FALSE(PrintDecodeBitmap(notBmp.data(), notBmp.size(), picture));
    EXPECT_FALSE(PrintDecodeBitmap(bmp.data(), 20, picture)) << "header cut short";
}

TEST_F(Print, HeaderPictureCentredAtTheTop)
{
    // The pictures are named by relative paths, so the working folder is pointed at the test's
    // folder for the print and then put back for the tests that follow.
    std::string previous = FilesGetWorkingFolder();
    FilesSetWorkingFolder(gPrintFolder.c_str());
    fs::create_directories(gPrintFolder / "textures");
    std::vector<uint8_t> bmp = Bmp24(100, 20, [](int32_t, int32_t) -> uint32_t { return 0xFF0000; });
    std::ofstream(gPrintFolder / "textures" / "corvell.bmp", std::ios::binary)
        .write(reinterpret_cast<const char *>(bmp.data()), bmp.size());
    PrintJob *job = PrintOpenDefault("Picture");
    ASSERT_NE(job, nullptr);
    PrintStartDoc(job);
    PrintStartPage(job);
    // The backslash path must find the file in the textures folder, and x 0 asks for a centred
    // picture. The missing one after it must not fail the print.
    PrintBitmap(job, "textures\\corvell.bmp", 0, 0);
    PrintBitmap(job, "textures\\missing.bmp", 0, 500);
    ASSERT_EQ(PrintClose(job), 1);
    FilesSetWorkingFolder(previous.c_str());
    // At 30 dots per inch a page unit is a tenth of a pixel: the picture is 312 x 62 units.
    PdfPage page = RenderPdfPage(PathInFolder("Picture"), 30, (gPrintFolder / "page").string());
    // 3508 units / 10 is 350.8 pixels, rounded up.
    ASSERT_EQ(page.width, 351);
    // Red or white, give or take the rasteriser's rounding.
    auto at = [&](int x, int y) {
        const uint8_t *p = page.At(x, y);
        return (p[0] > 0xE0 ? 0xFF0000 : 0) | (p[1] > 0xE0 ? 0xFF00 : 0) | (p[2] > 0xE0 ? 0xFF : 0);
    };
    // The picture spans units 1598 to 1910, so pixels 159.8 to 191, and is about 6 pixels high.
    // The samples stay a few pixels off each edge, clear of blended ones.
    EXPECT_EQ(at(162, 3), 0xFF0000);
    EXPECT_EQ(at(188, 3), 0xFF0000);
    EXPECT_EQ(at(175, 3), 0xFF0000);
    EXPECT_EQ(at(155, 3), 0xFFFFFF) << "left of the picture";
    EXPECT_EQ(at(195, 3), 0xFFFFFF) << "right of the picture";
    EXPECT_EQ(at(175, 9), 0xFFFFFF) << "below the picture";
}

std::string ReadAll(const fs::path &path)
{
    // A file that cannot be opened reads as empty text, so a comparison with expected content
    // fails instead of stopping the test.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

/** Prints a one-page document and finishes it; a PDF that cannot be made ends it at once. */
PrintResult PrintOnePage()
{
    PrintResult failure;
    PrintJob *job = PrintOpenDefault("Track Schematic", &failure);
    if (job == nullptr)
        return failure;
    PrintStartDoc(job);
    PrintStartPage(job);
    PrintText(job, 0, 100, 2, "page");
    return PrintFinish(job);
}

TEST_F(Print, ADefaultPrinterReceivesTheFinishedPdf)
{
    FakePrintSystem fake(gPrintFolder, {.destination = "system default destination: Office_Laser"});
    PrintResult result = PrintOnePage();
    EXPECT_EQ(result.outcome, PRINT_PRINTED);
    EXPECT_EQ(result.printer, "Office_Laser");
    EXPECT_EQ(result.file, "demo loop - Track Schematic.pdf");
    const std::string pdf = (gPrintFolder / result.file).string();
    // The arguments are recorded one to a line. The "--" ends lp's options, so that the path after
    // it cannot be taken for one.
    EXPECT_EQ(ReadAll(gPrintFolder / "lp-args"),
              "-d\nOffice_Laser\n-t\ndemo loop - Track Schematic.pdf\n--\n" + pdf + "\n");
    EXPECT_EQ(ReadAll(gPrintFolder / "printed.pdf"), ReadAll(pdf)); // the PDF stays beside the layouts too
    // The line end is cut off, while the slash stays: it parts a printer from its instance and
    // belongs to the name.
    EXPECT_EQ(PrintDefaultPrinterFrom("system default destination: Office/duplex\n"), "Office/duplex");
}

// A default printer whose name holds control bytes is not sent to: the PDF is the print, and the name is told
// with each such byte as "?".
TEST_F(Print, APrinterNameWithControlBytesIsNeverPassedOn)
{
    FakePrintSystem fake(gPrintFolder, {.destination = "system default destination: fake\x1b]0;pwned\x07"});
    const PrintResult result = PrintOnePage();
    EXPECT_EQ(result.outcome, PRINT_BAD_PRINTER_NAME);
    EXPECT_EQ(result.printer, "fake?]0;pwned?");
    EXPECT_FALSE(fs::exists(gPrintFolder / "lp-args")) << "lp was run";
    EXPECT_TRUE(fs::exists(result.path)) << "the PDF is the print";
    EXPECT_EQ(PrintResultLog(result), "Print: " + result.path +
                                          " written; not sent to a printer, as the default printer's name holds "
                                          "control characters: fake?]0;pwned?");
}

PrintResult gTold; ///< the last outcome a sending reported
int gReports = 0;  ///< how many outcomes were reported

// Plain globals without a lock: the test reads them between its own calls to PrintPoll.
void Tell(const PrintResult &result)
{
    gTold = result;
    gReports++;
}

TEST_F(Print, AStoppedPrintServiceNeverHoldsTheFramesAndIsToldWithinItsTime)
{
    // The print service answers lpstat -r but no more, as one stopped by a signal does; its time is the default.
    FakePrintSystem stopped(gPrintFolder / "fake", {.hangs = "-d"});
    PrintResult failure;
    PrintJob *job = PrintOpenDefault("Track Schematic", &failure);
    ASSERT_NE(job, nullptr);
    PrintStartDoc(job);
    PrintStartPage(job);
    // This writes the PDF and stops there, with the outcome still open, so that the sending can go
    // on beside the frames.
    const PrintResult written = PrintWritePdf(job);
    ASSERT_EQ(written.outcome, PRINT_SENDING);
    gReports = 0;
    const uint64_t start = PlatCounterNow();
    ASSERT_EQ(PrintSendLater(written, Tell), 1);
    EXPECT_EQ(PrintSendLater(written, Tell), 0) << "one PDF on its way at a time";
    PrintResult onItsWay;
    EXPECT_EQ(PrintSendingNow(&onItsWay), 1);
    EXPECT_EQ(onItsWay.path, written.path);
    // Frames go on, each poll returning at once, until the outcome comes.
    uint64_t longestPoll = 0;
    // The counter runs in microseconds. The bound of 15 s turns an outcome that never comes into a
    // failure instead of a hang.
    while (gReports == 0 && PlatCounterNow() - start < 15000000u) {
        const uint64_t before = PlatCounterNow();
        PrintPoll();
        longestPoll = std::max(longestPoll, PlatCounterNow() - before);
        PlatSleepMicroseconds(16000);
    }
    ASSERT_EQ(gReports, 1) << "no outcome within 15 s";
    // The answer time is in milliseconds, hence the factor; an earlier outcome would mean the
    // print service was given up on too soon.
    EXPECT_GE(PlatCounterNow() - start, kPrintAnswerTimeMs * 1000ull);
    EXPECT_LT(longestPoll, 1000000u) << "a poll waited on the print system";
    EXPECT_EQ(PrintResultText(gTold),
              "PRINT FAILED: the print service did not answer\nPDF written: demo loop - Track Schematic.pdf in " +
                  gPrintFolder.string());
    EXPECT_NE(PrintResultLog(gTold).find("lpstat -d gave no answer"), std::string::npos) << PrintResultLog(gTold);
    EXPECT_TRUE(fs::exists(written.path)) << "the PDF is kept";
    // A quit while a PDF is on its way ends it at once, untold, and leaves no thread.
    ASSERT_EQ(PrintSendLater(written, Tell), 1);
    // Gives the sending time to get under way, so that the stop interrupts a question already
    // asked.
    PlatSleepMicroseconds(100000);
    const uint64_t quit = PlatCounterNow();
    PrintStopSending();
    EXPECT_LT(PlatCounterNow() - quit, 2000000u) << "the quit waited out the print system";
    EXPECT_EQ(PrintSendingNow(), 0);
    // A poll after the stop must not deliver the abandoned outcome: the count stays at the one
    // report from before.
    PrintPoll();
    EXPECT_EQ(gReports, 1);
}

// Slow questions before the PDF is sent leave lp its whole time: lp may take the job only after them.
TEST_F(Print, SlowQuestionsLeaveTheSendingItsOwnTime)
{
    // A wait of 2500 ms fits into 4000 ms, but two of them make 5000 ms, so one allowance shared
    // by the whole print would run out before lp was done.
    PrintSetAnswerTime(4000);
    FakePrintSystem slow(gPrintFolder / "fake", {.destination = "system default destination: Office", .slowMs = 2500});
    const PrintResult result = PrintOnePage();
    // Reset before the expectation, so that the short limit does not carry over into later tests.
    PrintSetAnswerTime(0);
    EXPECT_EQ(result.outcome, PRINT_PRINTED) << PrintResultLog(result);
}

// The message names the folder the PDF went to, the home folder by its short name.
TEST(PrintFolder, NamesTheFolderTheHomeFolderAsTilde)
{
    const char *before = std::getenv("HOME");
    // Copied because setenv may invalidate the pointer getenv returned; afterwards before only
    // tells whether HOME was set at all.
    const std::string saved = before ? before : "";
    setenv("HOME", "/home/ann", 1);
    struct Case {
        std::string path, shown;
    };
    // "/home/annie" begins with the text of the home folder but is not inside it, so the match
    // must end at a slash. A bare file name stands for the current folder, and a control byte is
    // shown as "?".
    const Case cases[] = {
        {"/home/ann/Documents/demo loop - Track Schematic.pdf", "~/Documents"},
        {"/home/ann/x.pdf", "~"},
        {"/home/annie/x.pdf", "/home/annie"},
        {"/tmp/saves/x.pdf", "/tmp/saves"},
        {"x.pdf", fs::current_path().string()},
        {"/tmp/bell\a/x.pdf", "/tmp/bell?"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(PrintFolderShown(c.path), c.shown) << c.path;
    // An unset HOME is not the same as an empty one, so it is removed again if there was none.
    if (before)
        setenv("HOME", saved.c_str(), 1);
    else
        unsetenv("HOME");
}

TEST_F(Print, EveryOutcomeIsToldAsItIs)
{
    PrintResult result;
    // print and message share result by reference, so the helpers always read the text of the
    // print they have just run. After the second helper it still holds the PDF that could not be
    // written, which the last checks use.
    auto print = [&] { result = PrintOnePage(); };
    auto message = [&] { return PrintResultText(result); };
    const fs::path pdf = PathInFolder("Track Schematic");
    ExpectEveryPrintOutcomeSaid(gPrintFolder, pdf, print, message, false);
    ExpectUnwritablePdfSaid(gPrintFolder, pdf, print, message, false);
    EXPECT_EQ(result.outcome, PRINT_NOT_WRITTEN);
    EXPECT_NE(PrintResultLog(result).find(pdf.string()), std::string::npos) << PrintResultLog(result);
}

} // namespace
