/** @file world_track_local.cpp The program's track as the World calls it, and the track the World uses. */
#include "railway/track/world_track_local.h"

#include "railway/track/track_assets.h"
#include "railway/track/track_draw.h"
#include "railway/track/track_meshes.h"

void WorldTrackLocal::LoadTrackAssets()
{
    ::LoadTrackAssets();
}
void WorldTrackLocal::ReleaseTrackMeshes()
{
    ::ReleaseTrackMeshes();
}
void WorldTrackLocal::ReleaseAllFlexBuffers()
{
    ::ReleaseAllFlexBuffers();
}

/** The World's draw words as the track drawing takes them: preview, arrows, points indicators. */
void WorldTrackLocal::DrawTrackLayout(uint32_t highlight, uint32_t trackScreen, uint8_t schematicView)
{
    ::DrawTrackLayout(highlight != 0, trackScreen, schematicView);
}

/** Low draws no sleepers and unlit track; the detail distance and the High setting's whole points models follow
 *  the setting too. */
void WorldTrackLocal::ApplyQuality(uint32_t detail, float detailDistance, uint32_t quality)
{
    SetTrackQuality(detail ? (quality < GRAPH_QUALITY_HIGH ? quality : GRAPH_QUALITY_HIGH) : GRAPH_QUALITY_LOW);
    gTrackDrawSettings.detailDistance = detailDistance;
}

namespace {
NoWorldTrack sNoTrack;
WorldTrackLocal sLocalTrack;
WorldTrack *sTrack = &sNoTrack;
} // namespace

WorldTrack &GetWorldTrack()
{
    return *sTrack;
}

void SetWorldTrack(WorldTrack *track)
{
    sTrack = track != nullptr ? track : &sNoTrack;
}

WorldTrack &LocalWorldTrack()
{
    return sLocalTrack;
}
