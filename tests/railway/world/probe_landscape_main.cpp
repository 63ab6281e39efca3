/** @file probe_landscape_main.cpp probe_landscape [switches]: Cmx2 as its run command starts it, with the MODE
 *  SELECT bar and its screens installed as well, so that an end-to-end script can open the LANDSCAPE screen
 *  with the mouse. Run in the data folder. */
#include "engine/core/mk_main.h"
#include "engine/core/mk_switches.h"
#include "engine/render/mk_render_hooks.h"
#include "engine/scene/mk_scene.h"
#include "railway/world/app_hooks.h"
#include "railway/world/front_screens.h"
#include "railway/world/hud.h"
#include "railway/world/picker.h"
#include "railway/world/reflection.h"
#include "railway/world/user_camera.h"
#include "railway/world/world.h"

int main(int argc, char **argv)
{
    static const MKAppHooks hooks = {ReadSettings,  AppInit,          AppUpdate,   AppPreRender,
                                     AppRenderView, AppRenderOverlay, AppShutdown, AppMouseLeftWindow,
                                     AppSetMouseOutside};
    MKSetAppHooks(&hooks);
    MKRenderInstall();
    MKSceneLayerInstall();
    InstallWorldNeighbours();
    InstallPointerAndPicker();
    InstallUserCameras();
    InstallReflection();
    InstallHudSeam();
    InstallFrontScreens();
    char command_line[MK_COMMAND_LINE_SIZE];
    MKJoinArguments(argc, argv, command_line, sizeof(command_line));
    int status = MKWinMain(command_line);
    return status ? status : AppExitStatus();
}
