/** @file mk_log.cpp The engine log and the last-error record.
 *
 * Log lines go to standard error, which stands in for the debugger output, or are appended to
 * "c:\log.txt" when logging to file is on. That drive-root name is mapped the way every "c:\"
 * name is, below $XDG_DATA_HOME/corvell-miniverse-2/c/. The file is opened and closed for
 * every line so that a crash loses nothing already logged.
 *
 * A line is written in the printable form of outside text (PlatShownLines): the names and paths it gives come
 * from files, the settings and the environment, and none of their bytes may reach a terminal as a control.
 *
 * The threshold and the flag are atomics: the task worker logs through the file layer while the
 * main thread may change them.
 */
#include "engine/core/mk_log.h"

#include "platform/files/files.h"
#include "platform/system/plat_system.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

static std::atomic<int> log_threshold{5};
static std::atomic<int> log_to_file{0};

static uint32_t error_word;
static uint32_t error_extra_word;
static char error_line[MK_ERROR_LINE_SIZE];
static MKErrorTextProvider error_providers[MK_MAX_ERROR_PROVIDERS];
static int error_provider_count;

void MKDebugOutput(const char *text)
{
    fputs(text, stderr);
}

int MKLogFilePath(char *buffer, int size)
{
    return size > 0 && PlatUserPath("XDG_DATA_HOME", ".local/share", "corvell-miniverse-2/c/log.txt", buffer, size);
}

static void MKLogAppendToFile(const char *text)
{
    char path[4096];
    if (!MKLogFilePath(path, sizeof(path)))
        return;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    FILE *file = FilesOpenPath(path, "a");
    if (!file)
        return; // logging never fails visibly
    fwrite(text, 1, strlen(text), file);
    fclose(file);
}

void MKPrintf(int level, const char *format, ...)
{
    if (level > log_threshold.load())
        return;
    char text[MK_LOG_LINE_SIZE];
    va_list ap;
    va_start(ap, format);
    vsnprintf(text, sizeof(text), format, ap);
    va_end(ap);
    // A name or a path from a file or the environment may hold a terminal's escapes: they reach neither.
    const std::string shown = PlatShownLines(text);
    if (log_to_file.load())
        MKLogAppendToFile(shown.c_str());
    else
        MKDebugOutput(shown.c_str());
}

int MKSetLogLevel(int level)
{
    if (level == -1)
        return log_threshold.load();
    return log_threshold.exchange(level);
}

void MKSetLogToFile(int flag)
{
    log_to_file.store(flag ? 1 : 0);
}

void MKSDebugPrint(const char *format, ...)
{}

void MKSFormatMessage(const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    vsnprintf(error_line, sizeof(error_line), format, ap);
    va_end(ap);
    if (error_word == 0)
        error_word = 1;
}

const char *MKSGetMessageLine()
{
    return error_line;
}

uint32_t MKSGetErrorWord()
{
    return error_word;
}

void MKSSetLastError(uint32_t value)
{
    error_word = value;
}

const char *MKSGetErrorText(uint32_t value)
{
    for (int i = 0; i < error_provider_count; i++) {
        const char *text = error_providers[i](value);
        if (text)
            return text;
    }
    return "Unrecognized error value.";
}

int MKSAddErrorTextProvider(MKErrorTextProvider fn)
{
    if (!fn || error_provider_count >= MK_MAX_ERROR_PROVIDERS)
        return 0;
    error_providers[error_provider_count++] = fn;
    return error_provider_count;
}

void MKSResetErrors()
{
    error_provider_count = 0;
    error_word = 0;
    error_line[0] = '\0';
}

void MKSReleaseWarning(int count, const char *file, int line)
{
    if (count == 0)
        return;
    char text[512];
    snprintf(text, sizeof(text), "release still has references %d, ( %s, %d )\n", count, file, line);
    MKDebugOutput(text);
}

uint32_t MKSSetErrorWord(uint32_t value)
{
    error_extra_word = value;
    return error_extra_word;
}
