/** @file furniture_screen.cpp The FURNITURE screen.
 *
 * Three windows: the browser, a row of the catalogue's pictures that slides sideways as it scrolls;
 * its backdrop, shown only with the add tool; and the arrows window with the scroll arrows, the tool
 * buttons, the 2D/3D switch and the camera pads along the bottom. The browser's item count is taken
 * when the screen is built, after the catalogue has loaded. Sizes given in pixels are handed to the
 * gadget layer as value x s, s = 480 / back-buffer height, so they keep their size on tall screens.
 *
 * A caption line under the tool bar (under the browser while it shows) says what a click or a drag does with the
 * tool chosen, naming the item under the pointer, before the click: the 3-D view shows no other sign of it.
 */
#include "railway/world/screens/furniture_screen.h"
#include "railway/world/ui/help_pages.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "railway/scenery/scenic/scenic.h"
#include "railway/world/hud.h"
#include "railway/world/screens/screen_table.h"
#include "railway/world/ui/screen_build.h"
#include "railway/world/ui/ui_services.h"
#include "railway/world/ui/ui_window.h"
#include "railway/world/world.h"

FurnitureScreenState gFurnitureScreen;

namespace {

UiWindow *sBrowserWindow = nullptr;
UiWindow *sBackdropWindow = nullptr;
UiWindow *sArrowsWindow = nullptr;

constexpr int32_t kPage = 3;     ///< the bank's folder of the screen's looks
constexpr int32_t kToolLook = 6; ///< a tool button; its hover look is the next picture
constexpr int32_t kChosenToolLook = 27;
constexpr int32_t kPanelLook = 5;
constexpr float kSlideSpeed = 0.4f;
constexpr float kArrowsTop = 76;                                     ///< pixels: the arrows window's top
constexpr float kCaptionUnderTools = 92, kCaptionUnderBrowser = 168; ///< pixels: the caption line's middle
constexpr float kCaptionWidth = 560, kCaptionHeight = 24;            ///< pixels

/** The frame's buttons as the pointer gave them, before a control took the click. */
struct FrameButtons {
    bool rightPressed = false; ///< the right button went down this frame
};
FrameButtons sFrameButtons;

void NoInfo(uint32_t, const char *, int32_t)
{}

FurnitureScreenHooks DefaultHooks()
{
    return {NoInfo};
}
FurnitureScreenHooks sFurnitureHooks = DefaultHooks();

/** The gadget layer's virtual units in one screen pixel of height: the s of the file's head. */
float UnitsPerPixel()
{
    return ScreenPx(1.0f);
}

template <class T>
T *Add(UiWindow *window, T *gadget)
{
    if (window->GadgetAt(window->GadgetCount() - 1) != gadget) {
        delete gadget;
        return nullptr;
    }
    return gadget;
}

UiWindow *MakeWindow(MKScene *bank, const char *name, float y, float h, void (*handler)(UiGadget *))
{
    UiWindow *w = new UiWindow(0, y, 640, h);
    w->SetName(name);
    w->SetTextureBank(bank);
    if (handler != nullptr) {
        w->SetHandler(handler);
        w->SetTooltipStyle(5.0f, 1, 10.0f, 28.0f);
        w->SetTooltipBoxTexture(3, 4);
    }
    return w;
}

/** Sets a new gadget's id, centre and size, the whole of it clickable, its caption raised. */
template <class T>
T *Place(T *g, int32_t id, float x, float y, float width, float height)
{
    if (g == nullptr)
        return nullptr;
    g->SetId(id);
    g->SetPosition(x, y, false);
    g->SetSize(width, height, false);
    g->SetHitRect(0, 0, width, height);
    g->SetCaptionOffsetY(-3);
    return g;
}

UiOptionGroup *AddPanel(UiWindow *w, int32_t id, float x, float y, float width, float height)
{
    UiOptionGroup *g = Place(Add(w, new UiOptionGroup(w)), id, x, y, width, height);
    if (g != nullptr)
        g->LoadStateTexture(0, kPage, kPanelLook);
    return g;
}

UiButton *AddButton(UiWindow *w, const char *name, int32_t id, float x, float y, float width, float height,
                    int32_t page, int32_t look, int32_t hover, int32_t tooltip)
{
    UiButton *b = Place(Add(w, new UiButton(w)), id, x, y, width, height);
    if (b == nullptr)
        return nullptr;
    b->SetName(name);
    b->LoadStateTexture(0, page, look);
    b->LoadStateTexture(1, page, look + hover);
    b->LoadStateTexture(2, page, look);
    b->SetTooltipId(tooltip);
    return b;
}

void AddToolButton(UiWindow *w, const char *name, int32_t id, float x, int32_t tooltip, int32_t text)
{
    float s = UnitsPerPixel();
    UiButton *b = AddButton(w, name, id, x, -4 * s, 64, 32 * s, kPage, kToolLook, 1, tooltip);
    if (b == nullptr)
        return;
    if (text >= 0)
        b->SetLookAll(text, UI_ALIGN_CENTRE, 0, 2);
    // It answers on its face, the top 20 rows of its picture: the rows below are clear over the strip's items.
    b->SetHitRect(0, 0, 64, 20 * s);
    ScreenCaptionOnFace(b);
}

/** The caption line's middle in the arrows window, by whether the browser shows above it. */
float CaptionY(bool underBrowser)
{
    return ((underBrowser ? kCaptionUnderBrowser : kCaptionUnderTools) - kArrowsTop) * UnitsPerPixel();
}

void BuildCaption(UiWindow *w)
{
    // On a panel of its own, so that it reads over any ground; it takes no pointer from the view.
    UiOptionGroup *caption = ScreenAddGroup(w, FURNITURE_ID_CAPTION, 320, CaptionY(true), ScreenPxWide(kCaptionWidth),
                                            kCaptionHeight * UnitsPerPixel(), kPage, kPanelLook);
    if (caption == nullptr)
        return;
    caption->SetName("CAPTION");
    caption->SetCaption("");
    caption->fitCaption = true;
}

/** The caption line says what a click or a drag does now, under the browser while it shows. */
void UpdateCaption()
{
    UiGadget *caption = sArrowsWindow != nullptr ? sArrowsWindow->FindById(FURNITURE_ID_CAPTION) : nullptr;
    if (caption == nullptr)
        return;
    const ScenicState &scenery = GetScenicState();
    const int32_t item = gApp.furnitureAim.item;
    const char *itemName = item >= 0 && static_cast<uint32_t>(item) < scenery.instanceCount
                               ? GetScenicKindName(scenery.instances[item].kind)
                               : nullptr;
    char words[128];
    FurnitureCaptionText(gFurnitureScreen.tool, itemName, GetScenicKindName(scenery.chosenKind), words, sizeof words);
    if (std::strcmp(caption->GetCaption(), words) != 0)
        caption->SetCaption(words);
    float x = 0.0f;
    caption->GetPosition(&x, nullptr);
    caption->SetPosition(x, CaptionY(gFurnitureScreen.tool == FURNITURE_TOOL_ADD) * UiScreenHeight() / 480.0f, true);
}

/** What a click or a drag does with a tool: the words round the item's name, and the words with no item. */
struct CaptionWords {
    int32_t tool;
    const char *before, *after, *unnamed;
};
// The ROTATE words name the World's step.
static_assert(kFurnitureClickTurn == 15, "the ROTATE caption names the step a click turns");
// clang-format off
constexpr CaptionWords kCaptionWords[] = {
    {FURNITURE_TOOL_ADD, "Click on the table to place the ", "; choose another item above",
     "Choose an item above, then click on the table to place it"},
    {FURNITURE_TOOL_DELETE, "Click to remove the ", "",
     "Point at an item and click to remove it"},
    {FURNITURE_TOOL_MOVE, "Drag the ", " to a new place on the table",
     "Point at an item and drag it to a new place on the table"},
    {FURNITURE_TOOL_ROTATE, "Click to turn the ", " by 15 degrees; drag sideways to turn it freely",
     "Point at an item: a click turns it by 15 degrees, a drag sideways turns it freely"},
};
// clang-format on

/** A catalogue name as it reads inside a sentence: "Barn" becomes "barn", "Post and rail" "post and rail". */
void InSentence(const char *name, char *out, size_t size)
{
    std::snprintf(out, size, "%s", name);
    if (out[0] != '\0' && std::islower(static_cast<unsigned char>(out[1])))
        out[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(out[0])));
}

