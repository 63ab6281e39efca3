/** @file mk_files.cpp The file layer.
 *
 * The engine reads through one current file at a time: open by name, read whole or in chunks
 * (with a callback after each, for the loading display), seek, close. A plain open while a
 * plain file is still current is refused, which catches loaders that forget to close.
 *
 * A name is looked for, in order, below the additional folder (when one is set) and then as
 * it stands; names resolve below the working folder in any letter case (platform/files).
 *
 * Packed mode replaces the disk: a data file holds a directory of (name hash, offset, size)
 * entries followed by the data, and its patch file (the same name with the extension ".pat")
 * holds newer copies of some entries. A name is hashed and looked for in the patch directory
 * first, then in the data directory; a name that is in neither is not looked for on disk.
 * Directories whose hashes rise are searched by bisection, others one entry at a time. Both
 * directories are checked entry by entry against the file's length before either is taken
 * into use, so a damaged packed file is refused whole.
 */
#include "engine/core/mk_files.h"

#include "engine/core/mk_filelist.h"
#include "engine/core/mk_hash.h"
#include "engine/core/mk_log.h"
#include "engine/core/mk_memory.h"
#include "platform/files/files.h"
#include "platform/system/plat_system.h"

#include <cstdio>
#include <cstring>
#include <sys/types.h>
#include <unistd.h>

struct MKSPackDirectory {
    uint32_t count;        ///< entries
    MKSPackEntry *entries; ///< in the main block
    int sorted;            ///< hashes never fall
};

static FILE *file_slots[2]; /* 0 the plain or data file, 1 the patch file */
static FILE *file_current;  /* the file reads come from, 0 none */
static int file_entry_open; /* the current file is a packed entry */
static uint32_t file_size;
static uint32_t file_offset;
static FILE *file_write;

static char file_additional[MKS_ADDITIONAL_PATH_CAPACITY];
static int file_additional_set;
static int file_network_search;
static uint32_t file_read_chunk;
static MKSFileCallback file_callbacks[3];
static int file_list_on;
static char file_list_name[MKS_FILE_NAME_CAPACITY];

static int file_packed_mode;
static MKSPackDirectory file_directories[2];

static void FileCallback(int which, const char *name, uint32_t bytes)
{
    if (file_callbacks[which])
        file_callbacks[which](name, bytes);
}

void MKSFileLock()
{}

void MKSFileUnlock()
{}

/* Returns the length of an open file, or -1 when it cannot be told. */
static int64_t FileLength(FILE *f)
{
    if (fseeko(f, 0, SEEK_END) != 0)
        return -1;
    off_t length = ftello(f);
    if (fseeko(f, 0, SEEK_SET) != 0)
        return -1;
    return (int64_t)length;
}

/* ---- Packed directories ---------------------------------------------------------------------- */

