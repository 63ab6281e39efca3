/** @file hud.cpp The program's user-interface object.
 *
 * Once a frame, after the 3-D world, HudDraw copies the frame's input into the click flags every screen
 * control reads, clears the flag that a control holds the pointer and runs the help pages or the
 * current screen mode. The panel tree below is the earlier interface design: it is built and kept as
 * records (the World shows, marks and toggles panels), but nothing draws it or sends it pointer input.
 */
#include "railway/world/hud.h"

#include <cstdio>
#include <cstring>

#include "engine/core/mk_device.h"
#include "engine/core/mk_log.h"
#include "engine/core/mk_sound.h"
#include "engine/scene/mk_scene.h"
#include "engine/scene/mk_text.h"
#include "railway/world/ui/help_pages.h"
#include "railway/world/ui/pointer.h"
#include "railway/world/ui/ui_gadget.h"
#include "railway/world/ui/ui_services.h"
#include "railway/world/world.h"
#include "railway/world/world_ui_local.h"

// Routes the World's interface calls to whatever screens have been hooked in, and keeps the panel
// records beside them. Screen modules write functions into one shared hook table, which starts out
// filled with do-nothing functions. They must do so before the Hud is created, because loading it
// calls the build hooks at once with the frontend scene. HudBuild then makes panels, labels inside
// panels and buttons inside labels, in that order. HudDraw passes each frame's input through
// gUiInput to the hooked screens, and the WorldUiLocal methods at the end forward to the free
// functions here.
MKScene *gFrontendScene = nullptr;

namespace {

void NoBuild(MKScene *)
{}
void Nothing()
{}
void NoInput(const WorldInput &)
{}
// Answering 0 by default sends HudDraw down its screen-mode branch when no help pages are
// installed.
uint32_t NotOpen()
{
    return 0;
}
void NoMode(uint32_t)
{}
void NoTip(int32_t)
{}

// Gives the hooks callable functions so that HudDraw, Load and the callbacks can call them without
// a null test. An installer must therefore put in a real function, not null.
HudScreenHooks DefaultHooks()
{
    HudScreenHooks h;
    for (auto &b : h.build)
        b = NoBuild;
    h.helpUpdate = Nothing;
    h.helpIsOpen = NotOpen;
    h.helpDraw = Nothing;
    h.screenModeUpdate = NoInput;
    h.screenModeDraw = Nothing;
    h.setWorldMode = NoMode;
    h.setModeSubState = NoMode;
    h.resetLayout = Nothing;
    h.showTip = NoTip;
    h.hideTip = Nothing;
    return h;
}

HudScreenHooks sHudHooks = DefaultHooks();

/** The main tabs of panel 3. */
struct MainTab {
    const char *texture;
    // Handed to setWorldMode on a click, and compared in OnMainTab to find the current tab.
    uint32_t mode;
    float x, w, h, textWidth;
    int32_t tip;
};

// The order matters: OnMainTab pairs entry i with child i of the tab label, which HudBuild fills
// by walking this array. Mode 6, for example, lights child 4, the track tab.
const MainTab kMainTabs[] = {
    {"HUD\\menu\\mainTab", 0, 25, 64, 32, 45, 12},    {"HUD\\menu\\locationTab", 13, 72, 128, 32, 69, 5},
    {"HUD\\menu\\tabletab", 10, 143, 64, 32, 55, 6},  {"HUD\\menu\\terraformtab", 1, 200, 128, 32, 82, 7},
    {"HUD\\menu\\trackTab", 6, 284, 64, 32, 64, 8},   {"HUD\\menu\\furnituretab", 4, 350, 128, 32, 90, 9},
    {"HUD\\menu\\trainsTab", 5, 442, 64, 32, 66, 10}, {"HUD\\menu\\controlTab", 14, 510, 128, 32, 64, 11},
};
constexpr int kMainTabCount = (int)(sizeof(kMainTabs) / sizeof(kMainTabs[0]));
constexpr int kHelpPanel = 21;        ///< toggled by the Help button
constexpr float kLabelArrowRoom = 32; ///< a label's size less this is where its arrows start

// Callers cast the World's unsigned panel numbers to int, so the range test has to refuse negative
// values too. An empty slot counts as no panel.
bool PanelOk(const Hud *hud, int panel)
{
    return hud && panel >= 0 && panel < kHudPanels && hud->panels[panel];
}

void Undim(intptr_t widget)
{
    reinterpret_cast<HudWidget *>(widget)->dimmed = false;
}

void Dim(intptr_t widget)
{
    reinterpret_cast<HudWidget *>(widget)->dimmed = true;
}

void ScrollBackCb(intptr_t label)
{
    reinterpret_cast<HudLabel *>(label)->ScrollBack();
}

void ScrollForwardCb(intptr_t label)
{
    reinterpret_cast<HudLabel *>(label)->ScrollForward();
}

// Flips the help panel and tells the screen mode: 21 as the sub-state when it is now shown, 0 when
// it is now hidden. Without a panel in that slot nothing changes.
void ToggleHelp(intptr_t hudPointer)
{
    Hud *hud = reinterpret_cast<Hud *>(hudPointer);
    if (!PanelOk(hud, kHelpPanel))
        return;
    HudPanel *p = hud->panels[kHelpPanel];
    p->shown = !p->shown;
    sHudHooks.setModeSubState(p->shown ? kHelpPanel : 0);
}

void ShowTipCb(intptr_t tip)
{
    sHudHooks.showTip((int32_t)tip);
}

void HideTipCb(intptr_t)
{
    sHudHooks.hideTip();
}

void NewLayout(intptr_t)
{
    sHudHooks.resetLayout();
}

} // namespace

