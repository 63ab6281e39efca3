/** @file plat_input.h Keyboard, game controllers and force feedback over SDL2.
 *
 * The keyboard is read by key position: SDL scancodes are turned into the engine's scan-code
 * numbering (the set-1 codes the engine was written against, with the 0xC7-0xD3 block, right Ctrl,
 * right Alt and keypad Enter in their extended places), never through key symbols, which follow
 * the keyboard layout. A key that goes down and up again between two reads still counts as down
 * in the next read: the layer watches SDL's key events and latches every press until it is read.
 * The same watch keeps every press in the order it came, so that a reader of typed text loses
 * none, not even a key pressed twice between two reads; the keyboard's own repeats are no
 * presses.
 *
 * Controllers are SDL joysticks read into a fixed state record; force feedback goes through a
 * record of functions (SDL haptics by default) that tests replace with a recording one.
 */
#pragma once

#include <cstdint>

/** Bytes in a key-state array: one per engine scan code. */
constexpr int PLAT_KEY_COUNT = 256;
/** A key's byte while it is down. */
constexpr uint8_t PLAT_KEY_DOWN = 0x80;

/** Engine scan codes the layer and the engine name. */
enum : uint8_t {
    PLAT_KEY_ESCAPE = 0x01,
    PLAT_KEY_BACK = 0x0E,
    PLAT_KEY_TAB = 0x0F,
    PLAT_KEY_Q = 0x10,
    PLAT_KEY_W = 0x11,
    PLAT_KEY_E = 0x12,
    PLAT_KEY_R = 0x13,
    PLAT_KEY_LBRACKET = 0x1A,
    PLAT_KEY_RBRACKET = 0x1B,
    PLAT_KEY_RETURN = 0x1C,
    PLAT_KEY_LCONTROL = 0x1D,
    PLAT_KEY_A = 0x1E,
    PLAT_KEY_S = 0x1F,
    PLAT_KEY_D = 0x20,
    PLAT_KEY_LSHIFT = 0x2A,
    PLAT_KEY_C = 0x2E,
    PLAT_KEY_RSHIFT = 0x36,
    PLAT_KEY_LMENU = 0x38,
    PLAT_KEY_CAPITAL = 0x3A,
    PLAT_KEY_F1 = 0x3B,
    PLAT_KEY_F2 = 0x3C,
    PLAT_KEY_F3 = 0x3D,
    PLAT_KEY_F4 = 0x3E,
    PLAT_KEY_NUMPADENTER = 0x9C,
    PLAT_KEY_RCONTROL = 0x9D,
    PLAT_KEY_RMENU = 0xB8,
    PLAT_KEY_HOME = 0xC7,
    PLAT_KEY_UP = 0xC8,
    PLAT_KEY_PRIOR = 0xC9,
    PLAT_KEY_LEFT = 0xCB,
    PLAT_KEY_RIGHT = 0xCD,
    PLAT_KEY_END = 0xCF,
    PLAT_KEY_DOWN_ARROW = 0xD0,
    PLAT_KEY_NEXT = 0xD1,
    PLAT_KEY_INSERT = 0xD2,
    PLAT_KEY_DELETE = 0xD3,
};

/** The engine scan code of an SDL scancode, 0 for keys the engine has no code for. */
uint8_t PlatScancodeToKey(int sdl_scancode);
/** The SDL scancode of an engine scan code, 0 (unknown) for codes no key gives. */
int PlatKeyToScancode(uint8_t key);

/** A key source fills 256 bytes with PLAT_KEY_DOWN for every key down (or pressed since the last
 *  read) and 0 for the rest; returns 1, or 0 when the keyboard cannot be read. */
