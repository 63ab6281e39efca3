/** @file table_screen.cpp The TABLE screen.
 *
 * Two windows cover the screen: a background whose panel is the plan's paper, and "BASE BOARD" with
 * the buttons along the top (the presets pop out of "TYPE"). Below the buttons the pointer edits the
 * outlines; the plan shows them over the room's floor and the laid track, with the corner angles and
 * the straight edges' lengths. Nothing reaches the 3-D table until the user leaves through the mode
 * bar, which applies the table to the terrain. Vertical positions and heights in pixels are handed to
 * the gadget layer as value x 480 / back-buffer height, so the buttons keep their size on tall screens.
 */
#include "railway/world/screens/table_screen.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <utility>

#include "engine/core/mk_input.h"
#include "engine/scene/mk_text.h"
#include "platform/input/plat_input.h"
#include "railway/scenery/table/table_designer.h"
#include "railway/scenery/table/table_file.h"
#include "railway/scenery/table/table_plan.h"
#include "railway/scenery/table/table_polygon.h"
#include "railway/scenery/table/table_render.h"
#include "railway/scenery/world_scenery.h"
#include "railway/track/track_assets.h"
#include "railway/world/hud.h"
#include "railway/world/screens/screen_table.h"
#include "railway/world/table_replacement.h"
#include "railway/world/ui/screen_build.h"
#include "railway/world/ui/ui_services.h"
#include "railway/world/ui/ui_window.h"
#include "railway/world/user_camera.h"
#include "railway/world/world.h"
#include "railway/world/world_scene_blocks.h"
#include "railway/world/world_ui.h"