// Returns the live table, so an assignment takes effect at the next call through it. The build
// hooks are the exception: they are called from Hud::Load, so changing them later builds nothing
// until another load.
HudScreenHooks &GetHudScreenHooks()
{
    return sHudHooks;
}

void ResetHudScreenHooks()
{
    sHudHooks = DefaultHooks();
}

/* ---- Widgets ---- */

HudWidget::HudWidget(HudWidget *ownerWidget) : owner(ownerWidget)
{
    // Taken when the widget is made; MeasureCaption measures with it, so the application's fonts
    // have to be set up first.
    font = gApp.fonts[0];
}

// Absolute coordinates are worked out here once from the owner's, e.g. an owner at absY 14 and y 0
// give 14. Place the owner first: moving it later does not move its children.
void HudWidget::SetPosition(float x, float y)
{
    relX = x;
    relY = y;
    absX = (owner ? owner->absX : 0) + x;
    absY = (owner ? owner->absY : 0) + y;
}

// Null text becomes an empty caption and long text is cut to the buffer. Set contentKind
// beforehand, as it decides here whether the caption is also passed to NullHook.
void HudWidget::SetCaption(const char *text)
{
    snprintf(caption, sizeof(caption), "%s", text ? text : "");
    if (contentKind == 1 || contentKind == 3)
        NullHook(reinterpret_cast<intptr_t>(caption));
}

// Overwrites width as well as measuredW, so call it after SetCaption and before any placement that
// depends on the width.
void HudWidget::MeasureCaption(float margin)
{
    MKTextDesc d = {};
    d.string = caption;
    d.font = font;
    d.flags = MK_TEXT_FONT | MK_TEXT_PIXELS;
    width = measuredW = (float)GetUiServices().textWidth(&d) + margin;
}

// The right and bottom edges are outside, so two widgets side by side do not both claim the shared
// edge, and a widget of zero width contains no point.
bool HudWidget::Contains(float x, float y) const
{
    return x >= absX && x < absX + width && y >= absY && y < absY + height;
}

// The container owns the children it accepted; a caller must not delete one after AddChild
// returned 1.
HudContainer::~HudContainer()
{
    for (int i = 0; i < childCount; i++)
        delete children[i];
}

// Returns 0 for a null child or a full container and does not take ownership then, which is why
// AddButton deletes the refused widget itself.
int HudContainer::AddChild(HudWidget *child)
{
    if (!child || childCount >= kHudChildrenMax) {
        MKPrintf(3, "HUD container full: child \"%s\" refused\n", child ? child->caption : "");
        return 0;
    }
    child->indexInOwner = childCount;
    children[childCount++] = child;
    return 1;
}

