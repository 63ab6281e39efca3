/** @file mk_input.cpp The engine's input layer.
 *
 * The keyboard is read once a frame into three 256-byte arrays by scan code: what is down now,
 * what was down at the read before, and what went down in between. Only the active window reads
 * keys, so a key still held when the window comes back counts as newly pressed. Beside them the
 * read keeps the frame's presses in the order they came, which typed text needs: the arrays show
 * a key pressed twice within a frame once, and do not say which of two keys came first.
 *
 * Controllers (and the keyboard, through a key map) are presented as virtual pads of four axes
 * and twenty buttons. The pad update turns a virtual pad into a logical pad's buttons with edge
 * detection: a button is "pressed" only in the update it goes down, or again at the auto-repeat
 * period for the direction buttons; a held-blocked button reads as up until it is let go, so a
 * screen that has just opened does not act on the press that opened it.
 *
 * Controller button numbers pass through one of three maps (identity, identity with 5 and 7
 * swapped, or the "joy:" switch's table). The point of view gives buttons 16 to 19 by itself.
 */
#include "engine/core/mk_input.h"

#include "engine/core/mk_main.h"
#include "engine/core/mk_maths.h"
#include "platform/input/plat_input.h"

#include <cstdio>
#include <cstring>

uint8_t MKKeyState[MK_KEY_COUNT];
uint8_t MKKeyPrevious[MK_KEY_COUNT];
uint8_t MKKeyPressed[MK_KEY_COUNT];
MKKeyPress MKKeyPresses[MK_KEY_PRESSES_MAX];
int MKKeyPressCount;
int MKFirstNewKey;
int MKFirstNewKeyShift;
MKController MKControllers[MK_MAX_CONTROLLERS];
int MKControllerCount;
MKPadState MKPadStates[MK_LOGICAL_PADS];

static MKPad input_pads[MK_PAD_SLOTS];
static const int input_keyboard_pad_flag = 1; // the keyboard pad always exists
static int input_keyboard_owner;
static int input_repeat_period;
static int input_repeat_delay = 2;
static uint32_t input_option;
static int32_t input_mouse_last[3];

/** Primary and alternative key of each key-map pair: pairs 0-7 drive axes 0-3 to -1 and +1,
 *  pairs 8-19 set the buttons of input_button_order. */
static uint8_t input_key_map[MK_KEY_MAP_PAIRS][2] = {
    {0xC8, 0}, {0xD0, 0}, {0xCB, 0}, {0xCD, 0}, {0x11, 0}, {0x1F, 0}, {0x1E, 0}, {0x20, 0}, {0x1C, 0}, {0x1B, 0},
    {0x0E, 0}, {0x1A, 0}, {0x12, 0}, {0xD1, 0}, {0x10, 0}, {0xC9, 0}, {0x13, 0}, {0x2E, 0}, {0x01, 0}, {0x0F, 0},
};
/** The key map's button pairs feed virtual buttons in this order, and the pad update reads the
 *  virtual buttons in the same order into its buttons 0 to 11. */
static const uint8_t input_button_order[12] = {0, 1, 2, 3, 6, 7, 4, 5, 8, 9, 11, 10};

static uint8_t input_button_maps[3][MK_BUTTON_MAP_SIZE] = {
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
    {0, 1, 2, 3, 4, 7, 6, 5, 8, 9, 10, 11, 12, 13, 14, 15},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
};

static MKController *InputController(int controller)
{
    return (controller >= 0 && controller < MK_MAX_CONTROLLERS) ? &MKControllers[controller] : nullptr;
}

/** Closes what the controller records hold and clears them. */
static void InputCloseControllers()
{
    for (MKController &c : MKControllers) {
        if (c.haptic)
            PlatHaptics()->close(c.haptic);
        if (c.device)
            PlatJoystickClose(c.device);
        memset(&c, 0, sizeof(c));
        c.effect = -1;
    }
    MKControllerCount = 0;
}