namespace {

UiWindow *sBoardWindow = nullptr;      ///< "BASE BOARD"
UiWindow *sBackgroundWindow = nullptr; ///< "BASE BOARD BACKGROUND"
UiWindow *sClearQuestion = nullptr;    ///< "CLEAR TABLE": asked before CLE wipes the outlines
bool sClearAsked = false;              ///< the question shows; the outlines wait for its answer
UiWindow *sOffQuestion = nullptr;      ///< "TABLE LEAVES OFF": asked before a new table leaves the layout off it

/** A new table waiting for the answer to the question before it leaves track, trains or scenery off it. */
struct PendingTable {
    std::unique_ptr<PolyBuildStage> table; ///< its outlines; null while nothing waits
    int32_t preset = 0;                    ///< the preset it is, 0 for an outline drawn after CLEAR
} sPending;

/** The table as CLEAR found it, kept until the outline drawn after it replaces it: NO to the question about the
 *  new outline, or leaving before it is finished while the layout stands on the old table, puts it back. */
struct ClearedTable {
    std::unique_ptr<PolyBuildStage> table; ///< null while no CLEAR waits for its new outline
    int32_t preset = 0;                    ///< the preset the chooser named then
} sCleared;

/** The preset the chooser names (0 none: it reads TABLES), and the outlines it was chosen with: once they change
 *  the table is that preset no longer. */
struct ShownPreset {
    int32_t preset = 0;
    uint32_t outlines = 0;
} sShown;

/** The user's time on the screen: open from its first update until it is left. */
struct TableVisit {
    bool open = false;
    uint32_t outlines = 0; ///< the outlines' checksum when it opened
} sVisit;

constexpr uint8_t kKeySpace = 0x39;          ///< the engine's scan code of Space
constexpr int32_t kLookPage = 3;             ///< the bank's folder of the screen's looks
constexpr int32_t kTypeHovered = 36;         ///< the type selector's look under the pointer
constexpr int32_t kTypeIdle = 37;            ///< its look while no gadget is hovered
constexpr float kPresetPitch = 18.0f;        ///< pixels from one preset's row to the next in the type list
constexpr int32_t kPanelLook = 28;           ///< the plan's paper
constexpr float kPaperTop = 70.0f;           ///< pixels: the paper's top edge, under the button band
constexpr float kPaperFoot = 4.0f;           ///< pixels between the paper's rim and the window's foot
constexpr float kLabelClearance = 7.0f;      ///< pixels between a label and the corner or edge it names
constexpr float kBaselineBelowMiddle = 0.3f; ///< a line's baseline below its middle, in line heights
constexpr int kLabelTextSize = 64;           ///< bytes of a label

/** The shared look of the screen's buttons: a caption and tooltip from the bank, the caption on the face. */
void Caption(UiGadget *g, int32_t text, int32_t tooltip)
{
    g->SetLookAll(text, UI_ALIGN_CENTRE, 0, 2);
    if (tooltip >= 0)
        g->SetTooltipId(tooltip);
    ScreenCaptionOnFace(g);
}

UiWindow *MakeWindow(MKScene *bank, const char *name)
{
    UiWindow *w = new UiWindow(0, 0, 640, ScreenPx(480));
    ScreenStyleWindow(w, bank, name, TableScreenHandler);
    return w;
}

/** CLE and UPD: 128 x 32 pixels, the upper 20 clickable. */
void AddPushButton(UiWindow *w, const char *name, int32_t id, float x, int32_t text, int32_t tooltip)
{
    if (UiButton *b = ScreenAddButton(w, name, id, x, 84, -1))
        Caption(b, text, tooltip);
}

void BuildBoardWindow(MKScene *bank)
{
    UiWindow *w = MakeWindow(bank, "BASE BOARD");
    sBoardWindow = w;
    for (int32_t k = 1; k <= 6; k++) {
        UiOptionButton *b = ScreenAdd(w, new UiOptionButton(w));
        if (b == nullptr)
            continue;
        char name[16];
        std::snprintf(name, sizeof name, "PRESET%d", k);
        b->SetName(name);
        b->SetPosition(64, ScreenPx(84.0f + kPresetPitch * static_cast<float>(k)), false);
        b->SetBaseSize(128, ScreenPx(28));
        // Each row answers over its own pitch: the pointer is over one row at a time, and over some row all the
        // way down the list.
        b->SetHitRect(0, 0, 128, ScreenPx(kPresetPitch));
        b->SetId(100 + k);
        ScreenStyleListRow(b);
        Caption(b, 31 + k, 31 + k);
        b->SetGroup(8);
        b->SetCanDeselect(true);
    }
    if (UiOptionGroup *g = ScreenAdd(w, new UiOptionGroup(w))) {
        g->SetName("TYPE");
        g->keepsChosenInList = true;
        g->SetPosition(64, ScreenPx(84), false);
        g->SetSize(128, ScreenPx(32), false);
        g->SetHitRect(0, 0, 128, ScreenPx(20));
        g->SetId(TABLE_ID_TYPE);
        g->LoadStateTexture(0, kLookPage, kTypeHovered);
        g->LoadStateTexture(1, kLookPage, kTypeIdle);
        g->SetGroupId(8);
        Caption(g, 31, -1);
    }
    AddPushButton(w, "CLE", TABLE_ID_CLEAR, 192, 38, 39);
    AddPushButton(w, "UPD", TABLE_ID_UNITS, 320, 40, 41);
}

/** The chooser names a preset (1 to 6), marked in its list, or reads TABLES (0). */
void ShowPreset(int32_t preset)
{
    sShown = {preset, TablePolygonsChecksum()};
    UiOptionGroup *chooser = sBoardWindow != nullptr
                                 ? dynamic_cast<UiOptionGroup *>(sBoardWindow->FindById(TABLE_ID_TYPE))
                                 : nullptr;
    if (chooser == nullptr)
        return;
    UiOptionButton *option = preset > 0 ? dynamic_cast<UiOptionButton *>(
                                              sBoardWindow->FindById(TABLE_ID_PRESET_FIRST + preset - 1))
                                        : nullptr;
    for (uint32_t k = 0; k < chooser->memberCount; k++)
        chooser->members[k]->SetState(chooser->members[k] == option ? 0 : 1);
    if (option != nullptr) {
        chooser->Choose(option);
        return;
    }
    chooser->ChooseNone();
    Caption(chooser, 31, -1);
}

/** @return the outlines the table has now, as a stage that can replace it again */
std::unique_ptr<PolyBuildStage> CurrentTable()
{
    auto stage = std::make_unique<PolyBuildStage>();
    for (int32_t k = 0; k < gTablePolygons.count; k++)
        stage->outlines[k] = gTablePolygons.outlines[k];
    stage->count = gTablePolygons.count;
    return stage;
}

/** Puts back the table CLEAR found, with the chooser's name for it. */
void RestoreClearedTable()
{
    if (sCleared.table == nullptr)
        return;
    CommitPolyBuild(*sCleared.table);
    MarkTerrainUnderTableChanged();
    ShowPreset(sCleared.preset);
    sCleared.table.reset();
}

/** The new table replaces the old when nothing would be left off it; otherwise the question says what would be. */
void OfferTable(std::unique_ptr<PolyBuildStage> table, int32_t preset)
{
    const OffTableCount off = CountOffTable(table->outlines, table->count);
    if (!off.Any() || sOffQuestion == nullptr) {
        ReplaceTable(*table, false);
        ShowPreset(preset);
        sCleared.table.reset();
        return;
    }
    char name[64] = "the new table", words[160];
    const char *caption = nullptr;
    if (preset > 0 && sBoardWindow != nullptr)
        caption = GetUiServices().getString(sBoardWindow->GetTextureBank(), kUiStringTable, 31 + preset);
    if (caption != nullptr)
        std::snprintf(name, sizeof name, "the %s table", caption);
    FormatOffTableQuestion(off, name, words, sizeof words);
    if (UiGadget *q = sOffQuestion->FindById(SCREEN_QUESTION_TEXT))
        q->SetCaption(words);
    sPending.table = std::move(table);
    sPending.preset = preset;
    ShowPreset(sShown.preset); // the chooser keeps the table there is until the answer
}

/** YES replaces the table and removes what it leaves off; NO keeps the old table and all on it. */
void OffQuestionHandler(UiGadget *gadget)
{
    const int32_t id = gadget != nullptr ? gadget->GetId() : -1;
    if ((id != SCREEN_QUESTION_YES && id != SCREEN_QUESTION_NO) || sPending.table == nullptr)
        return;
    std::unique_ptr<PolyBuildStage> table = std::move(sPending.table);
    if (id == SCREEN_QUESTION_YES) {
        ReplaceTable(*table, true);
        ShowPreset(sPending.preset);
        sCleared.table.reset();
    } else if (sPending.preset == 0) {
        RestoreClearedTable(); // the outline drawn after CLEAR goes, the table before it comes back
    }
}

/** YES wipes the outlines, keeping them until a new outline replaces them; either answer puts the question away. */
void ClearQuestionHandler(UiGadget *gadget)
{
    const int32_t id = gadget != nullptr ? gadget->GetId() : -1;
    if (id != SCREEN_QUESTION_YES && id != SCREEN_QUESTION_NO)
        return;
    if (id == SCREEN_QUESTION_YES) {
        if (sCleared.table == nullptr) {
            sCleared.table = CurrentTable();
            sCleared.preset = sShown.preset;
        }
        ClearTablePolygons();
        ShowPreset(0);
    }
    sClearAsked = false;
}

void BuildClearQuestion(MKScene *bank)
{
    sClearQuestion = ScreenBuildQuestion(bank, "CLEAR TABLE", ClearQuestionHandler);
    if (UiGadget *q = sClearQuestion->FindById(SCREEN_QUESTION_TEXT))
        q->SetCaption("Are you sure you want to clear the table?");
    sClearAsked = false;
    sOffQuestion = ScreenBuildQuestion(bank, "TABLE LEAVES OFF", OffQuestionHandler);
    sPending.table.reset();
}

/** @return true when some outline of the table is closed: an outline drawn after CLEAR is finished */
bool AnyOutlineClosed()
{
    for (int32_t k = 0; k < gTablePolygons.count; k++)
        if (gTablePolygons.outlines[k].closed)
            return true;
    return false;
}

void BuildBackgroundWindow(MKScene *bank)
{
    UiWindow *w = MakeWindow(bank, "BASE BOARD BACKGROUND");
    sBackgroundWindow = w;
    if (UiOptionGroup *g = ScreenAdd(w, new UiOptionGroup(w))) {
        // The paper runs from under the buttons to just above the window's foot, its rounded rim whole in view.
        const float height = UiScreenHeight() - kPaperTop - kPaperFoot;
        g->SetName("I");
        g->SetPosition(320, ScreenPx(kPaperTop + height / 2), false);
        g->SetSize(640, ScreenPx(height), false);
        g->SetHitRect(0, 0, 640, 20);
        g->SetId(TABLE_ID_PANEL);
        g->LoadStateTexture(0, kLookPage, kPanelLook);
        g->SetStateColours(0, 0);
        g->SetCaptionOffsetY(-3);
    }
}

/** The screen's half of the World's pointer: its buttons this frame and either Shift key. */
TablePointerState PointerNow()
{
    TablePointerState p{};
    p.x = gUiInput.x;
    p.y = gUiInput.y;
    p.leftHeld = gUiInput.leftHeld;
    p.rightHeld = gUiInput.rightHeld;
    p.leftPressed = gUiInput.leftPressed;
    p.rightPressed = gUiInput.rightPressed;
    p.shift = (MKKeyState[PLAT_KEY_LSHIFT] | MKKeyState[PLAT_KEY_RSHIFT]) != 0;
    return p;
}

void DrawStatusText()
{
    if (gTableScreen.statusText == TABLE_STATUS_NONE || sBoardWindow == nullptr)
        return;
    UiServices &s = GetUiServices();
    const char *text = s.getString(sBoardWindow->GetTextureBank(), kUiStringTable, gTableScreen.statusText);
    if (text == nullptr)
        return;
    MKTextDesc d = {};
    d.string = text;
    d.font = kTableTextFont;
    d.flags = kTableTextFlags;
    d.colour = kTableStatusColour;
    d.x = 16;
    d.y = UiScreenHeight() - 32; // within the plan's foot band, under the floor's frame
    s.drawText(&d);
}

/** The screen position of an outline point, its table coordinates first cut to whole numbers. */
Vector4 LabelPoint(const Vector4 &p)
{
    return TableToScreen(Vector4(static_cast<float>(static_cast<int32_t>(p.x)),
                                 static_cast<float>(static_cast<int32_t>(p.y)), 0.0f, 0.0f));
}

/** A label's size in pixels: its text's width and the line height of the label font. */
void LabelSize(const char *text, float &width, float &height)
{
    UiServices &s = GetUiServices();
    MKTextDesc d = {};
    d.string = text;
    d.font = kTableTextFont;
    d.flags = kTableTextFlags;
    width = static_cast<float>(s.textWidth(&d));
    height = static_cast<float>(s.lineHeight(kTableTextFont));
}

/**
 * Draws a label beside a point, pushed from it along a unit direction until the whole text box lies at least
 * kLabelClearance beyond the line through the point across that direction: a corner's square and the edges
 * that leave it, or an edge's line, then never run through the text.
 */
void DrawLabelBeside(const char *text, const Vector4 &at, float dx, float dy, uint32_t colour)
{
    float width, height;
    LabelSize(text, width, height);
    const float reach = std::fabs(dx) * width * 0.5f + std::fabs(dy) * height * 0.5f + kLabelClearance;
    DrawCentredLabel(text, at.x + dx * reach, at.y + dy * reach, colour);
}

/** @return v scaled to length 1; (0, -1) when it has none */
Vector4 UnitOr(float x, float y)
{
    const float length = std::sqrt(x * x + y * y);
    return length > 1e-6f ? Vector4(x / length, y / length, 0.0f, 0.0f) : Vector4(0.0f, -1.0f, 0.0f, 0.0f);
}

/** @return whether a screen point lies inside the outline's points (even-odd), for a closed outline */
bool InsideOutline(const TablePolygon &outline, float x, float y)
{
    bool inside = false;
    for (int32_t i = 0, j = outline.count - 1; i < outline.count; j = i++) {
        const Vector4 a = LabelPoint(outline.points[i]), b = LabelPoint(outline.points[j]);
        if ((a.y > y) != (b.y > y) && x < a.x + (y - a.y) / (b.y - a.y) * (b.x - a.x))
            inside = !inside;
    }
    return outline.closed && inside;
}

void DrawDimensionsOf(const TablePolygon &outline)
{
    char text[kLabelTextSize];
    for (int32_t i = 0; i < outline.count; i++) {
        float radians = 0.0f, length = 0.0f;
        Vector4 at = LabelPoint(outline.points[i]);
        if (outline.CornerAngle(i, radians) && FormatCornerAngle(radians, text, sizeof text)) {
            // Away from both edges that meet at the corner.
            const Vector4 back = LabelPoint(outline.points[(i + outline.count - 1) % outline.count]);
            const Vector4 on = LabelPoint(outline.points[(i + 1) % outline.count]);
            const Vector4 e1 = UnitOr(back.x - at.x, back.y - at.y), e2 = UnitOr(on.x - at.x, on.y - at.y);
            Vector4 away = UnitOr(-(e1.x + e2.x), -(e1.y + e2.y));
            if (std::fabs(e1.x + e2.x) + std::fabs(e1.y + e2.y) < 1e-3f)
                away = Vector4(-e1.y, e1.x, 0.0f, 0.0f); // a straight corner: off to one side
            DrawLabelBeside(text, at, away.x, away.y, kTableAngleColour);
        }
        if (outline.HasEdge(i) && outline.EdgeLength(i, length)) {
            Vector4 end = LabelPoint(outline.points[(i + 1) % outline.count]);
            float x = 0.0f, y = 0.0f;
            FormatDimension(length, at, end, text, sizeof text, x, y);
            // Across the edge from its middle, on the outside of a closed outline.
            const Vector4 middle((at.x + end.x) * 0.5f, (at.y + end.y) * 0.5f, 0.0f, 0.0f);
            Vector4 across = UnitOr(end.y - at.y, at.x - end.x);
            if (InsideOutline(outline, middle.x + across.x * 2.0f, middle.y + across.y * 2.0f))
                across = Vector4(-across.x, -across.y, 0.0f, 0.0f);
            DrawLabelBeside(text, middle, across.x, across.y, kTableLengthColour);
        }
    }
}

void DrawRoomFloor()
{
    const World *world = gApp.world;
    if (world == nullptr || world->room == kWorldRoomNone || world->room >= kWorldRoomCount)
        return;
    const FloorOutline &floor = GetWorldSceneData().floors[world->room];
    DrawFloorOnPlan(floor.points, floor.count);
}

void Destroy(UiWindow *&w)
{
    delete w;
    w = nullptr;
}

void HudTableBuild(MKScene *bank)
{
    TableScreenBuild(bank);
}
void Leave()
{
    LeaveTableScreen();
}

} // namespace

