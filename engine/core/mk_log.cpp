/** @file mk_log.cpp The engine log. */
#include "engine/core/mk_log.h"

#include <cstdarg>
#include <cstdio>

static int log_threshold = 5;

void MKPrintf(int level, const char *format, ...)
{
    if (level > log_threshold && level != -1)
        return;
    char text[4096];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof(text), format, ap);
    va_end(ap);
    fputs(text, stderr);
}

int MKSetLogLevel(int level)
{
    int previous = log_threshold;
    if (level != -1)
        log_threshold = level;
    return previous;
}
