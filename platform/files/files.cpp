/** @file files.cpp Data names resolved to files below the working folder.
 *
 * The program's data names were written for a file system that ignores letter case and
 * separates folders with '\': "SCENES\Track.MSF" must find scenes/track.msf. A name is
 * therefore resolved one component at a time: a component that exists as spelt is taken at
 * once, otherwise its folder is searched for an entry that differs only in letter case (the
 * first in name order when several do). Resolved components are cached by their folder and
 * folded spelling; a cached answer is checked against the disk before use, so files removed
 * behind our back are looked up afresh.
 *
 * Names stay inside their root: ".." may step back only as far as the root, and an absolute
 * name is accepted only when it lies inside the working folder. A drive root such as "c:\"
 * is a root of its own, a folder per drive letter in the user's data folder.
 *
 * Listings are sorted by name (letter case folded first), so that catalogues built from a
 * folder come out in the same order on every machine.
 *
 * Every open goes through FilesOpenPath, which never waits and never writes through a link. Folders the program
 * writes into may be shared with other users: a FIFO named like a file would hold a plain open until someone wrote
 * into it, and a link planted at a name the program is about to write would carry the bytes, and the truncation,
 * to a file elsewhere. A read therefore opens without waiting and takes only a regular file. A write goes to a new
 * file whose name holds a random token, made with O_EXCL | O_NOFOLLOW so that nothing planted is ever opened, and
 * is renamed over its name only when it is whole and durable; rename replaces a link itself, never its target.
 * The writer holds a lock on its temporary file until the rename: a temporary nobody holds was left by a writer
 * that was cut short, which is how the folder's leftovers are told from another running copy's work.
 */
#include "platform/files/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <unordered_map>

namespace fs = std::filesystem;

static std::mutex files_mutex;
static std::string files_working_folder;
static std::unordered_map<std::string, std::string> files_component_cache;

static char FoldCase(char c)
{
    return (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c;
}

static std::string Folded(const std::string &text)
{
    std::string folded = text;
    for (char &c : folded)
        c = FoldCase(c);
    return folded;
}

static int IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

static std::string WorkingFolderLocked()
{
    if (files_working_folder.empty()) {
        std::error_code ec;
        files_working_folder = fs::current_path(ec).lexically_normal().string();
    }
    return files_working_folder;
}

void FilesSetWorkingFolder(const char *folder)
{
    std::lock_guard<std::mutex> lock(files_mutex);
    std::error_code ec;
    fs::path path = fs::absolute(folder ? folder : "", ec).lexically_normal();
    std::string text = path.string();
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    files_working_folder = text;
    files_component_cache.clear();
}

std::string FilesGetWorkingFolder()
{
    std::lock_guard<std::mutex> lock(files_mutex);
    return WorkingFolderLocked();
}

static std::string DriveFolder(char letter)
{
    const char *data_home = getenv("XDG_DATA_HOME");
    std::string base;
    if (data_home && data_home[0] == '/')
        base = data_home;
    else
        base = std::string(getenv("HOME") ? getenv("HOME") : "/tmp") + "/.local/share";
    return base + "/corvell-miniverse-2/" + FoldCase(letter);
}

static void SplitComponents(const char *text, std::vector<std::string> &components)
{
    std::string current;
    for (const char *p = text;; p++) {
        if (*p == 0 || IsSeparator(*p)) {
            if (!current.empty())
                components.push_back(current);
            current.clear();
            if (*p == 0)
                return;
        } else {
            current += *p;
        }
    }
}

/* Finds the entry of folder that spells component in any letter case; "" when none does. */
static std::string FindComponent(const std::string &folder, const std::string &component)
{
    std::error_code ec;
    if (fs::exists(fs::symlink_status(folder + "/" + component, ec)))
        return component;
    std::string key = folder + '\0' + Folded(component);
    auto cached = files_component_cache.find(key);
    if (cached != files_component_cache.end()) {
        if (fs::exists(fs::symlink_status(folder + "/" + cached->second, ec)))
            return cached->second;
        files_component_cache.erase(cached);
    }
    std::string wanted = Folded(component);
    std::string found;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (Folded(name) == wanted && (found.empty() || name < found))
            found = name;
    }
    if (!found.empty())
        files_component_cache[key] = found;
    return found;
}

/* Picks the root of a name and the part of the name below it; returns 0 for an absolute name
 * outside the working folder. */