// With the pointer inside, the children are run whatever their own bounds, leaving the finer test
// to them. With it outside, their deselect callbacks are called on every run, not just when the
// pointer leaves, so such a callback must bear repetition.
int HudContainer::Run()
{
    if (Contains(gUiInput.x, gUiInput.y)) {
        for (int i = 0; i < childCount; i++)
            children[i]->Run();
        hovered = true;
        return 1;
    }
    for (int i = 0; i < childCount; i++) {
        children[i]->hovered = false;
        children[i]->CallDeselect();
    }
    hovered = false;
    return 1;
}

void HudContainer::ShowAll(bool show)
{
    for (int i = 0; i < childCount; i++)
        children[i]->shown = show;
}

void HudButton::CallDeselect()
{
    if (onDeselect)
        onDeselect(deselectArg);
}

HudLabel::~HudLabel()
{
    // The arrows are kept outside children[], so the base destructor does not reach them. They may
    // still be null, which delete accepts.
    delete arrows[0];
    delete arrows[1];
}

int HudLabel::Run()
{
    HudContainer::Run();
    // The base run covers children[] alone, so the arrows are run here, using the hovered flag it
    // has just set.
    if (hovered)
        for (HudButton *a : arrows)
            if (a)
                a->Run();
    return 1;
}

// Adds up the children's sizes until one no longer fits, then makes the two scroll arrows. In a
// label 400 wide the room is 368: children 150 wide bring used to 150 and 300, the third would
// make 450, so visibleCount becomes 2. The third child is still added. Set noArrows before adding
// children, as the decision is taken here.
int HudLabel::AddChild(HudWidget *child)
{
    // Left to the base class, which logs and refuses, before the refused child can change the sum
    // or cause arrows to be made.
    if (!child || childCount >= kHudChildrenMax)
        return HudContainer::AddChild(child);
    if (!noArrows && !arrowsMade) {
        // With fit set, measuredW must be known before the child is added. AddButton adds its
        // button before returning it, so a measuredW set on the result comes too late for this
        // sum.
        float size = vertical ? child->height : (fit ? child->measuredW : child->width);
        float room = (vertical ? height : width) - kLabelArrowRoom;
        if (used + size > room) {
            visibleCount = childCount;
            static const char *const names[2][2] = {{"HUD\\menu\\arrowleft", "HUD\\menu\\arrowright"},
                                                    {"HUD\\up", "HUD\\down"}};
            for (int i = 0; i < 2; i++) {
                HudButton *a = new HudButton(this);
                a->clickKind = 6;
                a->contentKind = 1;
                a->SetCaption(names[vertical ? 1 : 0][i]);
                NullHook(reinterpret_cast<intptr_t>("HUD\\tabbar"));
                a->onClick = i == 0 ? ScrollBackCb : ScrollForwardCb;
                a->clickArg = reinterpret_cast<intptr_t>(this);
                arrows[i] = a;
            }
            arrowsMade = true;
        } else {
            used += size;
        }
    }
    return HudContainer::AddChild(child);
}

void HudLabel::ScrollBack()
{
    firstVisible = firstVisible > 0 ? firstVisible - 1 : 0;
}

// Stops when the last child is in the visible run: with 5 children and 2 visible the last start is
// 3. If there are fewer children than visible places, the start stays at 0.
void HudLabel::ScrollForward()
{
    int32_t last = childCount - visibleCount;
    firstVisible = firstVisible + 1 <= last ? firstVisible + 1 : (last > 0 ? last : 0);
}

HudPanel::~HudPanel()
{
    for (int i = 0; i < childCount; i++)
        delete children[i];
}

int HudPanel::AddChild(HudWidget *child)
{
    if (!child || childCount >= kHudChildrenMax) {
        MKPrintf(3, "HUD panel full: child refused\n");
        return 0;
    }
    child->indexInOwner = childCount;
    children[childCount++] = child;
    return 1;
}

