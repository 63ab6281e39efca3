/** @file test_input.cpp Keyboard positions, the latch of quick presses, and the controller value scaling. */
#include "platform/input/plat_input.h"
#include "tests/platform/key_events.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <set>

namespace {

// Each pair is checked in both directions. The second key of a pair has its twin's code plus 0x80:
// left Ctrl 0x1D and right 0x9D, Return 0x1C and keypad Enter 0x9C.
TEST(InputKeys, ScancodesMapToEngineCodesByPosition)
{
    const struct {
        SDL_Scancode scancode;
        uint8_t key;
    } cases[] = {
        {SDL_SCANCODE_ESCAPE, 0x01},      {SDL_SCANCODE_1, 0x02},         {SDL_SCANCODE_0, 0x0B},
        {SDL_SCANCODE_Q, 0x10},           {SDL_SCANCODE_A, 0x1E},         {SDL_SCANCODE_Z, 0x2C},
        {SDL_SCANCODE_M, 0x32},           {SDL_SCANCODE_RETURN, 0x1C},    {SDL_SCANCODE_LCTRL, 0x1D},
        {SDL_SCANCODE_RCTRL, 0x9D},       {SDL_SCANCODE_LALT, 0x38},      {SDL_SCANCODE_RALT, 0xB8},
        {SDL_SCANCODE_KP_ENTER, 0x9C},    {SDL_SCANCODE_KP_DIVIDE, 0xB5}, {SDL_SCANCODE_HOME, 0xC7},
        {SDL_SCANCODE_UP, 0xC8},          {SDL_SCANCODE_PAGEUP, 0xC9},    {SDL_SCANCODE_LEFT, 0xCB},
        {SDL_SCANCODE_RIGHT, 0xCD},       {SDL_SCANCODE_END, 0xCF},       {SDL_SCANCODE_DOWN, 0xD0},
        {SDL_SCANCODE_PAGEDOWN, 0xD1},    {SDL_SCANCODE_INSERT, 0xD2},    {SDL_SCANCODE_DELETE, 0xD3},
        {SDL_SCANCODE_F1, 0x3B},          {SDL_SCANCODE_F12, 0x58},       {SDL_SCANCODE_KP_7, 0x47},
        {SDL_SCANCODE_KP_0, 0x52},        {SDL_SCANCODE_LSHIFT, 0x2A},    {SDL_SCANCODE_RSHIFT, 0x36},
        {SDL_SCANCODE_KP_MULTIPLY, 0x37},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(PlatScancodeToKey(c.scancode), c.key) << SDL_GetScancodeName(c.scancode);
        EXPECT_EQ(PlatKeyToScancode(c.key), c.scancode) << SDL_GetScancodeName(c.scancode);
    }
    // 0 means no key in both directions, which is why the loop below skips it before looking for
    // codes given twice.
    EXPECT_EQ(PlatScancodeToKey(SDL_SCANCODE_UNKNOWN), 0);
    EXPECT_EQ(PlatKeyToScancode(0), SDL_SCANCODE_UNKNOWN);
    // No two key positions share a code.
    std::set<uint8_t> seen;
    int mapped = 0;
    for (int s = 0; s < SDL_NUM_SCANCODES; s++) {
        uint8_t key = PlatScancodeToKey(s);
        if (!key)
            continue;
        mapped++;
        EXPECT_TRUE(seen.insert(key).second) << "code " << (int)key << " given twice";
    }
    // The named cases would pass with the rest of the mapping gone; this count guards the keys
    // they don't name.
    EXPECT_GT(mapped, 100);
}

TEST(InputKeys, QuickPressBetweenReadsIsLatchedForOneRead)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    PlatSetKeySource(nullptr);
    ASSERT_EQ(PlatKeyboardOpen(), 1);
    uint8_t state[PLAT_KEY_COUNT];
    ASSERT_EQ(PlatKeyboardRead(state), 1);
    EXPECT_EQ(state[0x1E], 0);

    PushKeyTap(SDL_SCANCODE_A);