int MKInputInit(SDL_Window *window)
{
    memset(MKKeyState, 0, sizeof(MKKeyState));
    memset(MKKeyPrevious, 0, sizeof(MKKeyPrevious));
    memset(MKKeyPressed, 0, sizeof(MKKeyPressed));
    InputCloseControllers();
    if (!PlatJoystickInit())
        return MK_INPUT_E_FAIL;
    int attached = PlatJoystickCount();
    // The table has room for 16; a further controller is simply not taken.
    for (int i = 0; i < attached && MKControllerCount < MK_MAX_CONTROLLERS; i++) {
        MKController &c = MKControllers[MKControllerCount++];
        c.device = PlatJoystickOpen(i);
        if (!c.device)
            continue;
        snprintf(c.name, sizeof(c.name), "%s", PlatJoystickName(c.device));
        c.deviceType = PlatJoystickType(c.device);
        c.enabled = 1;
        c.axisFlags = PlatJoystickAxisFlags(c.device);
        c.hats = PlatJoystickHats(c.device);
        c.buttons = PlatJoystickButtons(c.device);
        c.haptic = PlatHaptics()->open(c.device, &c.actuators);
        if (c.haptic && c.actuators > 0)
            c.effect = PlatHaptics()->createConstant(c.haptic, c.actuators);
    }
    return 0;
}

int MKInputCreateDevice(SDL_Window *window, uint32_t device, uint32_t format, uint32_t flags)
{
    if (device != MK_DEVICE_SYSTEM_KEYBOARD)
        return MK_INPUT_E_FAIL;
    return PlatKeyboardOpen() ? 0 : MK_INPUT_E_FAIL;
}

void MKInputDeviceHook(SDL_Window *window)
{
    MKInputInit(window);
    if (!PlatKeyboardIsOpen())
        MKInputCreateDevice(window, MK_DEVICE_SYSTEM_KEYBOARD, 0, MK_COOP_NONEXCLUSIVE_FOREGROUND);
}

void MKInputShutdown()
{
    InputCloseControllers();
    PlatKeyboardClose();
}

void MKInputReleaseMain()
{
    PlatJoystickQuit();
}

uint32_t MKInputSetOption(uint32_t word)
{
    input_option = word;
    return 1;
}

/** Reads the key-state arrays and the first new key, leaving the presses in order alone. */
static void InputReadKeyState()
{
    memcpy(MKKeyPrevious, MKKeyState, sizeof(MKKeyState));
    memset(MKKeyState, 0, sizeof(MKKeyState));
    if (PlatKeyboardIsOpen() && MKIsActive() && !PlatKeyboardRead(MKKeyState))
        memset(MKKeyState, 0, sizeof(MKKeyState)); // lost keyboard: no keys this frame
    MKFirstNewKey = 0;
    for (int k = 0; k < MK_KEY_COUNT; k++) {
        MKKeyPressed[k] = MKKeyPrevious[k] ? 0 : MKKeyState[k];
        if (MKKeyPressed[k] && !MKFirstNewKey) {
            MKFirstNewKey = k;
            MKFirstNewKeyShift = (MKKeyState[PLAT_KEY_LSHIFT] | MKKeyState[PLAT_KEY_RSHIFT]) ? 1 : 0;
        }
    }
}

void MKKeyboardRead()
{
    InputReadKeyState();
    PlatKeyPress presses[MK_KEY_PRESSES_MAX];
    int taken = PlatKeyboardIsOpen() ? PlatKeyPressesTake(presses, MK_KEY_PRESSES_MAX) : 0;
    MKKeyPressCount = 0;
    if (!MKIsActive())
        return; // what was typed while the window was away was not typed at the program
    for (int i = 0; i < taken; i++)
        MKKeyPresses[MKKeyPressCount++] = {presses[i].key, presses[i].shift};
}

int MKKeyToAscii()
{
    return MKFirstNewKey ? PlatKeyToChar((uint8_t)MKFirstNewKey, MKFirstNewKeyShift) : 0;
}

int MKKeyToAsciiSimple()
{
    return MKKeyToAscii() & 0xFF;
}

int MKCapsLockState()
{
    return PlatCapsLockOn();
}

