/** @file hud.h The program's user-interface object: the frontend texture bank, the screens' builds, the
 *  frame's click flags and the UI sound hook, and the panel tree of the earlier interface design. */
#pragma once

#include <cstdint>

struct MKScene;
struct WorldInput;
class Hud;

constexpr int kHudPanels = 31;               ///< panel slots, numbered 0 to 30
constexpr int kHudChildrenMax = 50;          ///< children of a panel, container or label
constexpr int kHudCaptionSize = 101;         ///< caption characters, terminator included
constexpr int kHudLabelVisible = 25;         ///< children a label shows at once
constexpr uint32_t kHudColour = 0xA0808080u; ///< the widgets' colour
constexpr int kHudQuestionPanel = 28;        ///< the panel ShowPanel leaves alone

/** The screens' builds, in the order the HUD runs them. */
enum HudScreen : int {
    HUD_SCREEN_MODE_BAR,
    HUD_SCREEN_MAIN_MENU,
    HUD_SCREEN_LOCATION,
    HUD_SCREEN_TABLE,
    HUD_SCREEN_LANDSCAPE,
    HUD_SCREEN_TRACK_LAYING,
    HUD_SCREEN_CONTROL,
    HUD_SCREEN_FURNITURE,
    HUD_SCREEN_TRAIN_MANAGER,
    HUD_SCREEN_INFO,
    HUD_SCREEN_SHOPPING_CART,
    HUD_SCREEN_HELP,
    kHudScreens,
};

/** What the HUD runs that other parts of the program own; every entry starts at a do-nothing default. */
struct HudScreenHooks {
    void (*build[kHudScreens])(MKScene *bank); ///< builds a screen's windows over the bank
    void (*helpUpdate)();                      ///< the help pages' input
    uint32_t (*helpIsOpen)();                  ///< the help pages are open
    void (*helpDraw)();
    void (*screenModeUpdate)(const WorldInput &in); ///< the current screen mode's input
    void (*screenModeDraw)();
    void (*setWorldMode)(uint32_t mode);     ///< switches the World's mode
    void (*setModeSubState)(uint32_t value); ///< the World's mode sub-state
    void (*resetLayout)();                   ///< empties the layout
    void (*showTip)(int32_t tip);            ///< shows a tip text
    void (*hideTip)();
};

/** @return the hooks; every entry set */
HudScreenHooks &GetHudScreenHooks();
/** Puts every hook back to its default. */
void ResetHudScreenHooks();

/** The frontend scene, the texture bank of every screen window; null before the HUD loads it. */
extern MKScene *gFrontendScene;

class HudWidget;
/** A widget callback and its argument. */
typedef void (*HudCallback)(intptr_t argument);

/** A widget of the panel tree; positions are pixels of the screen. */
class HudWidget {
public:
    HudWidget *owner;                             ///< absolute position is relative to it; null for a panel
    uint32_t contentKind = 0;                     ///< 0 or 4 a text caption, 1 or 3 a texture name
    uint32_t style = 3;                           ///< 2 on tabs
    uint32_t clickKind = 2;                       ///< 2 click on a press, 1 while inside, 0 none, 6 label arrows
    float absX = 0, absY = 0, absZ = 0, absW = 0; ///< absolute position
    float relX = 0, relY = 0, relZ = 0, relW = 0; ///< position relative to the owner
    float width = 0, height = 0;                  ///< size
    float measuredW = 0, measuredH = 0;           ///< measured size
    bool hovered = false, shown = true, enabled = true, selected = false, dimmed = false;
    uint32_t normalColour = kHudColour, hoverColour = kHudColour;
    int32_t font = 0;                   ///< the first program font
    char caption[kHudCaptionSize] = {}; ///< text or texture name
    int32_t indexInOwner = -1;          ///< position in the owner's list
    int32_t tipNumber = -1;             ///< -1 none

    explicit HudWidget(HudWidget *ownerWidget);
    virtual ~HudWidget() = default;
    /** The widget's pointer operation. */
    virtual int Run() = 0;
    /** Sets the relative position; the absolute one follows the owner. */
    void SetPosition(float x, float y);
    void SetCaption(const char *text);
    /** Width = caption text width + margin. */
    void MeasureCaption(float margin);
    /** @return true when the point lies in the rectangle, left and top edges included */
    bool Contains(float x, float y) const;
    /** Runs the deselect callback of a button; nothing for other widgets. */
    virtual void CallDeselect() {}
};