// Without exclusive the other children keep their selection. An index matching no child is still
// stored in selectedChild, and with exclusive it clears the selection of the children.
void HudPanel::SelectChild(int32_t index, bool exclusive)
{
    for (int i = 0; i < childCount; i++)
        if (i == index)
            children[i]->selected = true;
        else if (exclusive)
            children[i]->selected = false;
    selectedChild = index;
}

/* ---- The HUD ---- */

Hud::~Hud()
{
    for (HudPanel *&p : panels) {
        delete p;
        p = nullptr;
    }
}

// A scene that fails to load leaves gFrontendScene null, and the build hooks are called all the
// same, so they have to cope with a null scene.
void Hud::Load()
{
    MKScene *scene = nullptr;
    gFrontendScene = MKSceneLoad("scenes\\frontend.msf", &scene) ? scene : nullptr;
    menuBank = MKSoundBankLoad("sounds\\menu.mhw", 0);
    for (auto build : sHudHooks.build)
        build(gFrontendScene);
}

/** Places a new widget and gives it its colour. */
static void Lay(HudWidget *widget, float x, float y, float w, float h, uint32_t colour)
{
    widget->SetPosition(x, y);
    widget->width = w;
    widget->height = h;
    widget->normalColour = widget->hoverColour = colour;
}

// Replaces a panel already in the slot and deletes it with its children, so pointers to the old
// panel or its widgets are dead afterwards. Returns null for a null Hud or a number out of range.
HudPanel *AddPanel(Hud *hud, int panel, float x, float y, float w, float h, uint32_t colour)
{
    if (!hud || panel < 0 || panel >= kHudPanels)
        return nullptr;
    delete hud->panels[panel];
    HudPanel *p = new HudPanel(hud);
    Lay(p, x, y, w, h, colour);
    hud->panels[panel] = p;
    return p;
}

// The label's place among the panel's children follows the order of these calls, and AddButton
// finds it by that index. Returns null when the panel is missing or full.
HudLabel *AddLabel(Hud *hud, int panel, float x, float y, float w, float h, const char *text, uint32_t colour,
                   bool shown)
{
    if (!PanelOk(hud, panel))
        return nullptr;
    HudPanel *p = hud->panels[panel];
    HudLabel *l = new HudLabel(p);
    Lay(l, x, y, w, h, colour);
    l->shown = shown;
    l->SetCaption(text);
    if (!p->AddChild(l)) {
        delete l;
        return nullptr;
    }
    return l;
}

// The child argument is the index of a label in the panel, not of the new button. A bad index, a
// child that is not a label or a full label gives null, so callers that go on to change the button
// test for it.
HudButton *AddButton(Hud *hud, int panel, int child, float x, float y, float w, float h, uint32_t colour,
                     HudCallback click, intptr_t argument, uint32_t clickKind, uint32_t contentKind, const char *text)
{
    if (!PanelOk(hud, panel) || child < 0 || child >= hud->panels[panel]->childCount)
        return nullptr;
    HudLabel *label = dynamic_cast<HudLabel *>(hud->panels[panel]->children[child]);
    if (!label)
        return nullptr;
    HudButton *b = new HudButton(label);
    Lay(b, x, y, w, h, colour);
    b->onClick = click;
    b->clickArg = argument;
    b->clickKind = clickKind;
    // Has to come before SetCaption, which reads it.
    b->contentKind = contentKind;
    b->SetCaption(text);
    if (!label->AddChild(b)) {
        delete b;
        return nullptr;
    }
    return b;
}

// Hides the other panels except the question panel, which can thus stay up over any of them. A
// missing panel leaves things as they were; the result is 1 either way.
int ShowPanel(Hud *hud, int panel)
{
    if (!PanelOk(hud, panel))
        return 1;
    for (int i = 0; i < kHudPanels; i++)
        if (hud->panels[i] && i != kHudQuestionPanel)
            hud->panels[i]->shown = false;
    hud->panels[panel]->shown = true;
    hud->currentPanel = panel;
    return 1;
}

// Shows a panel without hiding the others and marks it to be run by the next HudDraw. That call
// clears the mark, so a caller that wants the panel run on each frame repeats this.
int SetPanelVisible(Hud *hud, int panel)
{
    if (!PanelOk(hud, panel))
        return 1;
    hud->panels[panel]->shown = true;
    hud->visible[panel] = 1;
    return 1;
}