void TableScreenBuild(MKScene *bank)
{
    TableScreenRelease();
    SetTableScreenSize(UiScreenWidth(), UiScreenHeight());
    BuildBoardWindow(bank);
    BuildBackgroundWindow(bank);
    BuildClearQuestion(bank);
}

void TableScreenUpdate(const WorldInput &)
{
    gUiInput.overControl = 1;
    if (!sVisit.open) {
        sVisit.open = true;
        sVisit.outlines = TablePolygonsChecksum();
    }
    if (sBoardWindow == nullptr)
        return;
    if (sShown.preset != 0 && TablePolygonsChecksum() != sShown.outlines)
        ShowPreset(0); // reshaped, loaded or cleared: the table is no longer the preset named
    if (sClearAsked) {
        ScreenUpdateWindow(sClearQuestion); // it alone takes the input until it is answered
        return;
    }
    if (sPending.table != nullptr) {
        ScreenUpdateWindow(sOffQuestion);
        return;
    }
    sBoardWindow->Update();
    UiGadget *hovered = sBoardWindow->GetHoveredGadget();
    if (UiGadget *type = sBoardWindow->FindById(TABLE_ID_TYPE)) {
        if (hovered == type)
            type->LoadStateTexture(0, kLookPage, kTypeHovered);
        else if (hovered == nullptr)
            type->LoadStateTexture(0, kLookPage, kTypeIdle);
    }
    TableUnitsKey(MKKeyState[kKeySpace] != 0);
    if (hovered != nullptr)
        return;
    TableOutlineEdit(PointerNow());
    if (sCleared.table != nullptr && AnyOutlineClosed())
        OfferTable(CurrentTable(), 0); // the outline drawn after CLEAR is finished: it replaces the old table
}

