/** @file app_hooks.cpp The railway program's hooks; the world they drive is not built yet, so
 *  each does nothing and lets the engine go on. */
#include "railway/world/app_hooks.h"

int ReadSettings()
{
    return 1;
}

int AppInit()
{
    return 1;
}

int AppUpdate(float factor)
{
    return 1;
}

int AppPreRender()
{
    return 1;
}

int AppRenderView(int view)
{
    return 1;
}

int AppRenderOverlay()
{
    return 1;
}

int AppShutdown()
{
    return 1;
}

void AppMouseLeftWindow()
{
}

void AppSetMouseOutside(int outside)
{
}