    // The key is up again by now, yet this read reports it down once, so a press shorter than the
    // time between two reads is not lost; the next read shows it up.
    ASSERT_EQ(PlatKeyboardRead(state), 1);
    EXPECT_EQ(state[0x1E], PLAT_KEY_DOWN);
    ASSERT_EQ(PlatKeyboardRead(state), 1);
    EXPECT_EQ(state[0x1E], 0);
    PlatKeyboardClose();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// Typed text needs every press in order: a key pressed twice between two takes comes twice, Shift is the one held
// with each press, and the keyboard's own repeats of a held key are no presses.
TEST(InputKeys, EveryPressComesInTheOrderTypedWithoutRepeats)
{
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    ASSERT_EQ(PlatKeyboardOpen(), 1);
    PlatKeyPress presses[PLAT_KEY_PRESSES_MAX];
    // Takes out whatever was waiting, so that the count of 4 below is of this test's presses
    // alone.
    PlatKeyPressesTake(presses, PLAT_KEY_PRESSES_MAX);
    PushKeyTap(SDL_SCANCODE_B);
    PushKeyTap(SDL_SCANCODE_A);
    // No Shift key is pushed; the modifier that comes with the event sets the press's shift.
    PushKeyEvent(SDL_KEYDOWN, SDL_SCANCODE_A, KMOD_LSHIFT);
    PushKeyEvent(SDL_KEYDOWN, SDL_SCANCODE_A, KMOD_LSHIFT, 1); // the keyboard repeating the held key
    PushKeyEvent(SDL_KEYUP, SDL_SCANCODE_A);
    PushKeyEvent(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE);
    FlushKeyEvents();

    // B, A, A with Shift and Backspace: the releases and the repeat add nothing, and the two
    // presses of A stay apart.
    ASSERT_EQ(PlatKeyPressesTake(presses, PLAT_KEY_PRESSES_MAX), 4);
    const PlatKeyPress expected[] = {{0x30, 0}, {0x1E, 0}, {0x1E, 1}, {0x0E, 0}};
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(presses[i].key, expected[i].key) << i;
        EXPECT_EQ(presses[i].shift, expected[i].shift) << i;
    }
    EXPECT_EQ(PlatKeyPressesTake(presses, PLAT_KEY_PRESSES_MAX), 0) << "taken once";
    PlatKeyboardClose();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// The other axes are only shifted, raw + 32768, so -6553 gives 26215. For x and y the central
// fifth, up to about 6553, reads 0 and the rest is stretched to 1000: 19660 is 13107 of the 26214
// steps past it, half the way, hence 500.
TEST(InputJoystick, AxesAreScaledIntoTheEngineRanges)
{
    const struct {
        int16_t raw;
        int32_t xy;
        int32_t other;
    } cases[] = {
        {0, 0, 32768},      {6553, 0, 39321},   {-6553, 0, 26215},   {32767, 1000, 65535},
        {-32768, -1000, 0}, {-32767, -1000, 1}, {19660, 500, 52428}, {-19660, -500, 13108},
    };
    for (const auto &c : cases) {
        EXPECT_NEAR(PlatJoyScaleXY(c.raw), c.xy, 1) << c.raw;
        EXPECT_EQ(PlatJoyScaleAxis(c.raw), c.other) << c.raw;
    }
    EXPECT_EQ(PlatJoyScaleXY(6554), 0) << "the edge of the central fifth still reads 0";
    // 47 of 26214 steps, times 1000, is about 1.8: above 0 whether rounded or cut.
    EXPECT_GT(PlatJoyScaleXY(6600), 0);
}

// Angles run clockwise from up, 4500 for each eighth, so left-up is 7 * 4500 = 31500. Up itself is
// 0, so the centred hat needs a value outside the circle.
TEST(InputJoystick, HatsGiveHundredthsOfADegree)
{
    EXPECT_EQ(PlatJoyHatAngle(SDL_HAT_CENTERED), 0xFFFFFFFFu);
    EXPECT_EQ(PlatJoyHatAngle(SDL_HAT_UP), 0u);
    EXPECT_EQ(PlatJoyHatAngle(SDL_HAT_RIGHTUP), 4500u);
    EXPECT_EQ(PlatJoyHatAngle(SDL_HAT_DOWN), 18000u);
    EXPECT_EQ(PlatJoyHatAngle(SDL_HAT_LEFTUP), 31500u);
}

} // namespace
