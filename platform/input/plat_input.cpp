/** @file plat_input.cpp Keyboard, game controllers and force feedback over SDL2. */
#include "platform/input/plat_input.h"

#include <SDL.h>

#include <atomic>
#include <cstring>
#include <mutex>

/** Key positions and their engine codes. A key missing here has no engine code. */
static const struct {
    // Needs 16 bits: SDL numbers some keys of the table above 255, SDL_SCANCODE_AC_HOME for one.
    uint16_t scancode;
    // No two rows share a code, so PlatKeyToScancode undoes PlatScancodeToKey for the keys listed.
    // The code also serves as the index into the 256-byte state and latch arrays, which a byte
    // cannot overrun.
    uint8_t key;
} plat_key_pairs[] = {
    {SDL_SCANCODE_ESCAPE, 0x01},
    {SDL_SCANCODE_1, 0x02},
    {SDL_SCANCODE_2, 0x03},
    {SDL_SCANCODE_3, 0x04},
    {SDL_SCANCODE_4, 0x05},
    {SDL_SCANCODE_5, 0x06},
    {SDL_SCANCODE_6, 0x07},
    {SDL_SCANCODE_7, 0x08},
    {SDL_SCANCODE_8, 0x09},
    {SDL_SCANCODE_9, 0x0A},
    {SDL_SCANCODE_0, 0x0B},
    {SDL_SCANCODE_MINUS, 0x0C},
    {SDL_SCANCODE_EQUALS, 0x0D},
    {SDL_SCANCODE_BACKSPACE, 0x0E},
    {SDL_SCANCODE_TAB, 0x0F},
    {SDL_SCANCODE_Q, 0x10},
    {SDL_SCANCODE_W, 0x11},
    {SDL_SCANCODE_E, 0x12},
    {SDL_SCANCODE_R, 0x13},
    {SDL_SCANCODE_T, 0x14},
    {SDL_SCANCODE_Y, 0x15},
    {SDL_SCANCODE_U, 0x16},
    {SDL_SCANCODE_I, 0x17},
    {SDL_SCANCODE_O, 0x18},
    {SDL_SCANCODE_P, 0x19},
    {SDL_SCANCODE_LEFTBRACKET, 0x1A},
    {SDL_SCANCODE_RIGHTBRACKET, 0x1B},
    {SDL_SCANCODE_RETURN, 0x1C},
    {SDL_SCANCODE_LCTRL, 0x1D},
    {SDL_SCANCODE_A, 0x1E},
    {SDL_SCANCODE_S, 0x1F},
    {SDL_SCANCODE_D, 0x20},
    {SDL_SCANCODE_F, 0x21},
    {SDL_SCANCODE_G, 0x22},
    {SDL_SCANCODE_H, 0x23},
    {SDL_SCANCODE_J, 0x24},
    {SDL_SCANCODE_K, 0x25},
    {SDL_SCANCODE_L, 0x26},
    {SDL_SCANCODE_SEMICOLON, 0x27},
    {SDL_SCANCODE_APOSTROPHE, 0x28},
    {SDL_SCANCODE_GRAVE, 0x29},
    {SDL_SCANCODE_LSHIFT, 0x2A},
    {SDL_SCANCODE_BACKSLASH, 0x2B},
    {SDL_SCANCODE_Z, 0x2C},
    {SDL_SCANCODE_X, 0x2D},
    {SDL_SCANCODE_C, 0x2E},
    {SDL_SCANCODE_V, 0x2F},
    {SDL_SCANCODE_B, 0x30},
    {SDL_SCANCODE_N, 0x31},
    {SDL_SCANCODE_M, 0x32},
    {SDL_SCANCODE_COMMA, 0x33},
    {SDL_SCANCODE_PERIOD, 0x34},
    {SDL_SCANCODE_SLASH, 0x35},
    {SDL_SCANCODE_RSHIFT, 0x36},
    {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    {SDL_SCANCODE_LALT, 0x38},
    {SDL_SCANCODE_SPACE, 0x39},
    {SDL_SCANCODE_CAPSLOCK, 0x3A},
    {SDL_SCANCODE_F1, 0x3B},
    {SDL_SCANCODE_F2, 0x3C},
    {SDL_SCANCODE_F3, 0x3D},
    {SDL_SCANCODE_F4, 0x3E},
    {SDL_SCANCODE_F5, 0x3F},
    {SDL_SCANCODE_F6, 0x40},
    {SDL_SCANCODE_F7, 0x41},
    {SDL_SCANCODE_F8, 0x42},
    {SDL_SCANCODE_F9, 0x43},
    {SDL_SCANCODE_F10, 0x44},
    {SDL_SCANCODE_NUMLOCKCLEAR, 0x45},
    {SDL_SCANCODE_SCROLLLOCK, 0x46},
    {SDL_SCANCODE_KP_7, 0x47},
    {SDL_SCANCODE_KP_8, 0x48},
    {SDL_SCANCODE_KP_9, 0x49},
    {SDL_SCANCODE_KP_MINUS, 0x4A},
    {SDL_SCANCODE_KP_4, 0x4B},
    {SDL_SCANCODE_KP_5, 0x4C},
    {SDL_SCANCODE_KP_6, 0x4D},
    {SDL_SCANCODE_KP_PLUS, 0x4E},
    {SDL_SCANCODE_KP_1, 0x4F},
    {SDL_SCANCODE_KP_2, 0x50},
    {SDL_SCANCODE_KP_3, 0x51},
    {SDL_SCANCODE_KP_0, 0x52},
    {SDL_SCANCODE_KP_PERIOD, 0x53},
    {SDL_SCANCODE_NONUSBACKSLASH, 0x56},
    {SDL_SCANCODE_F11, 0x57},
    {SDL_SCANCODE_F12, 0x58},
    {SDL_SCANCODE_F13, 0x64},
    {SDL_SCANCODE_F14, 0x65},
    {SDL_SCANCODE_F15, 0x66},
    {SDL_SCANCODE_INTERNATIONAL2, 0x70},
    {SDL_SCANCODE_INTERNATIONAL1, 0x73},
    {SDL_SCANCODE_INTERNATIONAL4, 0x79},
    {SDL_SCANCODE_INTERNATIONAL5, 0x7B},
    {SDL_SCANCODE_INTERNATIONAL3, 0x7D},
    {SDL_SCANCODE_KP_EQUALS, 0x8D},
    {SDL_SCANCODE_KP_ENTER, 0x9C},
    {SDL_SCANCODE_RCTRL, 0x9D},
    {SDL_SCANCODE_MUTE, 0xA0},
    {SDL_SCANCODE_CALCULATOR, 0xA1},
    {SDL_SCANCODE_AUDIOPLAY, 0xA2},
    {SDL_SCANCODE_AUDIOSTOP, 0xA4},
    {SDL_SCANCODE_VOLUMEDOWN, 0xAE},
    {SDL_SCANCODE_VOLUMEUP, 0xB0},
    {SDL_SCANCODE_AC_HOME, 0xB2},
    {SDL_SCANCODE_KP_COMMA, 0xB3},
    {SDL_SCANCODE_KP_DIVIDE, 0xB5},
    {SDL_SCANCODE_PRINTSCREEN, 0xB7},
    {SDL_SCANCODE_RALT, 0xB8},
    {SDL_SCANCODE_PAUSE, 0xC5},
    {SDL_SCANCODE_HOME, 0xC7},
    {SDL_SCANCODE_UP, 0xC8},
    {SDL_SCANCODE_PAGEUP, 0xC9},
    {SDL_SCANCODE_LEFT, 0xCB},
    {SDL_SCANCODE_RIGHT, 0xCD},
    {SDL_SCANCODE_END, 0xCF},
    {SDL_SCANCODE_DOWN, 0xD0},
    {SDL_SCANCODE_PAGEDOWN, 0xD1},
    {SDL_SCANCODE_INSERT, 0xD2},
    {SDL_SCANCODE_DELETE, 0xD3},
    {SDL_SCANCODE_LGUI, 0xDB},
    {SDL_SCANCODE_RGUI, 0xDC},
    {SDL_SCANCODE_APPLICATION, 0xDD},
    {SDL_SCANCODE_POWER, 0xDE},
    {SDL_SCANCODE_SLEEP, 0xDF},
};

// Scans the table row by row and takes the first match. The 0 for an unlisted key is what makes
// PlatKeyWatch ignore its events.
uint8_t PlatScancodeToKey(int sdl_scancode)
{
    for (const auto &p : plat_key_pairs)
        if (p.scancode == sdl_scancode)
            return p.key;
    return 0;
}

int PlatKeyToScancode(uint8_t key)
{
    // No row holds code 0, and the extra test on key keeps 0 meaning "no key" even if such a row
    // were added.
    for (const auto &p : plat_key_pairs)
        if (p.key == key && key)
            return p.scancode;
    return SDL_SCANCODE_UNKNOWN;
}

// Presses seen since the last read. SDL calls the watch on the thread that pumps events (the main
// thread); the lock only guards against a read from elsewhere.
static std::mutex plat_latch_lock;
// One byte per engine code, set by PlatKeyWatch and cleared by PlatSDLKeySource once merged into a
// state. Guarded by plat_latch_lock.
static uint8_t plat_latched[PLAT_KEY_COUNT];
// Presses in order of arrival, oldest at index 0; the first plat_press_count entries are valid. It
// is emptied separately from plat_latched, so reading the key state does not consume typed text,
// nor the other way round.
static PlatKeyPress plat_presses[PLAT_KEY_PRESSES_MAX];
static int plat_press_count;
static int plat_keyboard_open;
// Null selects PlatSDLKeySource; the choice is made anew in each PlatKeyboardRead.
static PlatKeySource plat_key_source;

// Feeds both records from one key-down event: the latch for state reads and the press queue for
// typed text. Key-up events are ignored, as a latch must outlive the release until the next read.
static int SDLCALL PlatKeyWatch(void *, SDL_Event *event)
{
    if (event->type == SDL_KEYDOWN) {
        uint8_t key = PlatScancodeToKey(event->key.keysym.scancode);
        if (key) {
            std::lock_guard<std::mutex> hold(plat_latch_lock);
            plat_latched[key] = PLAT_KEY_DOWN;
            // A repeat sets the latch again but is not queued as a press. When the queue is full
            // the new press is dropped and the older ones stay, so the order of what is kept still
            // holds.
            if (!event->key.repeat && plat_press_count < PLAT_KEY_PRESSES_MAX)
                plat_presses[plat_press_count++] = {key, (uint8_t)((event->key.keysym.mod & KMOD_SHIFT) ? 1 : 0)};
        }
    }
    // SDL ignores what an event watch returns; the value matters only for event filters.
    return 1;
}

// Copies the oldest presses and empties the queue under one lock, so a press arriving meanwhile
// falls wholly before or after the take.
int PlatKeyPressesTake(PlatKeyPress *out, int max)
{
    std::lock_guard<std::mutex> hold(plat_latch_lock);
    // The smaller of the count and max, with a negative max taken as 0. With 5 presses waiting,
    // max 3 gives 3 and max 8 gives 5.
    int n = plat_press_count < max ? plat_press_count : (max > 0 ? max : 0);
    if (n > 0)
        memcpy(out, plat_presses, (size_t)n * sizeof(PlatKeyPress));
    // The queue is emptied whatever max was, so presses that did not fit are not handed out later.
    // A buffer of PLAT_KEY_PRESSES_MAX entries takes them all.
    plat_press_count = 0;
    return n;
}

// Combines the keys SDL holds as down now with those latched since the last read. It writes table
// keys and ORs the rest, so it relies on PlatKeyboardRead having zeroed the array.
static int PlatSDLKeySource(uint8_t state[PLAT_KEY_COUNT])
{
    // Without the event subsystem there is no keyboard state to trust, and the latches are left as
    // they are.
    if (!SDL_WasInit(SDL_INIT_EVENTS))
        return 0;
    int count = 0;
    const uint8_t *down = SDL_GetKeyboardState(&count);
    // The check against count keeps a scancode beyond SDL's array from being read; such a key
    // counts as up.
    for (const auto &p : plat_key_pairs)
        state[p.key] = (p.scancode < count && down[p.scancode]) ? PLAT_KEY_DOWN : 0;
    std::lock_guard<std::mutex> hold(plat_latch_lock);
    for (int k = 0; k < PLAT_KEY_COUNT; k++)
        state[k] |= plat_latched[k];
    // Cleared under the same lock as the merge, so a press cannot slip in between and be lost. A
    // tapped key thus shows as down in one read, and a held one goes on through SDL's own state.
    memset(plat_latched, 0, sizeof(plat_latched));
    return 1;
}

void PlatSetKeySource(PlatKeySource source)
{
    plat_key_source = source;
}

int PlatKeyboardOpen()
{
    // Makes a second open harmless: adding the watch twice would queue each press twice.
    if (plat_keyboard_open)
        return 1;
    SDL_AddEventWatch(PlatKeyWatch, nullptr);
    plat_keyboard_open = 1;
    return 1;
}

void PlatKeyboardClose()
{
    if (!plat_keyboard_open)
        return;
    // The watch goes first, so that no new press is latched after the records are cleared below.
    SDL_DelEventWatch(PlatKeyWatch, nullptr);
    plat_keyboard_open = 0;
    std::lock_guard<std::mutex> hold(plat_latch_lock);
    memset(plat_latched, 0, sizeof(plat_latched));
    plat_press_count = 0;
}

int PlatKeyboardIsOpen()
{
    return plat_keyboard_open;
}

int PlatKeyboardRead(uint8_t state[PLAT_KEY_COUNT])
{
    // Cleared before the source runs, so codes without a key, and a source that fails, leave
    // zeros.
    memset(state, 0, PLAT_KEY_COUNT);
    return (plat_key_source ? plat_key_source : PlatSDLKeySource)(state);
}

// Goes from engine code to scancode to the layout's keycode, then applies Shift itself, since
// SDL's keycode is that of the unshifted key. Caps Lock is not considered here; PlatCapsLockOn
// reports it apart.
int PlatKeyToChar(uint8_t key, int shift)
{
    int scancode = PlatKeyToScancode(key);
    if (scancode == SDL_SCANCODE_UNKNOWN)
        return 0;
    SDL_Keycode code = SDL_GetKeyFromScancode((SDL_Scancode)scancode);
    if (code == SDLK_RETURN || code == SDLK_KP_ENTER)
        return '\r';
    if (code == SDLK_BACKSPACE)
        return '\b';
    // Keeps printable ASCII. Escape and Tab fall below 32, Delete is 127, and keys without a
    // character, such as arrows, have SDL keycodes far above 126.
    if (code < 32 || code > 126)
        return 0;
    if (code >= 'a' && code <= 'z')
        return shift ? code - 'a' + 'A' : code;
    // The two strings run in parallel: '2' stands at index 1 of the first, and index 1 of the
    // second is '@'. A character found in neither case, such as a space, is returned unchanged.
    if (shift) {
        static const char plain[] = "1234567890-=[];'`\\,./";
        static const char shifted[] = "!@#$%^&*()_+{}:\"~|<>?";
        const char *at = strchr(plain, (int)code);
        if (at)
            return shifted[at - plain];
    }
    return code;
}

int PlatCapsLockOn()
{
    return (SDL_GetModState() & KMOD_CAPS) ? 1 : 0;
}

struct PlatJoystick {
    SDL_Joystick *joystick; ///< SDL's open device
};

int PlatJoystickInit()
{
    // SDL counts subsystem starts, so one already running is not started again; PlatJoystickQuit
    // gives back a single start.
    if (!SDL_WasInit(SDL_INIT_JOYSTICK) && SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0)
        return 0;
    if (!SDL_WasInit(SDL_INIT_HAPTIC))
        SDL_InitSubSystem(SDL_INIT_HAPTIC); // force feedback is optional
    return 1;
}

void PlatJoystickQuit()
{
    if (SDL_WasInit(SDL_INIT_HAPTIC))
        SDL_QuitSubSystem(SDL_INIT_HAPTIC);
    if (SDL_WasInit(SDL_INIT_JOYSTICK))
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
}

int PlatJoystickCount()
{
    if (!SDL_WasInit(SDL_INIT_JOYSTICK))
        return 0;
    int n = SDL_NumJoysticks();
    return n > 0 ? n : 0;
}

PlatJoystick *PlatJoystickOpen(int index)
{
    SDL_Joystick *j = SDL_JoystickOpen(index);
    if (!j)
        return nullptr;
    // The caller owns this wrapper and must pass it to PlatJoystickClose, which closes SDL's
    // device and frees the wrapper.
    PlatJoystick *p = new PlatJoystick;
    p->joystick = j;
    return p;
}

void PlatJoystickClose(PlatJoystick *joystick)
{
    if (!joystick)
        return;
    SDL_JoystickClose(joystick->joystick);
    delete joystick;
}

const char *PlatJoystickName(PlatJoystick *joystick)
{
    const char *name = SDL_JoystickName(joystick->joystick);
    return name ? name : "";
}

uint32_t PlatJoystickType(PlatJoystick *joystick)
{
    switch (SDL_JoystickGetType(joystick->joystick)) {
        case SDL_JOYSTICK_TYPE_WHEEL:
            return PLAT_JOY_TYPE_WHEEL;
        case SDL_JOYSTICK_TYPE_GAMECONTROLLER:
            return PLAT_JOY_TYPE_GAMEPAD;
        default:
            return PLAT_JOY_TYPE_JOYSTICK;
    }
}

uint32_t PlatJoystickAxisFlags(PlatJoystick *joystick)
{
    int n = SDL_JoystickNumAxes(joystick->joystick);
    if (n > 8)
        n = 8;
    // Sets the lowest n bits: 2 axes give 0x3, 6 give 0x3F and 8 give 0xFF. The cap of 8 matches
    // the axes PlatJoystickRead fills, in the same order.
    return n > 0 ? (1u << n) - 1 : 0;
}

int PlatJoystickHats(PlatJoystick *joystick)
{
    int n = SDL_JoystickNumHats(joystick->joystick);
    return n > 0 ? n : 0;
}

int PlatJoystickButtons(PlatJoystick *joystick)
{
    int n = SDL_JoystickNumButtons(joystick->joystick);
    // A negative count is SDL's error and becomes 0. The cap of 32 is the size of PlatJoyState's
    // buttons, and PlatJoystickRead relies on it as its loop bound.
    return n < 0 ? 0 : (n > 32 ? 32 : n);
}

int32_t PlatJoyScaleXY(int16_t raw)
{
    // The central fifth of the travel reads 0; the rest is spread over 0..1000 each way.
    const int32_t dead = 32767 / 5;
    // Raising -32768 to -32767 makes both directions equally long, so full travel gives exactly
    // -1000 or 1000.
    int32_t v = raw < -32767 ? -32767 : raw;
    int32_t m = v < 0 ? -v : v;
    if (m <= dead)
        return 0;
    // Measured from the edge of the dead zone, so the value grows from 0 without a jump. For raw
    // 20000, dead is 6553 and (20000 - 6553) * 1000 / 26214 gives 512.
    int32_t scaled = (int32_t)((int64_t)(m - dead) * 1000 / (32767 - dead));
    return v < 0 ? -scaled : scaled;
}

int32_t PlatJoyScaleAxis(int16_t raw)
{
    // Shifts the signed range to start at 0: -32768 gives 0, 0 gives 32768 and 32767 gives 65535.
    return (int32_t)raw + 32768;
}

uint32_t PlatJoyHatAngle(uint8_t sdl_hat)
{
    switch (sdl_hat) {
        case SDL_HAT_UP:
            return 0;
        case SDL_HAT_RIGHTUP:
            return 4500;
        case SDL_HAT_RIGHT:
            return 9000;
        case SDL_HAT_RIGHTDOWN:
            return 13500;
        case SDL_HAT_DOWN:
            return 18000;
        case SDL_HAT_LEFTDOWN:
            return 22500;
        case SDL_HAT_LEFT:
            return 27000;
        case SDL_HAT_LEFTUP:
            return 31500;
        // The centred hat lands here, as does a combination that is no direction; 0 cannot mark it
        // because 0 is up.
        default:
            return 0xFFFFFFFFu;
    }
}

int PlatJoystickRead(PlatJoystick *joystick, PlatJoyState *out)
{
    // Refreshes SDL's joystick state first, so the attachment check and the values below are
    // current.
    SDL_JoystickUpdate();
    SDL_Joystick *j = joystick->joystick;
    // Checked before out is touched: after a 0 the caller's record still holds its former
    // contents.
    if (!SDL_JoystickGetAttached(j))
        return 0;
    memset(out, 0, sizeof(*out));
    // SDL axis i goes to entry i, so this order decides what each axis means to the engine.
    int32_t *axes[8] = {&out->x, &out->y, &out->z, &out->rx, &out->ry, &out->rz, &out->slider[0], &out->slider[1]};
    int n = SDL_JoystickNumAxes(j);
    for (int i = 0; i < 8; i++) {
        // A missing axis reads as raw 0: x and y then give 0, while the others give 32768, the
        // middle of their range.
        int16_t raw = i < n ? SDL_JoystickGetAxis(j, i) : 0;
        *axes[i] = i < 2 ? PlatJoyScaleXY(raw) : PlatJoyScaleAxis(raw);
    }
    int hats = SDL_JoystickNumHats(j);
    for (int i = 0; i < 4; i++)
        out->pov[i] = i < hats ? PlatJoyHatAngle(SDL_JoystickGetHat(j, i)) : 0xFFFFFFFFu;
    int buttons = PlatJoystickButtons(joystick);
    for (int i = 0; i < buttons; i++)
        out->buttons[i] = SDL_JoystickGetButton(j, i) ? PLAT_KEY_DOWN : 0;
    return 1;
}

static void *PlatSDLHapticOpen(PlatJoystick *joystick, int *actuators)
{
    *actuators = 0;
    if (!SDL_WasInit(SDL_INIT_HAPTIC) || !SDL_JoystickIsHaptic(joystick->joystick))
        return nullptr;
    SDL_Haptic *h = SDL_HapticOpenFromJoystick(joystick->joystick);
    if (!h)
        return nullptr;
    // Only constant forces are played here, so a device without them is closed again and reported
    // as having no force feedback.
    if (!(SDL_HapticQuery(h) & SDL_HAPTIC_CONSTANT)) {
        SDL_HapticClose(h);
        return nullptr;
    }
    int axes = SDL_HapticNumAxes(h);
    *actuators = axes < 0 ? 0 : (axes > 2 ? 2 : axes);
    return h;
}

// Builds the whole effect afresh, so creating and updating use the same type and length and differ
// only in direction and level.
static void PlatFillConstant(SDL_HapticEffect *e, int axes, int32_t x, int32_t y, int32_t magnitude)
{
    // Zeroes the delay, trigger button and envelope too, so the force starts at once and at full
    // level.
    memset(e, 0, sizeof(*e));
    e->type = SDL_HAPTIC_CONSTANT;
    e->constant.direction.type = SDL_HAPTIC_CARTESIAN;
    e->constant.direction.dir[0] = x;
    e->constant.direction.dir[1] = axes > 1 ? y : 0;
    e->constant.length = SDL_HAPTIC_INFINITY;
    // Maps 10000 to 32767; 5000 gives 16383, the fraction being cut off. Larger magnitudes are
    // held at the limits in the next step, as the level has 16 bits.
    int32_t level = (int32_t)((int64_t)magnitude * 32767 / 10000);
    e->constant.level = (Sint16)(level > 32767 ? 32767 : (level < -32767 ? -32767 : level));
}

// Uploads a zero force without starting it. PlatSDLHapticPlay later changes this same effect
// through the returned id.
static int PlatSDLHapticCreate(void *haptic, int axes)
{
    SDL_HapticEffect e;
    PlatFillConstant(&e, axes, 0, 0, 0);
    return SDL_HapticNewEffect((SDL_Haptic *)haptic, &e);
}

static int PlatSDLHapticPlay(void *haptic, int effect, int axes, int32_t x, int32_t y, int32_t magnitude)
{
    SDL_HapticEffect e;
    PlatFillConstant(&e, axes, x, y, magnitude);
    SDL_Haptic *h = (SDL_Haptic *)haptic;
    // Updating in place avoids making a new effect for every change of force. If the device
    // refuses the update, the effect is not started.
    if (SDL_HapticUpdateEffect(h, effect, &e) != 0)
        return 0;
    return SDL_HapticRunEffect(h, effect, 1) == 0;
}

static void PlatSDLHapticClose(void *haptic)
{
    // Frees the device's effects with it. The joystick stays open and is closed separately by
    // PlatJoystickClose.
    SDL_HapticClose((SDL_Haptic *)haptic);
}

static const PlatHapticOps plat_sdl_haptics = {PlatSDLHapticOpen, PlatSDLHapticCreate, PlatSDLHapticPlay,
                                               PlatSDLHapticClose};
static PlatHapticOps plat_haptics = plat_sdl_haptics;

void PlatSetHapticOps(const PlatHapticOps *ops)
{
    // The record is copied, so the caller's need not outlive the call. A pointer from PlatHaptics
    // stays valid and shows the new functions.
    plat_haptics = ops ? *ops : plat_sdl_haptics;
}

const PlatHapticOps *PlatHaptics()
{
    return &plat_haptics;
}
