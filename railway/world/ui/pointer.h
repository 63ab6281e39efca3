/** @file pointer.h The program's mouse: position in back-buffer pixels, press edges, wheel, hold and double click. */
#pragma once

#include <cstdint>

/** Mouse buttons as the window procedure numbers them. */
enum PointerButton : uint32_t {
    POINTER_LEFT = 0,
    POINTER_RIGHT = 1,
    POINTER_MIDDLE = 2,
    kPointerButtons = 3,
};

constexpr double kPointerDoubleClickSeconds = 0.5; ///< longest gap between two left presses of a double click
constexpr uint32_t kPointerHoldIdleFrames = 5; ///< the hold flag clears after more frames than this with no button down

/** What the window procedure last reported, read once a frame. */
struct PointerWindowState {
    int32_t x, y;               ///< client pixels
    uint32_t buttons;           ///< buttons down (bit 0 left, 1 right, 2 middle)
    uint32_t pressed;           ///< buttons that went down since the last read
    int32_t pressX, pressY;     ///< client pixels where the first of those presses went down
    uint32_t released;          ///< buttons that came up since the last read
    int32_t releaseX, releaseY; ///< client pixels where the last of those releases came up
    int32_t wheel;              ///< wheel total
    int32_t clientWidth;        ///< client size; 0 when there is no window
    int32_t clientHeight;
    uint32_t byPosition;    ///< the held drag, now or last, moves by position and stops at the window's edge
    uint32_t mayByPosition; ///< it has had none of the mouse's own motion: by position, or not known yet
};

/** Reads the window procedure's mouse state and takes its latched presses. */
void PointerReadWindow(PointerWindowState &out);

/** Takes or gives back the window's relative mouse mode (a hidden pointer whose own motion goes on past every
 *  edge); giving it back puts the pointer at a window client point. */
void PointerRelativeMouse(uint32_t on, int32_t x, int32_t y);

/** Seconds on the monotonic counter. */
double PointerClockSeconds();

/** One frame of relative movement from the mouse device. */
struct PointerDeviceState {
    int32_t dx, dy, wheel; ///< movement since the last read
    uint32_t buttons;      ///< 0x10 left, 0x20 right, 0x40 middle
};

/** Reads the relative mouse device. */
void PointerReadDevice(PointerDeviceState &out);

/**
 * Selects the relative mouse device as the pointer's source instead of the window's
 * messages. Nothing in this program sets it; the device source stays for the engine's
 * other programs.
 */
extern int gPointerDeviceSource;

/** The mouse as screens, gadgets and picking see it. */
class Pointer {
public:
    int64_t x, y;                       ///< position in back-buffer pixels; held still while the hold flag is set
    int64_t rawX, rawY;                 ///< follows the mouse even while held
    int64_t previousX, previousY;       ///< position at the start of the last update
    int64_t previousRawX, previousRawY; ///< raw position at the start of the last update
    uint32_t steerByPosition;           ///< the kind the drag's pad motion has been counted as so far
    float steerFixX, steerFixY;         ///< what the last update adds to take back a stretch counted as another kind
    uint32_t visible;                   ///< device source: the pointer texture is drawn
    uint32_t clamp;                     ///< device source: the position is kept on the screen
    uint32_t hold;        ///< set by screens: the position stays, the raw position moves with the mouse's own motion
    uint32_t relative;    ///< the hold has the mouse's relative motion (the system pointer hidden)
    uint32_t lock;        ///< move the system pointer to the projection of lockPoint once (never set here)
    float lockPoint[4];   ///< world point for lock
    uint32_t freeze;      ///< no position updates at all (never set here)
    uint32_t buttons;     ///< this frame's buttons (presses latched since the last frame count as down)
    uint32_t buttonsCopy; ///< copy of buttons, cleared with them when the pointer leaves
    uint32_t previousButtons; ///< last frame's buttons
    uint32_t pressedButtons;  ///< buttons that went down this frame
    uint32_t releasedButtons; ///< buttons that came up this frame (a release in the frame of its own press: the next)
    uint32_t laterRelease;    ///< buttons whose release came in the frame of their press, for the next frame
    int32_t laterReleaseX, laterReleaseY; ///< where that release came up, window client pixels
    int64_t clientX, clientY;             ///< client position scaled to the back buffer
    int64_t previousClientX, previousClientY;
    int32_t wheelTotal; ///< the window's wheel total
    int32_t previousWheelTotal;
    double lastLeftDownTime;            ///< seconds: the last frame with the left button down
    uint32_t doubleClick;               ///< 1 in the frame of a double click
    uint32_t idleFrames;                ///< consecutive frames with no button down
    uint32_t outside;                   ///< the cursor is outside the client area
    int64_t pressX, pressY;             ///< position where the left or right button last went down
    int32_t pressWindowX, pressWindowY; ///< the same in window client pixels
    int32_t returnX, returnY;           ///< window client pixels the pointer goes back to when a hold ends
    uint32_t dragging;                  ///< set by screens while a dial or camera pad is dragged
    int64_t dragX, dragY;   ///< raw position minus press position while the left or right button is held, else 0
    uint32_t padActive;     ///< set by the track-laying screen while its camera pad is dragged
    uint32_t byPosition;    ///< the held drag moves by position: its pointer stops at the window's edge
    uint32_t mayByPosition; ///< the held drag has had none of the mouse's own motion: by position, or not known
    int32_t texture;        ///< device source: the pointer's texture, -1 none
    int32_t deviceDX;       ///< device source: the last read's horizontal movement

