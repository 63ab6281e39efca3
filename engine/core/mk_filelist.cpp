/** @file mk_filelist.cpp List files.
 *
 * A list file names what a data set may open: one name per line, or a wildcard pattern; empty
 * lines and lines starting with '!' or '#' are comments. Plain names are kept only as their
 * mode-6 hashes (the engine's own key of a name), patterns as text in a list. An opened name
 * that the list does not admit is reported, which is how missing entries are found while a
 * data set is put together.
 *
 * Patterns are deliberately loose: a '?' lets the next literal run start up to one character
 * later, a '*' up to 999 characters later, and whatever follows the last run is not looked at.
 */
#include "engine/core/mk_filelist.h"

#include "engine/core/mk_files.h"
#include "engine/core/mk_hash.h"
#include "engine/core/mk_memory.h"
#include "platform/system/plat_system.h"

#include <cstdio>
#include <cstring>

#define LST_NAME_CAPACITY 260
#define LST_MATCH_CAPACITY 2048
#define LST_STAR_REACH 999

struct LstPattern {
    LstPattern *next; ///< next pattern, 0 at the end
    char text[1];     ///< the pattern, terminated (the node is allocated to fit it)
};

static MKSPreloadListNameFn lst_source;
static int lst_loaded;
static uint32_t *lst_hashes;
static int lst_count;
static LstPattern *lst_patterns;
static char lst_name[LST_NAME_CAPACITY];

static int IsLineBreak(char c)
{
    return c == '\n' || c == '\r';
}

static int IsWildcard(char c)
{
    return c == '*' || c == '?';
}

void MKSSetPreloadListSource(MKSPreloadListNameFn fn)
{
    lst_source = fn;
}

int MKSLstLineIsEntry(const char *line)
{
    return line[0] != 0 && !IsLineBreak(line[0]) && line[0] != '!' && line[0] != '#';
}

char *MKSLstNextLine(char *text)
{
    while (*text && !IsLineBreak(*text))
        text++;
    if (!*text)
        return text;
    *text++ = 0;
    while (IsLineBreak(*text))
        text++;
    return text;
}

int MKSLstCountNames(const char *text)
{
    int count = 0;
    const char *line = text;
    while (*line) {
        const char *end = line;
        int wild = 0;
        while (*end && !IsLineBreak(*end))
            wild |= IsWildcard(*end++);
        count += MKSLstLineIsEntry(line) && !wild;
        line = end;
        while (IsLineBreak(*line))
            line++;
    }
    return count;
}

int MKSLoadLSTText(const char *text, uint32_t length, const char *list_name)
{
    if (lst_loaded)
        return 0;
    char *copy = (char *)XAlloc((size_t)length + 1);
    if (!copy)
        return 0;
    memcpy(copy, text, length);
    int count = MKSLstCountNames(copy);
    uint32_t *hashes = (uint32_t *)XAlloc((size_t)count * sizeof(uint32_t));
    if (!hashes) {
        XFree(copy);
        return 0;
    }
    int filled = 0;
    for (char *line = copy; *line;) {
        char *next = MKSLstNextLine(line);
        if (!MKSLstLineIsEntry(line)) {
            line = next;
            continue;
        }
        if (strpbrk(line, "*?")) {
            size_t n = strlen(line);
            LstPattern *node = (LstPattern *)XAlloc(sizeof(LstPattern) + n);
            if (node) {
                memcpy(node->text, line, n + 1);
                node->next = lst_patterns;
                lst_patterns = node;
            }
        } else if (filled < count) {
            hashes[filled++] = MKSHashMode(line, 6);
        }
        line = next;
    }
    XFree(copy);
    lst_hashes = hashes;
    lst_count = filled;
    snprintf(lst_name, sizeof(lst_name), "%s", list_name ? list_name : "");
    lst_loaded = 1;
    return 1;
}

int MKSLoadLSTFile()
{
    const char *name = lst_source ? lst_source() : 0;
    if (lst_loaded || !name)
        return 0;
    uint32_t size = MKSFileOpen(name);
    if (!size)
        return 0;
    char *text = (char *)XAlloc(size);
    uint32_t got = text ? MKSFileRead(text, size) : 0;
    MKSFileClose();
    int loaded = text && MKSLoadLSTText(text, got, name);
    XFree(text);
    return loaded;
}

void MKSUnloadLSTFile()
{
    while (lst_patterns) {
        LstPattern *next = lst_patterns->next;
        XFree(lst_patterns);
        lst_patterns = next;
    }
    XFree(lst_hashes);
    lst_hashes = 0;
    lst_count = 0;
    lst_name[0] = 0;
    lst_loaded = 0;
}

int MKSCheckLSTFileForFName(const char *name)
{
    if (!lst_loaded)
        return 1;
    uint32_t key = MKSHashMode(name, 6);
    for (int i = 0; i < lst_count; i++) {
        if (lst_hashes[i] == key)
            return 1;
    }
    for (LstPattern *p = lst_patterns; p; p = p->next) {
        if (MKSLstMatch(name, p->text))
            return 1;
    }
    printf("MKSCheckLSTFileForFName could not file file %s in LST file %s\n", PlatShown(name).c_str(),
           PlatShown(lst_name).c_str());
    return 0;
}

/* Copies text without backslashes and with lower-case letters raised; with leading_dots set,
 * every '.' before the first literal character is dropped, else a single leading '.'.
 * Returns 0 when the text does not fit. */
static int LstNormalise(const char *text, char *out, int leading_dots)
{
    size_t n = 0;
    int literal_seen = 0;
    for (const char *p = text; *p; p++) {
        char c = *p;
        if (c == '\\')
            continue;
        if (c == '.' && ((leading_dots && !literal_seen) || (!leading_dots && p == text)))
            continue;
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 32);
        literal_seen |= !IsWildcard(c) && c != '.';
        if (n + 1 >= LST_MATCH_CAPACITY)
            return 0;
        out[n++] = c;
    }
    out[n] = 0;
    return 1;
}

int MKSLstMatch(const char *name, const char *pattern)
{
    char n[LST_MATCH_CAPACITY], p[LST_MATCH_CAPACITY];
    if (!name || !pattern || !LstNormalise(name, n, 0) || !LstNormalise(pattern, p, 1))
        return 0;
    size_t name_length = strlen(n);
    size_t position = 0;
    size_t reach = 0;
    const char *q = p;
    while (*q) {
        if (IsWildcard(*q)) {
            reach += *q == '?' ? 1 : LST_STAR_REACH;
            q++;
            continue;
        }
        size_t run = 0;
        while (q[run] && !IsWildcard(q[run]))
            run++;
        int found = 0;
        for (size_t at = position; at <= position + reach && at + run <= name_length; at++) {
            if (memcmp(n + at, q, run) == 0) {
                position = at + run;
                found = 1;
                break;
            }
        }
        if (!found)
            return 0;
        reach = 0;
        q += run;
    }
    return 1;
}
