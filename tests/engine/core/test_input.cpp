/** @file test_input.cpp The engine's input: key states by frame, the keyboard pad, controllers read from SDL virtual
 *  joysticks, the pad update and force feedback through a recording haptic seam. */
#include "engine/core/mk_input.h"

#include "engine/core/mk_main.h"
#include "platform/input/plat_input.h"
#include "tests/platform/key_events.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// The fake keyboard, one byte per key code. A test sets an entry to PLAT_KEY_DOWN to hold that key
// and to 0 to let it go.
uint8_t g_keys[PLAT_KEY_COUNT];

// Hands the engine a copy of the whole table at every read, so a change to g_keys shows at the
// next read and a key stays down until a test clears it.
int TestKeySource(uint8_t state[PLAT_KEY_COUNT])
{
    memcpy(state, g_keys, PLAT_KEY_COUNT);
    return 1;
}

/** What the recording haptic seam saw. */
struct HapticLog {
    int actuators = 0; ///< what the next open reports
    int opened = 0, closed = 0;
    std::vector<std::string> calls;
} g_haptic;

// Stands in for the haptic driver: open, create effect, play and close, in that order, since the
// table is filled by position. Open reports the actuator count the test chose and hands out
// g_haptic's address as the handle; create and play write their arguments as text for the tests to
// compare.
const PlatHapticOps kRecordingHaptics = {
    [](PlatJoystick *, int *actuators) -> void * {
        *actuators = g_haptic.actuators;
        g_haptic.opened++;
        return &g_haptic;
    },
    [](void *, int axes) {
        g_haptic.calls.push_back("create " + std::to_string(axes));
        // This effect number has to come back in the play call, which is why the expected lines
        // read "play 7".
        return 7;
    },
    [](void *, int effect, int axes, int32_t x, int32_t y, int32_t magnitude) {
        g_haptic.calls.push_back("play " + std::to_string(effect) + " axes " + std::to_string(axes) + " dir " +
                                 std::to_string(x) + "," + std::to_string(y) + " mag " + std::to_string(magnitude));
        return 1;
    },
    [](void *) { g_haptic.closed++; },
};

// The engine's input state is global, so the fixture puts it back to a known start for each test:
// no keys down, an empty haptic log, an active window and cleared pads.
class Input : public ::testing::Test {
protected:
    // Device indices handed out by Attach, kept so that TearDown can detach the virtual
    // controllers.
    std::vector<int> virtuals;

    void SetUp() override
    {
        memset(g_keys, 0, sizeof(g_keys));
        g_haptic = HapticLog{};
        // The key source and the haptic seam go in before MKInputInit, because the init already
        // opens a haptic handle for each controller it takes.
        PlatSetKeySource(TestKeySource);
        PlatSetHapticOps(&kRecordingHaptics);
        MKSetInactive(0);
        ASSERT_EQ(MKInputInit(nullptr), 0);
        ASSERT_EQ(MKInputCreateDevice(nullptr, MK_DEVICE_SYSTEM_KEYBOARD, 0, MK_COOP_NONEXCLUSIVE_FOREGROUND), 0);
        // Hold blocks and repeat counts live in the pad states and would otherwise carry over from
        // the test before.
        memset(MKPadStates, 0, sizeof(MKPadStates));
        MKInputSetRepeat(0, 2);
    }
    void TearDown() override
    {
        // Runs while the virtual controllers and the recording seam are still in place, so what
        // the engine closes here still exists.
        MKInputShutdown();
        for (int index : virtuals)
            SDL_JoystickDetachVirtual(index);
        MKInputReleaseMain();
        PlatSetKeySource(nullptr);
        PlatSetHapticOps(nullptr);
        MKClearActivation();
    }
    /** Attaches a virtual controller (SDL starts its joystick layer first). */
    int Attach(SDL_JoystickType type, int axes, int buttons, int hats)
    {
        EXPECT_TRUE(PlatJoystickInit());
        int index = SDL_JoystickAttachVirtual(type, axes, buttons, hats);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and this
        // method has to return the index.
        EXPECT_GE(index, 0) << SDL_GetError();
        virtuals.push_back(index);
        return index;
    }
    // Looks up the joystick that is already open for this device index; SDL gives null for one
    // that nobody has opened. Call it after the MKInputInit that follows Attach.
    SDL_Joystick *Open(int controller)
    {
        return SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(controller));
    }
    // Plays one keyboard frame. The table is cleared first, so a key missing from the list counts
    // as released, and a key listed in two frames running counts as held.
    void Frame(std::initializer_list<uint8_t> down)
    {
        memset(g_keys, 0, sizeof(g_keys));
        for (uint8_t k : down)
            g_keys[k] = PLAT_KEY_DOWN;
        MKKeyboardRead();
    }
};

