/** @file screen_build.cpp What the screen layer's builders share. */
#include "railway/world/ui/screen_build.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/scene/mk_text.h"

#include "railway/world/ui/frontend_bank.h"
#include "railway/world/ui/ui_services.h"

namespace {

/** The middle of the face of a button or chooser picture, as a share of the picture's height. */
constexpr float kFaceMiddle = (kFrontendFaceTop + kFrontendFaceBottom) / 2 / kFrontendButtonRows;
/** How far capitals rise above the baseline, as a share of the line height of font 2. */
constexpr float kCapitalRise = 0.6f;
/** The bank's folder of button faces, and the face at rest and lit under the pointer. */
constexpr int32_t kButtonPage = 3, kButtonFace = 6, kButtonLitFace = 7;

} // namespace

float ScreenPx(float value)
{
    float h = UiScreenHeight();
    return h > 0 ? value * 480.0f / h : value;
}

float ScreenPxWide(float value)
{
    float w = UiScreenWidth();
    return w > 0 ? value * 640.0f / w : value;
}

void ScreenStyleWindow(UiWindow *window, MKScene *bank, const char *name, void (*handler)(UiGadget *))
{
    if (name)
        window->SetName(name);
    window->SetTextureBank(bank);
    window->SetHandler(handler);
    window->SetTooltipStyle(5.0f, 1, 10.0f, 28.0f);
    window->SetTooltipBoxTexture(3, 4);
}

UiOptionGroup *ScreenAddGroup(UiWindow *window, int32_t id, float x, float y, float w, float h, int32_t folder,
                              int32_t value)
{
    UiOptionGroup *g = ScreenAdd(window, new UiOptionGroup(window));
    if (!g)
        return nullptr;
    g->SetId(id);
    g->SetPosition(x, y, false);
    g->SetSize(w, h, false);
    if (folder >= 0)
        g->LoadStateTexture(0, folder, value);
    return g;
}

void ScreenCaptionOnFace(UiGadget *gadget)
{
    if (!gadget)
        return;
    // The gadget layer puts a caption's baseline a line and a half of font 2 below the gadget's top, plus the
    // offset (pixels): the offset brings the capitals' middle onto the face's.
    const int line = GetUiServices().lineHeight(kUiDefaultFont);
    const float baseline = gadget->h * kFaceMiddle + (float)line * kCapitalRise / 2;
    gadget->captionOffsetY = (int32_t)std::lround(baseline - (float)(line / 2) - (float)line);
}

void ScreenStyleListRow(UiOptionButton *row)
{
    if (!row)
        return;
    row->LoadStateTexture(0, kButtonPage, kButtonFace);
    row->LoadStateTexture(1, kButtonPage, kButtonFace);
    row->LoadStateTexture(2, kButtonPage, kButtonLitFace);
    row->lightsWhenChosen = true;
    ScreenCaptionOnFace(row);
}

void ScreenLoadAllLooks(UiGadget *gadget, int32_t folder, int32_t value)
{
    if (!gadget)
        return;
    for (int look = 0; look < 3; look++)
        gadget->LoadStateTexture(look, folder, value);
}

UiButton *ScreenAddPictureButton(UiWindow *window, const char *name, int32_t id, float x, float y, float w, float h,
                                 int32_t folder, int32_t value)
{
    UiButton *b = ScreenAdd(window, new UiButton(window));
    if (!b)
        return nullptr;
    b->SetName(name);
    b->SetId(id);
    b->SetPosition(x, y, false);
    b->SetSize(w, h, false);
    b->SetHitRect(0, 0, w, h);
    if (folder >= 0)
        ScreenLoadAllLooks(b, folder, value);
    return b;
}

UiButton *ScreenAddButton(UiWindow *window, const char *name, int32_t id, float x, float y, int32_t caption)
{
    UiButton *b = ScreenAdd(window, new UiButton(window));
    if (!b)
        return nullptr;
    b->SetName(name);
    b->SetId(id);
    b->SetPosition(x, ScreenPx(y), false);
    b->SetSize(128, ScreenPx(32), false);
    b->SetHitRect(0, 0, 128, ScreenPx(20));
    b->LoadStateTexture(0, kButtonPage, kButtonFace);
    b->LoadStateTexture(1, kButtonPage, kButtonLitFace);
    b->LoadStateTexture(2, kButtonPage, kButtonFace);
    ScreenCaptionOnFace(b);
    if (caption >= 0)
        b->SetLookAll(caption, UI_ALIGN_CENTRE, 0, 2);
    return b;
}

void ScreenReplaceWindow(UiWindow *&slot, UiWindow *window)
{
    delete slot;
    slot = window;
}

