/** @file table_services.cpp The table's hooks and their do-nothing defaults. */
#include "railway/scenery/table/table_services.h"

// Supplies one shared set of callbacks, at first stubs that do nothing or return null or 0; a
// reset overwrites it in place, so references already handed out stay valid.
static void NoTiles(int32_t, int32_t)
{}
static GfxTexture *NoTexture(const char *)
{
    return nullptr;
}
static void NoRelease(GfxTexture *)
{}
static void NoStates()
{}
static int32_t LegsShown()
{
    return 0;
}

static TableServices sTableServices = {NoTiles, NoTexture, NoRelease, NoStates, LegsShown};

TableServices &GetTableServices()
{
    return sTableServices;
}

void ResetTableServices()
{
    sTableServices = {NoTiles, NoTexture, NoRelease, NoStates, LegsShown};
}