void TableScreenDraw()
{
    if (sBoardWindow == nullptr)
        return;
    ScreenDrawWindow(sBackgroundWindow, kTableScreenColour);
    DrawRoomFloor();
    sBoardWindow->Render(kTableScreenColour);
    DrawTablePolygons();
    DrawOutlineDimensions();
    DrawTrackOnTableScreen();
    DrawStatusText();
    if (sClearAsked)
        ScreenDrawWindow(sClearQuestion, kScreenQuestionColour);
    else if (sPending.table != nullptr)
        ScreenDrawWindow(sOffQuestion, kScreenQuestionColour);
}

bool TableScreenTooltips()
{
    return ScreenDrawTooltip({sClearAsked ? sClearQuestion : sPending.table != nullptr ? sOffQuestion : sBoardWindow});
}

bool TableClearAsked()
{
    return sClearAsked;
}

void TableScreenHandler(UiGadget *gadget)
{
    int32_t id = gadget != nullptr ? gadget->GetId() : -1;
    if (id == TABLE_ID_CLEAR) {
        sClearAsked = sClearQuestion != nullptr; // the outlines go only on YES: they have no undo
    } else if (id == TABLE_ID_UNITS) {
        gTableScreen.units = gTableScreen.units == TABLE_UNITS_METRIC ? TABLE_UNITS_IMPERIAL : TABLE_UNITS_METRIC;
    } else if (id >= TABLE_ID_PRESET_FIRST && id <= TABLE_ID_PRESET_LAST) {
        const int32_t preset = id - TABLE_ID_PRESET_FIRST + 1;
        auto table = std::make_unique<PolyBuildStage>();
        if (ReadTablePreset(preset, *table))
            OfferTable(std::move(table), preset);
        else
            ShowPreset(sShown.preset);
    }
}