static uint32_t ReadU32(const unsigned char *p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

int MKSPackDecode(const unsigned char *bytes, uint32_t count, uint64_t file_length, MKSPackEntry *entries)
{
    for (uint32_t i = 0; i < count; i++) {
        const unsigned char *p = bytes + (size_t)i * MKS_PACK_ENTRY_SIZE;
        MKSPackEntry e = {ReadU32(p), ReadU32(p + 4), ReadU32(p + 8)};
        if ((uint64_t)e.offset + e.size > file_length)
            return 0;
        entries[i] = e;
    }
    return 1;
}

static int PackSorted(const MKSPackEntry *entries, uint32_t count)
{
    for (uint32_t i = 1; i < count; i++) {
        if (entries[i].hash < entries[i - 1].hash)
            return 0;
    }
    return 1;
}

int MKSPackFind(const MKSPackEntry *entries, uint32_t count, int sorted, uint32_t key)
{
    if (!sorted) {
        for (uint32_t i = 0; i < count; i++) {
            if (entries[i].hash == key)
                return (int)i;
        }
        return -1;
    }
    uint32_t low = 0, high = count;
    while (low < high) {
        uint32_t mid = low + (high - low) / 2;
        if (entries[mid].hash == key)
            return (int)mid;
        if (entries[mid].hash < key)
            low = mid + 1;
        else
            high = mid;
    }
    return -1;
}

/* Reads and checks the directory of an open packed file into a temporary block. */
static int PackReadDirectory(FILE *f, const char *name, MKSPackEntry **out_entries, uint32_t *out_count)
{
    *out_entries = 0;
    *out_count = 0;
    int64_t length = FileLength(f);
    unsigned char header[4];
    if (length < 4 || fread(header, 1, 4, f) != 4) {
        MKPrintf(3, "Packed file %s has no directory\n", name);
        return 0;
    }
    uint32_t count = ReadU32(header);
    if ((uint64_t)count * MKS_PACK_ENTRY_SIZE > (uint64_t)length - 4) {
        MKPrintf(3, "Packed file %s: %u entries do not fit in %lld bytes\n", name, count, (long long)length);
        return 0;
    }
    size_t bytes_size = (size_t)count * MKS_PACK_ENTRY_SIZE;
    unsigned char *bytes = (unsigned char *)XAlloc(bytes_size);
    MKSPackEntry *entries = (MKSPackEntry *)XAlloc((size_t)count * sizeof(MKSPackEntry));
    int good = bytes && entries && fread(bytes, 1, bytes_size, f) == bytes_size &&
               MKSPackDecode(bytes, count, (uint64_t)length, entries);
    XFree(bytes);
    if (!good) {
        MKPrintf(3, "Packed file %s has an entry outside the file\n", name);
        XFree(entries);
        return 0;
    }
    *out_entries = entries;
    *out_count = count;
    return 1;
}

/* The patch file's name: the data file's name with its extension replaced by ".pat". */
static int PatchName(const char *name, char *out, size_t capacity)
{
    const char *component = name;
    for (const char *p = name; *p; p++) {
        if (*p == '\\' || *p == '/')
            component = p + 1;
    }
    const char *dot = strchr(component, '.');
    size_t stem = dot ? (size_t)(dot - name) : strlen(name);
    if (stem + 5 > capacity)
        return 0;
    memcpy(out, name, stem);
    memcpy(out + stem, ".pat", 5);
    return 1;
}

static void CloseSlots()
{
    for (FILE *&f : file_slots) {
        if (f)
            fclose(f);
        f = 0;
    }
    file_current = 0;
    file_entry_open = 0;
}

int MKSFileOpenDataFile(const char *name)
{
    if (file_slots[0] || file_slots[1]) {
        MKPrintf(3, "MKSFileOpenDataFile %s: a file is already open\n", name);
        return 0;
    }
    file_slots[0] = FilesOpen(name, "rb");
    if (!file_slots[0]) {
        file_packed_mode = MKS_PACKED_NONE;
        MKSLoadLSTFile();
        return 1;
    }
    printf("Data file found %s\n", PlatShown(name).c_str());
    MKSPackEntry *found[2] = {0, 0};
    uint32_t counts[2] = {0, 0};
    int good = PackReadDirectory(file_slots[0], name, &found[0], &counts[0]);
    char patch[MKS_FILE_NAME_CAPACITY];
    if (good && PatchName(name, patch, sizeof(patch)))
        file_slots[1] = FilesOpen(patch, "rb");
    if (good && file_slots[1]) {
        printf("Patch data file found %s\n", PlatShown(patch).c_str());
        good = PackReadDirectory(file_slots[1], patch, &found[1], &counts[1]);
    }
    int slots = file_slots[1] ? 2 : 1;
    for (int i = 0; good && i < slots; i++) {
        MKSPackEntry *entries = (MKSPackEntry *)MKSMainBlockAlloc((size_t)counts[i] * sizeof(MKSPackEntry));
        good = entries != 0 || counts[i] == 0;
        if (good && counts[i])
            memcpy(entries, found[i], (size_t)counts[i] * sizeof(MKSPackEntry));
        file_directories[i] = MKSPackDirectory{counts[i], entries, PackSorted(found[i], counts[i])};
    }
    XFree(found[0]);
    XFree(found[1]);
    if (!good) {
        CloseSlots();
        file_directories[0] = file_directories[1] = MKSPackDirectory{};
        file_packed_mode = MKS_PACKED_NONE;
        return 0;
    }
    file_packed_mode = slots == 2 ? MKS_PACKED_DATA_AND_PATCH : MKS_PACKED_DATA;
    return 1;
}

int MKSFileCloseDataFile()
{
    CloseSlots();
    MKSFileCloseWrite();
    file_packed_mode = MKS_PACKED_NONE;
    return 1;
}

int MKSFilePackedMode()
{
    return file_packed_mode;
}

/* ---- Open, read, seek, close ----------------------------------------------------------------- */

static uint32_t OpenPacked(const char *name)
{
    uint32_t key = MKSHash(name);
    for (int slot = file_packed_mode == MKS_PACKED_DATA_AND_PATCH ? 1 : 0; slot >= 0; slot--) {
        const MKSPackDirectory &d = file_directories[slot];
        int index = MKSPackFind(d.entries, d.count, d.sorted, key);
        if (index < 0)
            continue;
        const MKSPackEntry &e = d.entries[index];
        if (fseeko(file_slots[slot], (off_t)e.offset, SEEK_SET) != 0)
            return 0;
        file_current = file_slots[slot];
        file_entry_open = 1;
        file_offset = e.offset;
        file_size = e.size;
        return 1;
    }
    return 0;
}

static FILE *OpenPlainCandidates(const char *name)
{
    if (file_additional_set) {
        char path[2 * MKS_FILE_NAME_CAPACITY];
        int n = snprintf(path, sizeof(path), "%s\\%s", file_additional, name);
        if (n > 0 && (size_t)n < sizeof(path)) {
            FILE *f = FilesOpen(path, "rb");
            if (f)
                return f;
        }
    }
    return FilesOpen(name, "rb");
}

static void FileListAppend(const char *name)
{
    FILE *list = FilesOpen(file_list_name, "a+");
    if (!list)
        return;
    fputs(name, list);
    fputs("\n", list);
    fclose(list);
}

static uint32_t OpenPlain(const char *name)
{
    if (file_slots[0]) {
        MKDebugOutput("Opening file while file is open: ");
        MKDebugOutput(name);
        MKDebugOutput("\n");
        return 0;
    }
    FILE *f = OpenPlainCandidates(name);
    if (!f)
        return 0;
    int64_t length = FileLength(f);
    if (length < 0 || length > (int64_t)UINT32_MAX) {
        MKPrintf(3, "File %s cannot be read: its length is %lld\n", name, (long long)length);
        fclose(f);
        return 0;
    }
    if (file_list_on)
        FileListAppend(name);
    file_slots[0] = f;
    file_current = f;
    file_entry_open = 0;
    file_offset = 0;
    file_size = (uint32_t)length;
    MKSCheckLSTFileForFName(name);
    return 1;
}

/* Forgets the current file; a plain one is closed. */
static void ReleaseCurrent()
{
    if (file_current && !file_entry_open) {
        fclose(file_current);
        file_slots[0] = 0;
    }
    file_current = 0;
    file_entry_open = 0;
    file_size = 0;
    file_offset = 0;
}

uint32_t MKSFileOpen(const char *name)
{
    MKSFileLock();
    int opened = name && (file_packed_mode != MKS_PACKED_NONE ? OpenPacked(name) : OpenPlain(name));
    if (!opened) {
        MKSFileUnlock();
        return 0;
    }
    FileCallback(MKS_FILE_CALLBACK_OPEN, name, 0);
    if (file_size == 0) {
        /* An empty file is no use to anyone; closing it keeps the next open from being refused. */
        ReleaseCurrent();
        MKSFileUnlock();
        return 0;
    }
    return file_size;
}

/* Bytes left in the current packed entry from the file position. */
static uint32_t EntryRemaining()
{
    off_t position = ftello(file_current);
    off_t end = (off_t)file_offset + file_size;
    if (position < (off_t)file_offset || position >= end)
        return 0;
    return (uint32_t)(end - position);
}

uint32_t MKSFileRead(void *buffer, uint32_t size)
{
    if (!file_current || !buffer)
        return 0;
    if (size == 0)
        size = file_size;
    if (file_entry_open && size > EntryRemaining())
        size = EntryRemaining();
    unsigned char *out = (unsigned char *)buffer;
    if (file_read_chunk == 0) {
        uint32_t got = (uint32_t)fread(out, 1, size, file_current);
        FileCallback(MKS_FILE_CALLBACK_READ, 0, size);
        return got;
    }
    uint32_t total = 0;
    while (total < size) {
        uint32_t chunk = size - total < file_read_chunk ? size - total : file_read_chunk;
        uint32_t got = (uint32_t)fread(out + total, 1, chunk, file_current);
        total += got;
        if (got != chunk)
            break;
        FileCallback(MKS_FILE_CALLBACK_READ, 0, chunk);
    }
    return total;
}

int MKSFileClose()
{
    ReleaseCurrent();
    FileCallback(MKS_FILE_CALLBACK_CLOSE, 0, 0);
    MKSFileUnlock();
    return 1;
}

int MKSFileSeek(long offset, int origin)
{
    if (!file_current || origin < 0 || origin > 2)
        return 0;
    if (!file_entry_open) {
        static const int whence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
        return fseeko(file_current, (off_t)offset, whence[origin]) == 0;
    }
    int64_t start = file_offset, end = (int64_t)file_offset + file_size;
    int64_t target = origin == 0 ? start + offset : origin == 2 ? end - offset : (int64_t)ftello(file_current) + offset;
    if (target < start || target > end)
        return 0;
    return fseeko(file_current, (off_t)target, SEEK_SET) == 0;
}

int MKSFileAtEnd()
{
    if (!file_current)
        return 0;
    if (file_entry_open)
        return EntryRemaining() == 0;
    return feof(file_current);
}

int MKSFileSetReadChunk(uint32_t bytes)
{
    file_read_chunk = bytes;
    return 1;
}

int MKSFileSetCallback(int which, MKSFileCallback fn)
{
    if (which < 0 || which > 2)
        return 0;
    file_callbacks[which] = fn;
    return 1;
}

void MKSSetAdditionalFilePath(const char *folder)
{
    if (!folder || strlen(folder) >= MKS_ADDITIONAL_PATH_CAPACITY) {
        fputs("MKSSetAdditionalFilePath string given is too long\n", stdout);
        return;
    }
    strcpy(file_additional, folder);
    file_additional_set = 1;
}

int MKSFileSetNetworkPath(int flag)
{
    file_network_search = flag;
    return 1;
}

int MKSFileSetFileList(const char *name)
{
    if (!name) {
        file_list_on = 0;
        return 1;
    }
    FILE *list = strlen(name) < sizeof(file_list_name) ? FilesOpen(name, "w") : 0;
    if (!list) {
        MKSFormatMessage("Couldn't create file list %s\n\n(FILE:%s LINE:%d)\n", name, __FILE__, __LINE__);
        return 0;
    }
    fclose(list);
    strcpy(file_list_name, name);
    file_list_on = 1;
    return 1;
}

/* ---- Write file ------------------------------------------------------------------------------ */

static int OpenWriteWith(const char *name, const char *mode)
{
    MKSFileCloseWrite();
    file_write = FilesOpen(name, mode);
    return file_write != 0;
}

int MKSFileOpenWrite(const char *name)
{
    return OpenWriteWith(name, "wb");
}

int MKSFileOpenAppend(const char *name)
{
    return OpenWriteWith(name, "ab");
}

uint32_t MKSFileWrite(const void *data, uint32_t bytes)
{
    if (!file_write || bytes == 0)
        return 0;
    return (uint32_t)fwrite(data, bytes, 1, file_write);
}

int MKSFileCloseWrite()
{
    if (file_write) {
        fflush(file_write);
        fclose(file_write);
        file_write = 0;
    }
    return 1;
}

void MKSLogThreadId()
{
    char text[32];
    snprintf(text, sizeof(text), "Thread = %d\n", (int)gettid());
    MKDebugOutput(text);
}
