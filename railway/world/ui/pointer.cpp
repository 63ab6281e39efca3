/** @file pointer.cpp The program's mouse, read once a frame from the window procedure.
 *
 * The window procedure keeps the last client position, the buttons that are down, a wheel
 * total and the presses that arrived since the pointer last looked. Latching the presses
 * matters: a click whose press and release both land between two frames (xdotool sends them
 * so, and so does a quick finger) would otherwise never be seen down. A latched press reads
 * as down for the one frame in which it is taken, then the real state takes over.
 *
 * The client position is scaled to the back buffer, because the window may have been
 * resized while the picture keeps its size. The double click is timed on the monotonic
 * counter; the C clock counts processor time, which a mostly idle program barely spends.
 *
 * A screen that turns a drag into motion (a camera pad, the speed dial) sets the hold flag.
 * The visible position then stays, and the pointer's motion is taken in the window's relative
 * mouse mode: the system pointer is hidden and the raw position goes on moving with the mouse's own
 * motion past the window's and the screen's edges, so that no edge stops a drag, and with the
 * change of position of a pointer that gives no such motion (a pen, a touch screen, a remote desktop). When the hold
 * ends the pointer is put back where the press began.
 *
 * Such a pointer still stops at the window's edge, and a control near the edge leaves it little room one way: the
 * speed dial of the first controller stands a few dozen pixels from the left edge, the camera pads as far above the
 * foot. For a camera pad its drag is therefore stretched the way that leaves far less room than the other, so that
 * both ways span the same and a drag either way can undo the other; ways of about the same room (across, from the
 * pads in the middle) count as a mouse's motion would, so that a drag one way by position and back by a mouse
 * comes back too. The speed dial takes the share of the room gone (EdgeShareX), also when a slow frame took the
 * whole drag before its kind could be known, as a drag's end at the edge costs a mouse little; a pad is stretched
 * only for a drag known to move by position. A mouse's own motion counts as it is.
 *
 * A second source reads relative movement from the mouse device
 * and draws its own pointer texture. It is selected by gPointerDeviceSource, which this
 * program never sets.
 */
#include "railway/world/ui/pointer.h"

#include <algorithm>

#include "engine/core/mk_input.h"
#include "engine/core/mk_main.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_texture.h"
#include "engine/scene/mk_sprite.h"
#include "platform/d3dx/d3dx_maths.h"
#include "platform/system/plat_system.h"
#include "platform/window/plat_window.h"

int gPointerDeviceSource = 0;

void PointerReadWindow(PointerWindowState &out)
{
    out.x = MKMouse.x;
    out.y = MKMouse.y;
    out.buttons = MKMouse.buttons;
    out.pressX = MKMouse.pressX;
    out.pressY = MKMouse.pressY;
    out.pressed = MKMouseTakePresses();
    out.released = MKMouseTakeReleases();
    out.releaseX = MKMouse.releaseX;
    out.releaseY = MKMouse.releaseY;
    out.wheel = MKMouse.wheel;
    int width = 0, height = 0;
    PlatWindowClientSize(&width, &height);
    out.clientWidth = width;
    out.clientHeight = height;
    out.byPosition = PlatDragMovesByPosition() ? 1 : 0;
    out.mayByPosition = PlatDragMayMoveByPosition() ? 1 : 0;
}

void PointerRelativeMouse(uint32_t on, int32_t x, int32_t y)
{
    // The window gives the mode back by itself when the drag's buttons come up, and puts the pointer back then:
    // by now the mouse may be on its way elsewhere.
    if (!on && !PlatRelativeMouseOn())
        return;
    // A drag whose buttons came up before the frame that took it (a slow frame) needs no mode any more.
    if (on && !(MKMouse.buttons & 7))
        return;
    PlatSetRelativeMouse(on ? 1 : 0);
    if (on)
        return;
    PlatWarpMouse(x, y);
    // The window procedure hears of the warp only with the next events: the pointer is back at once.
    MKMouse.x = x;
    MKMouse.y = y;
}

double PointerClockSeconds()
{
    return (double)PlatCounterNow() / (double)PLAT_COUNTER_FREQUENCY;
}

void PointerReadDevice(PointerDeviceState &out)
{
    MKMouseGetState(&out.dx, &out.dy, &out.wheel, &out.buttons);
}

