/** @file test_table_screen.cpp The TABLE screen through the recording backend: its buttons at two screen
 *  heights, the handler's ids, the frame's input (the preset pop-out's look, Space, the button band), the
 *  corner and length labels, the status line, leaving for the 3-D table and the printed outlines. */
#include "railway/world/screens/table_screen.h"

#include <algorithm>
#include <string>
#include <vector>

#include "platform/print/plat_print.h"
#include "railway/scenery/table/table_designer.h"
#include "railway/scenery/table/table_file.h"
#include "railway/scenery/table/table_render.h"
#include "railway/scenery/world_scenery.h"
#include "railway/track/track_assets.h"
#include "railway/track/track_file.h"
#include "railway/track/track_schematic.h"
#include "railway/world/hud.h"
#include "railway/world/screens/front_screens.h"
#include "railway/world/ui/screen_build.h"
#include "railway/world/user_camera.h"
#include "railway/world/world.h"
#include "tests/engine/core/test_files_temp.h"
#include "tests/platform/fake_print_system.h"
#include "tests/platform/pdf_check.h"
#include "tests/railway/scenery/scenic/test_scenic_fixture.h"
#include "tests/railway/scenery/table/table_fixture.h"
#include "tests/railway/world/ui/ui_fixture.h"
#include "tools/datagen/table_presets.h"

namespace {

std::vector<std::string> g_tableLog;
/** A bank the recording backend never reads: any pointer but null makes the gadgets look up their pictures. */
char g_tableBankStandIn;
MKScene *const g_tableBank = reinterpret_cast<MKScene *>(&g_tableBankStandIn);

/** Scenery that logs the table screen's rebuilds and brushes. */
class LoggedScenery : public NoWorldScenery {
public:
    void TerrainRebuildWithTable() override { g_tableLog.push_back("rebuild"); }
    void TerrainHeightBrush(float x, float y, float size, int32_t direction) override
    {
        g_tableLog.push_back("brush " + std::to_string((int)x) + " " + std::to_string((int)y) + " " +
                             std::to_string((int)size) + " " + std::to_string(direction));
    }
} g_scenery;

class TableScreenTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ResetTableOutlines();
        gTableScreen = TableScreenState{};
        g_tableLog.clear();
        SetWorldScenery(&g_scenery);
        TableScreenBuild(g_tableBank);
    }
    void TearDown() override
    {
        TableScreenRelease();
        SetWorldScenery(nullptr);
        ResetTableOutlines();
        gTableScreen = TableScreenState{};
        UiTest::TearDown();
    }
    /** One frame of the screen as the dispatcher runs it: update, then draw (this frame's draws only). */
    void ScreenFrame()
    {
        frame++;
        g_uiRec.draws.clear();
        TableScreenUpdate(gApp.input);
        TableScreenDraw();
    }
    /** The pointer over a table point, in pixels. */
    void PointerAtTable(float x, float y, bool leftHeld, bool leftPressed)
    {
        Vector4 p = TableToScreen(Vector4(x, y, 0, 0));
        Pointer(p.x, p.y, leftHeld, leftPressed);
    }
    void RunFrame() override { ScreenFrame(); }
    /** The six presets' files in the working folder, as the data set has them. */
    static void WritePresetFiles(TempWorkingFolder &folder)
    {
        for (int32_t n = 1; n <= kTablePresetCount; n++) {
            BuildTablePreset(n);
            LayoutBufferSink sink;
            ASSERT_EQ(SavePolyBuild(sink), 1u);
            folder.Write("presets/baseboard_" + std::to_string(n) + ".bin", sink.bytes);
        }
    }
    static std::vector<std::string> TextsOf(uint32_t colour)
    {
        std::vector<std::string> out;
        for (const UiDrawCall &c : Texts())
            if (c.colour == colour)
                out.push_back(c.string);
        return out;
    }
};