void BuildArrows(MKScene *bank)
{
    float s = UnitsPerPixel();
    UiWindow *w = MakeWindow(bank, "LAY FURNITURE ARROWS", kArrowsTop * s, 400 * s, FurnitureArrowsClick);
    sArrowsWindow = w;
    AddPanel(w, FURNITURE_ID_LEFT_END, 16, 36 * s, 32, 84 * s);
    AddPanel(w, FURNITURE_ID_RIGHT_END, 624, 36 * s, 32, 84 * s);
    // The pointer between the pads is the interface's, as it is over the strip's panels.
    const ScreenPadBackdrop padBackdrop = {w, FURNITURE_ID_PAD_BAR, true};
    ScreenAddCameraPads(w, {FURNITURE_ID_PAD_MOVE, FURNITURE_ID_PAD_PAN, FURNITURE_ID_PAD_ZOOM}, FURNITURE_ID_PAD_HOME,
                        480 - 100 * s, SCREEN_PADS_BY_HEIGHT, false, &padBackdrop);
    const struct {
        const char *name;
        int32_t id;
        float x;
        int32_t look, tooltip;
    } arrows[] = {{"PAINTNEXT", FURNITURE_ID_SCROLL_BACK, 15, 8, 59},
                  {"PAINTPREV", FURNITURE_ID_SCROLL_FORWARD, 624, 9, 60}};
    for (const auto &a : arrows) {
        UiButton *b = AddButton(w, a.name, a.id, a.x, 24 * s, 32, 63 * s, kPage, a.look, 0, a.tooltip);
        if (b == nullptr)
            continue;
        b->SetFireOnPress(true);
        b->SetStateTint(0, 0xFF808080u);
        // The picture spans half the button's height, in the middle: the arrow answers there, and the ADD button
        // in the corner above it keeps its own face.
        b->SetUvRect(0, -0.5f, 1, 1.5f);
        b->SetHitRect(0, 63 * s / 4, 32, 63 * s / 2);
    }
    AddToolButton(w, "ADD", FURNITURE_ID_ADD, 40, 90, 89);
    AddToolButton(w, "DELETE", FURNITURE_ID_DELETE, 104, 92, 91);
    AddToolButton(w, "ROTATE", FURNITURE_ID_ROTATE, 168, 94, 93);
    AddToolButton(w, "MOVE", FURNITURE_ID_MOVE, 232, 96, 95);
    AddToolButton(w, "2D", FURNITURE_ID_VIEW, 576, 96, -1);
    if (UiGadget *view = w->FindById(FURNITURE_ID_VIEW))
        view->SetCaption("3D");
    if (UiGadget *add = w->FindById(FURNITURE_ID_ADD))
        add->LoadStateTexture(0, kPage, kChosenToolLook);
    BuildCaption(w);
}

