/** @file plat_registry.cpp The settings store: a .reg-layout text file read whole and written atomically.
 *
 * Values of types other than numbers and texts (a hand-edited file may hold hex: values) are kept
 * as their raw text and written back unchanged, so saving never loses what another tool put there.
 */
#include "platform/registry/plat_registry.h"

#include "platform/files/files.h"
#include "platform/system/plat_system.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

static const char PLAT_REG_HEADER[] = "Windows Registry Editor Version 5.00";
static const char PLAT_REG_BACKUP_SUFFIX[] = ".bak";

struct PlatRegValue {
    std::string name;
    int type = PLAT_REG_NONE;
    uint32_t dword = 0;
    std::string text; ///< the text of PLAT_REG_SZ; the raw right-hand side of PLAT_REG_OTHER
};

struct PlatRegKey {
    std::string name;
    std::vector<PlatRegValue> values;
};

struct PlatRegistry {
    std::string path;
    std::vector<PlatRegKey> keys;
    /// Set while the file on disk held lines this store could not read: the first save keeps a
    /// copy of that file beside it before replacing it, so nothing is lost without a trace.
    mutable bool backup_pending = false;
};

static int plat_reg_quiet;

void PlatRegistrySetQuiet(int quiet)
{
    plat_reg_quiet = quiet;
}

/** Writes one line to standard error unless the store was made quiet. */
__attribute__((format(printf, 1, 2))) static void PlatRegLog(const char *format, ...)
{
    if (plat_reg_quiet)
        return;
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
}

static bool PlatRegSameName(const std::string &a, const char *b)
{
    return strcasecmp(a.c_str(), b) == 0;
}

static const PlatRegKey *PlatRegFindKey(const PlatRegistry *registry, const char *key)
{
    for (const PlatRegKey &k : registry->keys)
        if (PlatRegSameName(k.name, key))
            return &k;
    return nullptr;
}

static const PlatRegValue *PlatRegFindValue(const PlatRegistry *registry, const char *key, const char *name)
{
    const PlatRegKey *k = PlatRegFindKey(registry, key);
    if (!k)
        return nullptr;
    for (const PlatRegValue &v : k->values)
        if (PlatRegSameName(v.name, name))
            return &v;
    return nullptr;
}

static bool PlatRegValidKeyName(const char *key)
{
    if (!key || !*key || key[0] == '\\' || key[0] == '-')
        return false;
    size_t length = strlen(key);
    if (key[length - 1] == '\\')
        return false;
    return strpbrk(key, "[]\r\n") == nullptr && strstr(key, "\\\\") == nullptr;
}

static bool PlatRegValidValueName(const char *name)
{
    return name && strpbrk(name, "\r\n") == nullptr;
}

static PlatRegKey *PlatRegTouchKey(PlatRegistry *registry, const char *key)
{
    for (PlatRegKey &k : registry->keys)
        if (PlatRegSameName(k.name, key))
            return &k;
    registry->keys.push_back(PlatRegKey{key, {}});
    return &registry->keys.back();
}

static PlatRegValue *PlatRegTouchValue(PlatRegistry *registry, const char *key, const char *name)
{
    PlatRegKey *k = PlatRegTouchKey(registry, key);
    for (PlatRegValue &v : k->values)
        if (PlatRegSameName(v.name, name))
            return &v;
    k->values.push_back(PlatRegValue{name, PLAT_REG_NONE, 0, {}});
    return &k->values.back();
}

int PlatRegistryDefaultPath(char *buffer, size_t size)
{
    const char *file = getenv("CMX2_REGISTRY_FILE");
    if (file && *file) {
        int written = snprintf(buffer, size, "%s", file);
        return written > 0 && (size_t)written < size;
    }
    return PlatUserPath("XDG_CONFIG_HOME", ".config", "corvell-miniverse-2/registry.reg", buffer, size);
}

/** Reads a quoted text starting at *p (on the opening quote), undoing \\ and \" escapes.
 *  Leaves *p after the closing quote. Returns false when the text is not closed. */
