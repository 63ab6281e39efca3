/** @file test_track_schematic.cpp The printed track schematic: its mapping, and the PDF read back with
 *  poppler's tools (title, labels apart and beside their strokes, the plan mirrored left to right, one label per
 *  points piece, and continuous strokes that join at the joints in the rendered page). */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/print/plat_print.h"
#include "railway/track/track_assets.h"
#include "railway/track/track_route.h"
#include "railway/track/track_schematic.h"
#include "tests/platform/fake_print_system.h"
#include "tests/platform/pdf_check.h"
#include "tests/railway/track/track_fixture.h"

namespace fs = std::filesystem;

namespace {

fs::path gFolder;
std::string gMessage;

std::string PdfPath(const char *document)
{
    return (gFolder / (std::string("demo loop - ") + document + ".pdf")).string();
}

int Occurrences(const std::string &text, const std::string &word)
{
    int n = 0;
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        n++;
    return n;
}

class Schematic : public ::testing::Test {
protected:
    void SetUp() override
    {
        gFolder = fs::temp_directory_path() / ("cmx2_schematic_" + std::to_string(getpid()));
        fs::remove_all(gFolder);
        fs::create_directories(gFolder);
        printSystem_ = std::make_unique<FakePrintSystem>(gFolder / "no printer");
        PrintSetPathSource(PdfPath);
        ResetTrackTables();
        ResetTrackDrawHooks();
        gMessage.clear();
        TrackDrawHooks &hooks = GetTrackDrawHooks();
        hooks.showTrackMessage = [](const char *text) { gMessage = text; };
        hooks.layoutName = [] { return "demo loop"; };
    }
    void TearDown() override
    {
        PrintSetPathSource(nullptr);
        printSystem_.reset();
        ResetTrackDrawHooks();
        ResetTrackTables();
        fs::remove_all(gFolder);
    }
    std::string Pdf() const { return PdfPath("Track Schematic"); }

private:
    std::unique_ptr<FakePrintSystem> printSystem_; ///< no printer set up, unless a test puts up its own
};

TEST_F(Schematic, MappingCentresThePlanAndMirrorsIt)
{
    SetSchematicMapping(1000, 800, 100, 0, 0, 100, 50); // s = min(9, 12.6) = 9
    float x, y;
    SchematicToPage(50, 25, x, y);
    EXPECT_FLOAT_EQ(x, 500.0f);
    EXPECT_FLOAT_EQ(y, 100.0f + 350.0f);
    SchematicToPage(0, 0, x, y);
    EXPECT_FLOAT_EQ(x, 950.0f); // table x grows to the left
    EXPECT_FLOAT_EQ(y, 450.0f - 9 * 25);
    SetSchematicMapping(1000, 50, 100, 0, 0, 100, 100); // no room below the header: half the width
    EXPECT_FLOAT_EQ(gSchematicMapping.scaleY, 0.9f * 500 / 100);
}

TEST_F(Schematic, PdfShowsTitleLabelsAndThePlanMirrored)
{
    LayTrackType(TRACK_DOUBLE_STRAIGHT); // from the origin along -x
    OpenEnd east{};
    east.position = Vector4(60, 0, 0);
    east.forward = Vector4(1, 0, 0);
    east.side = Vector4(0, 1, 0);
    east.up = east.forward.Cross(east.side);
    SetOpenEnd(east);
    LayTrackType(TRACK_STRAIGHT); // from x 60 along +x
    LayTrackType(TRACK_LEFT_STANDARD_POINT);
    // No table outlines: the plan is fitted to the track.
    EXPECT_EQ(TrackSchematicPrint(), 1u);
    EXPECT_EQ(gMessage, "PRINTING: waiting for the print service\nPDF written: demo loop - Track Schematic.pdf in " +
                            gFolder.string());
    FinishPrintSending();
    EXPECT_EQ(gMessage, "PDF WRITTEN: demo loop - Track Schematic.pdf (no default printer)\nin " + gFolder.string());
    ASSERT_TRUE(fs::exists(Pdf()));
    std::string text = RunCommand("pdftotext '" + Pdf() + "' - 2>/dev/null");
    EXPECT_NE(text.find("CMX2 Track Schematic for demo loop"), std::string::npos) << text;
    EXPECT_EQ(Occurrences(text, "Q1001"), 1);
    EXPECT_EQ(Occurrences(text, "Q1002"), 1);
    EXPECT_EQ(Occurrences(text, "Q1201"), 1); // two strokes, one label
    double east1001 = FindWord(Pdf(), "Q1001").xMin, west1002 = FindWord(Pdf(), "Q1002").xMin;
    ASSERT_GE(east1001, 0);
    ASSERT_GE(west1002, 0);
    EXPECT_LT(east1001, west1002); // the piece at +x prints left of the one at -x
}

/** Every box pdftotext -bbox gives a word, in PDF points. */
std::vector<WordBox> AllWords(const std::string &pdf, const std::string &word)
{
    std::string html = RunCommand("pdftotext -bbox '" + pdf + "' - 2>/dev/null");
    std::vector<WordBox> boxes;
    for (size_t at = html.find(">" + word + "<"); at != std::string::npos; at = html.find(">" + word + "<", at + 1)) {
        WordBox box;
        std::sscanf(html.c_str() + html.rfind("<word", at), "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"",
                    &box.xMin, &box.yMin, &box.xMax, &box.yMax);
        boxes.push_back(box);
    }
    return boxes;
}

TEST_F(Schematic, LabelsOfAWholeTableAreReadableAndBesideTheirStrokes)
{
    // The starting board, 6 m by 3 m, in table units; three straights along it through the middle.
    GetTrackDrawHooks().tableOutlineBounds = [](float &minX, float &minY, float &maxX, float &maxY) {
        minX = 106, minY = 181, maxX = 406, maxY = 331;
    };
    for (int n = 0; n < 3; n++)
        LayTrackType(TRACK_STRAIGHT);
    ASSERT_EQ(TrackSchematicPrint(), 1u);
    const std::vector<WordBox> labels = AllWords(Pdf(), "Q1001");
    ASSERT_EQ(labels.size(), 3u);
    // The strokes' band on the page, in points: the straights run along y = 0.
    float x, y;
    SchematicToPage(256, 256, x, y);
    const double toPoints = 72.0 / kPrintDotsPerInch;
    // The pen is 10 k / 7.5 wide, k being 1.05 / 0.9 of the mapping's scale.
    const double k = 1.05 / 0.9 * std::fabs(gSchematicMapping.scaleY);
    const double stroke = y * toPoints, half = 10.0 * k / 7.5 * 0.5 * toPoints;
    for (const WordBox &box : labels) {
        EXPECT_GE(box.yMax - box.yMin, 7.0) << "at least 7 points high";
        EXPECT_TRUE(box.yMax < stroke - half || box.yMin > stroke + half)
            << "label " << box.yMin << " to " << box.yMax << ", stroke " << stroke - half << " to " << stroke + half;
        EXPECT_LT(std::min(std::fabs(box.yMax - stroke), std::fabs(box.yMin - stroke)), 2.0 * (box.yMax - box.yMin))
            << "beside its stroke";
    }
}

/** Every point of a page position, as dark as a stroke, in a page rendered at 100 dots per inch. */
bool InkAt(const PdfPage &page, float pageX, float pageY)
{
    const int x = static_cast<int>(pageX * 100 / kPrintDotsPerInch),
              y = static_cast<int>(pageY * 100 / kPrintDotsPerInch);
    if (x < 0 || y < 0 || x >= page.width || y >= page.height)
        return false;
    const uint8_t *p = page.At(x, y);
    return p[0] < 128 && p[1] < 128 && p[2] < 128;
}

/** A route's point at a fraction of its length, on the page. */
void RoutePointOnPage(const TrackRoute &route, float fraction, float &x, float &y)
{
    Vector4 p, frame[3];
    EvaluateRoute(route, route.length * fraction, p, frame);
    SchematicToPage(p.x * 0.5f + 256.0f, p.y * 0.5f + 256.0f, x, y);
}

/**
 * A run of straights, curves and points prints as one continuous line: ink all along every route and at every
 * joint, where the pieces meet; and each piece's label is printed once, apart from the others, inside the page
 * below the title.
 */
TEST_F(Schematic, StrokesJoinAtTheJointsAndEveryPieceIsLabelledApart)
{
    LayTrackType(TRACK_STRAIGHT);
    LayTrackType(TRACK_LEFT_STANDARD_POINT);
    for (int n = 0; n < 4; n++)
        LayTrackType(TRACK_CURVE_R1);
    LayTrackType(TRACK_SHORT_STRAIGHT);
    LayTrackType(TRACK_HALF_CURVE);
    LayTrackType(TRACK_DOUBLE_STRAIGHT);
    ASSERT_EQ(TrackSchematicPrint(), 1u);
    const PdfPage page = RenderPdfPage(Pdf(), 100, (gFolder / "page").string());
    ASSERT_GT(page.width, 0);
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++) {
        const TrackPiece &piece = gTrackLayout.pieces[i];
        for (uint32_t r = 0; r < piece.routeCount; r += 2)
            for (int k = 0; k <= 20; k++) {
                float x, y;
                RoutePointOnPage(piece.routes[r], k / 20.0f, x, y);
                EXPECT_TRUE(InkAt(page, x, y)) << "piece " << i << " route " << r << " at " << k / 20.0f;
            }
    }
    // Every label's word, from one reading of the page.
    const std::string html = RunCommand("pdftotext -bbox '" + Pdf() + "' - 2>/dev/null");
    std::vector<WordBox> labels;
    std::vector<std::string> texts, wanted;
    for (size_t at = html.find(">Q1"); at != std::string::npos; at = html.find(">Q1", at + 1)) {
        WordBox box;
        std::sscanf(html.c_str() + html.rfind("<word", at), "<word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\"",
                    &box.xMin, &box.yMin, &box.xMax, &box.yMax);
        labels.push_back(box);
        texts.push_back(html.substr(at + 1, html.find('<', at) - at - 1));
    }
    for (uint32_t i = 0; i < gTrackLayout.pieceCount; i++) {
        char text[kTrackPieceLabelSize];
        ASSERT_TRUE(TrackPieceLabel(gTrackLayout.pieces[i], text));
        wanted.push_back(text);
    }
    std::sort(texts.begin(), texts.end());
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(texts, wanted) << "one label a piece";
    const WordBox title = FindWord(Pdf(), "Schematic");
    const double pageWidth = kPrintPageWidth * 72.0 / kPrintDotsPerInch,
                 pageHeight = kPrintPageHeight * 72.0 / kPrintDotsPerInch;
    for (size_t i = 0; i < labels.size(); i++) {
        const WordBox &a = labels[i];
        EXPECT_GT(a.yMin, title.yMax) << "below the title";
        EXPECT_TRUE(a.xMin > 0 && a.xMax < pageWidth && a.yMax < pageHeight) << "on the page";
        for (size_t j = i + 1; j < labels.size(); j++) {
            const WordBox &b = labels[j];
            EXPECT_TRUE(a.xMax <= b.xMin || b.xMax <= a.xMin || a.yMax <= b.yMin || b.yMax <= a.yMin)
                << "label " << i << " meets label " << j;
        }
    }
}