static int SplitRoot(const char *name, std::string &root, std::string &rest, int for_writing)
{
    std::string working = WorkingFolderLocked();
    if (((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z')) && name[1] == ':') {
        root = DriveFolder(name[0]);
        rest = name + 2;
        if (for_writing) {
            std::error_code ec;
            fs::create_directories(root, ec);
        }
        return 1;
    }
    root = working;
    rest = name;
    if (!IsSeparator(name[0]))
        return 1;
    std::string absolute = name;
    std::replace(absolute.begin(), absolute.end(), '\\', '/');
    absolute = fs::path(absolute).lexically_normal().string();
    std::string prefix = working == "/" ? working : working + "/";
    if (absolute + "/" == prefix || absolute == prefix) {
        rest.clear();
        return 1;
    }
    if (absolute.compare(0, prefix.size(), prefix) != 0)
        return 0;
    rest = absolute.substr(prefix.size());
    return 1;
}

int FilesResolve(const char *name, int for_writing, std::string &out)
{
    if (!name)
        return 0;
    std::lock_guard<std::mutex> lock(files_mutex);
    std::string root, rest;
    if (!SplitRoot(name, root, rest, for_writing))
        return 0;
    std::vector<std::string> components;
    SplitComponents(rest.c_str(), components);
    std::vector<std::string> resolved;
    for (size_t i = 0; i < components.size(); i++) {
        const std::string &c = components[i];
        if (c == ".")
            continue;
        if (c == "..") {
            if (resolved.empty())
                return 0;
            resolved.pop_back();
            continue;
        }
        std::string folder = root;
        for (const std::string &r : resolved)
            folder += "/" + r;
        std::string actual = FindComponent(folder, c);
        if (actual.empty()) {
            if (!for_writing || i + 1 != components.size())
                return 0;
            actual = c;
        }
        resolved.push_back(actual);
    }
    out = root;
    for (const std::string &r : resolved)
        out += "/" + r;
    return 1;
}

FILE *FilesOpen(const char *name, const char *mode)
{
    int for_writing = strpbrk(mode, "wa+") != 0;
    std::string path;
    if (!FilesResolve(name, for_writing, path))
        return 0;
    return FilesOpenPath(path.c_str(), mode);
}

/* ---- Opens that never wait and never write through a link ---------------------------------------------------- */

/** How many fresh names a writer tries before it gives up: each is taken only when someone raced for it. */
static constexpr int kFilesNameAttempts = 64;
static constexpr char kFilesTemporarySuffix[] = ".tmp";

const char *FilesReasonText(int reason)
{
    return reason == FILES_NOT_REGULAR ? "not a regular file" : strerror(reason != 0 ? reason : EIO);
}

/** Fails an open: the reason goes to *reason and, as the nearest errno value, to errno. */
static FILE *OpenFailed(int reason, int *out)
{
    if (out)
        *out = reason != 0 ? reason : EIO;
    errno = reason == FILES_NOT_REGULAR ? EINVAL : reason != 0 ? reason : EIO;
    return nullptr;
}

static std::atomic<FilesTokenSource> files_token_source{nullptr};

void FilesSetTokenSource(FilesTokenSource source)
{
    files_token_source = source;
}

static const char kTokenAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

static bool IsTokenCharacter(char c)
{
    return c != 0 && strchr(kTokenAlphabet, c) != nullptr;
}

/** Writes a token no one can foresee: random bytes of the kernel's, mapped onto letters and digits. */
static void RandomToken(char token[kFilesTokenSize])
{
    unsigned char bytes[kFilesTokenSize];
    size_t got = 0;
    while (got < sizeof bytes) {
        ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += (size_t)n;
    }
    if (got < sizeof bytes) {
        // No kernel randomness (a very old kernel): the clock and a counter still differ on every call.
        static std::atomic<uint64_t> counter{0};
        uint64_t mix = (uint64_t)std::chrono::steady_clock::now().time_since_epoch().count() ^
                       ((uint64_t)getpid() << 32) ^ (counter++ * 0x9E3779B97F4A7C15ull);
        for (size_t i = 0; i < sizeof bytes; i++, mix = mix * 6364136223846793005ull + 1442695040888963407ull)
            bytes[i] = (unsigned char)(mix >> 56);
    }
    for (size_t i = 0; i < kFilesTokenSize; i++)
        token[i] = kTokenAlphabet[bytes[i] % (sizeof kTokenAlphabet - 1)];
}

/** @return the name of a fresh temporary for path */
static std::string TemporaryName(const std::string &path)
{
    char token[kFilesTokenSize];
    FilesTokenSource source = files_token_source.load();
    if (source)
        source(token);
    else
        RandomToken(token);
    return path + "." + std::string(token, kFilesTokenSize) + kFilesTemporarySuffix;
}

/** Syncs a folder, so that a name just renamed into it survives a power cut. */
static void SyncFolder(const std::string &path)
{
    std::string folder = fs::path(path).parent_path().string();
    int fd = open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    fsync(fd);
    close(fd);
}

/** @return 0 when path is a regular file that is not a link, or nothing; else the reason it cannot be replaced */
static int ReplaceableReason(const std::string &path, struct stat *found)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return errno == ENOENT ? 0 : errno;
    if (!S_ISREG(st.st_mode))
        return FILES_NOT_REGULAR;
    if (found)
        *found = st;
    return 0;
}

/** A file being written under its temporary name: the stream's cookie. */
struct FilesStream {
    int fd = -1;           ///< the temporary file, locked while it is written
    FILE *file = nullptr;  ///< the stream over it
    std::string path;      ///< the name it takes when whole
    std::string temporary; ///< its name until then
    int error = 0;         ///< errno of the first write that failed
    bool discard = false;  ///< drop it at close
};

static std::mutex files_streams_mutex;
static std::vector<FilesStream *> files_streams;
/** The reason the calling thread's last close of a written file failed, for FilesCommit. */
static thread_local int files_close_reason = 0;

/** @return the written file behind a stream, or null */
static FilesStream *StreamOf(FILE *file)
{
    std::lock_guard<std::mutex> lock(files_streams_mutex);
    for (FilesStream *stream : files_streams)
        if (stream->file == file)
            return stream;
    return nullptr;
}

static ssize_t StreamRead(void *cookie, char *buffer, size_t size)
{
    auto *stream = (FilesStream *)cookie;
    ssize_t n;
    while ((n = read(stream->fd, buffer, size)) < 0 && errno == EINTR) {
    }
    return n;
}

static ssize_t StreamWrite(void *cookie, const char *buffer, size_t size)
{
    auto *stream = (FilesStream *)cookie;
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(stream->fd, buffer + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (stream->error == 0)
                stream->error = n < 0 ? errno : ENOSPC;
            return 0; // the stream then reports the error
        }
        done += (size_t)n;
    }
    return (ssize_t)done;
}

