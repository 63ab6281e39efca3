/** @file cmx2_main.cpp Program entry of Cmx2: installs the railway program's hooks and hands the
 *  process to the engine. */
#include "engine/core/mk_main.h"
#include "engine/core/mk_switches.h"
#include "engine/render/mk_render_hooks.h"
#include "engine/scene/mk_scene.h"
#include "railway/world/app_hooks.h"

int main(int argc, char **argv)
{
    static const MKAppHooks hooks = {ReadSettings,     AppInit,     AppUpdate,          AppPreRender,
                                     AppRenderView,    AppRenderOverlay, AppShutdown, AppMouseLeftWindow,
                                     AppSetMouseOutside};
    MKSetAppHooks(&hooks);
    MKRenderInstall();
    MKSceneLayerInstall();
    char command_line[MK_COMMAND_LINE_SIZE];
    MKJoinArguments(argc, argv, command_line, sizeof(command_line));
    return MKWinMain(command_line);
}