// The world mode is set first and does not depend on the panels. The tabs are then found as child
// 1 of panel 3, the second label HudBuild adds there.
void OnMainTab(intptr_t mode)
{
    sHudHooks.setWorldMode((uint32_t)mode);
    Hud *hud = gApp.hud;
    if (!PanelOk(hud, 3) || hud->panels[3]->childCount < 2)
        return;
    HudLabel *tabs = dynamic_cast<HudLabel *>(hud->panels[3]->children[1]);
    for (int i = 0; tabs && i < tabs->childCount && i < kMainTabCount; i++) {
        HudButton *tab = dynamic_cast<HudButton *>(tabs->children[i]);
        if (!tab)
            continue;
        bool current = kMainTabs[i].mode == (uint32_t)mode;
        // The current tab loses its deselect callback so that it stays bright when the pointer
        // leaves it; the others get theirs back. The argument set by HudBuild is kept throughout.
        tab->onDeselect = current ? nullptr : Dim;
        tab->dimmed = !current;
    }
}

// Positions come from the screen size at the time of the call, so a later change of size needs
// another build; AddPanel then replaces the old panels. The Hud must not be null, since the first
// panel is used without a test.
int HudBuild(Hud *hud)
{
    const float W = g_mkDevice.screenWidth, H = g_mkDevice.screenHeight;

    // Centred: on a screen of 800 by 600 it stands at (200, 200) and measures 400 by 200.
    AddPanel(hud, 1, W / 4, (H - 200) / 2, W / 2, 200, kHudColour)->number = 7;
    NullHook(reinterpret_cast<intptr_t>("HUD\\tabbar"));
    HudLabel *l = AddLabel(hud, 1, 0, 0, W / 2, 200, "", kHudColour, true);
    l->noArrows = true;
    AddButton(hud, 1, 0, 0, l->height / 2 - 30, W / 2, 75, kHudColour, nullptr, 0, 2, 0, "");

    AddPanel(hud, 2, 0, 33, W, H - 120, kHudColour);
    l = AddLabel(hud, 2, 0, 0, W, 33, "", kHudColour, true);
    l->noArrows = true;
    AddButton(hud, 2, 0, 0, 0, W, 33, kHudColour, nullptr, 0, 2, 1, "hud\\blackTab");
    HudButton *help = AddButton(hud, 2, 0, 0, 0, 0, 33, kHudColour, ToggleHelp, reinterpret_cast<intptr_t>(hud), 2, 0,
                                "Help");
    if (help) {
        // The button was made with no width, as it is known only after measuring. With W 800 and a
        // caption 40 wide, the width is 55 and the button goes to x 742, 3 short of the right
        // edge.
        help->MeasureCaption(15);
        help->SetPosition(W - help->width - 3, 0);
        help->onSelect = ShowTipCb;
        help->selectArg = 1;
        help->onDeselect = HideTipCb;
        help->tipNumber = 1;
        NullHook(reinterpret_cast<intptr_t>("HUD\\menu\\subtabdim"));
        NullHook(reinterpret_cast<intptr_t>("HUD\\menu\\subtabbright"));
    }
    l = AddLabel(hud, 2, 0, 26, W, 66, "", kHudColour, true);
    NullHook(reinterpret_cast<intptr_t>("HUD\\location\\dimtabbar"));
    AddButton(hud, 2, 1, 0, 0, 150, 70, kHudColour, NewLayout, 0, 2, 0, "New");
    NullHook(reinterpret_cast<intptr_t>("\\HUD\\menu\\new"));
    AddButton(hud, 2, 1, 150, 0, 150, 70, kHudColour, OnMainTab, WORLD_QUIT_QUESTION, 2, 0, "Quit");
    NullHook(reinterpret_cast<intptr_t>("\\HUD\\menu\\quit"));
    l = AddLabel(hud, 2, 0, H - 64, W, 33, "", kHudColour, true);
    l->noArrows = true;
    AddButton(hud, 2, 2, 0, 0, W, 33, kHudColour, nullptr, 0, 2, 1, "HUD\\blacktab");

    AddPanel(hud, 3, 0, 0, W, 120, kHudColour);
    l = AddLabel(hud, 3, 0, 0, W, 31, "", kHudColour, true);
    l->noArrows = true;
    AddButton(hud, 3, 0, 0, 0, W, 31, kHudColour, nullptr, 0, 2, 1, "HUD\\corvellbar");
    l = AddLabel(hud, 3, 0, 14, W, 19, "", kHudColour, true);
    l->noArrows = true;
    for (int i = 0; i < kMainTabCount; i++) {
        const MainTab &t = kMainTabs[i];
        HudButton *tab = AddButton(hud, 3, 1, t.x, 0, t.w, t.h, kHudColour, OnMainTab, t.mode, 2, 1, t.texture);
        if (!tab)
            continue;
        tab->style = 2;
        tab->measuredW = t.textWidth;
        tab->tipNumber = t.tip;
        tab->onSelect = Undim;
        tab->selectArg = reinterpret_cast<intptr_t>(tab);
        tab->onDeselect = Dim;
        tab->deselectArg = reinterpret_cast<intptr_t>(tab);
        tab->selected = i == 0;
    }

    AddPanel(hud, kHudQuestionPanel, (W - 400) / 2, (H - 100) / 2, 400, 100, kHudColour)->shown = false;
    l = AddLabel(hud, kHudQuestionPanel, 0, 0, 400, 100, "", kHudColour, true);
    l->noArrows = true;
    AddButton(hud, kHudQuestionPanel, 0, 0, 35, 400, 50, kHudColour, nullptr, 0, 2, 0, "");

    // Comes after the panels are made, as it hides those that exist at the time of the call.
    ShowPanel(hud, 2);
    return 1;
}

