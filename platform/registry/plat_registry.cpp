/** @file plat_registry.cpp The settings store: a .reg-layout text file read whole and written atomically.
 *
 * Values of types other than numbers and texts (a hand-edited file may hold hex: values) are kept
 * as their raw text and written back unchanged, so saving never loses what another tool put there.
 *
 * The file is at most kPlatRegistryLargestFile bytes, read and written: its size is asked before a byte is read, so
 * a store of any size planted where the programs look costs them nothing, and a save that would come out larger is
 * refused, so the store never writes what it would refuse to read. Keys and values are found through indexes by
 * their names folded to lower case (the names compare without regard to ASCII case), beside the lists that keep
 * their order for the file: reading a store costs time in proportion to its size.
 */
#include "platform/registry/plat_registry.h"

#include "platform/files/files.h"
#include "platform/system/plat_system.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

static const char PLAT_REG_HEADER[] = "Windows Registry Editor Version 5.00";
static const char PLAT_REG_BACKUP_SUFFIX[] = ".bak";

struct PlatRegValue {
    std::string name;
    int type = PLAT_REG_NONE;
    uint32_t dword = 0;
    std::string text; ///< the text of PLAT_REG_SZ; the raw right-hand side of PLAT_REG_OTHER
};

/** Positions in a list by name folded to lower case. */
using PlatRegIndex = std::unordered_map<std::string, size_t>;

struct PlatRegKey {
    std::string name;
    size_t at = 0;              ///< its position in the store's keys
    std::vector<size_t> values; ///< its values' positions in the store's values, in file order
    bool dropped = false;       ///< left out to make the store fit: no longer in the index, never written
};

/** Keys and values live in deques, which never move what they hold as they grow. */
struct PlatRegistry {
    std::string path;
    std::deque<PlatRegKey> keys;     ///< in file order
    PlatRegIndex key_index;          ///< keys by folded name
    std::deque<PlatRegValue> values; ///< every key's values
    PlatRegIndex value_index;        ///< values by their key's position and folded name (PlatRegValueEntry)
    /// The bytes of a file that held lines this store could not read, kept until the first save
    /// writes them beside the store as its ".bak" copy before replacing it, so nothing is lost
    /// without a trace. They are what was read, so the copy is never larger than a store may be.
    mutable std::string backup;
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
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    std::string line(std::max(vsnprintf(nullptr, 0, format, args), 0) + 1, '\0');
    va_end(args);
    vsnprintf(line.data(), line.size(), format, again);
    va_end(again);
    fputs(PlatShownLines(line.c_str()).c_str(), stderr); // the store's path comes from the environment
}

/** @return a name as its index holds it: ASCII letters in lower case, as strcasecmp compares them */
static std::string PlatRegFold(std::string name)
{
    for (char &c : name)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    return name;
}

/** @return the position of a name in an index, or -1 */
static long PlatRegFind(const PlatRegIndex &index, std::string name)
{
    auto found = index.find(PlatRegFold(std::move(name)));
    return found == index.end() ? -1 : (long)found->second;
}

static const PlatRegKey *PlatRegFindKey(const PlatRegistry *registry, const char *key)
{
    long at = PlatRegFind(registry->key_index, key);
    return at < 0 ? nullptr : &registry->keys[(size_t)at];
}

/** @return a value's name in the value index: its key's position, a line break (which no name holds) and its name */
static std::string PlatRegValueEntry(const PlatRegKey *k, const char *name)
{
    return std::to_string(k->at) + '\n' + name;
}

static const PlatRegValue *PlatRegFindValue(const PlatRegistry *registry, const char *key, const char *name)
{
    const PlatRegKey *k = PlatRegFindKey(registry, key);
    if (!k)
        return nullptr;
    long at = PlatRegFind(registry->value_index, PlatRegValueEntry(k, name));
    return at < 0 ? nullptr : &registry->values[(size_t)at];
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
    auto placed = registry->key_index.emplace(PlatRegFold(key), registry->keys.size());
    if (placed.second)
        registry->keys.push_back(PlatRegKey{key, registry->keys.size(), {}});
    return &registry->keys[placed.first->second];
}