TEST_F(TableScreenTest, ButtonsKeepTheirPixelSizeOnATallerScreen)
{
    for (float h : {480.0f, 960.0f}) {
        SetScreen(640, h);
        TableScreenBuild(g_tableBank);
        UiWindow *w = TableScreenWindow();
        ASSERT_NE(w, nullptr);
        const char *names[] = {"PRESET1", "PRESET2", "PRESET3", "PRESET4", "PRESET5", "PRESET6", "TYPE", "CLE", "UPD"};
        const int32_t ids[] = {101, 102, 103, 104, 105, 106, TABLE_ID_TYPE, TABLE_ID_CLEAR, TABLE_ID_UNITS};
        ASSERT_EQ(w->GadgetCount(), 9);
        for (int i = 0; i < 9; i++) {
            EXPECT_STREQ(w->GadgetAt(i)->GetName(), names[i]) << h;
            EXPECT_EQ(w->GadgetAt(i)->GetId(), ids[i]) << h;
        }
        UiGadget *preset3 = w->FindById(103), *clear = w->FindById(TABLE_ID_CLEAR);
        EXPECT_FLOAT_EQ(preset3->y, 84 + 18 * 3) << h; // pixels, whatever the height
        EXPECT_FLOAT_EQ(clear->y, 84) << h;
        EXPECT_FLOAT_EQ(clear->h, 32) << h;
        EXPECT_FLOAT_EQ(clear->hitH, 20) << h;
        EXPECT_EQ(static_cast<UiOptionButton *>(w->FindById(101))->GetGroup(), 8);
        EXPECT_EQ(w->FindById(104)->GetTooltipId(), 35);
        EXPECT_EQ(w->FindById(TABLE_ID_UNITS)->GetTooltipId(), 41);
        EXPECT_FLOAT_EQ(w->h, 480) << h;
        UiGadget *panel = TableScreenBackground()->FindById(TABLE_ID_PANEL);
        ASSERT_NE(panel, nullptr);
        // The paper runs from under the buttons to 4 pixels above the foot: its rounded rim stays in the window.
        EXPECT_FLOAT_EQ(panel->y - panel->h / 2, 70.0f) << h;
        EXPECT_FLOAT_EQ(panel->y + panel->h / 2, h - 4.0f) << h;
        EXPECT_FLOAT_EQ(gTableView.scale, 1024.0f / 640.0f * 1.8f);
    }
}

TEST_F(TableScreenTest, HandlerActsByGadgetId)
{
    TempWorkingFolder folder;
    WritePresetFiles(folder);
    const int32_t outlines[kTablePresetCount + 1] = {0, 1, 1, 1, 2, 1, 2};
    struct Case {
        int32_t id;
        int32_t outlineCount; ///< after the click, starting from one square
        int32_t units;        ///< after the click, starting metric
    } cases[] = {
        {TABLE_ID_CLEAR, 1, TABLE_UNITS_METRIC},    {TABLE_ID_UNITS, 1, TABLE_UNITS_IMPERIAL},
        {TABLE_ID_TYPE, 1, TABLE_UNITS_METRIC},     {107, 1, TABLE_UNITS_METRIC},
        {100 + 4, outlines[4], TABLE_UNITS_METRIC}, {100 + 6, outlines[6], TABLE_UNITS_METRIC},
        {100 + 1, outlines[1], TABLE_UNITS_METRIC},
    };
    for (const Case &c : cases) {
        gTablePolygons.count = 0;
        AddRectangle(-10, -10, 10, 10);
        gTableScreen.units = TABLE_UNITS_METRIC;
        UiGadget g(nullptr);
        g.SetId(c.id);
        TableScreenHandler(&g);
        EXPECT_EQ(gTablePolygons.count, c.outlineCount) << c.id;
        EXPECT_EQ(gTableScreen.units, c.units) << c.id;
    }
    UiGadget units(nullptr);
    units.SetId(TABLE_ID_UNITS);
    TableScreenHandler(&units);
    TableScreenHandler(&units);
    EXPECT_EQ(gTableScreen.units, TABLE_UNITS_METRIC);
    TableScreenHandler(nullptr); // nothing to do
}

