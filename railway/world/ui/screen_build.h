/** @file screen_build.h What the screen layer's builders share: the screen-pixel conversion, the windows'
 *  common style and the gadgets they add over and over. */
#pragma once

#include <cstdint>
#include <initializer_list>

#include "railway/world/ui/camera_pad.h"
#include "railway/world/ui/ui_gadget.h"
#include "railway/world/ui/ui_window.h"

struct MKScene;

/** A screen-pixel height or vertical position as the gadget layer's virtual value (x 480 / back-buffer height),
 *  so it keeps its size when the window grows taller. */
float ScreenPx(float value);
/** A screen-pixel width as the gadget layer's virtual value (x 640 / back-buffer width): a picture given a
 *  pixel width and height keeps its shape on any screen. */
float ScreenPxWide(float value);

/** Names a window (null keeps its name), gives it its bank and handler, and the tooltip style every screen
 *  window shares. */
void ScreenStyleWindow(UiWindow *window, MKScene *bank, const char *name, void (*handler)(UiGadget *));

/** A gadget made in a window (its constructor adds it); a full window refuses it and it is freed.
 *  @return the gadget, or null when refused */
template <class T>
T *ScreenAdd(UiWindow *window, T *gadget)
{
    if (window->GadgetAt(window->GadgetCount() - 1) != gadget) {
        delete gadget;
        return nullptr;
    }
    return gadget;
}

/** An option group used as a picture or a caption, at a centre and size in virtual units; with a folder
 *  (0 or more) its first look is that bank picture. */
UiOptionGroup *ScreenAddGroup(UiWindow *window, int32_t id, float x, float y, float w, float h, int32_t folder = -1,
                              int32_t value = 0);

/** Loads one bank picture into a gadget's three looks; a null gadget is passed over. */
void ScreenLoadAllLooks(UiGadget *gadget, int32_t folder, int32_t value);

/** Stands a control's caption on the middle of the face the bank's button and chooser pictures show: their top
 *  20 of 32 rows, where the screens' hit areas answer (the rest of the picture is clear). */
void ScreenCaptionOnFace(UiGadget *gadget);

/** Makes an option a row of a list that pops out of a chooser: the bank's plain button face at rest, lit under the
 *  pointer (the chosen row too, which its group marks by its text instead), the caption on the face. A null
 *  option is passed over. */
void ScreenStyleListRow(UiOptionButton *row);

/** A push button whose hit area is its whole size and, with a folder (0 or more), with one bank picture in its
 *  three looks. */
UiButton *ScreenAddPictureButton(UiWindow *window, const char *name, int32_t id, float x, float y, float w, float h,
                                 int32_t folder, int32_t value);

/** A push button of the menus: 128 x 32 px with a hit area of 128 x 20 px, the bank's button pictures, the
 *  caption on their face and, unless caption is -1, that text centred in every look. */
UiButton *ScreenAddButton(UiWindow *window, const char *name, int32_t id, float x, float y, int32_t caption);

/** Makes a button a camera pad: it fires while held and keeps its press wherever the pointer goes, so a drag
 *  that leaves its square goes on steering the camera until the button is released. A null button is passed
 *  over. */
void ScreenMakeCameraPad(UiButton *pad);

/** The picture a camera pad shows while dragged by (dx, dy) from its press: MOVE and PAN an arrow of the eight
 *  directions (the four diagonals first, then the stronger axis), ZOOM in while dragged up and out while down. */
int32_t ScreenPadPicture(CameraPad pad, float dx, float dy);

/** The ids of a window's three camera pads. */
struct ScreenPadIds {
    int32_t move, pan, zoom;
};

/** How the camera pads reach the pointer and the camera. The World fills them; tests replace them. */
struct ScreenPadHooks {
    /** @return true while a button is held whose press began on the interface, with the drag from the press (px) */
    bool (*drag)(float &dx, float &dy);
    /** Holds the pointer where the press began while a pad steers, or lets it go again. */
    void (*hold)(bool on);
    /** Steers the camera in use by this frame's motion of the drag on a pad. */
    void (*steer)(CameraPad pad);
    /** Frames the table, or the work chosen on the screen, in the camera in use. */
    void (*home)();
};

/** @return the camera pads' hooks; never null, every entry set */
ScreenPadHooks &GetScreenPadHooks();
/** Puts the hooks back to doing nothing (no drag, no camera). */
void ResetScreenPadHooks();

/**
 * One frame of a window's camera pads, for every screen that has them. While a drag that began on the interface
 * lasts on a pad (the window's hovered gadget) and allowed is set, the pad shows the drag's direction from the
 * press, the pointer is held and the camera steers by the frame's motion; when it ends, or the pointer leaves
 * the pads, or allowed is cleared (a drag of the World's own is under way), the pads rest and the pointer goes.
 * @return true while a pad steers
 */
bool ScreenSteerByPad(UiWindow *window, const ScreenPadIds &ids, bool allowed = true);

/**
 * The Home button beside a window's camera pads, in their style: a click frames the table, or the work chosen on
 * the screen (the screen's handler calls ScreenGoHome for its id). x and y its centre, w and h its size, in
 * virtual units as the pads'.
 */
UiButton *ScreenAddHomePad(UiWindow *window, int32_t id, float x, float y, float w, float h);
/** Frames the table, or the chosen work (the Home button's and the Home key's way back). */
void ScreenGoHome();