void ScreenUpdateWindow(UiWindow *window)
{
    if (window)
        window->Update();
}

void ScreenDrawWindow(UiWindow *window, uint32_t colour)
{
    if (window)
        window->Render(colour);
}

bool ScreenDrawTooltip(std::initializer_list<UiWindow *> windows)
{
    for (UiWindow *window : windows)
        if (window && window->RenderTooltip())
            return true;
    return false;
}

int32_t ScreenPadPicture(CameraPad pad, float dx, float dy)
{
    if (pad == CAMERA_PAD_ZOOM)
        return dy < 0 ? 7 : 6;
    // Per direction: the MOVE picture, then the PAN picture.
    static const int32_t kArrows[8][2] = {{11, 8}, {10, 15}, {12, 19}, {9, 13}, {2, 18}, {1, 16}, {4, 20}, {3, 14}};
    int row;
    if (dx > 25 && dy > 25)
        row = 0;
    else if (dx > 25 && dy < -50)
        row = 1;
    else if (dx < -25 && dy > 25)
        row = 2;
    else if (dx < -25 && dy < -50)
        row = 3;
    else if (dx > 0 && std::fabs(dy) < std::fabs(dx))
        row = 4;
    else if (dx < 0 && std::fabs(dy) < std::fabs(dx))
        row = 5;
    else if (dy > 0 && std::fabs(dx) < std::fabs(dy))
        row = 6;
    else
        row = 7;
    return kArrows[row][pad == CAMERA_PAD_PAN ? 1 : 0];
}

void ScreenMakeCameraPad(UiButton *pad)
{
    if (!pad)
        return;
    pad->SetFireOnPress(true);
    pad->SetSteersByDrag(true);
}

namespace {

constexpr int32_t kPadFolder = 15;          ///< the bank folder of the pads' pictures
constexpr int32_t kPadRest[3] = {0, 17, 5}; ///< MOVE, PAN and ZOOM while no drag steers
const UiWindow *sSteeringWindow = nullptr;  ///< the window whose pad steers, null none

bool NoPadDrag(float &dx, float &dy)
{
    dx = dy = 0.0f;
    return false;
}
void NoPadHold(bool)
{}
void NoPadSteer(CameraPad)
{}

void NoHome()
{}

constexpr ScreenPadHooks kNoPadHooks = {NoPadDrag, NoPadHold, NoPadSteer, NoHome};
constexpr int32_t kHomePicture = 21; ///< the Home button's picture in the pads' folder
constexpr int32_t kHomeTooltip = 309;
ScreenPadHooks sPadHooks = kNoPadHooks;

void RestPads(UiWindow *window, const ScreenPadIds &ids)
{
    const int32_t pads[3] = {ids.move, ids.pan, ids.zoom};
    for (int k = 0; k < 3; k++)
        ScreenLoadAllLooks(window->FindById(pads[k]), kPadFolder, kPadRest[k]);
}

} // namespace

ScreenPadHooks &GetScreenPadHooks()
{
    return sPadHooks;
}

void ResetScreenPadHooks()
{
    sPadHooks = kNoPadHooks;
    sSteeringWindow = nullptr;
}

bool ScreenSteerByPad(UiWindow *window, const ScreenPadIds &ids, bool allowed)
{
    if (!window)
        return false;
    UiGadget *hovered = window->GetHoveredGadget();
    const int32_t id = hovered ? hovered->GetId() : -1;
    const CameraPad pad = id == ids.move ? CAMERA_PAD_MOVE : id == ids.pan ? CAMERA_PAD_PAN : CAMERA_PAD_ZOOM;
    float dx = 0.0f, dy = 0.0f;
    const bool onPad = id >= 0 && (id == ids.move || id == ids.pan || id == ids.zoom);
    if (onPad && allowed && sPadHooks.drag(dx, dy)) {
        ScreenLoadAllLooks(hovered, kPadFolder, ScreenPadPicture(pad, dx, dy));
        if (sSteeringWindow != window)
            sPadHooks.hold(true); // the pointer stays on the pad while its own motion steers, past the window's edge
        sSteeringWindow = window;
        sPadHooks.steer(pad);
        return true;
    }
    if (sSteeringWindow == window) {
        RestPads(window, ids);
        sPadHooks.hold(false);
        sSteeringWindow = nullptr;
    }
    return false;
}

UiButton *ScreenAddHomePad(UiWindow *window, int32_t id, float x, float y, float w, float h)
{
    UiButton *b = ScreenAddPictureButton(window, "HOME", id, x, y, w, h, kPadFolder, kHomePicture);
    if (b)
        b->SetTooltipId(kHomeTooltip);
    return b;
}

void ScreenGoHome()
{
    sPadHooks.home();
}