static bool PlatRegParseQuoted(const char **p, std::string *out)
{
    const char *s = *p;
    if (*s != '"')
        return false;
    out->clear();
    for (++s; *s; ++s) {
        if (*s == '\\' && (s[1] == '\\' || s[1] == '"')) {
            out->push_back(s[1]);
            ++s;
        } else if (*s == '"') {
            *p = s + 1;
            return true;
        } else {
            out->push_back(*s);
        }
    }
    return false;
}

static bool PlatRegParseValue(const std::string &line, PlatRegValue *value)
{
    const char *p = line.c_str();
    if (*p == '@') {
        value->name.clear();
        ++p;
    } else if (!PlatRegParseQuoted(&p, &value->name)) {
        return false;
    }
    if (*p++ != '=')
        return false;
    if (strncasecmp(p, "dword:", 6) == 0) {
        const char *digits = p + 6;
        size_t count = strspn(digits, "0123456789abcdefABCDEF");
        if (count == 0 || count > 8 || digits[count] != '\0')
            return false;
        value->type = PLAT_REG_DWORD;
        value->dword = (uint32_t)strtoul(digits, nullptr, 16);
        return true;
    }
    if (*p == '"') {
        if (!PlatRegParseQuoted(&p, &value->text) || *p != '\0')
            return false;
        value->type = PLAT_REG_SZ;
        return true;
    }
    if (*p == '\0')
        return false;
    value->type = PLAT_REG_OTHER;
    value->text = p;
    return true;
}

static void PlatRegStripLineEnd(std::string *line)
{
    while (!line->empty() && (line->back() == '\n' || line->back() == '\r'))
        line->pop_back();
}

/** Reads one logical line: physical lines ending in a backslash continue on the next one.
 *  Sets *has_nul when the line holds a NUL byte: such a line is not text and is skipped, since
 *  what follows the NUL could not be written back. */
static bool PlatRegReadLine(FILE *file, std::string *line, bool *has_nul)
{
    line->clear();
    *has_nul = false;
    bool any = false;
    int c;
    while ((c = getc(file)) != EOF) {
        any = true;
        if (c == '\0')
            *has_nul = true;
        if (c != '\n') {
            line->push_back((char)c);
            continue;
        }
        PlatRegStripLineEnd(line);
        if (!line->empty() && line->back() == '\\' && (*line)[0] != '[') {
            line->pop_back();
            continue;
        }
        return true;
    }
    // A last line that ends in a backslash continues onto nothing; taking the backslash off
    // here as well means no value read back ends in one, so saving it cannot glue it to the
    // line that follows. Line ends and backslashes go together, until neither is left: a
    // carriage return uncovered by a backslash would be taken off by the next read instead.
    for (;;) {
        PlatRegStripLineEnd(line);
        if (line->empty() || line->back() != '\\' || (*line)[0] == '[')
            break;
        line->pop_back();
    }
    return any;
}

/** Reads every line of the file into the store. Returns the number of lines skipped and sets
 *  *first_skipped to the number of the first of them. */
static int PlatRegParseFile(PlatRegistry *registry, FILE *file, int *first_skipped)
{
    std::string line;
    PlatRegKey *current = nullptr;
    int number = 0, skipped = 0;
    bool has_nul = false;
    auto skip = [&]() {
        if (skipped++ == 0)
            *first_skipped = number;
    };
    while (PlatRegReadLine(file, &line, &has_nul)) {
        ++number;
        if (has_nul) {
            skip();
            continue;
        }
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line[start] == ';' || line == PLAT_REG_HEADER)
            continue;
        line.erase(0, start);
        if (line[0] == '[') {
            size_t close = line.rfind(']');
            std::string name = close == std::string::npos ? std::string() : line.substr(1, close - 1);
            current = nullptr;
            if (PlatRegValidKeyName(name.c_str()))
                current = PlatRegTouchKey(registry, name.c_str());
            else
                skip();
            continue;
        }
        PlatRegValue value;
        if (!current || !PlatRegParseValue(line, &value)) {
            skip();
            continue;
        }
        *PlatRegTouchValue(registry, current->name.c_str(), value.name.c_str()) = value;
    }
    return skipped;
}