void BuildBrowser(MKScene *bank)
{
    float s = UnitsPerPixel(), width = UiScreenWidth() > 0 ? UiScreenWidth() : 640.0f;
    UiWindow *w = MakeWindow(bank, "LAY FURNITURE", 88 * s, 120 * s, FurnitureItemClick);
    sBrowserWindow = w;
    float size = 80.0f * 640.0f / width;
    for (int32_t k = 0; k < gFurnitureScreen.itemCount; k++) {
        UiOptionButton *b = Add(w, new UiOptionButton(w));
        if (b == nullptr)
            break;
        b->SetId(k);
        b->SetGroup(kFurnitureItemGroup);
        for (int look = 0; look < 3; look++)
            b->SetStateTexture(look, static_cast<int32_t>(GetScenicKindPicture(static_cast<uint32_t>(k))));
        b->SetPosition(6.0f * width / 640.0f + gFurnitureScreen.spacing * static_cast<float>(k + 1), 18 * s, false);
        b->SetSize(size, 80 * s, false);
        b->SetBaseSize(size, 80 * s);
        b->SetHitRect(0, 0, size * 0.8f, 80 * s * 0.8f);
        b->SetAnimation(1);
        b->SetScaleRange(0.6f, 0.8f);
        b->SetTooltipText(GetScenicKindName(static_cast<uint32_t>(k)));
    }
}

void BuildBackdrop(MKScene *bank)
{
    float s = UnitsPerPixel();
    sBackdropWindow = MakeWindow(bank, "LAY FURNITURE", 88 * s, 400 * s, nullptr);
    AddPanel(sBackdropWindow, FURNITURE_ID_BACKDROP, 320, 24 * s, 640, 84 * s);
}

void SetGadgetVisible(UiWindow *w, int32_t id, bool visible)
{
    if (w == nullptr)
        return;
    if (UiGadget *g = w->FindById(id))
        g->SetVisible(visible);
}

/** Shows or hides the browser's items and arrow backings; the camera pads always show. */
void ShowBrowser(bool visible)
{
    if (sBrowserWindow != nullptr)
        for (int i = 0; i < sBrowserWindow->GadgetCount(); i++)
            sBrowserWindow->GadgetAt(i)->SetVisible(visible);
    SetGadgetVisible(sArrowsWindow, FURNITURE_ID_LEFT_END, visible);
    SetGadgetVisible(sArrowsWindow, FURNITURE_ID_RIGHT_END, visible);
    for (int32_t id = FURNITURE_ID_PAD_MOVE; id <= FURNITURE_ID_PAD_BAR; id++)
        SetGadgetVisible(sArrowsWindow, id, true);
}

