/** @file ui_services.h What the screen controls read and call each frame: the frame's pointer and click
 *  flags, the drawing calls and the sound hook. */
#pragma once

#include <cstddef>
#include <cstdint>

struct MKScene;
struct MKTextDesc;

class UiGadget;

/** Where the held press began; it stays there until every button is released. */
enum UiPressOwner : uint8_t {
    UI_PRESS_NONE = 0,    ///< no press held, or it began before the controls saw it
    UI_PRESS_WORLD = 1,   ///< began off every control: the World's input has it, no control sees it
    UI_PRESS_CONTROL = 2, ///< began on a control: only that control sees it, the World's input does not
};

/** The pointer as the controls see it in one frame; the HUD fills it before the screens update. */
struct UiInput {
    float x = 0, y = 0;                    ///< pointer position, back-buffer pixels
    float dx = 0, dy = 0;                  ///< movement since the previous frame, pixels
    int32_t wheel = 0;                     ///< wheel turn since the previous frame, 120 a notch
    uint8_t leftHeld = 0;                  ///< left button held
    uint8_t leftPressed = 0;               ///< left button went down this frame
    uint8_t rightHeld = 0;                 ///< right button held
    uint8_t rightPressed = 0;              ///< right button went down this frame
    int32_t overControl = 0;               ///< a control reported the pointer in this frame
    uint8_t pressedNow = 0;                ///< a button went down this frame; the controls never clear it
    uint8_t pressOwner = UI_PRESS_NONE;    ///< a UiPressOwner
    const UiGadget *pressGadget = nullptr; ///< the control the held press began on; null for the HUD's own
    const UiGadget *taker = nullptr;       ///< the first control that took this frame's click
    const UiGadget *hoverGadget = nullptr; ///< the first control (a group only when no other) that reported the pointer
    uint8_t heldButtons = 0;               ///< buttons held in this frame as the HUD read them: 1 left, 2 right
    const UiGadget *leftReleasedFrom = nullptr; ///< the control whose held left press ended in this frame
    bool keysTaken = false; ///< a window answered this frame's Return or Escape: no other window does
};

/** The frame's input; a control that takes a click clears the flags it used, so later controls of the
 *  same frame do not see it. */
extern UiInput gUiInput;
/*
 * A press belongs to what it began on until every button is released. A press that began on a
 * control is that control's: no other control sees the pointer and the World's 3-D input does not
 * act for it, and a control that steers by dragging (a camera pad, a dial) keeps the pointer as if
 * it stayed over it. A press that began off the controls is the World's: no control takes it. The
 * HUD calls the two frame steps around the screens' updates.
 */
/** Ends a press whose buttons are all up and notes one that went down; after the click flags are set. */
void UiPressFrameBegin();
/** Gives a press that went down this frame to the control that took it, or else the one that reported the
 *  pointer first, or else (off every control) to the World. */
void UiPressFrameEnd();
/** A control takes this frame's click (it clears the click flags); the first to do so owns the press. */
void UiPressTaken(const UiGadget *gadget);
/** @return 1 while the HUD keeps the pointer from the World: it owns the held press, or none is held and
 *  the pointer is over a control */
uint32_t UiHudHoldsPointer();
/** @return true when the control may see the pointer: no press is owned, or it owns the held one */
bool UiPressAdmits(const UiGadget *gadget);
/** @return true when the held press began on this control */
bool UiPressOwnedBy(const UiGadget *gadget);
/** A control that goes away no longer owns the press (the HUD keeps it until the release). */
void UiPressForget(const UiGadget *gadget);

/** Tooltips are drawn only while this is set (off while the message banner shows). */
extern bool gUiTooltipsEnabled;

class UiOptionButton;
/** The option being selected, for the group callbacks of UiOptionButton::Select. */
extern UiOptionButton *gUiSelectingOption;

/** UI sound numbers handed to the sound hook. */
enum UiSound : int32_t {
    UI_SOUND_CLICK = 1, ///< a button or option fired
    UI_SOUND_OPEN = 2,  ///< an option group opened
    UI_SOUND_TYPE = 3,  ///< a key typed into a text entry
};

/**
 * The UI sound hook and the texture-name hook of the widgets: plays and loads nothing.
 * @param value a sound number or a texture name
 * @return 1
 */
int NullHook(intptr_t value);
/**
 * The calls the controls draw and sound through. They start at the engine's sprite, text and scene
 * functions; tests replace them with recorders.
 */
struct UiServices {
    /** A sprite in the 640 x 480 virtual screen with a texture rectangle. */
    int (*drawSprite)(float x, float y, float w, float h, float z, int texture, uint32_t colour, float u1, float v1,
                      float u2, float v2, uint32_t flags);
    /** A sprite in virtual units turned by angle degrees about its centre. */
    int (*drawSpriteRotated)(float x, float y, float w, float h, float z, int texture, float angle, uint32_t colour,
                             uint32_t flags);
    /** Draws a text descriptor. */
    int (*drawText)(MKTextDesc *desc);
    /** The width in pixels of a text descriptor's string. */
    int (*textWidth)(MKTextDesc *desc);
    /** The line height of a font, pixels. */
    int (*lineHeight)(int font);
    /** A string of a scene's string table. */
    const char *(*getString)(MKScene *scene, int table, int index);
    /** The texture of a scene folder with a user value; 0 when there is none. */
    int (*findTexture)(const MKScene *scene, int folder, uint32_t value);
    /** Prepares a preview: clears depth and stencil and marks the preview square in the stencil. */
    void (*previewBegin)();
    /** Loads the world's lights into the device for a preview; the World fills it, the default does nothing. */
    void (*setupLights)();
    /** Draws a model centred on (x, y) of the virtual screen, about size across. */
    void (*previewModel)(int model, int x, int y, int size, float yaw, float pitch, float roll);
    /** Draws a stock item turned by angle degrees (nothing until the World fills it with the trains' preview). */
    void (*previewStock)(int stock, float angle);
    /** Ends a preview: stencil test and lighting off. */
    void (*previewEnd)();
    /** Sets the window transforms before a window draws. */
    void (*windowTransforms)();
    /** The UI sound hook (NullHook); returns 1. */
    int (*sound)(intptr_t number);
    /** Milliseconds on a monotonic clock (the caret's phase). */
    uint64_t (*milliseconds)();
};

/** @return the services; every pointer set */
UiServices &GetUiServices();
/** Puts every service back to the engine's own. */
void ResetUiServices();

/** Marks the stencil with 1 over a rectangle of the virtual screen; colour and depth stay untouched. */
void UiMarkStencilRect(float x, float y, float w, float h);

/** @return the screen width and height in pixels, from the device */
float UiScreenWidth();
float UiScreenHeight();