TEST_F(Input, HeldKeyIsPressedOnlyInItsFirstFrame)
{
    Frame({0x1E});
    EXPECT_EQ(MKKeyState[0x1E], 0x80);
    EXPECT_EQ(MKKeyPressed[0x1E], 0x80);
    EXPECT_EQ(MKFirstNewKey, 0x1E);
    Frame({0x1E});
    EXPECT_EQ(MKKeyState[0x1E], 0x80);
    EXPECT_EQ(MKKeyPressed[0x1E], 0);
    // 0 stands for no new key, even though 0x1E is still down.
    EXPECT_EQ(MKFirstNewKey, 0);
    Frame({});
    EXPECT_EQ(MKKeyState[0x1E], 0);
}

TEST_F(Input, FirstNewKeyIsTheSmallerCodeWithShiftRemembered)
{
    // Key 0x2A (Shift) goes down a frame early, so in the second frame it is held and not new.
    // That leaves 0x10 and 0xC8 as the new keys: the lower code becomes MKFirstNewKey, and the
    // other still counts as pressed.
    Frame({0x2A});
    Frame({0x2A, 0xC8, 0x10});
    EXPECT_EQ(MKFirstNewKey, 0x10);
    EXPECT_EQ(MKFirstNewKeyShift, 1);
    EXPECT_EQ(MKKeyPressed[0xC8], 0x80);
}

// Reading while inactive wipes the key state instead of freezing it. Key 0x39 is down in all three
// frames, but the middle one records it as up, so the third sees a fresh press.
TEST_F(Input, InactiveWindowReadsNoKeysAndAHeldKeyCountsAgainAfterwards)
{
    Frame({0x39});
    MKSetInactive(1);
    Frame({0x39});
    EXPECT_EQ(MKKeyState[0x39], 0);
    EXPECT_EQ(MKKeyPressed[0x39], 0);
    MKSetInactive(0);
    Frame({0x39});
    EXPECT_EQ(MKKeyPressed[0x39], 0x80);
}

// The frame's presses in order: a key pressed twice within a frame is there twice; the next read starts afresh;
// what is typed while the window is inactive never reaches the program.
TEST_F(Input, PressesComeInOrderToTheActiveWindowOnly)
{
    // Takes in whatever was queued before, so that the count below covers just the three taps.
    Frame({});
    PushKeyTap(SDL_SCANCODE_C);
    PushKeyTap(SDL_SCANCODE_C);
    PushKeyTap(SDL_SCANCODE_RETURN);
    // The taps arrive as SDL events while the key table stays empty. Two presses of C within one
    // frame could not be told apart in a table of states; the press list keeps both.
    Frame({});
    ASSERT_EQ(MKKeyPressCount, 3);
    EXPECT_EQ(MKKeyPresses[0].key, 0x2E);
    EXPECT_EQ(MKKeyPresses[1].key, 0x2E);
    EXPECT_EQ(MKKeyPresses[2].key, 0x1C);
    Frame({});
    EXPECT_EQ(MKKeyPressCount, 0);
    MKSetInactive(1);
    PushKeyTap(SDL_SCANCODE_D);
    Frame({});
    EXPECT_EQ(MKKeyPressCount, 0);
    MKSetInactive(0);
    // The D tapped while inactive was dropped by the read above, not held back until the window is
    // active again.
    Frame({});
    EXPECT_EQ(MKKeyPressCount, 0);
}