void ReplaceTable(const PolyBuildStage &table, bool removeOffTable)
{
    if (removeOffTable)
        RemoveOffTable(table.outlines, table.count);
    CommitPolyBuild(table);
    MarkTerrainUnderTableChanged();
    // The numbered cameras looked at the old table: they look at the new one.
    GetWorldUi().CamerasPlaceForTable();
}

void DrawOutlineDimensions()
{
    for (int32_t k = 0; k < gTablePolygons.count; k++)
        DrawDimensionsOf(gTablePolygons.outlines[k]);
}

void DrawCentredLabel(const char *text, float x, float y, uint32_t colour)
{
    UiServices &s = GetUiServices();
    MKTextDesc d = {};
    d.string = text;
    d.font = kTableTextFont;
    d.flags = kTableTextFlags;
    d.colour = colour;
    d.x = x - static_cast<float>(s.textWidth(&d)) / 2.0f;
    // The text stands on its baseline at d.y: capitals and figures rise about 0.8 of a line above it.
    d.y = y + kBaselineBelowMiddle * static_cast<float>(s.lineHeight(kTableTextFont));
    s.drawText(&d);
}

void ApplyTableToTerrain()
{
    SetTableChanged();
    GetWorldScenery().TerrainRebuildWithTable();
    if (gApp.tableCamera == nullptr)
        return;
    float x = 0.0f, y = 0.0f;
    TablePolygonsCentre(x, y);
    gApp.tableCamera->overhead.x = x;
    gApp.tableCamera->overhead.y = y;
}