/** A pad bar's width or position across, given in pixels. */
static float PadAcross(ScreenPadScale scale, float px)
{
    return scale == SCREEN_PADS_PIXEL_TRUE ? ScreenPxWide(px) : scale == SCREEN_PADS_BY_HEIGHT ? ScreenPx(px) : px;
}

/** A pad bar's height, given in pixels. */
static float PadDown(ScreenPadScale scale, float px)
{
    return scale == SCREEN_PADS_VIRTUAL ? px : ScreenPx(px);
}

UiOptionGroup *ScreenAddPadBackdrop(const ScreenPadBackdrop &backdrop, float y, ScreenPadScale scale)
{
    constexpr int32_t kPanelFolder = 3, kPanelPicture = 5;
    const float w = PadAcross(scale, 150), h = PadDown(scale, 63);
    UiOptionGroup *bar = ScreenAddGroup(backdrop.window, backdrop.id, 320, y + PadDown(scale, 8.25f), w, h,
                                        kPanelFolder, kPanelPicture);
    if (!bar)
        return nullptr;
    bar->SetName("CAMBACKBAR");
    bar->SetUvRect(0, 0.25f, 1, 0.8f); // the panel's rows from a quarter to four fifths of its height
    if (backdrop.takesPointer)
        bar->SetHitRect(0, 0, w, h);
    return bar;
}

void ScreenAddCameraPads(UiWindow *window, const ScreenPadIds &ids, int32_t home, float y, ScreenPadScale scale,
                         bool homeLeft, const ScreenPadBackdrop *backdrop)
{
    if (backdrop)
        ScreenAddPadBackdrop(*backdrop, y, scale);
    const struct {
        const char *name;
        int32_t id;
        float dx;
        int32_t tooltip;
    } kPads[3] = {{"MOVE", ids.move, -49.5f, 306}, {"PAN", ids.pan, 0, 307}, {"ZOOM", ids.zoom, 49.5f, 308}};
    for (int k = 0; k < 3; k++) {
        UiButton *b = ScreenAddPictureButton(window, kPads[k].name, kPads[k].id, 320 + PadAcross(scale, kPads[k].dx), y,
                                             PadAcross(scale, 48), PadDown(scale, 48), kPadFolder, kPadRest[k]);
        if (!b)
            continue;
        b->SetTooltipId(kPads[k].tooltip);
        b->SetPressValue(0.0001f);
        ScreenMakeCameraPad(b);
    }
    const float homeDx = PadAcross(scale, homeLeft ? -93.5f : 93.5f);
    ScreenAddHomePad(window, home, 320 + homeDx, y, PadAcross(scale, 30), PadDown(scale, 30));
}

/** Moves a gadget to a height in screen pixels, keeping its x. */
static void MoveToRow(UiGadget *gadget, float y)
{
    if (!gadget)
        return;
    float x;
    gadget->GetPosition(&x, nullptr);
    gadget->SetPosition(x, y, true);
}

void ScreenFitMessageLine(UiGadget *line)
{
    if (!line)
        return;
    line->fitCaption = true;
    line->fitMiddle = true;
}

void ScreenShowMessage(UiGadget *first, UiGadget *second, UiGadget *ok, const char *message)
{
    const std::string text = message ? message : "";
    const size_t lineBreak = text.find('\n');
    const bool twoLines = lineBreak != std::string::npos;
    if (first)
        first->SetCaption(text.substr(0, lineBreak).c_str());
    if (second)
        second->SetCaption(twoLines ? text.c_str() + lineBreak + 1 : "");
    MoveToRow(first, twoLines ? kMessageTwoLinesY[0] : kMessageLineY);
    MoveToRow(second, kMessageTwoLinesY[1]);
    MoveToRow(ok, twoLines ? kMessageTwoLinesOkY : kMessageOkY);
}

/** Rows of a question window, in screen pixels from the top: the question with YES and NO under it, or the
 *  question and a second line with the buttons lowered to leave it room, all inside the panel. */
constexpr float kQuestionY = 100, kQuestionButtonsY = 132;
constexpr float kQuestionTwoLinesY[2] = {88, 108}, kQuestionTwoLinesButtonsY = 140;

