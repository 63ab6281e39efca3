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
 */
#include "platform/files/files.h"

#include <algorithm>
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
    std::error_code ec;
    if (fs::is_directory(path, ec))
        return 0;
    return fopen(path.c_str(), mode);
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
