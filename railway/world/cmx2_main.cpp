/** @file cmx2_main.cpp Program entry of Cmx2: installs the railway program's hooks and the neighbours'
 *  records, then hands the process to the engine. */
#include "engine/core/mk_main.h"
#include "engine/core/mk_switches.h"
#include "platform/system/plat_large_block.h"
#include "platform/system/plat_system.h"
#include "railway/world/app_hooks.h"
#include "railway/world/screens/front_screens.h"
#include "railway/world/screens/shopping_cart.h"

int main(int argc, char **argv)
{
    // Before anything else runs: it may start the program again in place, which the guard of its children and
    // every thread must not see.
    PlatUseHugePageHeap(argv);
    // First, while the process is small and has one thread: what it starts must end with it, however it ends.
    PlatGuardChildren("Cmx2");
    PlatReportCrashes("Cmx2");
    InstallRailwayProgram();
    InstallFrontScreens();
    InstallShoppingCart();
    char command_line[MK_COMMAND_LINE_SIZE];
    MKJoinArguments(argc, argv, command_line, sizeof(command_line));
    int status = MKWinMain(command_line);
    // A start-up failure ends the main loop and the engine's shut-down; the status says so.
    return status ? status : AppExitStatus();
}