Pointer::Pointer()
{
    x = rawX = (int64_t)MKScreenWidth;
    y = rawY = (int64_t)MKScreenHeight;
    previousX = x;
    previousY = y;
    previousRawX = rawX;
    previousRawY = rawY;
    visible = 1;
    clamp = hold = relative = lock = freeze = 0;
    pressWindowX = pressWindowY = returnX = returnY = 0;
    lockPoint[0] = lockPoint[1] = lockPoint[2] = lockPoint[3] = 0.0f;
    buttons = buttonsCopy = previousButtons = pressedButtons = releasedButtons = laterRelease = 0;
    laterReleaseX = laterReleaseY = 0;
    clientX = clientY = previousClientX = previousClientY = 0;
    wheelTotal = previousWheelTotal = 0;
    lastLeftDownTime = 0.0;
    doubleClick = 0;
    idleFrames = 0;
    outside = 0;
    pressX = pressY = 0;
    dragging = 0;
    dragX = dragY = 0;
    padActive = 0;
    steerByPosition = 0;
    steerFixX = steerFixY = 0.0f;
    byPosition = 0;
    mayByPosition = 0;
    texture = -1;
    deviceDX = 0;
    readWindow = PointerReadWindow;
    readDevice = PointerReadDevice;
    clock = PointerClockSeconds;
    relativeMouse = PointerRelativeMouse;
    if (gPointerDeviceSource) {
        LoadTexture();
        PointerDeviceState discard;
        readDevice(discard); // the movement before the pointer existed does not count
        PlatShowCursor(0);
    }
}

/** Projects the lock point to back-buffer pixels through the engine camera. */
static void PointerProjectLock(const float point[4], float &outX, float &outY)
{
    const D3dxViewport viewport = {0.0f, 0.0f, MKScreenWidth, MKScreenHeight, 0.0f, 1.0f};
    const D3dxVector3 in = {point[0], point[1], point[2]};
    D3dxVector3 out = {0.0f, 0.0f, 0.0f};
    D3dxVec3Project(&out, &in, &viewport, (const D3dxMatrix *)&g_mkCamera.projection,
                    (const D3dxMatrix *)&g_mkCamera.view, nullptr);
    outX = out.x;
    outY = out.y;
}

void Pointer::ApplyLock()
{
    float px, py;
    PointerProjectLock(lockPoint, px, py);
    PlatWarpMouse((int)px, (int)py);
    lock = 0;
}

void Pointer::CountIdleFrame(uint32_t anyDown)
{
    idleFrames = anyDown ? 0 : idleFrames + 1;
    if (hold && idleFrames > kPointerHoldIdleFrames)
        hold = 0; // a screen that set it has let go of the drag without clearing it
}

void Pointer::UpdateFromWindow()
{
    PointerWindowState state = {};
    readWindow(state);

    previousClientX = clientX;
    previousClientY = clientY;
    previousWheelTotal = wheelTotal;
    previousButtons = buttons;

    int32_t width = state.clientWidth, height = state.clientHeight;
    if (width <= 0 || height <= 0) {
        width = (int32_t)MKScreenWidth;
        height = (int32_t)MKScreenHeight;
    }
    // In the frame of a press the pointer stands where the button went down, so that what lies there
    // takes the press; the movement since then arrives with the next frame, and so does a release that came
    // with it (on a slow frame a whole drag may). In the frame in which a held drag's buttons come up the pointer
    // stands where they came up: what the mouse did after is no part of the drag.
    releasedButtons = (state.released | laterRelease) & 7;
    if (state.released == 0 && laterRelease) {
        state.releaseX = laterReleaseX;
        state.releaseY = laterReleaseY;
    }
    laterRelease = state.pressed & state.released & ~state.buttons & 7;
    laterReleaseX = state.releaseX;
    laterReleaseY = state.releaseY;
    releasedButtons &= ~laterRelease;
    const bool dragEnded = hold && (releasedButtons & 3) && !((state.buttons | state.pressed) & 3);
    const int32_t windowX = state.pressed ? state.pressX : dragEnded ? state.releaseX : state.x;
    const int32_t windowY = state.pressed ? state.pressY : dragEnded ? state.releaseY : state.y;
    if (state.pressed) {
        pressWindowX = state.pressX;
        pressWindowY = state.pressY;
    }
    clientX = (int64_t)(MKScreenWidth / (float)width * (float)windowX);
    clientY = (int64_t)(MKScreenHeight / (float)height * (float)windowY);
    wheelTotal = state.wheel;
    byPosition = state.byPosition;
    mayByPosition = state.mayByPosition;
    buttons = (state.buttons | state.pressed) & 7;
    buttonsCopy = buttons;
    pressedButtons = (state.pressed | (buttons & ~previousButtons)) & 7;

    const double now = clock();
    if (pressedButtons & 1)
        doubleClick = now - lastLeftDownTime < kPointerDoubleClickSeconds;
    else
        doubleClick = 0;
    if (buttons & 1)
        lastLeftDownTime = now;

    previousX = x;
    previousY = y;
    if (lock)
        ApplyLock();
    if (!freeze) {
        if (!hold) {
            x = clientX;
            y = clientY;
        }
        rawX = clientX;
        rawY = clientY;
    }

    CountIdleFrame(state.buttons | state.pressed);
}