/** The presets pop out of TYPE in one order whichever is chosen, the chosen one marked; a table reshaped is no
 *  preset, and none is marked. A click on TYPE closes the open list. */
TEST_F(TableScreenTest, ThePresetListKeepsItsOrderAndMarksThePresetChosen)
{
    TempWorkingFolder folder;
    WritePresetFiles(folder);
    UiWindow *w = TableScreenWindow();
    auto *chooser = static_cast<UiOptionGroup *>(w->FindById(TABLE_ID_TYPE));
    auto row = [&](int32_t preset) { return w->FindById(TABLE_ID_PRESET_FIRST + preset - 1); };
    const float x = w->x + chooser->x, head = w->y + chooser->y;
    for (int32_t chosen : {3, 1, 6, 3}) {
        SCOPED_TRACE(chosen);
        Pointer(x, head, false, false);
        ScreenFrame();
        ASSERT_TRUE(chooser->open);
        for (float y = head; y < w->y + row(chosen)->y; y += 4) {
            Pointer(x, y, false, false);
            ScreenFrame();
            ASSERT_TRUE(chooser->open) << "closed " << y - head << " below TYPE";
        }
        ClickAt(row(chosen));
        EXPECT_EQ(chooser->GetStateLook(0)->textId, 31 + chosen) << "TYPE names the preset";
        Pointer(x, 300, false, false);
        ScreenFrame();
        Pointer(x, head, false, false);
        ScreenFrame();
        for (int32_t k = 1; k <= kTablePresetCount; k++) {
            EXPECT_TRUE(row(k)->IsVisible()) << k;
            EXPECT_FLOAT_EQ(row(k)->y, 84 + 18 * k) << k;
            EXPECT_EQ(row(k)->chosenMark, k == chosen) << k;
        }
    }
    gTablePolygons.outlines[0].points[0].x -= 20; // reshaped: no preset any more
    ScreenFrame();
    EXPECT_EQ(chooser->GetStateLook(0)->textId, 31);
    for (int32_t k = 1; k <= kTablePresetCount; k++)
        EXPECT_FALSE(row(k)->chosenMark) << k;
    ASSERT_TRUE(chooser->open);
    Pointer(x, head + 30, false, false); // a look at the rows, and back
    ScreenFrame();
    ClickAt(chooser);
    EXPECT_FALSE(chooser->open) << "a click on TYPE leaves the list open";
}

TEST_F(TableScreenTest, FrameTakesThePointerAndEditsOnlyBelowTheButtons)
{
    UiWindow *w = TableScreenWindow();
    UiGadget *type = w->FindById(TABLE_ID_TYPE);
    // Over the pop-out: its hovered look, and no point is added by a click there.
    Pointer(64, 84, false, false);
    ScreenFrame();
    EXPECT_EQ(gUiInput.overControl, 1);
    EXPECT_EQ(type->GetStateTexture(0), 3 * 1000 + 36 + 1);
    // Over CLE the look stays as it was; over nothing it becomes the idle look.
    Pointer(192, 84, false, false);
    ScreenFrame();
    EXPECT_EQ(type->GetStateTexture(0), 3 * 1000 + 36 + 1);
    Pointer(400, 300, false, false);
    ScreenFrame();
    EXPECT_EQ(type->GetStateTexture(0), 3 * 1000 + 37 + 1);
    EXPECT_EQ(gTablePolygons.count, 0);
    // Below the band a click adds a point; above it (virtual y under 100) nothing happens.
    Pointer(400, 300, true, true);
    ScreenFrame();
    EXPECT_EQ(gTablePolygons.count, 1);
    Pointer(500, 95, false, false);
    ScreenFrame();
    Pointer(500, 95, true, true);
    ScreenFrame();
    EXPECT_EQ(gTablePolygons.outlines[0].count, 1);
}

