/** @file scenic_services.cpp Do-nothing defaults of the scenery's hooks into later subsystems. */
#include "railway/scenery/scenic/scenic_services.h"

// Keeps one shared table of function pointers, which callers fetch by reference and owners
// overwrite in place, and a second table of inert functions to restore it from.
static float FlatTerrain(float, float)
{
    return 0.0f;
}

static void EmptyBox(uint32_t, Vector4 &outMin, Vector4 &outMax)
{
    outMin = Vector4(0, 0, 0);
    outMax = Vector4(0, 0, 0);
}

static Vector4 NoPivot(uint32_t)
{
    return Vector4(0, 0, 0);
}

static uint32_t RayMisses(uint32_t, const Vector4 &, float, const Vector4 &, const Vector4 &, float &)
{
    return 0;
}

static uint32_t NoRoom(float, float)
{
    return 1;
}
static uint32_t TableEverywhere(const Vector4 *, uint32_t)
{
    return 1;
}
static void NoMessage(const char *, uint32_t)
{}
// On 0 DrawScenicBatches returns before using the eye and planes, which stay unwritten here.
static uint32_t NoCamera(Vector4 &, Vector4 *, Vector4 *)
{
    return 0;
}
static void NoDraw(const uint32_t *, uint32_t)
{}
static void NoVisibilityTest(uint32_t)
{}
static uint32_t NotPlacing()
{
    return 0;
}

// Entries match by position, so their order must follow the members of ScenicServices.
static ScenicServices sDefaultServices = {FlatTerrain, EmptyBox, NoPivot, RayMisses,        NoRoom,    TableEverywhere,
                                          NoMessage,   NoCamera, NoDraw,  NoVisibilityTest, NotPlacing};
static ScenicServices sScenicServices = sDefaultServices;

ScenicServices &GetScenicServices()
{
    return sScenicServices;
}

void ResetScenicServices()
{
    // Copies into the same object, so references already handed out stay valid and see the
    // defaults.
    sScenicServices = sDefaultServices;
}
