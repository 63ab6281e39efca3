/** @file help_pages.cpp The F1 help screen, the info window and centred, wrapped text.
 *
 * The help screen is a full-screen window over a dimmed backdrop: a navigation bar page on top and a content page
 * below, both mark-up pages inside option groups. F1 lays out "help\Nav.txt" and the current screen's file; links
 * in either page load files into either page through the targets "NAV_BAR" and "CONTENT". The info window shows a
 * turning preview of a catalogue item beside a description page. Which file belongs to the screen showing, and
 * which screens open the info window, the World connects (the toolkit knows no screen).
 */
#include "railway/world/ui/help_pages.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "engine/core/mk_input.h"
#include "engine/render/mk_deferred.h"
#include "platform/input/plat_input.h"
#include "railway/world/ui/ui_services.h"
#include "railway/world/ui/ui_window.h"

namespace {

constexpr float kInset = 10;                  ///< virtual units between a view's edge and its page
constexpr uint32_t kDrawColour = 0x0A000000u; ///< the windows' background colour
constexpr int32_t kPictureFolder = 3;         ///< the folder of frames, arrows and the CLOSE picture
constexpr int32_t kArrowUp = 29, kArrowDown = 30;
constexpr int32_t kCloseTexture = 25;
constexpr int32_t kViewTexture = 28;
constexpr int32_t kZoomIn = 1, kZoomOut = 2, kZoomReset = 4;
constexpr float kFrameEdge = 16; ///< thickness of a frame's pieces, virtual units
/** The picture's centre, that of the left frame, and its side, the frame's inside: the turning model stays
 *  within the frame. */
constexpr float kInfoPictureX = 208, kInfoPictureY = 292, kInfoPictureSide = 256 - 2 * kFrameEdge;
/** The info window stands a little higher than the middle of the screen: below it are the screens' camera pads. */
constexpr float kInfoLift = 304 - kInfoPictureY;
/** The help pages and the info window lie on a dark panel, so that their light text reads over any scene. */
constexpr uint32_t kPanelTint = 0xF0202C44u;

/** The fonts a page knows by name. A note is set apart from the text by its grey alone: the text keeps one size
 *  through the page. */
const struct {
    const char *name;
    int32_t handle;
} kPageFonts[] = {{"Big Yellow", 1}, {"Small White", 2}, {"Small Grey", 2}};

const char *NoScreenFile()
{
    return nullptr;
}
/** The content file of the screen showing now. */
const char *(*sHelpScreenFile)() = NoScreenFile;

struct HelpState {
    UiWindow *window = nullptr;
    HelpTextView *content = nullptr, *navigation = nullptr;
    bool open = false;
};

struct InfoState {
    UiWindow *window = nullptr;
    UiOptionGroup *picture = nullptr;
    MarkupPage page;
    bool open = false;
    float angle = 0;                                                ///< degrees
    float pictureW = kInfoPictureSide, pictureH = kInfoPictureSide; ///< virtual units
};

HelpState sHelpState;
InfoState sInfoState;

void AddPageFonts(MarkupPage &page)
{
    for (const auto &f : kPageFonts)
        page.AddFont(f.name, f.handle);
}

float VirtualX(float pixels)
{
    return pixels * 640.0f / UiScreenWidth();
}

float VirtualY(float pixels)
{
    return pixels * 480.0f / UiScreenHeight();
}

/** The info window destroyed and its state back to the start; the page keeps its fonts. */
void ReleaseInfo()
{
    delete sInfoState.window;
    sInfoState.window = nullptr;
    sInfoState.picture = nullptr;
    sInfoState.page.Clear();
    sInfoState.open = false;
    sInfoState.angle = 0;
    sInfoState.pictureW = sInfoState.pictureH = kInfoPictureSide;
}

/** Sizes the picture and keeps it centred on the preview square: a gadget in a preview mode takes its position
 *  as its top-left corner, so the position moves with the size. */
void PlacePicture()
{
    if (!sInfoState.picture)
        return;
    sInfoState.picture->SetPosition(kInfoPictureX - sInfoState.pictureW / 2, kInfoPictureY - sInfoState.pictureH / 2,
                                    false);
    sInfoState.picture->SetSize(sInfoState.pictureW, sInfoState.pictureH, false);
}

/** Both help pages emptied, help closed. */
void CloseHelp()
{
    sHelpState.open = false;
    if (sHelpState.content)
        sHelpState.content->page.Clear();
    if (sHelpState.navigation)
        sHelpState.navigation->page.Clear();
}

HelpTextView *AddView(UiWindow *w, int32_t id, float cx, float cy, float vw, float vh)
{
    HelpTextView *v = new HelpTextView(w);
    v->SetId(id);
    v->SetPosition(cx, cy, false);
    v->SetSize(vw, vh, false);
    v->SetHitRect(0, 0, vw, vh);
    v->LoadStateTexture(0, kPictureFolder, kViewTexture);
    v->SetStateTint(0, kPanelTint);
    return v;
}

UiButton *AddCloseButton(UiWindow *window, const char *name, float x, float y, float w, float h, int32_t texture,
                         int32_t id, int32_t textId)
{
    if (!window || window->GadgetCount() >= kUiWindowGadgetsMax)
        return nullptr;
    UiButton *b = new UiButton(window);
    b->SetName(name);
    b->SetId(id);
    b->SetPosition(x, y, false);
    b->SetSize(w, h, false);
    b->SetHitRect(0, 0, w, h);
    for (int look = 0; look < 3; look++) {
        b->LoadStateTexture(look, kPictureFolder, texture);
        b->SetStateTint(look, look == 0 ? 0xFFA0A0A0u : 0xFFFFFFFFu);
    }
    b->SetPressValue(0.1f);
    b->SetCaptionOffsetY(-3);
    b->SetLookAll(textId, UI_ALIGN_CENTRE, 0, kUiDefaultFont);
    return b;
}

} // namespace

