/** @file frontend_bank_trains.cpp The frontend bank's pictures and strings for the Train Manager and Control screens:
 *  folder 13 holds the loco controller (frame, face, speed dial and its markers, the two direction plates), and
 *  table 1 the captions and tooltips of both screens. */
#include <cmath>

#include "tools/writers/frontend_bank_parts.h"

namespace {

constexpr int32_t kControllerFolder = 13;

/** The controller's top bar: where the loco picture and the window buttons sit. */
Picture Frame()
{
    Picture p(128, 40);
    RoundRect(p, 0.5f, 0.5f, 127.5f, 39.5f, 7, Hex(0x5A4632, 0.95f), Hex(0x3A2C1E, 0.95f), Hex(0xE0C080), 1.5f);
    Line(p, 8, 3, 120, 3, 1, Hex(0xFFF0C8, 0.5f));
    return p;
}

/** The controller's body below the bar. */
Picture Face()
{
    Picture p(96, 128);
    RoundRect(p, 0.5f, 0.5f, 95.5f, 127.5f, 8, Hex(0x30343C, 0.92f), Hex(0x1C1F25, 0.92f), Hex(0xA08C64), 1.5f);
    for (int i = 0; i < 4; i++)
        Disc(p, i < 2 ? 7.0f : 89.0f, i % 2 ? 121.0f : 33.0f, 2, Hex(0x909090), Hex(0x505050), Hex(0x303030), 0.5f);
    return p;
}

/** Where the dial's needle (marker B) stands at throttle 0, in radians clockwise from straight up: the lower
 *  left, opposite marker A's corner; the throttle turns it clockwise 284 degrees to full. */
constexpr float kDialZero = -135.0f * 3.14159265f / 180.0f, kDialSpan = 284.0f * 3.14159265f / 180.0f;

/** The speed dial: a brass ring with a scale from the stop at the lower left, where a long white tick and a "0"
 *  show where the needle stands still, round to the red ticks of full speed. */
Picture SpeedDial()
{
    Picture p(64, 64);
    Disc(p, 32, 32, 30, Hex(0xD8B060), Hex(0x8A6420), Hex(0x3A2810), 2);
    Disc(p, 32, 32, 24, Hex(0x202428), Hex(0x101214), Hex(0x6A5020), 1.5f);
    for (int i = 0; i <= 12; i++) {
        float a = kDialZero + kDialSpan * (float)i / 12.0f;
        Colour c = i > 9 ? Hex(0xE04040) : Hex(0xF0E8D0);
        float inner = i == 0 ? 9.0f : 17.0f;
        Line(p, 32 + inner * std::sin(a), 32 - inner * std::cos(a), 32 + 22 * std::sin(a), 32 - 22 * std::cos(a),
             i == 0 ? 2.5f : (i % 3 ? 1.0f : 2.0f), c);
    }
    // The "0" just below the stop, clear of the needle resting on it.
    const float zeroX = 32 + 18 * std::sin(kDialZero - 0.6f), zeroY = 32 - 18 * std::cos(kDialZero - 0.6f);
    Disc(p, zeroX, zeroY, 3.6f, Hex(0, 0), Hex(0, 0), Hex(0xF0E8D0), 1.4f);
    Disc(p, 32, 32, 5, Hex(0xF0D890), Hex(0xA07830), Hex(0x3A2810), 1);
    return p;
}

/** The needle's tip, turned with the throttle: a red ball. */
Picture DialNeedle()
{
    Picture p(16, 16);
    Disc(p, 8, 8, 5.5f, Hex(0xE04040), Mix(Hex(0xE04040), Hex(0), 0.5f), Hex(0xFFFFFF), 1);
    return p;
}

/** The needle's tail across the hub from its tip: a small dark knob, so that only the tip reads as a pointer. */
Picture DialNeedleTail()
{
    Picture p(16, 16);
    Disc(p, 8, 8, 3, Hex(0x8A6420), Hex(0x3A2810), Hex(0xA08C64), 0.8f);
    return p;
}

/** A direction plate: an arrow pointing the way the train runs. */
Picture Direction(bool forward)
{
    Picture p(96, 24);
    RoundRect(p, 0.5f, 0.5f, 95.5f, 23.5f, 5, Hex(forward ? 0x3C7A3C : 0x7A3C3C), Hex(forward ? 0x224A22 : 0x4A2222),
              Hex(0xE8E8D0), 1.2f);
    float tip = forward ? 76.0f : 20.0f, tail = forward ? 20.0f : 76.0f, head = forward ? 62.0f : 34.0f;
    Line(p, tail, 12, head, 12, 4, Hex(0xF8F8E8));
    Triangle(p, tip, 12, head, 4, head, 20, Hex(0xF8F8E8));
    return p;
}

const FrontendLook kLooks[] = {
    {kControllerFolder, 0, "controller_frame", Frame},
    {kControllerFolder, 1, "controller_dial", SpeedDial},
    {kControllerFolder, 2, "controller_forward", [] { return Direction(true); }},
    {kControllerFolder, 3, "controller_backward", [] { return Direction(false); }},
    {kControllerFolder, 4, "controller_face", Face},
    {kControllerFolder, 5, "controller_marker_a", DialNeedleTail},
    {kControllerFolder, 6, "controller_marker_b", DialNeedle},
};

const FrontendText kTexts[] = {
    {38, "CLEAR"},
    {98, "PLACE TRAIN"},
    {99, "DELETE TRAIN"},
    {100, "Place trains: click the track to put the train being built there"},
    {101, "STEAM"},
    {102, "Steam locomotives"},
    {103, "DIESEL"},
    {104, "Diesel locomotives"},
    {105, "STOCK"},
    {106, "Coaches and wagons"},
    {107, "Empty the train being built"},
    {108, "Delete trains: click a train to take it off, right-click it to edit it"},
    {109, "Choose a camera"},
    {110, "POINTS ON"},
    {111, "POINTS OFF"},
    {112, "Show which way the points are set"},
    {113, "FREE"},
    {114, "Move the camera freely"},
    {115, "FOLLOW"},
    {116, "Click a vehicle: the camera stays put and watches it"},
    {117, "ATTACH"},
    {118, "Click a vehicle: the camera rides with it"},
    {266, "SKY ON"},
    {267, "SKY OFF"},
    {281, "Show the sky"},
    {282, "Hide the sky"},
};

} // namespace

FrontendBankPart FrontendBankTrains()
{
    return MakeFrontendBankPart("trains", kLooks, kTexts);
}