void LeaveTableScreen()
{
    // Leaving answers no; and a table cleared but not drawn again, under a layout that stood on the old one, is
    // no table to leave it on: the old table stays.
    if (sPending.table != nullptr) {
        sPending.table.reset();
        if (sPending.preset == 0)
            RestoreClearedTable();
    }
    if (sCleared.table != nullptr) {
        if (CountOffTable(gTablePolygons.outlines, gTablePolygons.count).Any()) {
            RestoreClearedTable();
            ShowNotice("The new table was not finished: the old table stays");
        }
        sCleared.table.reset();
    }
    ApplyTableToTerrain();
    GetWorldScenery().TerrainHeightBrush(0.0f, 0.0f, 1.0f, 0);
    // A table reshaped here is shown whole in the 3-D view the user goes to.
    CameraFrame frame;
    UserCamera *camera = gApp.cameras[gApp.currentCamera % kWorldUserCameras];
    if (sVisit.open && TablePolygonsChecksum() != sVisit.outlines && camera &&
        TablePolygonsBounds(frame.minX, frame.minY, frame.maxX, frame.maxY))
        FrameFromAbove(*camera, frame);
    sVisit.open = false;
    sClearAsked = false; // leaving answers no
}

UiWindow *TableScreenWindow()
{
    return sBoardWindow;
}
UiWindow *TableScreenBackground()
{
    return sBackgroundWindow;
}
UiWindow *TableClearQuestion()
{
    return sClearQuestion;
}
UiWindow *TableOffQuestion()
{
    return sOffQuestion;
}

void TableScreenRelease()
{
    Destroy(sBoardWindow);
    Destroy(sBackgroundWindow);
    Destroy(sClearQuestion);
    Destroy(sOffQuestion);
    sClearAsked = false;
    sPending.table.reset();
    sCleared.table.reset();
    sShown = ShownPreset{};
}

void InstallTableScreen()
{
    GetHudScreenHooks().build[HUD_SCREEN_TABLE] = HudTableBuild;
    ScreenEntry &row = GetScreenTable()[SCREEN_TABLE];
    row.update = TableScreenUpdate;
    row.draw = TableScreenDraw;
    row.tooltips = TableScreenTooltips;
    GetFrontScreenHooks().leaveTableScreen = Leave;
    TrackDrawHooks &track = GetTrackDrawHooks();
    track.tableOutlineBounds = TableOutlineBounds;
    track.printTableOutlines = PrintTableOutlines;
}