TEST_F(Input, KeyboardPadFollowsTheKeyMapAndAltHidesTab)
{
    int pad = MKControllerCount; // no controllers: the keyboard pad is index 0
    g_keys[0xC8] = g_keys[0xCD] = g_keys[0x1C] = g_keys[0x0F] = PLAT_KEY_DOWN;
    // MKPadRead takes the keys from the key source itself; no MKKeyboardRead is needed first. Up
    // (0xC8) moves axis 0 to -1 and Right (0xCD) moves axis 1 to 1, so axis 0 is the vertical one.
    MKPad *p = MKPadRead(pad);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->axis[0], -1.0f);
    EXPECT_EQ(p->axis[1], 1.0f);
    EXPECT_EQ(p->buttons[0], 0x80);
    EXPECT_EQ(p->buttons[10], 0x80) << "Tab is button 10";
    g_keys[0xB8] = PLAT_KEY_DOWN;
    p = MKPadRead(pad);
    EXPECT_EQ(p->buttons[10], 0) << "Tab with Alt held belongs to the desktop";
    // The keyboard pad is the last valid index; the one after it and a negative one both give
    // null.
    EXPECT_EQ(MKPadRead(pad + 1), nullptr);
    EXPECT_EQ(MKPadRead(-1), nullptr);
}

TEST_F(Input, JoySwitchFillsTheThirdButtonMap)
{
    const struct {
        const char *text;
        std::vector<uint8_t> start; // the table's first entries; the rest map to themselves
    } cases[] = {
        {"1A", {1, 10}},
        {"G", {0}}, // not a hexadecimal digit: the button maps to itself
        {"fF9", {15, 15, 9}},
        {"0123456789ABCDEFG", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
        {"", {}},
    };
    for (const auto &c : cases) {
        // Each character is the hexadecimal number of the controller button for that position.
        // "1A" makes entry 0 read button 1 and entry 1 read button 10, and the entries from 2 on
        // keep their own number. Every call starts from a fresh map: "G" after "1A" has entry 1
        // back at 1.
        MKInputSetButtonMap(0, c.text);
        const uint8_t *table = MKInputButtonMap(2);
        for (int i = 0; i < MK_BUTTON_MAP_SIZE; i++) {
            uint8_t want = i < (int)c.start.size() ? c.start[(size_t)i] : (uint8_t)i;
            EXPECT_EQ(table[i], want) << c.text << " entry " << i;
        }
    }
    // The map outlives the test, so the empty text puts every entry back to itself.
    MKInputSetButtonMap(0, "");
}

TEST_F(Input, AxisToFloatAroundADeadBand)
{
    // The arguments are the value, the minimum, the two edges of the dead band and the maximum.
    // Both edges, 22768 and 42768, still give 0, while the ends of the range give exactly -1 and
    // 1.
    EXPECT_EQ(MKInputAxisToFloat(22768, 0, 22768, 42768, 65535), 0.0f);
    EXPECT_EQ(MKInputAxisToFloat(42768, 0, 22768, 42768, 65535), 0.0f);
    EXPECT_EQ(MKInputAxisToFloat(0, 0, 22768, 42768, 65535), -1.0f);
    EXPECT_EQ(MKInputAxisToFloat(65535, 0, 22768, 42768, 65535), 1.0f);
}

TEST_F(Input, VirtualGamepadReadsAxesHatAndMappedButtons)
{
    Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 12, 1);
    // SetUp's init ran before the controller was attached, so a second one is needed to find it.
    ASSERT_EQ(MKInputInit(nullptr), 0);
    ASSERT_EQ(MKControllerCount, 1);
    EXPECT_EQ(MKControllers[0].deviceType, 0x15u);
    EXPECT_EQ(MKControllers[0].axisFlags, 3u);
    EXPECT_EQ(MKControllers[0].buttons, 12);
    EXPECT_EQ(MKControllers[0].hats, 1);
    EXPECT_EQ(MKInputFindJoystick(0), 0);
    EXPECT_EQ(MKInputFindWheel(0), -1);
    EXPECT_EQ(MKInputCountPads(), 1);

    SDL_Joystick *j = Open(0);
    ASSERT_NE(j, nullptr);
    // SDL's axis 0 is the horizontal one and ends up in the pad's axis[1]; full right, 32767,
    // becomes 1.0.
    SDL_JoystickSetVirtualAxis(j, 0, 32767);
    SDL_JoystickSetVirtualAxis(j, 1, 0);
    SDL_JoystickSetVirtualHat(j, 0, SDL_HAT_RIGHTUP);
    SDL_JoystickSetVirtualButton(j, 10, 1);
    // With "1A", pad button 1 reads controller button 10, and pad button 10 still maps to itself.
    // One pressed button therefore shows up twice below, while pad button 0 reads controller
    // button 1, which is up.
    MKInputSetButtonMap(0, "1A");
    // Values set on a virtual joystick take effect at SDL's next joystick update, so the pad read
    // has to bring that update about.
    MKPad *p = MKPadRead(0);
    ASSERT_NE(p, nullptr);
    EXPECT_FLOAT_EQ(p->axis[1], 1.0f);
    EXPECT_FLOAT_EQ(p->axis[0], 0.0f);
    EXPECT_EQ(p->buttons[16], 0x80) << "north-east sets up";
    EXPECT_EQ(p->buttons[19], 0x80) << "and right";
    EXPECT_EQ(p->buttons[17] | p->buttons[18], 0);
    EXPECT_EQ(p->buttons[1], 0x80) << "pad button 1 reads controller button 10";
    EXPECT_EQ(p->buttons[10], 0x80) << "buttons 2 to 15 map to themselves";
    EXPECT_EQ(p->buttons[0], 0);

    int32_t x, y, x2, y2;
    uint32_t bits;
    MKPadGetLegacy(0, &x, &y, &x2, &y2, &bits);
    EXPECT_EQ(x, 255);
    EXPECT_EQ(bits, 0x20u | 0x2000u);
    // There is no pad 5. The variables still hold the last call's results, so a zero in each
    // proves that the call writes them for a missing pad too.
    MKPadGetLegacy(5, &x, &y, &x2, &y2, &bits);
    EXPECT_EQ(x | y | x2 | y2 | (int32_t)bits, 0);

    MKSetInactive(1);
    EXPECT_EQ(MKPadRead(0), nullptr) << "nothing is read while the window is inactive";
    MKSetInactive(0);
    SDL_JoystickSetVirtualHat(j, 0, SDL_HAT_CENTERED);
    p = MKPadRead(0);
    EXPECT_EQ(p->buttons[16] | p->buttons[17] | p->buttons[18] | p->buttons[19], 0);
    MKInputSetButtonMap(0, "");
}