static PlatRegValue *PlatRegTouchValue(PlatRegistry *registry, PlatRegKey *k, const char *name)
{
    auto placed = registry->value_index.emplace(PlatRegFold(PlatRegValueEntry(k, name)), registry->values.size());
    if (placed.second) {
        k->values.push_back(registry->values.size());
        registry->values.push_back(PlatRegValue{name, PLAT_REG_NONE, 0, {}});
    }
    return &registry->values[placed.first->second];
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

/** Reads one logical line of bytes from *at on: physical lines ending in a backslash continue on the next one.
 *  Sets *has_nul when the line holds a NUL byte: such a line is not text and is skipped, since
 *  what follows the NUL could not be written back. */
static bool PlatRegReadLine(const std::string &bytes, size_t *at, std::string *line, bool *has_nul)
{
    line->clear();
    *has_nul = false;
    bool any = false;
    while (*at < bytes.size()) {
        const char c = bytes[(*at)++];
        any = true;
        if (c == '\0')
            *has_nul = true;
        if (c != '\n') {
            line->push_back(c);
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

/** Reads every line of the file's bytes into the store. Returns the number of lines skipped and sets
 *  *first_skipped to the number of the first of them. */
static int PlatRegParseFile(PlatRegistry *registry, const std::string &bytes, int *first_skipped)
{
    std::string line;
    size_t at = 0;
    PlatRegKey *current = nullptr;
    int number = 0, skipped = 0;
    bool has_nul = false;
    auto skip = [&]() {
        if (skipped++ == 0)
            *first_skipped = number;
    };
    while (PlatRegReadLine(bytes, &at, &line, &has_nul)) {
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
        PlatRegValue *kept = PlatRegTouchValue(registry, current, value.name.c_str());
        *kept = std::move(value);
    }
    return skipped;
}

/** Why the last PlatRegistryOpen or PlatRegistrySave failed, in the system's words. */
static std::string plat_reg_reason;
/** Set when that failure was the store's size. */
static bool plat_reg_too_large;

const char *PlatRegistryFailureReason()
{
    return plat_reg_reason.c_str();
}

bool PlatRegistryTooLarge()
{
    return plat_reg_too_large;
}

/** Notes a failure for PlatRegistryFailureReason; a store too large is told as the system tells a file too large,
 *  with the limit. */
static void PlatRegNoteFailure(const char *why, bool too_large = false)
{
    plat_reg_too_large = too_large;
    if (!too_large) {
        plat_reg_reason = why;
        return;
    }
    char text[96];
    snprintf(text, sizeof text, "%s (over %zu KiB)", FilesReasonText(EFBIG), kPlatRegistryLargestFile / 1024);
    plat_reg_reason = text;
}

/** Refuses a store that cannot be read: says why and frees the store. */
static PlatRegistry *PlatRegRefuse(PlatRegistry *registry, const char *path, const char *why, bool too_large = false)
{
    PlatRegNoteFailure(why, too_large);
    PlatRegLog("Cannot read the settings store %s: %s\n", path, plat_reg_reason.c_str());
    delete registry;
    return nullptr;
}

/** @return an empty store for path, or for the default path when path is null; null when that does not fit */
static PlatRegistry *PlatRegNew(const char *path)
{
    char default_path[4096];
    if (!path) {
        if (!PlatRegistryDefaultPath(default_path, sizeof(default_path)))
            return nullptr;
        path = default_path;
    }
    PlatRegistry *registry = new PlatRegistry;
    registry->path = path;
    return registry;
}

PlatRegistry *PlatRegistryOpen(const char *path)
{
    PlatRegistry *registry = PlatRegNew(path);
    if (!registry)
        return nullptr;
    path = registry->path.c_str();
    plat_reg_reason.clear();
    plat_reg_too_large = false;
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
    // The size is asked first, and no more than one byte past the limit is ever read: a file that grows while it
    // is read is refused as well.
    struct stat info;
    std::string bytes;
    bool failed = fstat(fileno(file), &info) != 0,
         too_large = !failed && info.st_size > (off_t)kPlatRegistryLargestFile;
    if (!failed && !too_large) {
        bytes.resize(kPlatRegistryLargestFile + 1);
        bytes.resize(fread(&bytes[0], 1, bytes.size(), file));
        failed = ferror(file) != 0;
        too_large = bytes.size() > kPlatRegistryLargestFile;
    }
    fclose(file);
    if (failed)
        return PlatRegRefuse(registry, path, "read error");
    if (too_large)
        return PlatRegRefuse(registry, path, nullptr, true);
    int first_skipped = 0;
    int skipped = PlatRegParseFile(registry, bytes, &first_skipped);
    if (skipped > 0) {
        registry->backup = std::move(bytes);
        registry->backup_pending = true;
        PlatRegLog("%s: %d line%s could not be read (the first is line %d); the first save keeps the file as %s%s\n",
                   path, skipped, skipped == 1 ? "" : "s", first_skipped, path, PLAT_REG_BACKUP_SUFFIX);
    }
    return registry;
}

PlatRegistry *PlatRegistryOpenEmpty(const char *path)
{
    return PlatRegNew(path);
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
        if (k.dropped)
            continue;
        if (strcasecmp(k.name.c_str(), key) == 0)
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
    PlatRegValue *v = PlatRegTouchValue(registry, PlatRegTouchKey(registry, key), name);
    v->type = PLAT_REG_DWORD;
    v->dword = value;
    v->text.clear();
    return 1;
}

int PlatRegistryWriteString(PlatRegistry *registry, const char *key, const char *name, const char *text)
{
    if (!PlatRegValidKeyName(key) || !PlatRegValidValueName(name) || !text || strpbrk(text, "\r\n"))
        return 0;
    PlatRegValue *v = PlatRegTouchValue(registry, PlatRegTouchKey(registry, key), name);
    v->type = PLAT_REG_SZ;
    v->dword = 0;
    v->text = text;
    return 1;
}

static void PlatRegWriteQuoted(std::string &out, const std::string &text)
{
    out += '"';
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
}

static void PlatRegWriteValue(std::string &out, const PlatRegValue &value)
{
    if (value.name.empty())
        out += '@';
    else
        PlatRegWriteQuoted(out, value.name);
    out += '=';
    if (value.type == PLAT_REG_DWORD) {
        char number[16];
        snprintf(number, sizeof number, "dword:%08x", value.dword);
        out += number;
    } else if (value.type == PLAT_REG_SZ) {
        PlatRegWriteQuoted(out, value.text);
    } else {
        out += value.text;
    }
    out += '\n';
}

/** Writes bytes to a file at path, as every file is written. @return 0, or the reason it failed */
static int PlatRegWriteFile(const std::string &path, const std::string &bytes)
{
    int reason = 0;
    FILE *file = FilesOpenPath(path.c_str(), "wb", &reason);
    if (!file)
        return reason;
    if (fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
        reason = errno != 0 ? errno : EIO;
        FilesDiscard(file);
        return reason;
    }
    return FilesCommit(file);
}

/** Notes why a save failed and says so. @return 0, the save's answer */
static int PlatRegSaveFailed(const std::string &path, int reason, bool too_large = false)
{
    PlatRegNoteFailure(FilesReasonText(reason), too_large);
    PlatRegLog("Cannot write the settings store %s: %s\n", path.c_str(), plat_reg_reason.c_str());
    return 0;
}

/** @return a key's line as the file holds it, with the empty line before it */
static std::string PlatRegKeyLine(const PlatRegKey &k)
{
    return "\n[" + k.name + "]\n";
}

/** @return the store as its file holds it */
static std::string PlatRegText(const PlatRegistry *registry)
{
    std::string text = std::string(PLAT_REG_HEADER) + "\n";
    for (const PlatRegKey &k : registry->keys) {
        if (k.dropped)
            continue;
        text += PlatRegKeyLine(k);
        for (size_t v : k.values)
            PlatRegWriteValue(text, registry->values[v]);
    }
    return text;
}

/** Takes the last value of a key out of the store. @return the bytes its line took in the file */
static size_t PlatRegDropLastValue(PlatRegistry *registry, PlatRegKey &k)
{
    const PlatRegValue &value = registry->values[k.values.back()];
    std::string line;
    PlatRegWriteValue(line, value);
    registry->value_index.erase(PlatRegFold(PlatRegValueEntry(&k, value.name.c_str())));
    k.values.pop_back();
    return line.size();
}

bool PlatRegistryFit(PlatRegistry *registry, PlatRegistryKeep keep, std::vector<std::string> *dropped)
{
    size_t size = PlatRegText(registry).size();
    for (auto k = registry->keys.rbegin(); k != registry->keys.rend() && size > kPlatRegistryLargestFile; ++k) {
        if (k->dropped)
            continue;
        // The values it keeps stay in their order: those dropped are taken out from the end, one stretch at a time.
        std::vector<size_t> kept;
        while (!k->values.empty() && size > kPlatRegistryLargestFile) {
            const PlatRegValue &value = registry->values[k->values.back()];
            if (keep(k->name.c_str(), value.name.c_str())) {
                kept.push_back(k->values.back());
                k->values.pop_back();
                continue;
            }
            dropped->push_back(k->name + "\\" + value.name);
            size -= PlatRegDropLastValue(registry, *k);
        }
        k->values.insert(k->values.end(), kept.rbegin(), kept.rend());
        if (k->values.empty() && size > kPlatRegistryLargestFile && !keep(k->name.c_str(), nullptr)) {
            size -= PlatRegKeyLine(*k).size();
            registry->key_index.erase(PlatRegFold(k->name));
            k->dropped = true;
            dropped->push_back(k->name);
        }
    }
    return size <= kPlatRegistryLargestFile;
}

int PlatRegistrySave(const PlatRegistry *registry)
{
    const std::string text = PlatRegText(registry);
    // Numbers are written with all their digits, so a store read within the limit may come out over it; it is not
    // written then, since it could not be read back.
    if (text.size() > kPlatRegistryLargestFile)
        return PlatRegSaveFailed(registry->path, EFBIG, true);
    std::filesystem::path path(registry->path);
    std::error_code error;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), error);
        FilesRemoveLeftovers(path.parent_path().c_str(), path.filename().c_str());
    }
    if (registry->backup_pending) {
        std::string backup = registry->path + PLAT_REG_BACKUP_SUFFIX;
        int reason = PlatRegWriteFile(backup, registry->backup);
        if (reason != 0) {
            PlatRegNoteFailure(FilesReasonText(reason));
            PlatRegLog("Cannot keep the settings store as %s: %s\n", backup.c_str(), plat_reg_reason.c_str());
            return 0;
        }
        registry->backup_pending = false;
        registry->backup.clear();
    }
    int reason = PlatRegWriteFile(registry->path, text);
    if (reason != 0)
        return PlatRegSaveFailed(registry->path, reason);
    return 1;
}
