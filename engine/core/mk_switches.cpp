/** @file mk_switches.cpp The command line and its switches.
 *
 * Switches are found by a plain text search of one kept copy of the command line, so a switch
 * may sit anywhere, even glued to another word's end ("x-win"). That is loose but it is how
 * the program's switches have always been read, and users rely on abbreviations matching.
 */
#include "engine/core/mk_switches.h"

#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstring>

static char command_line[MK_COMMAND_LINE_SIZE];

void MKSetCommandLine(const char *text)
{
    snprintf(command_line, sizeof(command_line), "%s", text ? text : "");
}

int MKJoinArguments(int argc, const char *const *argv, char *buffer, int size)
{
    if (size <= 0)
        return 0;
    int used = 0;
    buffer[0] = '\0';
    for (int i = 1; i < argc; i++) {
        const char *arg = argv[i];
        // A value with blanks is quoted from the value on ("-screengrab:"my shots\""), so the
        // switch name stays visible to the search.
        const char *separator = i > 1 ? " " : "";
        int n;
        if (strpbrk(arg, " \t")) {
            const char *colon = strchr(arg, ':');
            int head = colon ? (int)(colon - arg) + 1 : 0;
            n = snprintf(buffer + used, size - used, "%s%.*s\"%s\"", separator, head, arg, arg + head);
        } else {
            n = snprintf(buffer + used, size - used, "%s%s", separator, arg);
        }
        if (n < 0 || n >= size - used) {
            buffer[used] = '\0'; // leave no half argument behind
            return 0;
        }
        used += n;
    }
    return 1;
}

const char *MKGetCommandLine()
{
    return command_line;
}

static const char *MKFindSwitch(const char *name)
{
    size_t length = strlen(name);
    if (length == 0)
        return nullptr;
    for (const char *p = command_line; *p; p++) {
        if (*p != '-' && *p != '/')
            continue;
        if (strncasecmp(p + 1, name, length) == 0)
            return p + 1 + length;
    }
    return nullptr;
}

int MKGetSwitch(const char *name, char *buffer, int size)
{
    const char *value = MKFindSwitch(name);
    if (!value)
        return 0;
    if (!buffer || size <= 0)
        return 1;
    int out = 0;
    bool quoted = false;
    for (int examined = 0; examined < size - 1 && value[examined]; examined++) {
        char c = value[examined];
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        if (!quoted && isspace((unsigned char)c))
            break;
        buffer[out++] = c;
    }
    buffer[out] = '\0';
    return 1;
}

int MKGetFolderSwitch(const char *name, char *buffer, int size)
{
    char value[MK_SWITCH_VALUE_SIZE];
    if (!MKGetSwitch(name, value, sizeof(value)))
        return 0;
    size_t length = strlen(value);
    if (length > 0 && (value[length - 1] == '\\' || value[length - 1] == '/'))
        value[length - 1] = '\0';
    snprintf(buffer, size, "%s", value);
    return 1;
}