/** How a pad bar's sizes follow the window. */
enum ScreenPadScale : uint32_t {
    SCREEN_PADS_VIRTUAL,    ///< sizes in virtual units: the bar grows with the window
    SCREEN_PADS_BY_HEIGHT,  ///< n pixels high and the same number of virtual units wide: pixel-true on a 4:3 window
    SCREEN_PADS_PIXEL_TRUE, ///< n pixels either way
};

/** What a pad bar's backdrop is to its screen: the rest is the same on every screen. */
struct ScreenPadBackdrop {
    UiWindow *window;  ///< the pads' own window, or one at its place drawn before it
    int32_t id;        ///< what the screen shows and hides it by, -1 none
    bool takesPointer; ///< its whole size holds the pointer for the interface (a click there does nothing);
                       ///< else it takes none, and the view sees the pointer between the pads
};

/**
 * The picture a pad bar stands on: the bank's panel, 150 x 63 px sized as the pads are, centred across the window,
 * its middle 8.25 px below the pads' row, so that its band shows round them and under their foot. It is added at
 * the window's end: whatever stands over it is added after it.
 * @param y the row of the pads' middles, virtual units
 * @return the backdrop, or null when its window is full
 */
UiOptionGroup *ScreenAddPadBackdrop(const ScreenPadBackdrop &backdrop, float y, ScreenPadScale scale);

/**
 * The pad bar every screen with camera pads shows: MOVE, PAN and ZOOM, 48 x 48 px, 49.5 px apart and centred
 * across the window, each with its tooltip, and the Home button of 30 x 30 px beside them in their style, 93.5 px
 * from PAN's middle: right of ZOOM, or left of MOVE with homeLeft. With a backdrop, its picture first, under them.
 * @param y the row of their middles, virtual units
 * @param backdrop null when the screen has added the backdrop itself, before controls that stand over it
 */
void ScreenAddCameraPads(UiWindow *window, const ScreenPadIds &ids, int32_t home, float y, ScreenPadScale scale,
                         bool homeLeft = false, const ScreenPadBackdrop *backdrop = nullptr);

/**
 * One line beside the pointer over the view, saying what a click there would do or why it would do nothing: the
 * words up to their first line break, in white on a box of teal (a click acts) or red (refused). It stands wholly
 * on the screen: near the right or bottom edge it goes over to the pointer's other side.
 */
void ScreenDrawPointerCaption(const char *words, bool refused);
/**
 * The box of the pointer caption drawn since the last call, in screen pixels, so that a message drawn after it can
 * stand clear of it. Each call forgets the box.
 * @return false when no caption was drawn
 */
bool ScreenTakePointerCaptionBox(float &x, float &y, float &w, float &h);

/** Replaces the window in a slot, freeing the old one. */
void ScreenReplaceWindow(UiWindow *&slot, UiWindow *window);

/** A screen's window takes the frame's input. A window not built yet (null) is passed over: a screen's
 *  update, draw and tooltips may run before its build or after its release. */
void ScreenUpdateWindow(UiWindow *window);
/** Draws a screen's window in the colour; null is passed over. */
void ScreenDrawWindow(UiWindow *window, uint32_t colour);
/** Draws the tooltip of the first window, in the order given, that has one to show; null windows are passed
 *  over. @return true when a tooltip was drawn. */
bool ScreenDrawTooltip(std::initializer_list<UiWindow *> windows);

/** Gadget ids of a question window. */
enum ScreenQuestionId : int32_t {
    SCREEN_QUESTION_YES = 1,
    SCREEN_QUESTION_NO = 2,       ///< the panel behind the buttons has this id too; the button is named "NO"
    SCREEN_QUESTION_DETAIL = 998, ///< a second line under the question, empty for none
    SCREEN_QUESTION_TEXT = 999,
};
constexpr uint32_t kScreenQuestionColour = 0xA0000000u; ///< a question window's darkening of the screen

/** A window that asks before a change, as the screens do: the whole screen darkened, a panel with the question
 *  (a caption as wide as the panel less its glowing ends, shortened to fit) and YES and NO under it. The handler
 *  gets the buttons' clicks. */
UiWindow *ScreenBuildQuestion(MKScene *bank, const char *name, void (*handler)(UiGadget *));

/** Gives a question window its second line (null or empty: none, the question alone in its row): with one, the
 *  question moves up and YES and NO down to leave it room. */
void ScreenSetQuestionDetail(UiWindow *question, const char *detail);

/** Rows of a message window, in screen pixels from the top: a line with the OK button below it, or two lines
 *  with the button lowered to leave the second room. */
constexpr float kMessageLineY = 94;               ///< a one-line message
constexpr float kMessageOkY = 126;                ///< the OK button under one line
constexpr float kMessageTwoLinesY[2] = {88, 106}; ///< a two-line message
constexpr float kMessageTwoLinesOkY = 140;        ///< the OK button under two lines

/** The room of a message line, virtual units: the narrower message panel's width inside its glowing ends. */
constexpr float kMessageLineWidth = 480;
/** Makes a message line fit its room: a longer line, which names a file and its folder, loses its middle. */
void ScreenFitMessageLine(UiGadget *line);

/**
 * Shows a message in a message window: the text before its first line break in the first line's gadget, the rest
 * in the second's; with a second line the lines and the OK button move so that it has room. A null gadget is
 * passed over.
 */
void ScreenShowMessage(UiGadget *first, UiGadget *second, UiGadget *ok, const char *message);
