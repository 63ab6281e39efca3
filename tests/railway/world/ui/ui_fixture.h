/** @file ui_fixture.h A recording sprite and text backend with fixed-advance metrics, a scripted pointer
 *  and keyboard, for tests of the screen controls. */
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/mk_device.h"
#include "engine/core/mk_input.h"
#include "engine/scene/mk_text.h"
#include "railway/world/ui/ui_services.h"
#include "railway/world/ui/ui_window.h"

/** One recorded draw. */
struct UiDrawCall {
    bool text = false;                ///< a text, else a sprite
    bool rotated = false;             ///< drawn by the rotated sprite call
    float x = 0, y = 0, w = 0, h = 0; ///< sprite: virtual units; text: pixels
    int texture = 0;
    uint32_t colour = 0, second = 0, flags = 0;
    float u1 = 0, v1 = 0, u2 = 0, v2 = 0, angle = 0;
    std::string string;
    int font = 0;
    uint8_t alignment = 0, fade = 0;
};

/** What the backend saw. */
struct UiRecorder {
    std::vector<UiDrawCall> draws;
    std::vector<int> sounds;
    std::vector<std::pair<int, int>> models; ///< (x, y) centres handed to the model preview
    int previews = 0;
    uint64_t milliseconds = 0;
};

inline UiRecorder g_uiRec;

constexpr int kUiTestAdvance = 8;     ///< pixels per character
constexpr int kUiTestLineHeight = 16; ///< pixels per line

/** Fixture: screen size, recorder in place of the engine, pointer and keys cleared. */
class UiTest : public ::testing::Test {
protected:
    int frame = 0;                                        ///< frames run
    static inline std::vector<std::pair<int, int>> fired; ///< (gadget id, frame) of handler calls
    static inline int *frameOfTest = nullptr;

    void SetUp() override
    {
        SetScreen(640, 480);
        g_uiRec = UiRecorder();
        frame = 0;
        fired.clear();
        frameOfTest = &frame;
        gUiInput = UiInput();
        gUiTooltipsEnabled = true;
        std::memset(MKKeyState, 0, sizeof(MKKeyState));
        std::memset(MKKeyPressed, 0, sizeof(MKKeyPressed));
        MKKeyPressCount = 0;
        UiServices &s = GetUiServices();
        s.drawSprite = [](float x, float y, float w, float h, float, int texture, uint32_t colour, float u1, float v1,
                          float u2, float v2, uint32_t flags) {
            UiDrawCall c;
            c.x = x, c.y = y, c.w = w, c.h = h, c.texture = texture, c.colour = colour;
            c.u1 = u1, c.v1 = v1, c.u2 = u2, c.v2 = v2, c.flags = flags;
            g_uiRec.draws.push_back(c);
            return 1;
        };
        s.drawSpriteRotated = [](float x, float y, float w, float h, float, int texture, float angle, uint32_t colour,
                                 uint32_t flags) {
            UiDrawCall c;
            c.rotated = true;
            c.x = x, c.y = y, c.w = w, c.h = h, c.texture = texture, c.angle = angle, c.colour = colour;
            c.flags = flags;
            g_uiRec.draws.push_back(c);
            return 1;
        };
        s.drawText = [](MKTextDesc *d) {
            UiDrawCall c;
            c.text = true;
            c.x = d->x, c.y = d->y, c.string = d->string, c.font = d->font, c.flags = d->flags;
            c.colour = d->colour, c.second = d->spare, c.alignment = d->alignment, c.fade = d->fade;
            g_uiRec.draws.push_back(c);
            return 1;
        };
        s.textWidth = [](MKTextDesc *d) { return (int)std::strlen(d->string) * kUiTestAdvance; };
        s.lineHeight = [](int) { return kUiTestLineHeight; };
        s.getString = [](MKScene *, int table, int index) -> const char * {
            static std::string text;
            text = "S" + std::to_string(table) + "." + std::to_string(index);
            return text.c_str();
        };
        s.findTexture = [](const MKScene *, int folder, uint32_t value) {
            return value >= 100 ? 0 : folder * 1000 + (int)value + 1; // user values from 100 are missing
        };
        s.previewBegin = [] { g_uiRec.previews++; };
        s.previewModel = [](int, int x, int y, int, float, float, float) { g_uiRec.models.push_back({x, y}); };
        s.previewStock = [](int, float) {};
        s.previewEnd = [] {};
        s.windowTransforms = [] {};
        s.sound = [](intptr_t n) {
            g_uiRec.sounds.push_back((int)n);
            return 1;
        };
        s.milliseconds = [] { return g_uiRec.milliseconds; };
    }