/* ---- The view ---- */

void HelpTextView::Render()
{
    RenderPlain();
    page.Draw();
}

void HelpTextView::Update()
{
    UiOptionGroup::Update();
    page.Update();
}

void HelpTextView::LayoutFile(const char *file)
{
    float left, top;
    ScreenRect(&left, &top, x, y, w, h);
    page.Layout(VirtualX(left) + kInset, VirtualY(top) + kInset, VirtualY(h) - 2 * kInset, VirtualX(w) - 2 * kInset,
                file, true);
}

void HelpTextView::SetArrows(int32_t folder, int32_t upIndex, int32_t downIndex)
{
    MKScene *bank = parent ? parent->GetTextureBank() : nullptr;
    UiServices &s = GetUiServices();
    page.SetScrollArrows(bank ? s.findTexture(bank, folder, (uint32_t)upIndex) : 0,
                         bank ? s.findTexture(bank, folder, (uint32_t)downIndex) : 0);
}

/* ---- The help screen ---- */

void HelpSetScreenFileSource(const char *(*currentFile)())
{
    sHelpScreenFile = currentFile ? currentFile : NoScreenFile;
}

UiButton *HelpAddCloseButton(UiWindow *window, const char *name, float x, float y, float w, float h, int32_t texture,
                             int32_t id, int32_t textId)
{
    return AddCloseButton(window, name, x, y, w, h, texture, id, textId);
}

