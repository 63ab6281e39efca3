/** @file track_services.cpp Do-nothing defaults of the track's hooks into later subsystems. */
#include "railway/track/track_services.h"

static uint32_t NoModel(uint32_t)
{
    return 0;
}
static float FlatTerrain(float, float)
{
    return 0.0f;
}
static void NoRebuild()
{}
static void NoRenumber(uint32_t)
{}
static void NoRelease(FlexCurve &)
{}
static uint32_t EverywhereTable(const Vector4 *, uint32_t)
{
    return 1;
}
// Leaves x and y untouched.
static uint32_t NoTable(float &, float &)
{
    return 0;
}

// Entries follow the field order of TrackServices; swapping two with the same signature would
// still compile.
static TrackServices sDefaultServices = {NoModel,    NoModel,   FlatTerrain,     NoRebuild,
                                         NoRenumber, NoRelease, EverywhereTable, NoTable};
// A separate copy, so filling in hooks leaves the defaults intact for a reset.
static TrackServices sTrackServices = sDefaultServices;

TrackServices &GetTrackServices()
{
    return sTrackServices;
}

void ResetTrackServices()
{
    // Overwrites in place, so references already handed out stay valid.
    sTrackServices = sDefaultServices;
}
