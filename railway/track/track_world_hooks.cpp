/** @file track_world_hooks.cpp Headless defaults of the hooks that track editing and picking call. */
#include "railway/track/track_world_hooks.h"

static uint32_t PreviewShown()
{
    return 1;
}
static void NoMessage(const char *, uint32_t)
{}
static int32_t NothingHovered()
{
    // Piece indices start at 0, so none has to be negative.
    return -1;
}
static uint32_t NoHighlight()
{
    return 0;
}
static uint32_t AlwaysInView(const Vector4 &, float)
{
    return 1;
}
static float TreeMissed(const FlexTree *, const Vector4 &, const Vector4 &)
{
    return kTrackNoHit;
}
static float ModelMissed(uint32_t, const Vector4 &, const Vector4 &, const Vector4 &, const Vector4 &, const Vector4 &)
{
    return kTrackNoHit;
}
static void NoIndicator()
{}
static void NoRemap(const int32_t *, uint32_t)
{}
static void NoMeshes()
{}

// Filled by position, so the order must follow the members of TrackWorldHooks; a hook added at its
// end without a default here would be left null.
static const TrackWorldHooks sDefaultHooks = {PreviewShown, NoMessage,   NothingHovered, NoHighlight, AlwaysInView,
                                              TreeMissed,   ModelMissed, NoIndicator,    NoRemap,     NoMeshes};
static TrackWorldHooks sHooks = sDefaultHooks;

TrackWorldHooks &GetTrackWorldHooks()
{
    return sHooks;
}

// Overwrites the one table in place: references from GetTrackWorldHooks stay good, but every
// pointer set through them is lost.
void ResetTrackWorldHooks()
{
    sHooks = sDefaultHooks;
}
