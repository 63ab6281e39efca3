/** @file track_far.h The laid track's merged far form: what a cell of the batches draws when all of it lies far. */
#pragma once

#include <cstdint>
#include <vector>

#include "railway/track/track_meshes.h"

/** Passes of the merged far form, as the batches draw them. */
enum TrackFarPass : uint32_t {
    FAR_PASS_BALLAST,      ///< the plain pieces' far ballast
    FAR_PASS_SIDES,        ///< rail sides of plain pieces, points and crossings
    FAR_PASS_TOPS,         ///< their rail tops
    FAR_PASS_FLEX_BALLAST, ///< flexible track's far ballast
    FAR_PASS_FLEX_SIDES,   ///< its rail faces
    FAR_PASS_FLEX_TOPS,    ///< its rail tops
    FAR_PASS_STRIPS,       ///< the flat ballast strips of points and crossings
    kTrackFarPasses
};

/** Takes the merged far form's triangles: vertices in world space and a triangle list over them. */
using TrackFarSink = void (*)(uint32_t pass, const TrackVertex *vertices, uint32_t vertexCount, const uint16_t *list,
                              uint32_t indexCount);

/**
 * Builds the merged far form of pieces the batches draw: collinear straight runs of track (and the
 * straight routes' rails of points and crossings) as single spans; curves, flexible track and the bends
 * of points with the rows left out that lie within tolerance of the straight runs between those kept;
 * and no rail end caps hidden inside a joined neighbour.
 * @param pieces plain pieces, points and flexible pieces
 * @param tolerance how far, in units, the form may leave the surfaces of the pieces' own far forms
 * @param others receives the pieces it leaves to their own far form (points drawn from their whole model)
 */
void BuildTrackFarForm(const uint32_t *pieces, uint32_t count, float tolerance, TrackFarSink sink,
                       std::vector<uint32_t> &others);