TEST_F(Input, WheelTypeAndSeventeenthControllerIsNotTaken)
{
    // The wheel is attached first and becomes controller 0, so the first joystick that is not a
    // wheel is number 1.
    Attach(SDL_JOYSTICK_TYPE_WHEEL, 3, 4, 0);
    for (int i = 1; i < 17; i++)
        Attach(SDL_JOYSTICK_TYPE_UNKNOWN, 2, 2, 0);
    ASSERT_EQ(MKInputInit(nullptr), 0);
    EXPECT_EQ(MKControllerCount, MK_MAX_CONTROLLERS);
    EXPECT_EQ(MKControllers[0].deviceType, 0x16u);
    EXPECT_EQ(MKControllers[1].deviceType, 0x14u);
    EXPECT_EQ(MKInputFindWheel(0), 0);
    EXPECT_EQ(MKInputFindJoystick(0), 1);
    EXPECT_EQ(MKInputPadCount(16), 1);
    // Sixteen opens for seventeen devices: the one left out gets no haptic handle either.
    EXPECT_EQ(g_haptic.opened, 16);
    // A second start closes what the first opened before opening again.
    ASSERT_EQ(MKInputInit(nullptr), 0);
    EXPECT_EQ(g_haptic.closed, 16);
    // The counters run on across both starts: 16 opens from the first and 16 from the second.
    EXPECT_EQ(g_haptic.opened, 32);
}