/** Chooses a tool: its button shows as chosen and the other three as plain. */
void ChooseTool(int32_t tool, uint32_t category, int32_t chosenId)
{
    SetScenicCategory(category);
    gFurnitureScreen.tool = tool;
    ShowBrowser(tool == FURNITURE_TOOL_ADD);
    for (int32_t id : {FURNITURE_ID_ADD, FURNITURE_ID_DELETE, FURNITURE_ID_MOVE, FURNITURE_ID_ROTATE})
        if (UiGadget *g = sArrowsWindow != nullptr ? sArrowsWindow->FindById(id) : nullptr)
            g->LoadStateTexture(0, kPage, id == chosenId ? kChosenToolLook : kToolLook);
}

int32_t ScrollLimit()
{
    return gFurnitureScreen.itemCount - static_cast<int32_t>(gFurnitureScreen.shown);
}

void Scroll(int32_t by)
{
    gFurnitureScreen.scroll += by;
    if (sBrowserWindow == nullptr)
        return;
    float x = -(UiScreenWidth() * 0.0015625f * gFurnitureScreen.spacing * static_cast<float>(gFurnitureScreen.scroll));
    float ignored = 0.0f, y = 0.0f;
    sBrowserWindow->GetPosition(&ignored, &y);
    sBrowserWindow->SlideTo(x, y, kSlideSpeed);
}

void Destroy(UiWindow *&w)
{
    delete w;
    w = nullptr;
}

void HudFurnitureBuild(MKScene *bank)
{
    FurnitureScreenBuild(bank);
}
} // namespace

FurnitureScreenHooks &GetFurnitureScreenHooks()
{
    return sFurnitureHooks;
}
void ResetFurnitureScreenHooks()
{
    sFurnitureHooks = DefaultHooks();
}

void FurnitureCaptionText(int32_t tool, const char *item, const char *chosen, char *out, size_t size)
{
    if (out == nullptr || size == 0)
        return;
    out[0] = '\0';
    const CaptionWords *words = nullptr;
    for (const CaptionWords &w : kCaptionWords)
        if (w.tool == tool)
            words = &w;
    if (words == nullptr)
        return;
    // ADD names the item it places; the other tools the item they act on.
    const char *subject = tool == FURNITURE_TOOL_ADD ? chosen : item;
    char name[64] = "";
    InSentence(subject != nullptr ? subject : "", name, sizeof name);
    if (name[0] != '\0')
        std::snprintf(out, size, "%s%s%s", words->before, name, words->after);
    else
        std::snprintf(out, size, "%s", words->unnamed);
}

uint8_t FurnitureItemsShown(float screenWidth)
{
    float n = (screenWidth - 60.0f) * 0.013888889f;
    return static_cast<uint8_t>(std::clamp(n, 1.0f, 255.0f));
}

void FurnitureScreenBuild(MKScene *bank)
{
    FurnitureScreenRelease();
    FurnitureScreenState &f = gFurnitureScreen;
    f.shown = FurnitureItemsShown(UiScreenWidth());
    f.spacing = 580.0f / static_cast<float>(f.shown);
    f.itemCount = static_cast<int32_t>(std::min<uint32_t>(GetScenicKindCount(), kUiWindowGadgetsMax));
    f.scroll = 0;
    f.tool = FURNITURE_TOOL_ADD;
    BuildBrowser(bank);
    BuildBackdrop(bank);
    BuildArrows(bank);
}

void FurnitureScreenUpdate(const WorldInput &)
{
    if (sArrowsWindow == nullptr || sBrowserWindow == nullptr)
        return;
    FurnitureScreenState &f = gFurnitureScreen;
    // A control that takes a click clears the frame's button flags: read them first.
    sFrameButtons.rightPressed = gUiInput.rightPressed;
    sArrowsWindow->Update();
    SetGadgetVisible(sArrowsWindow, FURNITURE_ID_SCROLL_BACK, f.scroll > 0 && f.tool == FURNITURE_TOOL_ADD);
    SetGadgetVisible(sArrowsWindow, FURNITURE_ID_SCROLL_FORWARD,
                     f.scroll < ScrollLimit() && f.tool == FURNITURE_TOOL_ADD);
    ScreenSteerByPad(sArrowsWindow, {FURNITURE_ID_PAD_MOVE, FURNITURE_ID_PAD_PAN, FURNITURE_ID_PAD_ZOOM});
    UpdateCaption();
    sBrowserWindow->Update();
    UiGadget *item = sBrowserWindow->GetHoveredGadget();
    if (sFrameButtons.rightPressed && item != nullptr)
        FurnitureItemClick(item);
}

