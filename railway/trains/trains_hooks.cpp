/** @file trains_hooks.cpp Do-nothing defaults of the trains' hooks, and the track's rake hooks filled from here. */
#include "railway/trains/trains_hooks.h"

#include "railway/track/track_services.h"
#include "railway/track/track_world_hooks.h"
#include "railway/trains/rakes.h"

static void Nothing()
{}
static void NothingFor(uint32_t)
{}
static void NoWords(const char *)
{}
static uint32_t NoDescriptor(const char *, StockKind &, uint32_t)
{
    return 0;
}
static int32_t NoStockFile(const char *, StockKind &)
{
    return 0;
}
static void NoModels(StockKind &)
{}
static uint32_t NoInstances(const StockKind &, StockKind &)
{
    return 0;
}
static void NoCollision(uint32_t, uint32_t)
{}
static void NoVisibility(uint32_t, uint32_t)
{}
static Vector4 NoCamera()
{
    return Vector4(0.0f, 0.0f, 0.0f, 0.0f);
}

// Filled by position, so the entries must follow the member order of TrainsHooks; two swapped
// hooks of the same signature would still compile.
static const TrainsHooks sDefaultHooks = {
    Nothing,      Nothing,    NoDescriptor, NoStockFile, NoModels,   NoInstances, NoCollision,
    NoVisibility, NoCamera,   NothingFor,   NothingFor,  NothingFor, Nothing,     NothingFor,
    NothingFor,   NothingFor, NothingFor,   Nothing,     NothingFor, NoWords,
};
static TrainsHooks sHooks = sDefaultHooks;

TrainsHooks &GetTrainsHooks()
{
    return sHooks;
}

void ResetTrainsHooks()
{
    // The track's two rake hooks live in other tables and stay installed.
    sHooks = sDefaultHooks;
}

void InstallTrainsTrackHooks()
{
    GetTrackServices().renumberRakeTrackIndices = RenumberRakeTrackIndices;
    GetTrackWorldHooks().remapRakeTrackIndices = RemapRakeTrackIndices;
}