static int StreamSeek(void *cookie, off64_t *offset, int whence)
{
    auto *stream = (FilesStream *)cookie;
    off_t at = lseek(stream->fd, (off_t)*offset, whence);
    if (at < 0)
        return -1;
    *offset = at;
    return 0;
}

/** Makes a whole temporary durable and gives it its name. @return 0, or the reason it failed */
static int CommitStream(const FilesStream &stream)
{
    if (fsync(stream.fd) != 0)
        return errno;
    // What took the name while the file was written is looked at again: only a regular file is replaced.
    int reason = ReplaceableReason(stream.path, nullptr);
    if (reason != 0)
        return reason;
    if (rename(stream.temporary.c_str(), stream.path.c_str()) != 0)
        return errno;
    SyncFolder(stream.path);
    return 0;
}

static int StreamClose(void *cookie)
{
    auto *stream = (FilesStream *)cookie;
    {
        std::lock_guard<std::mutex> lock(files_streams_mutex);
        files_streams.erase(std::remove(files_streams.begin(), files_streams.end(), stream), files_streams.end());
    }
    int reason = stream->error;
    if (reason == 0 && !stream->discard)
        reason = CommitStream(*stream);
    // Removed while still locked, so that no one takes it for a leftover in the meantime.
    if (reason != 0 || stream->discard)
        unlink(stream->temporary.c_str());
    close(stream->fd);
    delete stream;
    files_close_reason = reason;
    if (reason == 0)
        return 0;
    errno = reason == FILES_NOT_REGULAR ? EINVAL : reason;
    return -1;
}

