/** @file ui_window.h Screen windows: a rectangle holding up to 100 controls, its click handler and its
 *  tooltip. */
#pragma once

#include <cstdint>

#include "railway/world/ui/ui_gadget.h"

struct MKScene;

constexpr int kUiWindowGadgetsMax = 100; ///< controls a window holds
constexpr int32_t kUiStringTable = 1;    ///< the bank's string table of captions and tooltips

/** Tooltip modes. */
enum UiTooltipMode : int32_t {
    UI_TOOLTIP_OFF = 0,
    UI_TOOLTIP_FOLLOW = 1, ///< at the pointer plus the offset; other values: at the offset
    UI_TOOLTIP_BESIDE = 3, ///< beside the hovered control; at the pointer plus the offset when none
};

/** The tooltip a window owns. */
class UiTooltip {
public:
    float delay = 0;                    ///< frames the pointer stands still before it shows
    float remaining = 0;                ///< frames left
    float offsetX = 0, offsetY = 0;     ///< pixels
    int32_t mode = UI_TOOLTIP_FOLLOW;   ///< a UiTooltipMode
    int32_t source = -1;                ///< -1 none, -2 the literal text, else a string index
    MKScene *bank = nullptr;            ///< the window's bank
    int32_t table = kUiStringTable;     ///< string table of the sources
    bool shown = false;                 ///< the count reached its end once
    int32_t boxTexture = -1;            ///< -1 no box
    float opacity = 0;                  ///< 0 to 1, fading in
    char text[kUiTooltipTextSize] = {}; ///< literal text
    bool anchored = false;              ///< a control is hovered: the box keeps off it
    float anchorLeft = 0, anchorTop = 0, anchorRight = 0, anchorBottom = 0; ///< the control, pixels

    void SetStyle(float frames, int32_t tooltipMode, float ox, float oy);
    /** Sets the remaining delay; the opacity becomes 1. */
    void SetDelay(float frames);
    void SetText(const char *literal);
    void SetTextureBank(MKScene *scene) { bank = scene; }
    void SetBoxTexture(int32_t texture) { boxTexture = texture; }
    /** -1 also clears shown. */
    void SetSource(int32_t value);
    void Update();
    /** @return true when a tooltip was drawn */
    bool Render();
    /** Moves a box at (left, top) off the hovered control, as the mode asks. */
    void PlaceOffTheControl(float &left, float &top, float boxW, float boxH, float screenW, float screenH) const;
    /** The hovered control's rectangle in pixels; null clears it. */
    void SetAnchor(const UiGadget *gadget);
    /** Draws the box and a text at the tooltip's place, kept on the screen. */
    void Draw(const char *string);
};

/** A screen window. */
class UiWindow {
public:
    char name[kUiNameSize];                      ///< found by name
    float x = 0, y = 0;                          ///< top-left, pixels
    float w = 0, h = 0;                          ///< pixels
    MKScene *bank = nullptr;                     ///< textures and strings of the window and its gadgets
    int32_t background = -1;                     ///< texture, -1 none
    int32_t sliding = 0;                         ///< 1 while sliding to the target
    UiGadget *gadgets[kUiWindowGadgetsMax] = {}; ///< in insertion order
    int32_t gadgetCount = 0;
    int32_t tag = 0;                             ///< the screen's own
    void (*handler)(UiGadget *gadget) = nullptr; ///< click handler
    UiTooltip *tooltip;                          ///< owned
    UiGadget *hovered = nullptr;                 ///< reported the pointer this frame
    float targetX = 0, targetY = 0;              ///< slide target, pixels
    float slideSpeed = 0;                        ///< fraction of the remaining distance a frame
    bool draggable = false, dragging = false;
    float dragMinX = 0, dragMinY = 0, dragMaxX = 0, dragMaxY = 0; ///< pixels
    UiGadget *defaultGadget = nullptr; ///< Return and keypad Enter press it while it shows (OK, YES)
    UiGadget *cancelGadget = nullptr;  ///< Escape presses it while it shows (CANCEL, NO)

    /** A window at a virtual rectangle. */
    UiWindow(float vx, float vy, float vw, float vh);
    ~UiWindow();
    UiWindow(const UiWindow &) = delete;
    UiWindow &operator=(const UiWindow &) = delete;

    void SetName(const char *text);
    /** The bank, also the tooltip's. */
    void SetTextureBank(MKScene *scene);
    MKScene *GetTextureBank() const { return bank; }
    void SetTag(int32_t value) { tag = value; }
    int32_t GetTag() const { return tag; }
    void GetPosition(float *outX, float *outY) const;
    /** Virtual units; slides there at speed 0.2 unless immediate. */
    void SetPosition(float vx, float vy, bool immediate);
    /** Starts sliding to a pixel position. */
    void SlideTo(float px, float py, float speed);
    void SetSize(float vw, float vh);
    /** Moves by pixels and clamps to the drag bounds. */
    void MoveBy(float dx, float dy);
    /** @return true when the pointer is strictly inside the window */
    bool IsMouseInside() const;
    /** The bank's texture of a folder and user value; -1 for either clears it; no bank changes nothing. */
    void SetBackgroundTexture(int32_t folder, int32_t value);
    /** Appends a gadget; a full window refuses it. @return 1 on success */
    int AddGadget(UiGadget *gadget);
    int32_t GadgetCount() const { return gadgetCount; }
    UiGadget *GadgetAt(int index) const;
    UiGadget *FindById(int32_t value) const;
    UiGadget *FindByName(const char *text) const;
    void ShowAllGadgets(bool value);
    void ForEachOfType(uint32_t gadgetType, void (*fn)(UiGadget *gadget));
    void SetHandler(void (*fn)(UiGadget *gadget)) { handler = fn; }
    void CallHandler(UiGadget *gadget);
    /** The control Return and keypad Enter press; null: none. */
    void SetDefaultGadget(UiGadget *gadget) { defaultGadget = gadget; }
    /** The control Escape presses; null: none. */
    void SetCancelGadget(UiGadget *gadget) { cancelGadget = gadget; }
    /** Presses the default control for Return or keypad Enter, the cancel control for Escape, when it shows and
     *  no window took the frame's keys yet. @return true when a key pressed a control */
    bool AnswerKeys();
    /** Marks the pointer over a control and takes the gadget's tooltip; null only clears the hovered gadget. */
    void OnGadgetHover(UiGadget *gadget);
    UiGadget *GetHoveredGadget() const { return hovered; }
    /** Delay (x 0.2 frames), mode and offset of the tooltip. */
    void SetTooltipStyle(float delayValue, int32_t mode, float ox, float oy);
    void SetTooltipBoxTexture(int32_t folder, int32_t value);
    /** Shows a literal tooltip at once. */
    void SetTooltipText(const char *text);
    /** Draws the background with a colour, then the gadgets. */
    void Render(uint32_t colour);
    void RenderGadgets();
    void UpdateGadgets();
    bool RenderTooltip();
    void UpdateSlide();
    /** One frame of input. */
    void Update();
};

/** @return a virtual x or width in pixels of the current screen */
float UiToPixelsX(float value);
/** @return a virtual y or height in pixels of the current screen */
float UiToPixelsY(float value);