// CLE wipes every outline, which no undo brings back: it asks first. While the question shows it alone takes the
// pointer (a click on the plan adds no point); NO and leaving the screen keep the outlines, YES wipes them.
TEST_F(TableScreenTest, ClearAsksFirstAndOnlyYesWipesTheOutlines)
{
    AddRectangle(-10, -10, 10, 10);
    UiWindow *question = TableClearQuestion();
    ASSERT_NE(question, nullptr);
    const struct {
        const char *name;
        int32_t answer; ///< the button clicked, or 0 for leaving the screen
        int32_t outlines;
    } kCases[] = {{"no", SCREEN_QUESTION_NO, 1}, {"left", 0, 1}, {"yes", SCREEN_QUESTION_YES, 0}};
    for (const auto &c : kCases) {
        SCOPED_TRACE(c.name);
        ClickAt(TableScreenWindow()->FindById(TABLE_ID_CLEAR));
        ASSERT_TRUE(TableClearAsked());
        EXPECT_EQ(gTablePolygons.count, 1);
        const std::vector<std::string> texts = TextsOf(0);
        EXPECT_NE(std::find(texts.begin(), texts.end(), "Are you sure you want to clear the table?"), texts.end());
        const int32_t corners = gTablePolygons.outlines[0].count;
        Pointer(400, 300, true, true);
        ScreenFrame();
        Pointer(400, 300, false, false);
        ScreenFrame();
        EXPECT_EQ(gTablePolygons.outlines[0].count, corners) << "the plan waits for the answer";
        if (c.answer)
            ClickAt(c.answer == SCREEN_QUESTION_NO ? question->FindByName("NO") : question->FindById(c.answer));
        else
            LeaveTableScreen();
        EXPECT_FALSE(TableClearAsked());
        EXPECT_EQ(gTablePolygons.count, c.outlines);
    }
}

// A preset that would leave scenery off the table asks first and names what: NO keeps the table and the chooser's
// name, YES takes the preset and removes what it leaves off. An outline drawn after CLEAR asks the same once it
// closes, and NO brings the old table back; so does leaving before a new outline is finished.
TEST_F(TableScreenTest, ANewTableThatWouldLeaveTheLayoutOffItAsksFirst)
{
    TempWorkingFolder folder;
    BuildTablePreset(1); // the board, 600 by 300
    LayoutBufferSink sink;
    ASSERT_EQ(SavePolyBuild(sink), 1u);
    folder.Write("presets/baseboard_1.bin", sink.bytes);
    ResetTableOutlines();
    AddRectangle(-400, -400, 400, 400);
    BuildTableGeometry();
    SetUpScenicFixture();
    GetScenicServices().footprintOnTable = FootprintOnBuiltTable;
    ASSERT_EQ(PlaceFixtureItem(2, Vector4(350, 0, 0)), 0); // a shed beyond the board's end
    UiWindow *question = TableOffQuestion();
    ASSERT_NE(question, nullptr);
    UiGadget *chooser = TableScreenWindow()->FindById(TABLE_ID_TYPE);
    const uint32_t large = TablePolygonsChecksum();
    UiGadget board(nullptr);
    board.SetId(TABLE_ID_PRESET_FIRST);
    auto asks = [&](const std::string &words) {
        const std::vector<std::string> texts = TextsOf(0);
        return std::find(texts.begin(), texts.end(), words) != texts.end();
    };

    TableScreenHandler(&board);
    ScreenFrame();
    EXPECT_TRUE(asks("1 scenery item lies off the S1.32 table: remove it?"));
    EXPECT_EQ(TablePolygonsChecksum(), large) << "the table waits for the answer";
    EXPECT_EQ(chooser->GetStateLook(0)->textId, 31) << "the chooser names the table there is";
    ClickAt(question->FindByName("NO"));
    EXPECT_EQ(TablePolygonsChecksum(), large);
    EXPECT_EQ(GetScenicInstanceCount(), 1u);

    TableScreenHandler(&board);
    ScreenFrame();
    ClickAt(question->FindById(SCREEN_QUESTION_YES));
    ASSERT_EQ(gTablePolygons.count, 1);
    EXPECT_EQ(gTablePolygons.outlines[0].points[0].x, -300.0f);
    EXPECT_EQ(GetScenicInstanceCount(), 0u);
    EXPECT_EQ(chooser->GetStateLook(0)->textId, 32) << "the chooser names the preset taken";
    const uint32_t boardSum = TablePolygonsChecksum();

    // The built table stands for the board now; a shed in its middle, then CLEAR and a small triangle beside it.
    BuildTableGeometry();
    ASSERT_EQ(PlaceFixtureItem(2, Vector4(0, 0, 0)), 0);
    ClickAt(TableScreenWindow()->FindById(TABLE_ID_CLEAR));
    ClickAt(TableClearQuestion()->FindById(SCREEN_QUESTION_YES));
    EXPECT_EQ(gTablePolygons.count, 0);
    EXPECT_EQ(chooser->GetStateLook(0)->textId, 31) << "after CLEAR the chooser names no preset";
    for (const auto &p : {std::make_pair(100.0f, 60.0f), std::make_pair(200.0f, 60.0f), std::make_pair(150.0f, 120.0f),
                          std::make_pair(100.0f, 60.0f)}) {
        PointerAtTable(p.first, p.second, false, false);
        ScreenFrame();
        PointerAtTable(p.first, p.second, true, true);
        ScreenFrame();
    }
    PointerAtTable(100, 60, false, false);
    ScreenFrame();
    EXPECT_TRUE(asks("1 scenery item lies off the new table: remove it?"));
    ClickAt(question->FindByName("NO"));
    EXPECT_EQ(TablePolygonsChecksum(), boardSum) << "NO brings the board back";
    EXPECT_EQ(GetScenicInstanceCount(), 1u);

    ClickAt(TableScreenWindow()->FindById(TABLE_ID_CLEAR));
    ClickAt(TableClearQuestion()->FindById(SCREEN_QUESTION_YES));
    LeaveTableScreen();
    EXPECT_EQ(TablePolygonsChecksum(), boardSum) << "a table left unfinished keeps the board";
    ClearScenicInstances();
    ResetScenicServices();
}

