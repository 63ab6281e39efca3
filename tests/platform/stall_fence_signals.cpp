/**
 * @file stall_fence_signals.cpp Preloaded into a program under test: holds each software-rasteriser thread up for two
 * milliseconds as it wakes a fence's waiters, as a busy machine does when it takes the thread off its core there.
 * Whatever the program lets the driver do with a fence in that time then happens every frame instead of once in a
 * long while.
 */
#include <dlfcn.h>
#include <pthread.h>

#include <cstring>
#include <ctime>

extern "C" int pthread_cond_broadcast(pthread_cond_t *cond)
{
    using Broadcast = int (*)(pthread_cond_t *);
    static const Broadcast real = reinterpret_cast<Broadcast>(
        dlvsym(RTLD_NEXT, "pthread_cond_broadcast", "GLIBC_2.3.2"));
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    if (std::strncmp(name, "llvmpipe", 8) == 0) {
        const timespec stall = {0, 2000000};
        nanosleep(&stall, nullptr);
    }
    return real(cond);
}