void HelpScreenBuild(MKScene *bank)
{
    delete sHelpState.window;
    sHelpState = HelpState();
    UiWindow *w = new UiWindow(0, 0, 640, 480);
    sHelpState.window = w;
    w->SetName("help");
    w->SetTextureBank(bank);
    w->SetHandler(HelpScreenHandler);
    UiOptionGroup *backdrop = new UiOptionGroup(w);
    backdrop->SetId(kHelpBackgroundId);
    backdrop->SetPosition(320, 240, false);
    backdrop->SetSize(640, 480, false);
    backdrop->LoadStateTexture(0, kPictureFolder, kViewTexture);
    backdrop->SetStateTint(0, 0x80000000u);
    sHelpState.content = AddView(w, kHelpContentId, 320, 240, 512, 240);
    sHelpState.content->SetArrows(kPictureFolder, kArrowUp, kArrowDown);
    sHelpState.navigation = AddView(w, kHelpNavigationId, 320, 75, 512, 50);
    for (HelpTextView *v : {sHelpState.content, sHelpState.navigation}) {
        v->page.AddTarget(&sHelpState.navigation->page, "NAV_BAR");
        v->page.AddTarget(&sHelpState.content->page, "CONTENT");
        AddPageFonts(v->page);
    }
    HelpAddCloseButton(w, "CLOSE", 586, 57, 16, 14, kCloseTexture, kHelpCloseId, -1);
}

void HelpScreenHandler(UiGadget *gadget)
{
    if (gadget && gadget->GetId() == kHelpCloseId)
        CloseHelp();
}

bool HelpScreenUpdate()
{
    if (!sHelpState.window)
        return false;
    if (sHelpState.open) {
        if (MKKeyPressed[PLAT_KEY_ESCAPE] && !gUiInput.keysTaken) {
            gUiInput.keysTaken = true; // the screen under the help does not answer it too
            CloseHelp();
        }
        sHelpState.window->Update();
    } else if (MKKeyPressed[PLAT_KEY_F1]) {
        sHelpState.open = true;
        sHelpState.navigation->LayoutFile("help\\Nav.txt");
        if (const char *file = sHelpScreenFile())
            sHelpState.content->LayoutFile(file);
        else
            sHelpState.content->page.Clear();
    }
    return sHelpState.open;
}

void HelpScreenDraw()
{
    if (sHelpState.open && sHelpState.window)
        sHelpState.window->Render(kDrawColour);
}

bool HelpIsOpen()
{
    return sHelpState.open;
}

HelpTextView *HelpContentView()
{
    return sHelpState.content;
}

HelpTextView *HelpNavigationView()
{
    return sHelpState.navigation;
}

UiWindow *HelpWindow()
{
    return sHelpState.window;
}

/* ---- The info window ---- */

UiButton *InfoAddCloseButton(UiWindow *window, const char *name, float x, float y, float w, float h, int32_t texture,
                             int32_t id, int32_t textId)
{
    UiButton *b = AddCloseButton(window, name, x, y, w, h, texture, id, textId);
    if (b && (id == kZoomIn || id == kZoomOut)) {
        b->SetFireOnPress(true);
        b->SetPressValue(0);
    }
    return b;
}

UiOptionGroup *InfoAddFramePiece(float x, float y, float w, float h, int32_t texture, bool mirrored)
{
    UiWindow *win = sInfoState.window;
    if (!win || win->GadgetCount() >= kUiWindowGadgetsMax)
        return nullptr;
    UiOptionGroup *g = new UiOptionGroup(win);
    g->SetId(-1);
    g->SetPosition(x, y, false);
    g->SetSize(mirrored ? -w : w, h, false);
    g->LoadStateTexture(0, kPictureFolder, texture);
    return g;
}

/* A frame is three pieces: a top and a bottom edge of one picture (the bottom flipped upside down) and the side
 * piece on the frame's outer side. */
void InfoAddRightFrame(float x, float y, float w, float h)
{
    InfoAddFramePiece(x, y - h / 2, w, kFrameEdge, 18, false);
    if (UiOptionGroup *g = InfoAddFramePiece(x, y + h / 2, w, kFrameEdge, 18, false))
        g->SetSize(w, -kFrameEdge, false);
    InfoAddFramePiece(x + w / 2, y, kFrameEdge, h + kFrameEdge, 17, false);
}