TEST_F(TableScreenTest, SpaceHeldOverSeveralFramesFlipsTheUnitsOnce)
{
    Pointer(400, 300, false, false);
    Keys({0x39});
    for (int i = 0; i < 5; i++)
        ScreenFrame();
    EXPECT_EQ(gTableScreen.units, TABLE_UNITS_IMPERIAL);
    Keys({});
    ScreenFrame();
    Keys({0x39});
    ScreenFrame();
    EXPECT_EQ(gTableScreen.units, TABLE_UNITS_METRIC);
}

TEST_F(TableScreenTest, LabelsShowCornersAndStraightEdgesOnly)
{
    TablePolygon &square = AddRectangle(-100, -100, 100, 100);
    Pointer(10, 10, false, false); // over no gadget, above the plan: no edit
    ScreenFrame();
    std::vector<std::string> angles = TextsOf(kTableAngleColour), lengths = TextsOf(kTableLengthColour);
    const std::string degrees = std::string("90") + static_cast<char>(176);
    EXPECT_EQ(angles, std::vector<std::string>(4, degrees));
    EXPECT_EQ(lengths, std::vector<std::string>(4, "2.00m"));
    // A curved edge loses its length and the angles at both of its ends.
    square.curved[1] = 1;
    gTableScreen.units = TABLE_UNITS_IMPERIAL;
    ScreenFrame();
    EXPECT_EQ(TextsOf(kTableAngleColour).size(), 2u);
    EXPECT_EQ(TextsOf(kTableLengthColour), std::vector<std::string>(3, "6' 6\""));
}

/** @return whether the segment from a to b passes through the rectangle (left, top, right, bottom) */
bool SegmentMeetsBox(const Vector4 &a, const Vector4 &b, float left, float top, float right, float bottom)
{
    for (int k = 0; k <= 64; k++) {
        const float t = k / 64.0f, x = a.x + (b.x - a.x) * t, y = a.y + (b.y - a.y) * t;
        if (x >= left && x <= right && y >= top && y <= bottom)
            return true;
    }
    return false;
}

