/** @file files.h Data names resolved to files below the working folder, safe opens, folder listings and ForEachFile. */
#pragma once

#include <sys/types.h>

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

/** Opens a data name with a C-library mode, as FilesOpenPath opens a path; a writing mode may create the last
 *  component. Returns the file, or 0. */
FILE *FilesOpen(const char *name, const char *mode);

/** A reason beside the system's errno values: the name is taken by something that is not a regular file. */
constexpr int FILES_NOT_REGULAR = 0x10000;

/** @return the words for a reason: the system's for an errno value, "not a regular file" for FILES_NOT_REGULAR */
const char *FilesReasonText(int reason);

/**
 * Opens a path (not a data name) with a C-library mode, never waiting on what the path names and never writing
 * through a link someone planted:
 * - reading ("r", "rb", "r+"): only a regular file opens (a link to one is followed, except for "r+"); a FIFO, a
 *   device or a folder is refused at once.
 * - writing ("w", "wb", "w+", "wb+"): the bytes go to a new file beside path whose name no one can foresee,
 *   "<path>.<token>.tmp", created with O_CREAT | O_EXCL | O_NOFOLLOW. Closing the file (fclose or FilesCommit)
 *   makes it durable and renames it to path, which must then be a regular file (not a link) or absent; when any
 *   step fails, fclose returns EOF, the temporary goes and path stays as it was. FilesDiscard drops it instead.
 *   A path taken by anything but a regular file is refused at once.
 * - appending ("a", "ab", "a+"): a regular file that is not a link, made when absent.
 * @param reason when given, receives the reason of a failure (an errno value or FILES_NOT_REGULAR)
 * @return the file, or null (errno is set too)
 */
FILE *FilesOpenPath(const char *path, const char *mode, int *reason = nullptr);

/** Closes a file FilesOpenPath opened for writing, giving it its name. @return 0, or the reason it failed (the
 *  file is closed either way; on a failure path stays as it was) */
int FilesCommit(FILE *file);

/** Closes a file FilesOpenPath opened for writing without giving it its name: its bytes go, path stays as it was.
 *  Any other file is just closed. */
void FilesDiscard(FILE *file);

/** Cuts a file FilesOpenPath opened for writing to size bytes (after flushing it). @return whether it was cut */
bool FilesTruncate(FILE *file, uint64_t size);

/** Looks at a path without opening it (a link is not followed). @return whether nothing has the name */
bool FilesPathFree(const char *path);

/** Looks at a path without opening it (a link is followed). @return 1 when it names a regular file */
int FilesPathIsRegular(const char *path);

/** Removes from folder what writers that were cut short left behind: temporaries of FilesOpenPath whose final
 *  name ends in ending (".bin") and that no process is writing any more (a writer holds a lock on its file, so a
 *  copy of the program still running keeps its own). @return how many were removed */
int FilesRemoveLeftovers(const char *folder, const char *ending);

/** Gives the token of the next temporaries' names, for tests that must know a name in advance; null puts the
 *  random tokens back. The source writes kFilesTokenSize characters and is asked again while a name is taken. */
constexpr size_t kFilesTokenSize = 8;
using FilesTokenSource = void (*)(char token[kFilesTokenSize]);
void FilesSetTokenSource(FilesTokenSource source);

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