UiWindow *ScreenBuildQuestion(MKScene *bank, const char *name, void (*handler)(UiGadget *))
{
    // The question darkens the whole screen, whatever its height.
    UiWindow *c = new UiWindow(0, 0, 640, 480);
    ScreenStyleWindow(c, bank, name, handler);
    c->SetBackgroundTexture(2, 0);
    if (UiOptionGroup *g = ScreenAddGroup(c, SCREEN_QUESTION_NO, 320, ScreenPx(130), 640, ScreenPx(120)))
        g->LoadStateTexture(0, 3, 5);
    c->SetDefaultGadget(ScreenAddButton(c, "YES", SCREEN_QUESTION_YES, 480, kQuestionButtonsY, 22));
    c->SetCancelGadget(ScreenAddButton(c, "NO", SCREEN_QUESTION_NO, 160, kQuestionButtonsY, 23));
    // The question may name a long file: it takes the panel's width, less its glowing ends, and no more.
    constexpr float kQuestionWidth = 592;
    if (UiOptionGroup *q = ScreenAddGroup(c, SCREEN_QUESTION_TEXT, 320, ScreenPx(kQuestionY), kQuestionWidth,
                                          ScreenPx(32))) {
        q->fitCaption = true;
        q->SetCaption("text text");
    }
    if (UiOptionGroup *d = ScreenAddGroup(c, SCREEN_QUESTION_DETAIL, 320, ScreenPx(kQuestionTwoLinesY[1]),
                                          kQuestionWidth, ScreenPx(32))) {
        d->fitCaption = true;
        d->SetCaption("");
        d->SetVisible(false);
    }
    return c;
}

void ScreenSetQuestionDetail(UiWindow *question, const char *detail)
{
    if (!question)
        return;
    const bool twoLines = detail && detail[0];
    if (UiGadget *d = question->FindById(SCREEN_QUESTION_DETAIL)) {
        d->SetCaption(twoLines ? detail : "");
        d->SetVisible(twoLines);
    }
    MoveToRow(question->FindById(SCREEN_QUESTION_TEXT), twoLines ? kQuestionTwoLinesY[0] : kQuestionY);
    MoveToRow(question->FindByName("YES"), twoLines ? kQuestionTwoLinesButtonsY : kQuestionButtonsY);
    MoveToRow(question->FindByName("NO"), twoLines ? kQuestionTwoLinesButtonsY : kQuestionButtonsY);
}

namespace {

// Teal as the track's lit piece, and unlike the grass and the ballast; red for a refusal.
constexpr uint32_t kCaptionActs = 0xF0146E82u;              ///< a click there does what the caption says
constexpr uint32_t kCaptionRefused = 0xF0802020u;           ///< a click there does nothing, for the reason given
constexpr float kCaptionOffsetX = 16, kCaptionOffsetY = 18; ///< from the pointer's tip, clear of its arrow
constexpr size_t kCaptionSize = 96;

/** The box of the last pointer caption drawn, until it is taken. */
struct CaptionBox {
    bool drawn = false;
    float x = 0, y = 0, w = 0, h = 0;
};
CaptionBox sCaptionBox;

} // namespace

void ScreenDrawPointerCaption(const char *words, bool refused)
{
    if (words == nullptr)
        return;
    char line[kCaptionSize];
    size_t n = 0;
    for (; words[n] && words[n] != '\n' && n + 1 < sizeof line; n++)
        line[n] = words[n];
    line[n] = 0;
    UiServices &ui = GetUiServices();
    MKTextDesc d = {};
    d.string = line;
    d.font = kUiDefaultFont;
    d.flags = MK_TEXT_PIXELS | MK_TEXT_FONT;
    const float width = (float)ui.textWidth(&d) + 10.0f, height = (float)ui.lineHeight(kUiDefaultFont) + 6.0f;
    const float sw = UiScreenWidth(), sh = UiScreenHeight();
    float x = gUiInput.x + kCaptionOffsetX, y = gUiInput.y + kCaptionOffsetY;
    if (x + width > sw)
        x = gUiInput.x - kCaptionOffsetX - width;
    if (y + height > sh)
        y = gUiInput.y - kCaptionOffsetY - height;
    x = std::max(x, 0.0f);
    y = std::max(y, 0.0f);
    sCaptionBox = {true, x, y, width, height};
    // The box in the virtual screen the sprites use, the text in pixels.
    const float sx = 640.0f / sw, sy = 480.0f / sh;
    ui.drawSprite(x * sx, y * sy, width * sx, height * sy, 0, 0, refused ? kCaptionRefused : kCaptionActs, 0, 0, 1, 1,
                  0);
    d.flags = MK_TEXT_PIXELS | MK_TEXT_COLOUR | MK_TEXT_ALIGN | MK_TEXT_FONT;
    d.x = x + 5.0f;
    d.y = y + height - 5.0f;
    d.colour = d.spare = 0xFFFFFFFFu;
    ui.drawText(&d);
}

bool ScreenTakePointerCaptionBox(float &x, float &y, float &w, float &h)
{
    const CaptionBox box = sCaptionBox;
    sCaptionBox = {};
    x = box.x, y = box.y, w = box.w, h = box.h;
    return box.drawn;
}