/** Makes the temporary of a writer: a new file under a fresh name, locked. @return its descriptor, or -1 */
static int CreateTemporary(const std::string &path, std::string &temporary, int *reason)
{
    for (int attempt = 0; attempt < kFilesNameAttempts; attempt++) {
        temporary = TemporaryName(path);
        int fd = open(temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0) {
            *reason = errno;
            return -1;
        }
        // Someone who locked it first, or a leftover sweep that already removed it: take another name.
        struct stat st;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &st) != 0 || st.st_nlink == 0) {
            unlink(temporary.c_str());
            close(fd);
            continue;
        }
        return fd;
    }
    *reason = EEXIST;
    return -1;
}

static FILE *OpenWriter(const char *path, const char *mode, int *out)
{
    struct stat target = {};
    int reason = ReplaceableReason(path, &target);
    if (reason != 0)
        return OpenFailed(reason, out);
    auto *stream = new FilesStream;
    stream->path = path;
    stream->fd = CreateTemporary(stream->path, stream->temporary, &reason);
    if (stream->fd < 0) {
        delete stream;
        return OpenFailed(reason, out);
    }
    // A file replaced keeps its permissions (a settings store the user made private stays private).
    if (target.st_mode != 0)
        fchmod(stream->fd, target.st_mode & 07777);
    cookie_io_functions_t functions = {StreamRead, StreamWrite, StreamSeek, StreamClose};
    stream->file = fopencookie(stream, strchr(mode, '+') ? "w+" : "w", functions);
    if (!stream->file) {
        reason = errno;
        unlink(stream->temporary.c_str());
        close(stream->fd);
        delete stream;
        return OpenFailed(reason, out);
    }
    std::lock_guard<std::mutex> lock(files_streams_mutex);
    files_streams.push_back(stream);
    return stream->file;
}

/** Opens a regular file by its descriptor's flags, refusing anything else without waiting on it. */
static FILE *OpenRegular(const char *path, int flags, const char *mode, int *out)
{
    int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return OpenFailed(errno == ELOOP ? FILES_NOT_REGULAR : errno, out);
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return OpenFailed(FILES_NOT_REGULAR, out);
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    FILE *file = fdopen(fd, mode);
    if (!file) {
        int reason = errno;
        close(fd);
        return OpenFailed(reason, out);
    }
    return file;
}

FILE *FilesOpenPath(const char *path, const char *mode, int *reason)
{
    if (!path || !mode || !path[0])
        return OpenFailed(ENOENT, reason);
    bool update = strchr(mode, '+') != nullptr;
    switch (mode[0]) {
        case 'r':
            return OpenRegular(path, update ? O_RDWR | O_NOFOLLOW : O_RDONLY, mode, reason);
        case 'w':
            return OpenWriter(path, mode, reason);
        case 'a':
            return OpenRegular(path, (update ? O_RDWR : O_WRONLY) | O_APPEND | O_CREAT | O_NOFOLLOW, mode, reason);
        default:
            return OpenFailed(EINVAL, reason);
    }
}

int FilesCommit(FILE *file)
{
    if (!file)
        return EINVAL;
    files_close_reason = 0;
    errno = 0;
    if (fclose(file) == 0)
        return 0;
    return files_close_reason != 0 ? files_close_reason : errno != 0 ? errno : EIO;
}

void FilesDiscard(FILE *file)
{
    if (!file)
        return;
    if (FilesStream *stream = StreamOf(file))
        stream->discard = true;
    fclose(file);
}

bool FilesTruncate(FILE *file, uint64_t size)
{
    FilesStream *stream = file ? StreamOf(file) : nullptr;
    return stream && fflush(file) == 0 && ftruncate(stream->fd, (off_t)size) == 0;
}

bool FilesPathFree(const char *path)
{
    struct stat st;
    return path && lstat(path, &st) != 0 && errno == ENOENT;
}