void InfoAddLeftFrame(float x, float y, float w, float h)
{
    InfoAddFramePiece(x, y - h / 2, w, kFrameEdge, 20, false);
    if (UiOptionGroup *g = InfoAddFramePiece(x, y + h / 2, w, kFrameEdge, 20, false))
        g->SetSize(w, -kFrameEdge, false);
    InfoAddFramePiece(x - w / 2, y, kFrameEdge, h + kFrameEdge, 19, true);
}

void InfoWindowBuild(MKScene *bank)
{
    ReleaseInfo();
    UiWindow *w = new UiWindow(0, 0, 640, 480);
    sInfoState.window = w;
    w->SetName("info");
    w->SetTextureBank(bank);
    w->SetBackgroundTexture(2, 0);
    w->SetHandler(InfoWindowHandler);
    w->SetTooltipStyle(5.0f, 1, 10.0f, 28.0f);
    w->SetTooltipBoxTexture(3, 4);
    // The panel under both frames, as the help pages have.
    if (UiOptionGroup *backdrop = InfoAddFramePiece(320, kInfoPictureY, 480 + kFrameEdge, 256 + kFrameEdge,
                                                    kViewTexture, false))
        backdrop->SetStateTint(0, kPanelTint);
    InfoAddRightFrame(432, kInfoPictureY, 256, 256);
    InfoAddLeftFrame(kInfoPictureX, kInfoPictureY, 256, 256);
    UiOptionGroup *picture = new UiOptionGroup(w);
    picture->SetId(kInfoPictureId);
    picture->stockPreview = true;
    sInfoState.picture = picture;
    PlacePicture();
    // Escape closes the window as its close button does.
    w->SetCancelGadget(InfoAddCloseButton(w, "CLOSE", 560, 190 - kInfoLift, 16, 14, kCloseTexture, kInfoCloseId, -1));
    UiServices &s = GetUiServices();
    sInfoState.page.SetScrollArrows(bank ? s.findTexture(bank, kPictureFolder, kArrowUp) : 0,
                                    bank ? s.findTexture(bank, kPictureFolder, kArrowDown) : 0);
    if (sInfoState.page.fontCount == 0)
        AddPageFonts(sInfoState.page);
}

int32_t CatalogueHelpName(const char *id, char *out, size_t size)
{
    if (id == nullptr || id[0] == '\0' || out == nullptr || size == 0)
        return 0;
    for (const char *c = id; *c != '\0'; c++)
        if (!std::isalnum(static_cast<unsigned char>(*c)) && *c != '_' && *c != '-')
            return 0;
    int n = std::snprintf(out, size, "help/%s.txt", id);
    return n > 0 && static_cast<size_t>(n) < size ? 1 : 0;
}

void InfoShow(int32_t handle, const char *file, bool isStock)
{
    if (!sInfoState.window)
        return;
    sInfoState.open = true;
    sInfoState.picture->SetStateTexture(0, handle);
    sInfoState.picture->stockPreview = isStock;
    sInfoState.picture->SetModelPreview(!isStock);
    if (file)
        sInfoState.page.Layout(336, 200 - kInfoLift, 215, 230, file, true);
    else
        sInfoState.page.Clear();
}

bool InfoIsOpen()
{
    return sInfoState.open;
}

void InfoWindowUpdate()
{
    if (!sInfoState.open || !sInfoState.window)
        return;
    sInfoState.window->Update();
    sInfoState.picture->SetAngle(sInfoState.angle);
    sInfoState.angle += kInfoTurnStep;
    if (sInfoState.angle >= 360)
        sInfoState.angle -= 360;
    sInfoState.page.Update();
}

void InfoWindowDraw()
{
    if (!sInfoState.open || !sInfoState.window)
        return;
    // See-through parts of the preview are drawn at once, inside the preview's stencil square; the world's
    // own drawing gets the deferred list back afterwards.
    int deferred = MKGetNoDefer();
    MKSetNoDefer(1);
    sInfoState.window->Render(kDrawColour);
    sInfoState.page.Draw();
    MKSetNoDefer(deferred);
}