int HudDraw(Hud *hud, const WorldInput &in)
{
    // Sets up flat drawing over the finished world: no lighting or depth, alpha blending, and
    // texture times vertex colour from stage 0 alone. The states are not put back, so whatever
    // draws next must set its own.
    MKSetRenderState(GFX_RS_LIGHTING, 0);
    MKSetRenderState(GFX_RS_ZENABLE, 0);
    MKSetRenderState(GFX_RS_ZWRITEENABLE, 0);
    MKSetRenderState(GFX_RS_CULLMODE, 1);
    MKSetRenderState(GFX_RS_ALPHABLENDENABLE, 1);
    MKSetRenderState(GFX_RS_SRCBLEND, GFX_BLEND_SRCALPHA);
    MKSetRenderState(GFX_RS_DESTBLEND, GFX_BLEND_INVSRCALPHA);
    MKSetTextureStageState(0, GFX_TSS_COLOROP, GFX_TOP_MODULATE);
    MKSetTextureStageState(0, GFX_TSS_COLORARG1, GFX_TA_TEXTURE);
    MKSetTextureStageState(0, GFX_TSS_COLORARG2, GFX_TA_DIFFUSE);
    MKSetTextureStageState(0, GFX_TSS_ALPHAOP, GFX_TOP_MODULATE);
    MKSetTextureStageState(0, GFX_TSS_ALPHAARG1, GFX_TA_TEXTURE);
    MKSetTextureStageState(0, GFX_TSS_ALPHAARG2, GFX_TA_DIFFUSE);
    for (uint32_t stage = 1; stage <= 2; stage++) {
        MKSetTextureStageState(stage, GFX_TSS_COLOROP, GFX_TOP_DISABLE);
        MKSetTextureStageState(stage, GFX_TSS_ALPHAOP, GFX_TOP_DISABLE);
    }
    gUiInput.overControl = 0;
    // Runs the marked panels before this frame's input is copied below, so they test the pointer
    // position left in gUiInput from before.
    for (int i = 0; hud && i < kHudPanels; i++)
        if (hud->panels[i] && hud->visible[i])
            hud->panels[i]->Run();

    gUiInput.dx = (float)in.moveX;
    gUiInput.dy = (float)in.moveY;
    gUiInput.x = (float)in.x;
    gUiInput.y = (float)in.y;
    gUiInput.wheel = in.wheel;
    gUiInput.leftHeld = (uint8_t)in.held[UI_BUTTON_LEFT];
    gUiInput.leftPressed = (uint8_t)in.pressed[UI_BUTTON_LEFT];
    gUiInput.rightHeld = (uint8_t)in.held[UI_BUTTON_RIGHT];
    gUiInput.rightPressed = (uint8_t)in.pressed[UI_BUTTON_RIGHT];
    gUiInput.keysTaken = false;
    // Opens the press handling that UiPressFrameEnd closes. Both branches below lie between the
    // two, so an early return added here would leave the pair unbalanced.
    UiPressFrameBegin();

    // Runs before the question whether help is open, so a page opened or closed in it counts in
    // the same frame. While help is open the screen mode is neither updated nor drawn.
    sHudHooks.helpUpdate();
    if (!sHudHooks.helpIsOpen()) {
        sHudHooks.screenModeUpdate(in);
        sHudHooks.screenModeDraw();
    } else {
        sHudHooks.helpDraw();
    }
    UiPressFrameEnd();
    if (hud)
        memset(hud->visible, 0, sizeof(hud->visible));
    return 1;
}

