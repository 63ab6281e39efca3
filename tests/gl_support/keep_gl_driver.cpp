/**
 * @file keep_gl_driver.cpp Linked into every GL test program: keeps the OpenGL library and its driver loaded until the
 * process ends.
 *
 * SDL unloads the OpenGL library when a test quits video, and Mesa's software driver goes with it;
 * LeakSanitizer then finds the driver's heap blocks, once referenced from the driver's own globals,
 * referenced by nothing it can see and reports them as leaks of an unknown module. Keeping the library and
 * the driver loaded for the life of the process leaves those references where the sanitizer can see them, so
 * only real leaks are reported. The driver lives in the dri folder beside Mesa's GLX library.
 */
#include <dlfcn.h>
#include <limits.h>

#include <string>

__attribute__((constructor)) static void KeepGLDriverLoaded()
{
    dlopen("libGL.so.1", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    void *glx = dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    char folder[PATH_MAX];
    if (glx && dlinfo(glx, RTLD_DI_ORIGIN, folder) == 0) {
        std::string driver = std::string(folder) + "/dri/swrast_dri.so";
        dlopen(driver.c_str(), RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE);
    }
}