void InfoZoomPicture(float factor)
{
    sInfoState.pictureW = std::clamp(sInfoState.pictureW * factor, kInfoPictureMin, kInfoPictureMax);
    sInfoState.pictureH = std::clamp(sInfoState.pictureH * factor, kInfoPictureMin, kInfoPictureMax);
    PlacePicture();
}

void InfoWindowHandler(UiGadget *gadget)
{
    if (!gadget)
        return;
    switch (gadget->GetId()) {
        case kInfoCloseId:
            sInfoState.open = false;
            break;
        case kZoomIn:
            InfoZoomPicture(1.05f);
            break;
        case kZoomOut:
            InfoZoomPicture(0.95f);
            break;
        case kZoomReset:
            sInfoState.pictureW = sInfoState.pictureH = 400;
            InfoZoomPicture(1);
            break;
        default:
            break;
    }
}

UiWindow *InfoWindow()
{
    return sInfoState.window;
}

MarkupPage &InfoPage()
{
    return sInfoState.page;
}

float InfoPictureAngle()
{
    return sInfoState.angle;
}

/* ---- Centred and wrapped text ---- */

namespace {

constexpr uint32_t kMeasureFlags = MK_TEXT_FONT | MK_TEXT_COLOUR | MK_TEXT_CLIP; ///< 0xA1

float TextWidth(const char *text, uint32_t flags)
{
    MKTextDesc d = {};
    d.string = text;
    d.font = kTextFont;
    d.flags = flags;
    return (float)GetUiServices().textWidth(&d);
}

} // namespace

void DrawTextCentred(float x, float y, const char *text)
{
    MKTextDesc d = {};
    d.string = text;
    d.font = kTextFont;
    d.flags = MK_TEXT_FONT | MK_TEXT_COLOUR;
    d.colour = 0xFFFFFFFFu;
    d.x = x - TextWidth(text, MK_TEXT_FONT | MK_TEXT_COLOUR) / 2;
    d.y = y;
    GetUiServices().drawText(&d);
}

int SplitTextAtWidth(std::string &line, std::string &rest, const char *text, float width)
{
    const std::string all = text ? text : "";
    size_t fitted = 0;
    // Every space ends a candidate line, and so does the end of the text: its last word must fit as well.
    for (size_t end = 0; end <= all.size(); end++) {
        if (end < all.size() && all[end] != ' ')
            continue;
        if (TextWidth(all.substr(0, end).c_str(), kMeasureFlags) <= width) {
            fitted = end;
            continue;
        }
        size_t cut = fitted > 0 ? fitted : end; // a first word wider than the line still makes a line
        if (cut >= all.size())
            break;
        line = all.substr(0, cut);
        rest = all.substr(cut);
        return 1;
    }
    line = all;
    rest.clear();
    return 0;
}

void DrawTextWrapped(const char *text, float x, float y, float width)
{
    if (!text)
        return;
    if (TextWidth(text, MK_TEXT_FONT | MK_TEXT_COLOUR) < width) {
        DrawTextCentred(x, y, text);
        return;
    }
    const float step = (float)(int)(GetUiServices().lineHeight(kTextFont) * kMarkupLineStep);
    std::string line, rest, remaining = text;
    for (;;) {
        int cut = SplitTextAtWidth(line, rest, remaining.c_str(), width);
        y += step;
        DrawTextCentred(x, y, line.c_str());
        if (!cut)
            break;
        size_t start = rest.find_first_not_of(' ');
        if (start == std::string::npos)
            break;
        remaining = rest.substr(start);
    }
}

/* ---- Start-up ---- */

void HelpPagesRelease()
{
    delete sHelpState.window;
    sHelpState = HelpState();
    ReleaseInfo();
}