void FurnitureScreenDraw()
{
    if (sArrowsWindow == nullptr || sBrowserWindow == nullptr)
        return;
    if (gFurnitureScreen.tool == FURNITURE_TOOL_ADD)
        ScreenDrawWindow(sBackdropWindow, kFurnitureWindowColour);
    sBrowserWindow->Render(kFurnitureWindowColour);
    sArrowsWindow->Render(kFurnitureWindowColour);
    // Where the chosen item would not fit, the preview in the view shows it in the refusal colour and this says why.
    const FurnitureAim &aim = gApp.furnitureAim;
    if (aim.shown && aim.refusal != nullptr)
        ScreenDrawPointerCaption(aim.refusal, true);
}

bool FurnitureScreenTooltips()
{
    return ScreenDrawTooltip({sArrowsWindow, sBrowserWindow});
}

void FurnitureItemClick(UiGadget *gadget)
{
    if (gadget == nullptr || gadget->GetId() < 0)
        return;
    uint32_t kind = static_cast<uint32_t>(gadget->GetId());
    if (!gUiInput.rightPressed) {
        SelectScenicKind(kind);
        return;
    }
    const ScenicKind *k = GetScenicKind(kind);
    char name[64];
    if (k == nullptr)
        return;
    char id[kScenicIdSize + 1] = {};
    std::memcpy(id, k->id, kScenicIdSize);
    if (CatalogueHelpName(id, name, sizeof name))
        sFurnitureHooks.infoShow(GetScenicKindModel(kind), name, 0);
}

void FurnitureArrowsClick(UiGadget *gadget)
{
    FurnitureScreenState &f = gFurnitureScreen;
    switch (gadget != nullptr ? gadget->GetId() : -1) {
        case FURNITURE_ID_SCROLL_BACK:
            if (f.scroll > 0)
                Scroll(-1);
            break;
        case FURNITURE_ID_SCROLL_FORWARD:
            if (f.scroll < ScrollLimit())
                Scroll(1);
            break;
        case FURNITURE_ID_ADD:
            ChooseTool(FURNITURE_TOOL_ADD, SCENIC_TOOL_PLACE, FURNITURE_ID_ADD);
            break;
        case FURNITURE_ID_DELETE:
            ChooseTool(FURNITURE_TOOL_DELETE, SCENIC_TOOL_DELETE, FURNITURE_ID_DELETE);
            break;
        case FURNITURE_ID_MOVE:
            ChooseTool(FURNITURE_TOOL_MOVE, SCENIC_TOOL_MOVE, FURNITURE_ID_MOVE);
            break;
        case FURNITURE_ID_ROTATE:
            ChooseTool(FURNITURE_TOOL_ROTATE, SCENIC_TOOL_ROTATE, FURNITURE_ID_ROTATE);
            break;
        case FURNITURE_ID_SELECT:
            SetScenicCategory(SCENIC_TOOL_SELECT);
            break;
        case FURNITURE_ID_PAD_HOME:
            ScreenGoHome();
            break;
        case FURNITURE_ID_VIEW:
            f.overhead = f.overhead ? 0u : 1u;
            gadget->SetCaption(f.overhead ? "2D" : "3D");
            break;
        default:
            break;
    }
}

uint32_t FurnitureOverhead()
{
    return gFurnitureScreen.overhead;
}
UiWindow *FurnitureBrowserWindow()
{
    return sBrowserWindow;
}
UiWindow *FurnitureBackdropWindow()
{
    return sBackdropWindow;
}
UiWindow *FurnitureArrowsWindow()
{
    return sArrowsWindow;
}

void FurnitureScreenRelease()
{
    Destroy(sBrowserWindow);
    Destroy(sBackdropWindow);
    Destroy(sArrowsWindow);
}

void InstallFurnitureScreen()
{
    GetHudScreenHooks().build[HUD_SCREEN_FURNITURE] = HudFurnitureBuild;
    ScreenEntry &row = GetScreenTable()[SCREEN_FURNITURE];
    row.update = FurnitureScreenUpdate;
    row.draw = FurnitureScreenDraw;
    row.tooltips = FurnitureScreenTooltips;
}