    void (*readWindow)(PointerWindowState &out); ///< the window source; tests script it
    void (*readDevice)(PointerDeviceState &out); ///< the device source
    double (*clock)();                           ///< seconds for double clicks; tests inject it
    /** Takes (1) or gives back (0) the mouse's relative motion; giving it back puts the system pointer at the
     *  window client point (x, y). Tests script it. */
    void (*relativeMouse)(uint32_t on, int32_t x, int32_t y);

    /** Starts at the back buffer's bottom-right corner; with the device source loads the pointer texture. */
    Pointer();

    /** Takes this frame's mouse state; once a frame before picking. */
    void Update();
    /** @return non-zero while button n (0 to 2) is down */
    uint32_t IsButtonDown(uint32_t n) const;
    /** @return non-zero in the frame in which button n went down */
    uint32_t WasButtonPressed(uint32_t n) const;
    /** @return the wheel movement of this frame, in the window's wheel units */
    int32_t GetWheelDelta() const;
    /** @return x minus previous x (the device's movement with the device source) */
    int64_t GetDeltaX() const;
    /** @return x minus the x kept from the previous update */
    int64_t GetMoveX() const;
    /** @return y minus the y kept from the previous update */
    int64_t GetMoveY() const;
    /** @return the raw position's movement in the last update: the mouse's own, also while held */
    int64_t GetRawMoveX() const;
    int64_t GetRawMoveY() const;
    /** How much a held drag's offset from its press counts the way it now goes across (X) or down (Y) as it
     *  steers a camera pad: 1 for the mouse's own motion, which no edge stops; for a pointer that moves by
     *  position, which stops at the window's edge, the other way's room over this way's where this way leaves
     *  less than half of that (below the pads), so that both ways span the same; else 1. */
    float SteerStretchX() const;
    float SteerStretchY() const;
    /** How far a held drag that may move by position has gone across towards the window's edge the way it goes:
     *  0 at the press to 1 at the edge. 0 once the mouse's own motion has come, which no edge stops. A drag whose
     *  motion all came in one slow frame, before its kind could be known, counts too: one quick drag to the edge
     *  still spans the dial's range. */
    float EdgeShareX() const;
    /** The motion in the last update of a drag that steers a camera pad: none in the frame of a press, whose
     *  motion brought the pointer to where the drag begins; stretched as SteerStretchX and Y say. A drag first
     *  taken for one kind and then known for the other (its early motion read by position before the mouse's own
     *  came, on a slow frame) is counted again whole as it is now known: the drag as a whole steers as far,
     *  however its motion fell into frames. */
    void SteerMotion(float &dx, float &dy) const;
    /** Sets or clears the hold and the drag flag together, for a screen that steers by the drag. */
    void SteerByDrag(uint32_t on);
    /** With the device source stores the flag (and the clamp); @return 0 when it was already so, else 1 */
    uint32_t SetVisible(bool shown);
    /** With the device source draws the pointer texture at the position; @return 1 */
    uint32_t Draw() const;
    /** Clears every button state, so that no button stays down after the cursor left; @return 0 */
    uint32_t OnLeftWindow();
    /** Stores whether the cursor is outside the client area. */
    void SetOutside(bool isOutside);
    /** With the device source gives the relative mouse mode back. */
    void ReleaseDevice();
    /** Device source: loads the pointer texture and takes the relative mouse mode. */
    void LoadTexture();

private:
    void UpdateFromWindow();
    void UpdateFromDevice();
    void ApplyLock();
    void CountIdleFrame(uint32_t anyDown);
    void FollowHold();
    void CountSteer();
};