TEST_F(TableScreenTest, LabelsStandBesideTheirCornersAndEdges)
{
    // An L: five convex corners and one reflex one, edges of several lengths.
    AddOutline({{-200, -150}, {200, -150}, {200, 0}, {0, 0}, {0, 150}, {-200, 150}});
    Pointer(10, 10, false, false);
    ScreenFrame();
    const TablePolygon &l = gTablePolygons.outlines[0];
    int labels = 0;
    for (const UiDrawCall &c : Texts()) {
        if (c.colour != kTableAngleColour && c.colour != kTableLengthColour)
            continue;
        labels++;
        // The text stands on its baseline at c.y and rises 0.8 of a line above it.
        const float left = c.x, right = c.x + kUiTestAdvance * c.string.size();
        const float top = c.y - 0.8f * kUiTestLineHeight, bottom = c.y + 0.2f * kUiTestLineHeight;
        for (int32_t i = 0; i < l.count; i++) {
            const Vector4 a = TableToScreen(l.points[i]), b = TableToScreen(l.points[(i + 1) % l.count]);
            EXPECT_FALSE(SegmentMeetsBox(a, b, left, top, right, bottom)) << c.string << " on edge " << i;
            EXPECT_FALSE(a.x + 4 >= left && a.x - 4 <= right && a.y + 4 >= top && a.y - 4 <= bottom)
                << c.string << " over corner " << i;
        }
    }
    EXPECT_EQ(labels, 12);
}

TEST_F(TableScreenTest, StatusLineReadsTheBankAtTheFootOfTheScreen)
{
    Pointer(400, 300, false, false);
    ScreenFrame();
    EXPECT_EQ(gTableScreen.statusText, TABLE_STATUS_ADD);
    std::vector<UiDrawCall> status;
    for (const UiDrawCall &c : Texts())
        if (c.string == "S1.300")
            status.push_back(c);
    ASSERT_EQ(status.size(), 1u);
    EXPECT_EQ(status[0].x, 16);
    EXPECT_EQ(status[0].y, 480 - 32);
    EXPECT_EQ(status[0].flags, kTableTextFlags);
    EXPECT_EQ(status[0].font, 2);
}

TEST_F(TableScreenTest, LeavingAppliesTheTableAndCentresTheTableCamera)
{
    UserCamera camera;
    camera.overhead = Vector4(5, 5, -300, 0);
    gApp.tableCamera = &camera;
    AddRectangle(100, -50, 300, 150);
    gTableRender.changed = 0;
    LeaveTableScreen();
    gApp.tableCamera = nullptr;
    EXPECT_EQ(g_tableLog, (std::vector<std::string>{"rebuild", "brush 0 0 1 0"}));
    EXPECT_EQ(gTableRender.changed, 1);
    EXPECT_FLOAT_EQ(camera.overhead.x, 200);
    EXPECT_FLOAT_EQ(camera.overhead.y, 50);
    EXPECT_FLOAT_EQ(camera.overhead.z, -300); // the height stays
    ApplyTableToTerrain();                    // without a table camera only the terrain hears of it
    EXPECT_EQ(g_tableLog.back(), "rebuild");
}

struct PrintedLine {
    int32_t x1, y1, x2, y2;
    uint32_t colour;
    int32_t width;
};

void RecordLine(void *target, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t colour, int32_t width)
{
    static_cast<std::vector<PrintedLine> *>(target)->push_back({x1, y1, x2, y2, colour, width});
}