/** Why the last PlatRegistryOpen or PlatRegistrySave failed, in the system's words. */
static std::string plat_reg_reason;

const char *PlatRegistryFailureReason()
{
    return plat_reg_reason.c_str();
}

/** Refuses a store that cannot be read: says why and frees the store. */
static PlatRegistry *PlatRegRefuse(PlatRegistry *registry, const char *path, const char *why)
{
    plat_reg_reason = why;
    PlatRegLog("Cannot read the settings store %s: %s\n", path, why);
    delete registry;
    return nullptr;
}

PlatRegistry *PlatRegistryOpen(const char *path)
{
    char default_path[4096];
    if (!path) {
        if (!PlatRegistryDefaultPath(default_path, sizeof(default_path)))
            return nullptr;
        path = default_path;
    }
    PlatRegistry *registry = new PlatRegistry;
    registry->path = path;
    plat_reg_reason.clear();
    // Opened without waiting: a FIFO would otherwise hold the program before any window until something wrote
    // into it. A folder, which opens for reading but reads as nothing, is refused too: taking it for an empty store
    // would let the program run on defaults and then fail every save.
    int reason = 0;
    FILE *file = FilesOpenPath(path, "r", &reason);
    if (!file) {
        if (reason == ENOENT)
            return registry;
        return PlatRegRefuse(registry, path, FilesReasonText(reason));
    }
    int first_skipped = 0;
    int skipped = PlatRegParseFile(registry, file, &first_skipped);
    bool failed = ferror(file) != 0;
    fclose(file);
    if (failed)
        return PlatRegRefuse(registry, path, "read error");
    if (skipped > 0) {
        registry->backup_pending = true;
        PlatRegLog("%s: %d line%s could not be read (the first is line %d); the first save keeps the file as %s%s\n",
                   path, skipped, skipped == 1 ? "" : "s", first_skipped, path, PLAT_REG_BACKUP_SUFFIX);
    }
    return registry;
}

void PlatRegistryClose(PlatRegistry *registry)
{
    delete registry;
}

int PlatRegistryKeyExists(const PlatRegistry *registry, const char *key)
{
    if (!key)
        return 0;
    size_t length = strlen(key);
    for (const PlatRegKey &k : registry->keys) {
        if (PlatRegSameName(k.name, key))
            return 1;
        if (k.name.size() > length && k.name[length] == '\\' && strncasecmp(k.name.c_str(), key, length) == 0)
            return 1;
    }
    return 0;
}

int PlatRegistryCreateKey(PlatRegistry *registry, const char *key)
{
    if (!PlatRegValidKeyName(key))
        return 0;
    PlatRegTouchKey(registry, key);
    return 1;
}

int PlatRegistryValueType(const PlatRegistry *registry, const char *key, const char *name)
{
    const PlatRegValue *v = PlatRegFindValue(registry, key, name);
    return v ? v->type : PLAT_REG_NONE;
}

int PlatRegistryReadDword(const PlatRegistry *registry, const char *key, const char *name, uint32_t *out)
{
    const PlatRegValue *v = PlatRegFindValue(registry, key, name);
    if (!v || v->type != PLAT_REG_DWORD)
        return 0;
    *out = v->dword;
    return 1;
}

int PlatRegistryReadString(const PlatRegistry *registry, const char *key, const char *name, char *buffer, size_t size)
{
    const PlatRegValue *v = PlatRegFindValue(registry, key, name);
    if (!v || v->type != PLAT_REG_SZ || v->text.size() + 1 > size)
        return 0;
    memcpy(buffer, v->text.c_str(), v->text.size() + 1);
    return 1;
}

