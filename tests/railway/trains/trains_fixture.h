/** @file trains_fixture.h Stock kinds, rakes and small layouts for the trains tests, soak and benchmark. */
#pragma once

#include <cstdio>
#include <cstring>
#include <vector>

#include "railway/trains/rake_motion.h"
#include "railway/trains/rakes.h"
#include "railway/trains/stock_kind.h"
#include "railway/trains/trains_hooks.h"
#include "tests/railway/track/track_fixture.h"

/** Stock kind numbers used below: a catalogue of a loco and a coach by default. */
enum FixtureKind : uint32_t {
    FIXTURE_LOCO = 0,
    FIXTURE_COACH = 1,
};

/**
 * A kind with two bogie groups: overhangs 1, spacing 4 (6 units long), four wheels of
 * radius 0.5 in each group.
 */
inline StockKind FixtureStockKind(const char *id, uint32_t number, const char *typeWord)
{
    StockKind kind;
    kind.SetCatalogueId('Q', number, nullptr, id);
    std::snprintf(kind.name, sizeof kind.name, "%s", id);
    ParseStockType(&kind, typeWord);
    kind.groupCount = 2;
    kind.bogieSpacing[1] = 4.0f;
    kind.frontOverhang = 1.0f;
    kind.rearOverhang = 1.0f;
    for (uint32_t g = 0; g < 2; g++) {
        kind.groups[g].wheelCount = 4;
        kind.groups[g].wheelCentred = 1;
        for (uint32_t w = 0; w < 4; w++)
            kind.groups[g].wheels[w].radius = 0.5f;
    }
    return kind;
}

/** Makes the catalogue a loco ("L1", Q1) and a coach ("C2", Q2). */
inline void SetFixtureCatalogue()
{
    StockKind kinds[2] = {FixtureStockKind("L1", 1, "STEAM"), FixtureStockKind("C2", 2, "COACH")};
    SetStockCatalogue(kinds, 2);
}

/** Empties the rakes and the track, puts the hooks back and sets the fixture catalogue. */
inline void ResetTrains()
{
    ResetTrainsHooks();
    ClearAllRakes();
    ResetTrackTables();
    InstallTrainsTrackHooks();
    SetFixtureCatalogue();
    for (uint32_t r = 0; r < kMaxRakes; r++)
        gRakes.ends[r] = RakeEnds{};
}

/** Lays a straight line of pieces from the start marker, heading -x. */
inline void LayStraightLine(uint32_t pieces, uint32_t type = TRACK_STRAIGHT)
{
    for (uint32_t i = 0; i < pieces; i++)
        LayTrackType(type);
    JoinMeetingEnds();
}

/**
 * Lays a closed loop: two sides joined by half circles of curves. With junctions each side
 * has a diamond crossing a third of the way along and points (set for the loop) two thirds.
 * @param sidePieces pieces on each side
 * @param junctions 1 to lay the crossings and points
 */
inline void LayLoop(uint32_t sidePieces, uint32_t junctions = 0)
{
    const uint32_t curvesPerEnd = 16; // 16 x 11.25 degrees = 180
    for (int half = 0; half < 2; half++) {
        for (uint32_t i = 0; i < sidePieces; i++) {
            if (junctions && i == sidePieces / 3)
                LayTrackType(TRACK_LEFT_DIAMOND_CROSSING, 0);
            else if (junctions && i == 2 * sidePieces / 3)
                LayTrackType(TRACK_RIGHT_STANDARD_POINT, 0);
            else
                LayTrackType(TRACK_STRAIGHT);
        }
        for (uint32_t i = 0; i < curvesPerEnd; i++)
            LayTrackType(TRACK_HALF_CURVE, 0);
    }
    JoinMeetingEnds();
}

/** Adds vehicles to the rake being built, by catalogue index; a negative index adds that kind reversed. */
inline void BuildRake(const std::vector<int> &kinds)
{
    for (int k : kinds) {
        uint32_t index = static_cast<uint32_t>(k < 0 ? -k - 1 : k);
        EditRakeAddVehicle(NewStockKindCopy(gStockCatalogue.kinds[index]), k < 0);
    }
}

/** Builds a rake and places it on a piece. @return AddTrainAt's result */
inline uint32_t PlaceRake(const std::vector<int> &kinds, uint32_t piece)
{
    BuildRake(kinds);
    return AddTrainAt(piece);
}

/** @return the catalogue number of each vehicle of a rake, negative for a reversed one. */
inline std::vector<int> RakeMakeUp(const Rake &rake)
{
    std::vector<int> numbers;
    for (uint32_t v = 0; v < rake.vehicleCount; v++) {
        int number = static_cast<int>(rake.vehicles[v].kind->catalogueNumber);
        numbers.push_back(rake.vehicles[v].reversed ? -number : number);
    }
    return numbers;
}

/** Sets a camera side axis that makes new trains face +x on a line laid heading -x. */
inline void FaceNewTrainsUpLine(bool upLine)
{
    GetTrainsHooks().cameraSideAxis = upLine ? +[] { return Vector4(-1.0f, 0.0f, 0.0f); }
                                             : +[] { return Vector4(0.0f, 0.0f, 0.0f); };
}

/** Sets a rake's throttle and direction switch. */
inline void Drive(uint32_t rake, float throttle, uint32_t direction)
{
    gRakes.rakes[rake].throttle = throttle;
    gRakes.rakes[rake].direction = direction;
}

/** Runs frames of motion. */
inline void RunFrames(uint32_t frames)
{
    for (uint32_t f = 0; f < frames; f++)
        UpdateRakes();
}