void MKMouseGetState(int32_t *dx, int32_t *dy, int32_t *wheel, uint32_t *buttons)
{
    const int32_t now[3] = {MKMouse.x, MKMouse.y, MKMouse.wheel};
    *dx = now[0] - input_mouse_last[0];
    *dy = now[1] - input_mouse_last[1];
    *wheel = now[2] - input_mouse_last[2];
    memcpy(input_mouse_last, now, sizeof(now));
    *buttons = ((MKMouse.buttons & 1) ? 0x10u : 0) | ((MKMouse.buttons & 2) ? 0x20u : 0) |
               ((MKMouse.buttons & 4) ? 0x40u : 0);
}

/** The keyboard pad: the key map read as axes and buttons. */
static MKPad *InputKeyboardPad()
{
    int first = MKFirstNewKey, shift = MKFirstNewKeyShift;
    InputReadKeyState(); // the frame's presses stay for the text they type
    MKFirstNewKey = first;
    MKFirstNewKeyShift = shift;
    MKPad *pad = &input_pads[MKControllerCount];
    memset(pad, 0, sizeof(*pad));
    if (MKKeyState[PLAT_KEY_LMENU] || MKKeyState[PLAT_KEY_RMENU])
        MKKeyState[PLAT_KEY_TAB] = 0; // Alt+Tab belongs to the desktop
    for (int p = 0; p < MK_KEY_MAP_PAIRS; p++) {
        uint8_t primary = input_key_map[p][0], alternative = input_key_map[p][1];
        if (!MKKeyState[primary] && !(alternative && MKKeyState[alternative]))
            continue;
        if (p < 8)
            pad->axis[p / 2] += (p & 1) ? 1.0f : -1.0f;
        else
            pad->buttons[input_button_order[p - 8]] = 0x80;
    }
    return pad;
}

/** Sets the point-of-view buttons 16-19 (up, down, left, right) from a hat angle. */
static void InputPovButtons(uint32_t angle, uint8_t *buttons)
{
    memset(buttons + 16, 0, 4);
    if (angle == 0xFFFFFFFFu || angle >= 36000)
        return;
    uint32_t d = angle / 4500;
    if (d == 7 || d == 0 || d == 1)
        buttons[16] = 0x80;
    if (d >= 3 && d <= 5)
        buttons[17] = 0x80;
    if (d >= 5 && d <= 7)
        buttons[18] = 0x80;
    if (d >= 1 && d <= 3)
        buttons[19] = 0x80;
}

MKPad *MKPadRead(int index)
{
    if (index < 0 || index > MKControllerCount)
        return nullptr;
    if (index == MKControllerCount)
        return input_keyboard_pad_flag ? InputKeyboardPad() : nullptr;
    MKController &c = MKControllers[index];
    PlatJoyState s;
    // Controllers belong to the active window only, like the keyboard.
    if (!c.enabled || !MKIsActive() || !PlatJoystickRead(c.device, &s))
        return nullptr;
    MKPad *pad = &input_pads[index];
    pad->axis[1] = s.x / 1000.0f;
    pad->axis[0] = s.y / 1000.0f;
    if (c.axisFlags == 35) {
        pad->axis[0] = 0.0f;
        pad->axis[1] = s.x * 0.001f;
        pad->axis[2] = (s.y + 1000) * 0.0005f - s.rz / 65535.0f; // accelerator and brake on one axis
    } else if (c.axisFlags == 39) {
        pad->axis[3] = MKInputAxisToFloat(s.z, 0, 22768, 42768, 65535);
        pad->axis[2] = MKInputAxisToFloat(s.rz, 0, 22768, 42768, 65535);
    } else if (c.axisFlags == 99) {
        pad->axis[3] = MKInputAxisToFloat(s.rz, 0, 22768, 42768, 65535);
        pad->axis[2] = MKInputAxisToFloat(s.slider[0], 0, 22768, 42768, 65535);
    }
    const uint8_t *map = input_button_maps[(c.mapMode >= 0 && c.mapMode <= 2) ? c.mapMode : 0];
    for (int i = 0; i < MK_BUTTON_MAP_SIZE; i++)
        pad->buttons[i] = map[i] < 32 ? s.buttons[map[i]] : 0;
    InputPovButtons(s.pov[0], pad->buttons);
    return pad;
}