TEST_F(Schematic, CrowdedLabelsPrintApart)
{
    // The starting board: short straights in a row are shorter than their numbers, so alternate sides alone
    // would still run every other label into its neighbour.
    GetTrackDrawHooks().tableOutlineBounds = [](float &minX, float &minY, float &maxX, float &maxY) {
        minX = 106, minY = 181, maxX = 406, maxY = 331;
    };
    for (int n = 0; n < 8; n++)
        LayTrackType(TRACK_SHORT_STRAIGHT);
    ASSERT_EQ(TrackSchematicPrint(), 1u);
    const std::vector<WordBox> labels = AllWords(Pdf(), "Q" + std::to_string(gTrackLayout.pieces[0].catalogueNumber));
    ASSERT_EQ(labels.size(), 8u);
    for (size_t i = 0; i < labels.size(); i++)
        for (size_t j = i + 1; j < labels.size(); j++) {
            const WordBox &a = labels[i], &b = labels[j];
            EXPECT_TRUE(a.xMax <= b.xMin || b.xMax <= a.xMin || a.yMax <= b.yMin || b.yMax <= a.yMin)
                << "label " << i << " at " << a.xMin << "," << a.yMin << " meets label " << j << " at " << b.xMin << ","
                << b.yMin;
        }
}

TEST_F(Schematic, EmptyLayoutPrintsTheHeader)
{
    EXPECT_EQ(TrackSchematicPrint(), 1u);
    std::string text = RunCommand("pdftotext '" + Pdf() + "' - 2>/dev/null");
    EXPECT_NE(text.find("CMX2 Track Schematic for demo loop"), std::string::npos);
    EXPECT_EQ(text.find("Q1"), std::string::npos);
}

TEST_F(Schematic, EveryPrintOutcomeIsToldAndFailuresLogged)
{
    LayTrackType(TRACK_STRAIGHT);
    auto print = [] { TrackSchematicPrint(); };
    auto message = [] { return gMessage; };
    ExpectEveryPrintOutcomeSaid(gFolder, Pdf(), print, message, true);
    ExpectUnwritablePdfSaid(gFolder, Pdf(), print, message, true);
}

} // namespace