/** A widget holding up to 50 children. */
class HudContainer : public HudWidget {
public:
    HudWidget *children[kHudChildrenMax] = {};
    int32_t childCount = 0;

    explicit HudContainer(HudWidget *ownerWidget) : HudWidget(ownerWidget) {}
    ~HudContainer() override;
    int Run() override;
    /** Links a child; a 51st is refused. @return 1 on success */
    virtual int AddChild(HudWidget *child);
    void ShowAll(bool show);
};

/** A clickable widget with click, select and deselect callbacks. */
class HudButton : public HudWidget {
public:
    HudCallback onClick = nullptr, onSelect = nullptr, onDeselect = nullptr;
    intptr_t clickArg = 0, selectArg = 0, deselectArg = 0;
    bool flags[4] = {};

    explicit HudButton(HudWidget *ownerWidget) : HudWidget(ownerWidget) {}
    int Run() override { return 1; }
    void CallDeselect() override;
};

/** A label: a container laid out in a row or a column, scrolled by two arrow buttons. */
class HudLabel : public HudContainer {
public:
    uint32_t vertical = 0;     ///< 1 vertical, 0 horizontal
    HudButton *arrows[2] = {}; ///< back and forward, once made
    bool arrowsMade = false;
    bool noArrows = false; ///< the builders set it
    bool fit = false;
    int32_t visibleCount = kHudLabelVisible; ///< children shown at once
    int32_t firstVisible = 0;                ///< scroll position
    float used = 0;                          ///< children's sizes laid out so far

    explicit HudLabel(HudWidget *ownerWidget) : HudContainer(ownerWidget) {}
    ~HudLabel() override;
    int Run() override;
    int AddChild(HudWidget *child) override;
    void ScrollBack();
    void ScrollForward();
};

/** A top-level panel. */
class HudPanel : public HudWidget {
public:
    Hud *hud;
    HudWidget *children[kHudChildrenMax] = {};
    int32_t childCount = 0;
    int32_t selectedChild = -1;
    int32_t number = 8; ///< 7 on panel 1

    HudPanel(Hud *owningHud) : HudWidget(nullptr), hud(owningHud) {}
    ~HudPanel() override;
    int Run() override { return 1; }
    /** Links a child; a 51st is refused. @return 1 on success */
    int AddChild(HudWidget *child);
    /** Selects a child; exclusive clears the others' selected flags. */
    void SelectChild(int32_t index, bool exclusive);
};

/** The user interface. */
class Hud {
public:
    uint8_t visible[kHudPanels] = {}; ///< marked visible this frame
    HudPanel *panels[kHudPanels] = {};
    int32_t currentPanel = 2; ///< set by ShowPanel; nothing reads it
    int32_t menuBank = 0;     ///< "sounds\menu.mhw"; nothing plays from it

    Hud() = default;
    ~Hud();
    Hud(const Hud &) = delete;
    Hud &operator=(const Hud &) = delete;
    /** Loads the frontend scene and the menu bank, then builds every screen over the scene. */
    void Load();
};

/** Builds panels 1, 2, 3 and 28 and shows panel 2. @return 1 */
int HudBuild(Hud *hud);
/** One frame of the user interface, on the frame's input. @return 1 */
int HudDraw(Hud *hud, const WorldInput &in);
/** Shows one panel and hides the others but the question panel; a missing panel changes nothing. @return 1 */
int ShowPanel(Hud *hud, int panel);
/** Shows a panel and marks it visible for this frame. @return 1 */
int SetPanelVisible(Hud *hud, int panel);
/** A new panel in a slot (a panel there is destroyed first). */
HudPanel *AddPanel(Hud *hud, int panel, float x, float y, float w, float h, uint32_t colour);
/** A label in a panel's child list; null when the panel is missing or full. */
HudLabel *AddLabel(Hud *hud, int panel, float x, float y, float w, float h, const char *text, uint32_t colour,
                   bool shown);
/** A button in child (label) of a panel; null when either is missing or full. */
HudButton *AddButton(Hud *hud, int panel, int child, float x, float y, float w, float h, uint32_t colour,
                     HudCallback click, intptr_t argument, uint32_t clickKind, uint32_t contentKind, const char *text);
/** The main tabs' click function: switches the World's mode and dims every other tab. */
void OnMainTab(intptr_t mode);
/** Fills the HUD's help and info slots with the help pages. */
void InstallHelpPages();