static uint8_t InputPressure(float value)
{
    float p = value * 255.0f;
    return p >= 255.0f ? 255 : (p <= 0.0f ? 0 : (uint8_t)p);
}

int MKPadUpdate(int pad, int source)
{
    if (pad < 0 || pad >= MK_LOGICAL_PADS)
        return 1;
    MKPadState &st = MKPadStates[pad];
    memcpy(st.previous, st.current, sizeof(st.current));
    memset(st.current, 0, sizeof(st.current));
    for (int f = 0; f < 4; f++)
        if (MKKeyPressed[PLAT_KEY_F1 + f])
            input_keyboard_owner = f;
    MKPad *v = MKPadRead(source);
    if (!v && pad == input_keyboard_owner)
        v = MKPadRead(MKControllerCount);
    if (!v) {
        memset(st.previous, 0, sizeof(st.previous));
        memset(st.pressed, 0, sizeof(st.pressed));
        memset(st.blocked, 0, sizeof(st.blocked));
        return 1;
    }
    uint8_t *cur = st.current;
    const uint8_t *b = v->buttons;
    if (b[16] || b[17] || b[18] || b[19]) {
        cur[14] = b[16], cur[15] = b[17], cur[12] = b[18], cur[13] = b[19];
    } else if (b[12] || b[13] || b[14] || b[15]) {
        cur[14] = b[12], cur[13] = b[13], cur[15] = b[14], cur[12] = b[15];
    } else {
        if (v->axis[1] > 0)
            cur[13] = InputPressure(v->axis[1]);
        else if (v->axis[1] < 0)
            cur[12] = InputPressure(-v->axis[1]);
        if (v->axis[0] > 0)
            cur[15] = InputPressure(v->axis[0]);
        else if (v->axis[0] < 0)
            cur[14] = InputPressure(-v->axis[0]);
    }
    if (v->axis[3] > 0)
        cur[17] = InputPressure(v->axis[3]);
    else if (v->axis[3] < 0)
        cur[16] = InputPressure(-v->axis[3]);
    if (v->axis[2] > 0)
        cur[19] = InputPressure(v->axis[2]);
    else if (v->axis[2] < 0)
        cur[18] = InputPressure(-v->axis[2]);
    for (int i = 0; i < 12; i++)
        cur[i] = b[input_button_order[i]];
    for (int i = 0; i < MK_PAD_BUTTONS; i++) {
        if (st.blocked[i] && cur[i]) {
            cur[i] = 0;
            st.pressed[i] = 0;
        } else {
            st.blocked[i] = 0;
            st.pressed[i] = st.previous[i] ? 0 : cur[i];
        }
    }
    if (input_repeat_period) {
        for (int d = 0; d < 4; d++) {
            if (!cur[12 + d]) {
                st.hold[d] = 0;
                continue;
            }
            st.hold[d]++;
            if (st.hold[d] % input_repeat_period == 0 && st.hold[d] > input_repeat_delay * input_repeat_period)
                st.pressed[12 + d] = cur[12 + d];
        }
    }
    return 1;
}

int MKPadGetLegacy(int index, int32_t *x, int32_t *y, int32_t *x2, int32_t *y2, uint32_t *buttons)
{
    *x = *y = *x2 = *y2 = 0;
    *buttons = 0;
    MKPad *pad = MKPadRead(index);
    if (!pad)
        return 1;
    *x = (int32_t)(pad->axis[1] * 255.0f);
    *y = (int32_t)(pad->axis[0] * 255.0f);
    *x2 = (int32_t)(pad->axis[3] * 255.0f);
    *y2 = (int32_t)(pad->axis[2] * 255.0f);
    static const uint32_t bits[16] = {0x10,   0x20,   0x80,   0x40,   0x400, 0x100, 0x800, 0x200,
                                      0x8000, 0x4000, 0x2000, 0x1000, 1,     8,     2,     4};
    for (int i = 0; i < 16; i++)
        if (pad->buttons[i])
            *buttons |= bits[i];
    return 1;
}

