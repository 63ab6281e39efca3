/** @file mk_files.h The file layer: one current file read whole or in chunks, packed data and patch
 *  files, the write file and the file list. */
#pragma once

#include <cstdint>

#define MKS_ADDITIONAL_PATH_CAPACITY 64
#define MKS_FILE_NAME_CAPACITY 260
#define MKS_PACK_ENTRY_SIZE 12

enum {
    MKS_FILE_CALLBACK_OPEN = 0,
    MKS_FILE_CALLBACK_READ = 1,
    MKS_FILE_CALLBACK_CLOSE = 2,
};

enum {
    MKS_PACKED_NONE = 0,
    MKS_PACKED_DATA = 1,
    MKS_PACKED_DATA_AND_PATCH = 2,
};

/** A progress callback: the open callback gets the name, the read callback the bytes of the
 *  read or chunk, the close callback neither. */
typedef void (*MKSFileCallback)(const char *name, uint32_t bytes);

/** One entry of a packed directory. */
struct MKSPackEntry {
    uint32_t hash;   ///< MKSHash of the name
    uint32_t offset; ///< data offset from the start of the file
    uint32_t size;   ///< data bytes
};

/** Opens name for reading as the current file; returns its size, 0 on failure (an empty file
 *  counts as a failure and is closed again). */
uint32_t MKSFileOpen(const char *name);
/** Reads size bytes (0: the whole file) of the current file; returns the bytes read. */
uint32_t MKSFileRead(void *buffer, uint32_t size);
/** Closes the current file (a packed entry leaves its packed file open); returns 1. */
int MKSFileClose();
/** Moves in the current file: origin 0 start, 1 current, 2 back from the end; returns 1, 0 on
 *  failure or for a place outside a packed entry. */
int MKSFileSeek(long offset, int origin);
/** Returns non-zero when the current file is at its end. */
int MKSFileAtEnd();
/** Sets the most bytes one read call may ask for (0: one call); returns 1. */
int MKSFileSetReadChunk(uint32_t bytes);
/** Sets the open, read or close callback (0 none); returns 1. */
int MKSFileSetCallback(int which, MKSFileCallback fn);
void MKSFileLock();
void MKSFileUnlock();
/** Sets a folder searched before the plain name (fewer than 64 characters). */
void MKSSetAdditionalFilePath(const char *folder);
/** Switches the network-drive search; there is no such drive, so it finds nothing. Returns 1. */
int MKSFileSetNetworkPath(int flag);
/** Starts listing every plain file opened into the named file (0 stops); returns 1, 0 when the
 *  list cannot be created. */
int MKSFileSetFileList(const char *name);

/** Opens a packed data file and its patch file, so that names are found in them (patch first);
 *  a missing data file leaves the plain files in use. Returns 1, 0 for a bad packed file. */
int MKSFileOpenDataFile(const char *name);
/** Closes the data, patch and write files; returns 1. */
int MKSFileCloseDataFile();
/** Returns the packed mode: MKS_PACKED_*. */
int MKSFilePackedMode();
/** Returns the index of key in a directory (bisection when sorted), -1 when absent. */
int MKSPackFind(const MKSPackEntry *entries, uint32_t count, int sorted, uint32_t key);
/** Decodes count 12-byte directory entries of a packed file of file_length bytes into entries;
 *  returns 1 when every entry's data lies inside the file. */
int MKSPackDecode(const unsigned char *bytes, uint32_t count, uint64_t file_length, MKSPackEntry *entries);

/** Opens the write file ("wb" / "ab"); returns 1 when opened. */
int MKSFileOpenWrite(const char *name);
int MKSFileOpenAppend(const char *name);
/** Writes bytes to the write file; returns the number of items written (1, or 0). */
uint32_t MKSFileWrite(const void *data, uint32_t bytes);
/** Flushes and closes the write file; returns 1. */
int MKSFileCloseWrite();

/** Writes the current thread's identifier to the debugger output. */
void MKSLogThreadId();