    void TearDown() override
    {
        ResetUiServices();
        gUiInput = UiInput();
        std::memset(MKKeyState, 0, sizeof(MKKeyState));
        std::memset(MKKeyPressed, 0, sizeof(MKKeyPressed));
        MKKeyPressCount = 0;
    }

    static void SetScreen(float w, float h)
    {
        g_mkDevice.screenWidth = w;
        g_mkDevice.screenHeight = h;
    }

    /** A click handler recording the gadget id and the frame. */
    static void Record(UiGadget *g) { fired.push_back({g->id, *frameOfTest}); }

    /** One frame of what a fixture drives; ClickAt runs it. */
    virtual void RunFrame() {}

    /** Presses and releases the left button over a gadget's centre, a frame at a time. */
    void ClickAt(UiGadget *g)
    {
        ASSERT_NE(g, nullptr);
        float x = g->GetParent()->x + g->x, y = g->GetParent()->y + g->y;
        Pointer(x, y, false, false);
        RunFrame();
        Pointer(x, y, true, true);
        RunFrame();
        Pointer(x, y, false, false);
        RunFrame();
        RunFrame();
    }

    /** Sets the frame's pointer as the HUD does: position, movement and the four click flags. */
    void Pointer(float x, float y, bool leftHeld, bool leftPressed, bool rightHeld = false, bool rightPressed = false)
    {
        gUiInput.dx = x - gUiInput.x;
        gUiInput.dy = y - gUiInput.y;
        gUiInput.x = x;
        gUiInput.y = y;
        gUiInput.leftHeld = leftHeld;
        gUiInput.leftPressed = leftPressed;
        gUiInput.rightHeld = rightHeld;
        gUiInput.rightPressed = rightPressed;
        gUiInput.overControl = 0;
    }

    /** Runs one frame of the windows: update, then draw (recorded draws of this frame only). */
    void Frame(std::initializer_list<UiWindow *> windows)
    {
        frame++;
        g_uiRec.draws.clear();
        gUiInput.keysTaken = false; // as the HUD begins each frame
        for (UiWindow *w : windows)
            w->Update();
        for (UiWindow *w : windows)
            w->Render(0xFFFFFFFFu);
        for (UiWindow *w : windows)
            w->RenderTooltip();
        MKKeyPressCount = 0; // the presses were this frame's
    }

    /** One frame as the HUD runs it: the pointer set, then the windows run between the press-ownership steps. */
    void HudFrame(std::initializer_list<UiWindow *> windows, float x, float y, bool leftHeld, bool leftPressed)
    {
        Pointer(x, y, leftHeld, leftPressed);
        UiPressFrameBegin();
        Frame(windows);
        UiPressFrameEnd();
    }

    /** Presses keys for one frame in this order (pressed-this-frame and the presses), holding Shift when asked. */
    static void Keys(std::initializer_list<uint8_t> codes, bool shift = false)
    {
        std::vector<MKKeyPress> presses;
        for (uint8_t c : codes)
            presses.push_back({c, (uint8_t)(shift ? 1 : 0)});
        Presses(presses);
    }

    /** Presses keys for one frame in this order, each with its own Shift. */
    static void Presses(const std::vector<MKKeyPress> &presses)
    {
        std::memset(MKKeyPressed, 0, sizeof(MKKeyPressed));
        std::memset(MKKeyState, 0, sizeof(MKKeyState));
        MKKeyPressCount = 0;
        for (const MKKeyPress &p : presses) {
            MKKeyPressed[p.key] = MKKeyState[p.key] = 0x80;
            if (p.shift)
                MKKeyState[0x2A] = 0x80;
            if (MKKeyPressCount < MK_KEY_PRESSES_MAX)
                MKKeyPresses[MKKeyPressCount++] = p;
        }
    }

    /** Frame draws with a given texture. */
    static std::vector<UiDrawCall> SpritesOf(int texture)
    {
        std::vector<UiDrawCall> out;
        for (const UiDrawCall &c : g_uiRec.draws)
            if (!c.text && c.texture == texture)
                out.push_back(c);
        return out;
    }

    static std::vector<UiDrawCall> Texts()
    {
        std::vector<UiDrawCall> out;
        for (const UiDrawCall &c : g_uiRec.draws)
            if (c.text)
                out.push_back(c);
        return out;
    }
};