void Pointer::UpdateFromDevice()
{
    PointerDeviceState state = {};
    readDevice(state);
    previousWheelTotal = wheelTotal;
    wheelTotal += state.wheel;
    previousButtons = buttons;
    buttons = ((state.buttons & 0x10) ? 1u : 0u) | ((state.buttons & 0x20) ? 2u : 0u) |
              ((state.buttons & 0x40) ? 4u : 0u);
    buttonsCopy = buttons;
    pressedButtons = buttons & ~previousButtons;
    doubleClick = 0;
    deviceDX = state.dx;

    previousX = x;
    previousY = y;
    if (lock) {
        float px, py;
        PointerProjectLock(lockPoint, px, py);
        x = (int64_t)px;
        y = (int64_t)py;
        if (state.dx > 10 || state.dx < -10 || state.dy > 10 || state.dy < -10)
            lock = 0;
    }
    if (!hold) {
        x = rawX + state.dx;
        y = rawY + state.dy;
    }
    if (!freeze) {
        rawX += state.dx;
        rawY += state.dy;
    }
    if (clamp) {
        const int64_t maxX = (int64_t)MKScreenWidth - 2, maxY = (int64_t)MKScreenHeight - 2;
        auto hold_in = [](int64_t v, int64_t hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
        x = hold_in(x, maxX);
        y = hold_in(y, maxY);
        rawX = hold_in(rawX, maxX);
        rawY = hold_in(rawY, maxY);
    }
    CountIdleFrame(buttons);
}

void Pointer::FollowHold()
{
    if (gPointerDeviceSource || (hold != 0) == (relative != 0))
        return;
    relative = hold ? 1 : 0;
    if (relative) {
        returnX = pressWindowX;
        returnY = pressWindowY;
    }
    relativeMouse(relative, returnX, returnY);
}

void Pointer::Update()
{
    FollowHold();
    previousRawX = rawX;
    previousRawY = rawY;
    if (gPointerDeviceSource)
        UpdateFromDevice();
    else
        UpdateFromWindow();

    // The words the screens read while a button drags: where it began and how far it went.
    if (pressedButtons & 3) {
        pressX = rawX;
        pressY = rawY;
    }
    if (buttons & 3) {
        dragX = rawX - pressX;
        dragY = rawY - pressY;
    } else {
        dragX = dragY = 0;
    }
    CountSteer();
}

uint32_t Pointer::IsButtonDown(uint32_t n) const
{
    return n < kPointerButtons ? (buttons >> n) & 1 : 0;
}

uint32_t Pointer::WasButtonPressed(uint32_t n) const
{
    return n < kPointerButtons ? (pressedButtons >> n) & 1 : 0;
}

int32_t Pointer::GetWheelDelta() const
{
    return wheelTotal - previousWheelTotal;
}

int64_t Pointer::GetDeltaX() const
{
    return gPointerDeviceSource ? deviceDX : x - previousX;
}

int64_t Pointer::GetMoveX() const
{
    return x - previousX;
}

int64_t Pointer::GetMoveY() const
{
    return y - previousY;
}

int64_t Pointer::GetRawMoveX() const
{
    return rawX - previousRawX;
}

int64_t Pointer::GetRawMoveY() const
{
    return rawY - previousRawY;
}

/** The room a drag has the way an offset goes along an axis of `size` pixels: from the press to the last pixel that
 *  way, at least one. */
static float RoomAlong(int64_t offset, int64_t press, float size)
{
    return std::max(1.0f, offset < 0 ? (float)press : size - 1.0f - (float)press);
}

/** A way whose room is less than this share of the other way's is short: a pad's drag is stretched there. */
constexpr float kShortRoom = 0.5f;

/** How much an offset from a press counts as it steers a pad: on the short way the other way's room over its own,
 *  so that both span the same; else 1, as a mouse's motion counts. */
static float StretchAlong(int64_t offset, int64_t press, float size)
{
    const float room = RoomAlong(offset, press, size), other = RoomAlong(-offset, press, size);
    return room < kShortRoom * other ? other / room : 1.0f;
}

float Pointer::SteerStretchX() const
{
    return byPosition ? StretchAlong(rawX - pressX, pressX, MKScreenWidth) : 1.0f;
}

float Pointer::SteerStretchY() const
{
    return byPosition ? StretchAlong(rawY - pressY, pressY, MKScreenHeight) : 1.0f;
}

float Pointer::EdgeShareX() const
{
    if (!mayByPosition)
        return 0.0f;
    const int64_t offset = rawX - pressX;
    return std::min(1.0f, (float)(offset < 0 ? -offset : offset) / RoomAlong(offset, pressX, MKScreenWidth));
}

/** An offset from a press as far as it steers a pad. */
static float PadOffset(int64_t offset, int64_t press, float size, bool byPosition)
{
    return (float)offset * (byPosition ? StretchAlong(offset, press, size) : 1.0f);
}

/** When the drag's kind has changed since the last update, what takes back its offset so far as counted for the
 *  old kind and counts it again for the new one; so that the frames' pad motion adds up to the whole drag as it is
 *  known at its end. */
void Pointer::CountSteer()
{
    steerFixX = steerFixY = 0.0f;
    if ((pressedButtons & 3) || byPosition == steerByPosition) {
        steerByPosition = byPosition;
        return;
    }
    const bool was = steerByPosition != 0, now = byPosition != 0;
    steerFixX = PadOffset(previousRawX - pressX, pressX, MKScreenWidth, now) -
                PadOffset(previousRawX - pressX, pressX, MKScreenWidth, was);
    steerFixY = PadOffset(previousRawY - pressY, pressY, MKScreenHeight, now) -
                PadOffset(previousRawY - pressY, pressY, MKScreenHeight, was);
    steerByPosition = byPosition;
}

void Pointer::SteerMotion(float &dx, float &dy) const
{
    dx = dy = 0.0f;
    if (pressedButtons & 3)
        return;
    const bool stretched = byPosition != 0;
    dx = PadOffset(rawX - pressX, pressX, MKScreenWidth, stretched) -
         PadOffset(previousRawX - pressX, pressX, MKScreenWidth, stretched) + steerFixX;
    dy = PadOffset(rawY - pressY, pressY, MKScreenHeight, stretched) -
         PadOffset(previousRawY - pressY, pressY, MKScreenHeight, stretched) + steerFixY;
}

void Pointer::SteerByDrag(uint32_t on)
{
    hold = on;
    dragging = on;
    // At once, not at the next update: the events that come meanwhile are then read as the mouse's own motion.
    FollowHold();
}

uint32_t Pointer::SetVisible(bool shown)
{
    if (!gPointerDeviceSource)
        return 1;
    const uint32_t flag = shown ? 1 : 0;
    if (visible == flag)
        return 0;
    visible = flag;
    clamp = flag;
    return 1;
}

uint32_t Pointer::Draw() const
{
    if (gPointerDeviceSource && visible && texture >= 0)
        MKDrawSpriteSimple((float)x, (float)y, 32.0f, 32.0f, 0.0f, texture, 0xFFFFFFFFu, 0);
    return 1;
}

uint32_t Pointer::OnLeftWindow()
{
    buttons = buttonsCopy = previousButtons = pressedButtons = 0; // a release still due keeps its drag's end
    MKMouse.buttons = 0;
    MKMouseTakePresses();
    return 0;
}

void Pointer::SetOutside(bool isOutside)
{
    outside = isOutside ? 1 : 0;
}

void Pointer::ReleaseDevice()
{
    if (gPointerDeviceSource)
        PlatSetRelativeMouse(0);
    else if (relative)
        relativeMouse(0, returnX, returnY);
    relative = 0;
}

void Pointer::LoadTexture()
{
    MKSetModelPath("");
    texture = MKTextureLoad("mouse\\mouse001", 0);
    PlatSetRelativeMouse(1);
}