/* ---- The World's calls ---- */

Hud *WorldUiLocal::CreateHud()
{
    Hud *hud = new Hud;
    hud->Load();
    return hud;
}

void WorldUiLocal::ReleaseHud(Hud *hud)
{
    delete hud;
}

void WorldUiLocal::HudBuild(Hud *hud)
{
    // The leading :: picks the free function; without it the method would name itself.
    if (hud)
        ::HudBuild(hud);
}

bool WorldUiLocal::HudHoldsPointer(Hud *)
{
    return UiHudHoldsPointer() != 0;
}

// The two directions differ: showing also marks the panel for the next HudDraw, while hiding
// clears the shown flag and leaves a mark already made until HudDraw wipes it.
void WorldUiLocal::SetPanelVisible(Hud *hud, uint32_t panel, bool visible)
{
    if (visible)
        ::SetPanelVisible(hud, (int)panel);
    else if (PanelOk(hud, (int)panel))
        hud->panels[panel]->shown = false;
}

bool WorldUiLocal::PanelVisible(Hud *hud, uint32_t panel)
{
    return PanelOk(hud, (int)panel) && hud->panels[panel]->shown;
}

void WorldUiLocal::ShowPanel(Hud *hud, uint32_t panel)
{
    ::ShowPanel(hud, (int)panel);
}

void WorldUiLocal::HudDraw(Hud *hud, const WorldInput &in)
{
    ::HudDraw(hud, in);
}

void WorldUiLocal::SetTooltipsEnabled(bool enabled)
{
    gUiTooltipsEnabled = enabled;
}

bool WorldUiLocal::HelpIsOpen()
{
    return sHudHooks.helpIsOpen() != 0;
}

bool WorldUiLocal::TextBeingTyped()
{
    return UiTextEntry::EditingCount() > 0;
}

/* The panel tree is built but never drawn: its message, questions, tips and save field are not shown. */
bool WorldUiLocal::HudMessagePanel(Hud *)
{
    return false;
}
void WorldUiLocal::SetQuestion(Hud *, uint32_t, const char *, UiQuestionHandler, UiQuestionHandler)
{}
void WorldUiLocal::ShowTip(Hud *, uint32_t, const char *)
{}
void WorldUiLocal::SaveHook(Hud *, const char *)
{}

namespace {

void HelpUpdateHook()
{
    HelpScreenUpdate();
}
uint32_t HelpOpenHook()
{
    return HelpIsOpen() ? 1u : 0u;
}

} // namespace

// Call it before CreateHud, or the two build functions miss the load. Hooks not named here keep
// what they had, so other installers can run before or after it.
void InstallHelpPages()
{
    HudScreenHooks &hooks = GetHudScreenHooks();
    hooks.build[HUD_SCREEN_HELP] = HelpScreenBuild;
    hooks.build[HUD_SCREEN_INFO] = InfoWindowBuild;
    hooks.helpUpdate = HelpUpdateHook;
    hooks.helpIsOpen = HelpOpenHook;
    hooks.helpDraw = HelpScreenDraw;
}