int PlatRegistryWriteDword(PlatRegistry *registry, const char *key, const char *name, uint32_t value)
{
    if (!PlatRegValidKeyName(key) || !PlatRegValidValueName(name))
        return 0;
    PlatRegValue *v = PlatRegTouchValue(registry, key, name);
    v->type = PLAT_REG_DWORD;
    v->dword = value;
    v->text.clear();
    return 1;
}

int PlatRegistryWriteString(PlatRegistry *registry, const char *key, const char *name, const char *text)
{
    if (!PlatRegValidKeyName(key) || !PlatRegValidValueName(name) || !text || strpbrk(text, "\r\n"))
        return 0;
    PlatRegValue *v = PlatRegTouchValue(registry, key, name);
    v->type = PLAT_REG_SZ;
    v->dword = 0;
    v->text = text;
    return 1;
}

static void PlatRegWriteQuoted(FILE *file, const std::string &text)
{
    fputc('"', file);
    for (char c : text) {
        if (c == '\\' || c == '"')
            fputc('\\', file);
        fputc(c, file);
    }
    fputc('"', file);
}

static void PlatRegWriteValue(FILE *file, const PlatRegValue &value)
{
    if (value.name.empty())
        fputc('@', file);
    else
        PlatRegWriteQuoted(file, value.name);
    fputc('=', file);
    if (value.type == PLAT_REG_DWORD)
        fprintf(file, "dword:%08x", value.dword);
    else if (value.type == PLAT_REG_SZ)
        PlatRegWriteQuoted(file, value.text);
    else
        fputs(value.text.c_str(), file);
    fputc('\n', file);
}

/** Keeps a copy of the store's file beside it, written as every file is. @return 0, or the reason it failed */
static int PlatRegKeepCopy(const std::string &path, const std::string &copy)
{
    int reason = 0;
    FILE *from = FilesOpenPath(path.c_str(), "rb", &reason);
    if (!from)
        return reason;
    FILE *to = FilesOpenPath(copy.c_str(), "wb", &reason);
    if (!to) {
        fclose(from);
        return reason;
    }
    char chunk[65536];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, from)) > 0 && fwrite(chunk, 1, n, to) == n) {
    }
    bool good = !ferror(from) && !ferror(to);
    fclose(from);
    if (!good) {
        FilesDiscard(to);
        return EIO;
    }
    return FilesCommit(to);
}

int PlatRegistrySave(const PlatRegistry *registry)
{
    std::filesystem::path path(registry->path);
    std::error_code error;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), error);
        FilesRemoveLeftovers(path.parent_path().c_str(), path.filename().c_str());
    }
    if (registry->backup_pending) {
        std::string backup = registry->path + PLAT_REG_BACKUP_SUFFIX;
        int reason = PlatRegKeepCopy(registry->path, backup);
        if (reason != 0 && reason != ENOENT) {
            plat_reg_reason = FilesReasonText(reason);
            PlatRegLog("Cannot keep the settings store as %s: %s\n", backup.c_str(), plat_reg_reason.c_str());
            return 0;
        }
        registry->backup_pending = false;
    }
    int reason = 0;
    FILE *file = FilesOpenPath(registry->path.c_str(), "w", &reason);
    if (!file) {
        plat_reg_reason = FilesReasonText(reason);
        PlatRegLog("Cannot write the settings store %s: %s\n", registry->path.c_str(), plat_reg_reason.c_str());
        return 0;
    }
    fprintf(file, "%s\n", PLAT_REG_HEADER);
    for (const PlatRegKey &k : registry->keys) {
        fprintf(file, "\n[%s]\n", k.name.c_str());
        for (const PlatRegValue &v : k.values)
            PlatRegWriteValue(file, v);
    }
    reason = FilesCommit(file);
    if (reason != 0) {
        plat_reg_reason = FilesReasonText(reason);
        PlatRegLog("Cannot write the settings store %s: %s\n", registry->path.c_str(), plat_reg_reason.c_str());
        return 0;
    }
    return 1;
}