int FilesPathIsRegular(const char *path)
{
    struct stat st;
    return path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

/** @return 1 when name is "<final>.<token>.tmp" with final ending in ending */
static int IsTemporaryName(const std::string &name, const std::string &ending)
{
    const size_t suffix = sizeof kFilesTemporarySuffix - 1, tail = 1 + kFilesTokenSize + suffix;
    if (name.size() < ending.size() + tail || name.compare(name.size() - suffix, suffix, kFilesTemporarySuffix) != 0)
        return 0;
    const size_t token = name.size() - suffix - kFilesTokenSize;
    if (name[token - 1] != '.')
        return 0;
    for (size_t i = token; i < token + kFilesTokenSize; i++)
        if (!IsTokenCharacter(name[i]))
            return 0;
    return name.compare(token - 1 - ending.size(), ending.size(), ending) == 0;
}

/** Removes one temporary when no writer holds it. @return 1 when it was removed */
static int RemoveWhenUnheld(const std::string &path)
{
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return 0;
    struct stat held, named;
    int removed = 0;
    // Only the user's own files are leftovers of the user's writers. The lock is kept until the name is gone, and
    // the name must still be this file: a writer that made it a moment ago then finds it unlinked and takes another
    // name.
    if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == geteuid() &&
        flock(fd, LOCK_EX | LOCK_NB) == 0 && lstat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
        removed = unlink(path.c_str()) == 0;
    close(fd);
    return removed;
}

int FilesRemoveLeftovers(const char *folder, const char *ending)
{
    if (!folder || !ending)
        return 0;
    std::vector<std::string> found;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (IsTemporaryName(name, ending))
            found.push_back(it->path().string());
    }
    int removed = 0;
    for (const std::string &path : found)
        removed += RemoveWhenUnheld(path);
    return removed;
}

int FilesCreateFolder(const char *name)
{
    std::string path;
    if (!FilesResolve(name, 1, path))
        return 0;
    std::error_code ec;
    fs::create_directory(path, ec);
    return fs::is_directory(path, ec) ? 1 : 0;
}

int FilesRemoveFolder(const char *name)
{
    std::string path;
    std::error_code ec;
    if (!FilesResolve(name, 0, path) || !fs::is_directory(path, ec))
        return 0;
    return fs::remove(path, ec) && !ec;
}

int FilesRemoveFile(const char *name)
{
    std::string path;
    std::error_code ec;
    if (!FilesResolve(name, 0, path) || !fs::is_regular_file(path, ec))
        return 0;
    return fs::remove(path, ec) && !ec;
}

int FilesRename(const char *from, const char *to)
{
    std::string source, target;
    if (!FilesResolve(from, 0, source) || !FilesResolve(to, 1, target))
        return 0;
    std::error_code ec;
    fs::rename(source, target, ec);
    return !ec;
}

static bool NameOrder(const std::string &a, const std::string &b)
{
    std::string fa = Folded(a), fb = Folded(b);
    return fa != fb ? fa < fb : a < b;
}

int FilesListFolder(const char *folder, std::vector<std::string> &names)
{
    names.clear();
    std::string path;
    if (!FilesResolve(folder ? folder : "", 0, path))
        return 0;
    std::error_code ec;
    if (!fs::is_directory(path, ec))
        return 0;
    for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code sec;
        if (it->is_regular_file(sec))
            names.push_back(it->path().filename().string());
    }
    std::sort(names.begin(), names.end(), NameOrder);
    return 1;
}

int FilesPatternMatch(const char *name, const char *pattern)
{
    if (strcmp(pattern, "*.*") == 0)
        return 1;
    /* Classic wildcard walk: remember the last '*' and retry from one character further. */
    const char *star = 0, *resume = 0;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern && FoldCase(*pattern) == FoldCase(*name))) {
            pattern++;
            name++;
        } else if (star) {
            pattern = star + 1;
            name = ++resume;
        } else {
            return 0;
        }
    }
    while (*pattern == '*')
        pattern++;
    return *pattern == 0;
}

int ForEachFile(const char *pattern, ForEachFileCallback callback, void *context)
{
    if (!pattern || !callback)
        return 0;
    const char *last = 0;
    for (const char *p = pattern; *p; p++) {
        if (IsSeparator(*p))
            last = p;
    }
    std::string folder = last ? std::string(pattern, (size_t)(last - pattern)) : std::string();
    const char *file_pattern = last ? last + 1 : pattern;
    std::vector<std::string> names;
    std::string folder_path;
    if (!FilesListFolder(folder.c_str(), names) || !FilesResolve(folder.c_str(), 0, folder_path))
        return 0;
    int calls = 0;
    for (const std::string &name : names) {
        if (name.size() >= FILES_NAME_CAPACITY || !FilesPatternMatch(name.c_str(), file_pattern))
            continue;
        FileFindRecord record = {};
        memcpy(record.name, name.c_str(), name.size());
        std::error_code ec;
        record.size = (uint64_t)fs::file_size(folder_path + "/" + name, ec);
        calls++;
        if (!callback(&record, context))
            break;
    }
    return calls;
}