TEST_F(TableScreenTest, PrintedOutlinesFollowTheSchematicsMapping)
{
    gSchematicMapping = {-2.0f, 2.0f, 1000.0f, 100.0f};
    AddRectangle(-100, -100, 100, 100);                        // grid 205 .. 305
    gTablePolygons.outlines[gTablePolygons.count++].Restart(); // no points: one expanded point, nothing printed
    TablePolygon &curved = AddRectangle(200, 200, 300, 300);
    curved.curved[0] = 1;
    std::vector<PrintedLine> lines;
    PrintTableOutlinesWith(&lines, RecordLine);
    ASSERT_EQ(lines.size(), 4u + (4u + 4u)); // the square's edges, then a curved edge's run and three edges
    EXPECT_EQ(lines[0].x1, static_cast<int32_t>(-2.0f * 205 + 1000));
    EXPECT_EQ(lines[0].y1, static_cast<int32_t>(2.0f * 205 + 100));
    EXPECT_EQ(lines[0].x2, static_cast<int32_t>(-2.0f * 305 + 1000));
    EXPECT_EQ(lines[3].x2, lines[0].x1); // the square closes on its first point
    EXPECT_EQ(lines[3].y2, lines[0].y1);
    for (const PrintedLine &l : lines) {
        EXPECT_EQ(l.colour, 0x3C3C3Cu);
        EXPECT_EQ(l.width, 2);
    }
    PrintTableOutlines(nullptr); // no job, nothing printed
}

std::string g_pdf_folder;

std::string PdfInFolder(const char *document)
{
    return g_pdf_folder + "/" + document + ".pdf";
}

TEST_F(TableScreenTest, PrintedSchematicShowsTheTableOutline)
{
    TempWorkingFolder folder;
    g_pdf_folder = folder.path;
    FakePrintSystem noPrinter(folder.path);
    PrintSetPathSource(PdfInFolder);
    ResetTrackDrawHooks();
    InstallTableScreen();
    AddRectangle(-200, -100, 200, 100);
    EXPECT_EQ(TrackSchematicPrint(), 1u);
    PrintSetPathSource(nullptr);
    ResetTrackDrawHooks();
    ResetHudScreenHooks();
    ResetFrontScreenHooks();
    // At 30 dots per inch a page unit is a tenth of a pixel.
    PdfPage page = RenderPdfPage(PdfInFolder("Track Schematic"), 30, folder.path + "/page");
    ASSERT_GT(page.width, 0);
    // The darkest pixel within one of a table point (grid units) mapped onto the page.
    auto darkest = [&](float gx, float gy) {
        float px = 0, py = 0;
        SchematicToPage(gx, gy, px, py);
        int x0 = static_cast<int>(px * 0.1f), y0 = static_cast<int>(py * 0.1f), least = 255;
        for (int y = y0 - 1; y <= y0 + 1; y++)
            for (int x = x0 - 1; x <= x0 + 1; x++)
                if (x >= 0 && y >= 0 && x < page.width && y < page.height)
                    least = std::min<int>(least, page.At(x, y)[0]);
        return least;
    };
    EXPECT_LT(darkest(255, 205), 0xC0); // the middle of the edge along y = -100 (grid 205)
    EXPECT_LT(darkest(155, 255), 0xC0); // the middle of the edge along x = -200
    EXPECT_GT(darkest(255, 255), 0xF0); // the inside stays blank
}

TEST_F(TableScreenTest, InstallFillsTheSlotsTheScreenIsReachedThrough)
{
    ResetHudScreenHooks();
    ResetFrontScreenHooks();
    ResetTrackDrawHooks();
    InstallTableScreen();
    TableScreenRelease();
    GetHudScreenHooks().build[HUD_SCREEN_TABLE](g_tableBank);
    EXPECT_NE(TableScreenWindow(), nullptr);
    EXPECT_EQ(GetScreenTable()[SCREEN_TABLE].update, TableScreenUpdate);
    EXPECT_EQ(GetScreenTable()[SCREEN_TABLE].draw, TableScreenDraw);
    EXPECT_EQ(GetTrackDrawHooks().printTableOutlines, PrintTableOutlines);
    AddRectangle(100, -50, 300, 150);
    GetFrontScreenHooks().leaveTableScreen();
    EXPECT_EQ(g_tableLog.size(), 2u);
    ResetHudScreenHooks();
    ResetFrontScreenHooks();
    ResetTrackDrawHooks();
}

} // namespace
