/** @file files.h Data names resolved to files below the working folder, folder listings and ForEachFile. */
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#define FILES_NAME_CAPACITY 260

/** Makes folder the working folder that data names resolve below (and empties the name cache).
 *  Until it is called the process's current folder is used. */
void FilesSetWorkingFolder(const char *folder);
/** Returns the working folder. */
std::string FilesGetWorkingFolder();

/** Resolves a data name (with '\' or '/' between components, any letter case) to a path.
 *  Each component matches an entry of its folder case-insensitively; "x:\" at the start stands
 *  for a drive folder in the user's data folder. With for_writing the last component need not
 *  exist (it keeps its spelling). Returns 1 and the path in out, 0 when the name climbs out of
 *  its root or does not resolve. */
int FilesResolve(const char *name, int for_writing, std::string &out);

/** Opens a data name with a C-library mode; a writing mode may create the last component.
 *  Returns the file, or 0. */
FILE *FilesOpen(const char *name, const char *mode);

/** Makes a data folder (its parent must exist). Returns 1 when the folder exists afterwards. */
int FilesCreateFolder(const char *name);
/** Removes an empty data folder. Returns 1 when it was removed. */
int FilesRemoveFolder(const char *name);
/** Deletes a data file. Returns 1 when it was deleted. */
int FilesRemoveFile(const char *name);
/** Renames a data file over another of the same folder, replacing it whole. Returns 1 on success. */
int FilesRename(const char *from, const char *to);

/** Fills names with the regular files of a data folder ("" is the working folder), sorted by
 *  name; returns 1, or 0 when the folder does not resolve. */
int FilesListFolder(const char *folder, std::vector<std::string> &names);

/** Returns 1 when name matches a pattern of '*' (any run) and '?' (one character), letter case
 *  ignored; "*.*" matches every name. */
int FilesPatternMatch(const char *name, const char *pattern);

/** What ForEachFile reports of each file. */
struct FileFindRecord {
    char name[FILES_NAME_CAPACITY]; ///< the file's name inside its folder
    uint64_t size;                  ///< bytes in the file
};

/** Called for each file found; returns 0 to stop the walk. */
typedef int (*ForEachFileCallback)(const FileFindRecord *record, void *context);

/** Calls callback for every regular file matching pattern ("folder\*.msf"), in name order,
 *  until it returns 0. Returns the number of calls made. */
int ForEachFile(const char *pattern, ForEachFileCallback callback, void *context = 0);
