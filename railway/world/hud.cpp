/** @file hud.cpp The program's user-interface object. */
#include "railway/world/hud.h"

int NullHook(intptr_t)
{
    return 1;
}