typedef int (*PlatKeySource)(uint8_t state[PLAT_KEY_COUNT]);
/** Replaces the key source (tests); null restores SDL's keyboard. */
void PlatSetKeySource(PlatKeySource source);
/** Starts watching SDL's key events (so presses between reads are latched); returns 1. */
int PlatKeyboardOpen();
/** Stops watching and forgets latched presses. */
void PlatKeyboardClose();
/** 1 while the keyboard is open. */
int PlatKeyboardIsOpen();
/** Reads the keyboard through the key source; returns its result. */
int PlatKeyboardRead(uint8_t state[PLAT_KEY_COUNT]);
/** One key press, as it came. */
struct PlatKeyPress {
    uint8_t key;   ///< engine scan code
    uint8_t shift; ///< 1 when a Shift key was down with it
};
/** Presses kept between two takes; more are dropped until the next take. */
constexpr int PLAT_KEY_PRESSES_MAX = 64;
/** Takes the presses since the last take (or since the keyboard was opened), oldest first, at most
 *  max of them; returns how many. */
int PlatKeyPressesTake(PlatKeyPress *out, int max);

/** The character a key gives in the current layout (shift applied to letters and the US digit
 *  row), 0 when it gives none. */
int PlatKeyToChar(uint8_t key, int shift);
/** 1 while Caps Lock is on. */
int PlatCapsLockOn();

/** A controller's state, in the shape the engine reads. */
struct PlatJoyState {
    int32_t x, y;          ///< -1000..1000, the central 20 % reading 0
    int32_t z, rx, ry, rz; ///< 0..65535
    int32_t slider[2];     ///< 0..65535
    uint32_t pov[4];       ///< hundredths of a degree clockwise from north; 0xFFFFFFFF centred
    uint8_t buttons[32];   ///< PLAT_KEY_DOWN while pressed
};

/** Controller device types (the low byte the engine keeps). */
enum : uint32_t { PLAT_JOY_TYPE_JOYSTICK = 0x14, PLAT_JOY_TYPE_GAMEPAD = 0x15, PLAT_JOY_TYPE_WHEEL = 0x16 };

struct PlatJoystick;

/** Starts SDL's joystick and haptic subsystems; returns 1, 0 when the joystick one fails. */
int PlatJoystickInit();
/** Stops the joystick and haptic subsystems. */
void PlatJoystickQuit();
/** Number of attached controllers. */
int PlatJoystickCount();
/** Opens attached controller index; null on failure. */
PlatJoystick *PlatJoystickOpen(int index);
void PlatJoystickClose(PlatJoystick *joystick);
/** Product name (never null). */
const char *PlatJoystickName(PlatJoystick *joystick);
/** PLAT_JOY_TYPE_* from SDL's joystick type. */
uint32_t PlatJoystickType(PlatJoystick *joystick);
/** Axis flags (SDL axis i sets bit i, at most 8), hats and buttons (at most 32). */
uint32_t PlatJoystickAxisFlags(PlatJoystick *joystick);
int PlatJoystickHats(PlatJoystick *joystick);
int PlatJoystickButtons(PlatJoystick *joystick);
/** Updates SDL's controller state and reads this one; returns 1, 0 when it is no longer attached. */
int PlatJoystickRead(PlatJoystick *joystick, PlatJoyState *out);

/** Scaling of raw SDL values into the state record's ranges (exposed for tests). */
int32_t PlatJoyScaleXY(int16_t raw);
int32_t PlatJoyScaleAxis(int16_t raw);
uint32_t PlatJoyHatAngle(uint8_t sdl_hat);

/** Force feedback: a constant-force effect on a controller's actuators. */
struct PlatHapticOps {
    /** Opens the controller's haptic device; returns it and its actuator count, or null. */
    void *(*open)(PlatJoystick *joystick, int *actuators);
    /** Makes an infinite Cartesian constant-force effect over axes actuators; returns its id or -1. */
    int (*createConstant)(void *haptic, int axes);
    /** Sets direction (x, y) and magnitude (-10000..10000) and starts the effect; returns 1 or 0. */
    int (*playConstant)(void *haptic, int effect, int axes, int32_t x, int32_t y, int32_t magnitude);
    void (*close)(void *haptic);
};
/** Replaces the force-feedback functions (tests); null restores SDL's haptics. */
void PlatSetHapticOps(const PlatHapticOps *ops);
/** The force-feedback functions in use. */
const PlatHapticOps *PlatHaptics();
