/** @file mk_input.h The engine's input: the keyboard read once a frame, game controllers as
 *  virtual pads, the pad update with edge detection and auto-repeat, force feedback and key to
 *  character translation. */
#pragma once

#include <cstdint>

struct SDL_Window;
struct PlatJoystick;

constexpr int MK_KEY_COUNT = 256;
constexpr int MK_MAX_CONTROLLERS = 16;
constexpr int MK_PAD_SLOTS = MK_MAX_CONTROLLERS + 1; ///< the controllers and the keyboard pad
constexpr int MK_PAD_BUTTONS = 20;
constexpr int MK_LOGICAL_PADS = 8;
constexpr int MK_KEY_MAP_PAIRS = 20;
constexpr int MK_BUTTON_MAP_SIZE = 16;
constexpr int MK_INPUT_E_FAIL = (int)0x80004005;

/** The system keyboard, the one device MKInputCreateDevice makes. */
constexpr uint32_t MK_DEVICE_SYSTEM_KEYBOARD = 0;
/** Non-exclusive foreground access, what graphics start-up asks for. */
constexpr uint32_t MK_COOP_NONEXCLUSIVE_FOREGROUND = 6;

/** Key states by engine scan code: the current one (0x80 while down), the one of the read
 *  before, and pressed-this-frame (the current byte of keys that were up in the read before). */
extern uint8_t MKKeyState[MK_KEY_COUNT];
extern uint8_t MKKeyPrevious[MK_KEY_COUNT];
extern uint8_t MKKeyPressed[MK_KEY_COUNT];
/** One key press: its scan code and whether a Shift key was down with it. */
struct MKKeyPress {
    uint8_t key;
    uint8_t shift;
};
constexpr int MK_KEY_PRESSES_MAX = 64;
/** Every key press since the read before, in the order they came: a key pressed twice between two
 *  reads is here twice, where the pressed-this-frame state shows it once. The keyboard's own
 *  repeats are not presses. Typed text is read from here. */
extern MKKeyPress MKKeyPresses[MK_KEY_PRESSES_MAX];
extern int MKKeyPressCount;
/** The smallest scan code pressed this frame (0 for none), and whether a Shift key was down then. */
extern int MKFirstNewKey;
extern int MKFirstNewKeyShift;

/** A virtual pad: axis 0 vertical, 1 horizontal, 2 and 3 secondary, each -1..1; buttons 0 or a
 *  pressure up to 0xFF, 16 to 19 being the point of view up, down, left, right. */
struct MKPad {
    float axis[4];                   ///< -1..1
    uint8_t buttons[MK_PAD_BUTTONS]; ///< 0..0xFF
};

/** One attached game controller. */
struct MKController {
    int enabled;          ///< opened and read
    uint32_t axisFlags;   ///< bit 0 X, 1 Y, 2 Z, 3 Rx, 4 Ry, 5 Rz, 6 and 7 sliders
    int hats;             ///< points of view
    int buttons;          ///< buttons
    uint32_t deviceType;  ///< 0x14 joystick, 0x15 gamepad, 0x16 wheel
    int mapMode;          ///< button map 0, 1 or 2
    int actuators;        ///< force-feedback axes
    int effect;           ///< constant-force effect id, -1 none
    void *haptic;         ///< force-feedback device, or null
    PlatJoystick *device; ///< the open controller
    char name[128];       ///< product name
};
extern MKController MKControllers[MK_MAX_CONTROLLERS];
extern int MKControllerCount;

/** Pad update state of one logical pad. */
struct MKPadState {
    uint8_t current[MK_PAD_BUTTONS];  ///< this update's buttons
    uint8_t previous[MK_PAD_BUTTONS]; ///< the update before
    uint8_t pressed[MK_PAD_BUTTONS];  ///< went down in this update (or repeated)
    uint8_t blocked[MK_PAD_BUTTONS];  ///< held-blocked: reads as up until released
    uint16_t hold[4];                 ///< frames held, direction buttons 12 to 15
};
extern MKPadState MKPadStates[MK_LOGICAL_PADS];

/** Opens the controllers (closing those of an earlier call); returns 0, or MK_INPUT_E_FAIL when
 *  the controller layer cannot start. */
int MKInputInit(SDL_Window *window);
/** Creates the keyboard device; returns 0, or MK_INPUT_E_FAIL for another device. */
int MKInputCreateDevice(SDL_Window *window, uint32_t device, uint32_t format, uint32_t flags);
/** The device hook of graphics start-up and reset: MKInputInit, and the keyboard once. */
void MKInputDeviceHook(SDL_Window *window);
/** Closes the controllers, their force feedback and the keyboard. */
void MKInputShutdown();
/** Releases the input layer itself. */
void MKInputReleaseMain();
uint32_t MKInputSetOption(uint32_t word);

/** One keyboard read; see mk_input.cpp. */
void MKKeyboardRead();
/** The character of the first new key in the current layout, 0 when it gives none. */
int MKKeyToAscii();
int MKKeyToAsciiSimple();
/** 1 while Caps Lock is on. */
int MKCapsLockState();
/** Pointer movement and wheel since the last call; buttons 0x10 left, 0x20 right, 0x40 middle. */
void MKMouseGetState(int32_t *dx, int32_t *dy, int32_t *wheel, uint32_t *buttons);

/** The virtual pad of a controller, or the keyboard pad at index MKControllerCount; null when
 *  it cannot be read. */
MKPad *MKPadRead(int index);
/** Updates a logical pad from a source pad; returns 1. */
int MKPadUpdate(int pad, int source);
/** The pad in the older shape: axes x 255 and a button bit word; all 0 when it cannot be read.
 *  The text module's debug screens read the pad through this. Returns 1. */
int MKPadGetLegacy(int index, int32_t *x, int32_t *y, int32_t *x2, int32_t *y2, uint32_t *buttons);
float MKInputAxisToFloat(int32_t value, int32_t minimum, int32_t low, int32_t high, int32_t maximum);
/** Sets the controller's map mode to 2 and its table from text ("joy:" switch). */
void MKInputSetButtonMap(int controller, const char *text);
/** The mode-2 button table. */
const uint8_t *MKInputButtonMap(int mode);
void MKPadToggleButtonMap(int controller);
int MKPadIsWheel(int controller);
int MKPadIsConnected(int controller);
int MKInputCountPads();
int MKInputFindWheel(int n);
int MKInputFindJoystick(int n);
int MKInputPadCount(int n);
/** Plays the controller's constant force toward (x, y) in -1..1; returns 0. */
int MKPadForceFeedback(int controller, float x, float y);
void MKInputSetRepeat(int period, int delay);
/** Replaces the keyboard pad's key map: 20 pairs of primary and alternative keys. Returns 1. */
int MKInputSetKeyMap(const uint8_t pairs[MK_KEY_MAP_PAIRS][2]);
/** The keyboard pad's key map. */
const uint8_t (*MKInputKeyMap())[2];
const char *MKPadName(int index);