TEST_F(Input, ForceFeedbackByActuatorCount)
{
    // Force is scaled by 10000. With one actuator, 0.5 becomes magnitude 5000 and the direction
    // stays 0,0. With two, 0.3 and 0.4 become direction 3000,4000, whose length is the magnitude:
    // the square root of 9000000 + 16000000 is 5000.
    const struct {
        int actuators;
        std::vector<std::string> calls;
    } cases[] = {
        {0, {}},
        {1, {"create 1", "play 7 axes 1 dir 0,0 mag 5000"}},
        {2, {"create 2", "play 7 axes 2 dir 3000,4000 mag 5000"}},
    };
    Attach(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 2, 4, 0);
    for (const auto &c : cases) {
        // Has to be set before the init, which opens the controller and reads the count. The log
        // is cleared there too, as the expected list covers both the init and the force call.
        g_haptic.actuators = c.actuators;
        g_haptic.calls.clear();
        ASSERT_EQ(MKInputInit(nullptr), 0);
        EXPECT_EQ(MKControllers[0].actuators, c.actuators);
        // A controller without actuators also returns 0; the request just plays nothing.
        EXPECT_EQ(MKPadForceFeedback(0, c.actuators == 1 ? 0.5f : 0.3f, 0.4f), 0);
        EXPECT_EQ(g_haptic.calls, c.calls) << c.actuators << " actuators";
    }
}

TEST_F(Input, PadHoldBlockReadsUpUntilReleased)
{
    const int keyboardPad = 99;   // no such controller: logical pad 0 owns the keyboard
    g_keys[0x1C] = PLAT_KEY_DOWN; // Return: button 0
    // The block hides a button that is already down until it has been let go once. Return is held
    // for two updates and reads as up in both, the update with the key up lifts the block, and the
    // next press counts.
    MKPadStates[0].blocked[0] = 1;
    MKPadUpdate(0, keyboardPad);
    EXPECT_EQ(MKPadStates[0].current[0], 0);
    EXPECT_EQ(MKPadStates[0].pressed[0], 0);
    MKPadUpdate(0, keyboardPad);
    EXPECT_EQ(MKPadStates[0].pressed[0], 0);
    g_keys[0x1C] = 0;
    MKPadUpdate(0, keyboardPad);
    EXPECT_EQ(MKPadStates[0].blocked[0], 0);
    g_keys[0x1C] = PLAT_KEY_DOWN;
    MKPadUpdate(0, keyboardPad);
    EXPECT_EQ(MKPadStates[0].pressed[0], 0x80);
    // A pad that is not the keyboard's owner reads nothing and forgets its state.
    MKPadUpdate(1, keyboardPad);
    EXPECT_EQ(MKPadStates[1].current[0], 0);
}

TEST_F(Input, DirectionRepeatsAfterTheDelay)
{
    // Held from update 1, the direction reports a press at once, again five updates later at 6,
    // and from then on at every second update: 8 and 10.
    MKInputSetRepeat(2, 2);
    g_keys[0xCB] = PLAT_KEY_DOWN; // Left arrow: axis 1 to -1, direction button 12
    std::vector<int> pressedAt;
    for (int update = 1; update <= 10; update++) {
        MKPadUpdate(0, 99);
        // The held state stays at 255 throughout; just the pressed flag pulses with the repeat.
        EXPECT_EQ(MKPadStates[0].current[12], 255);
        if (MKPadStates[0].pressed[12])
            pressedAt.push_back(update);
    }
    EXPECT_EQ(pressedAt, (std::vector<int>{1, 6, 8, 10}));
    g_keys[0xCB] = 0;
    MKPadUpdate(0, 99);
    // Letting go clears the hold count, so the next push waits for the full delay again.
    EXPECT_EQ(MKPadStates[0].hold[0], 0);
}

TEST_F(Input, FunctionKeysChooseTheKeyboardOwner)
{
    // A frame without keys first, so that F2 counts as newly pressed in the next read.
    Frame({});
    g_keys[0x3C] = PLAT_KEY_DOWN; // F2
    // The keyboard read has to see F2 before the pad update runs. From then on Return belongs to
    // pad 1 and pad 0 reads nothing.
    MKKeyboardRead();
    g_keys[0x1C] = PLAT_KEY_DOWN;
    MKPadUpdate(1, 99);
    EXPECT_EQ(MKPadStates[1].current[0], 0x80);
    MKPadUpdate(0, 99);
    EXPECT_EQ(MKPadStates[0].current[0], 0);
    g_keys[0x3B] = PLAT_KEY_DOWN; // F1 gives it back to pad 0
    // F2 is let go as F1 goes down, so just one of the two keys asks for the keyboard. Return has
    // been held since pad 1 got it.
    g_keys[0x3C] = 0;
    MKKeyboardRead();
    MKPadUpdate(0, 99);
    EXPECT_EQ(MKPadStates[0].current[0], 0x80);
}

} // namespace