float MKInputAxisToFloat(int32_t value, int32_t minimum, int32_t low, int32_t high, int32_t maximum)
{
    if (value < low)
        return (float)(value - minimum) / (float)(low - minimum) - 1.0f;
    if (value > high)
        return (float)(value - high) / (float)(maximum - high);
    return 0.0f;
}

void MKInputSetButtonMap(int controller, const char *text)
{
    MKController *c = InputController(controller);
    if (c)
        c->mapMode = 2;
    uint8_t *table = input_button_maps[2];
    size_t length = text ? strlen(text) : 0;
    for (int i = 0; i < MK_BUTTON_MAP_SIZE; i++) {
        if ((size_t)i >= length) {
            table[i] = (uint8_t)i;
            continue;
        }
        char ch = text[i];
        if (ch >= '0' && ch <= '9')
            table[i] = (uint8_t)(ch - '0');
        else if (ch >= 'A' && ch <= 'F')
            table[i] = (uint8_t)(ch - 'A' + 10);
        else if (ch >= 'a' && ch <= 'f')
            table[i] = (uint8_t)(ch - 'a' + 10);
        else
            table[i] = (uint8_t)i; // its code would name a button past the 32 a controller has
    }
}

const uint8_t *MKInputButtonMap(int mode)
{
    return input_button_maps[(mode >= 0 && mode <= 2) ? mode : 0];
}

void MKPadToggleButtonMap(int controller)
{
    MKController *c = InputController(controller);
    if (c && c->mapMode != 2)
        c->mapMode = c->mapMode ? 0 : 1;
}

int MKPadIsWheel(int controller)
{
    MKController *c = InputController(controller);
    return c && (c->axisFlags == 35 || c->axisFlags == 39 || c->axisFlags == 99);
}

int MKPadIsConnected(int controller)
{
    MKController *c = InputController(controller);
    return c ? c->enabled : 0;
}

int MKInputCountPads()
{
    int n = 0;
    for (int i = 0; i < 4; i++)
        n += MKControllers[i].enabled ? 1 : 0;
    return n ? n : 2;
}

/** The n-th controller (from 0) whose type passes the test, or -1. */
static int InputFindType(int n, int wheel)
{
    for (int i = 0; i < MKControllerCount; i++) {
        uint32_t t = MKControllers[i].deviceType;
        int match = wheel ? t == PLAT_JOY_TYPE_WHEEL : (t == PLAT_JOY_TYPE_JOYSTICK || t == PLAT_JOY_TYPE_GAMEPAD);
        if (match && n-- == 0)
            return i;
    }
    return -1;
}

int MKInputFindWheel(int n)
{
    return InputFindType(n, 1);
}

int MKInputFindJoystick(int n)
{
    return InputFindType(n, 0);
}

int MKInputPadCount(int n)
{
    return n == MKControllerCount;
}

int MKPadForceFeedback(int controller, float x, float y)
{
    MKController *c = InputController(controller);
    if (!c || c->actuators == 0)
        return 0;
    int32_t fx = (int32_t)(x * 10000.0f), fy = (int32_t)(y * 10000.0f);
    if (!c->haptic || c->effect < 0)
        return 0;
    if (c->actuators == 1)
        PlatHaptics()->playConstant(c->haptic, c->effect, 1, 0, 0, fx);
    else
        PlatHaptics()->playConstant(c->haptic, c->effect, c->actuators, fx, fy,
                                    (int32_t)MKSSqrt((float)fx * fx + (float)fy * fy));
    return 0;
}

void MKInputSetRepeat(int period, int delay)
{
    input_repeat_period = period < 0 ? 0 : period;
    input_repeat_delay = delay;
}

int MKInputSetKeyMap(const uint8_t pairs[MK_KEY_MAP_PAIRS][2])
{
    memcpy(input_key_map, pairs, sizeof(input_key_map));
    return 1;
}

const uint8_t (*MKInputKeyMap())[2]
{
    return input_key_map;
}

const char *MKPadName(int index)
{
    static char name[16];
    snprintf(name, sizeof(name), "%d", index + 1);
    return name;
}
