/** @file datagen_track.cpp The track scene and the ballast texture of far points and crossings. */
#include "railway/track/track_assets.h"
#include "tools/datagen/datagen.h"
#include "tools/datagen/datagen_steps.h"
#include "tools/writers/track_scene_writer.h"

int DatagenTrack(const char *root)
{
    return DatagenWriteFile(root, "scenes\\track.msf",
                            BuildTrackScene(kTrackPieceModelSlots, kTrackPierModelSlots, kTrackBridgeModelSlots)) &&
           DatagenWriteFile(root, "textures\\lodTex2.p32", BuildFarPointsTexture());
}
