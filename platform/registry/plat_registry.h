/** @file plat_registry.h The settings store shared by Cmx2 and corvellconfig.
 *
 * Keys and named values kept in a text file in the layout of a .reg export:
 *
 *     [HKEY_LOCAL_MACHINE\SOFTWARE\Corvell Vazarev\Corvell Miniverse 2\1.00]
 *     "dwGraphRes"=dword:00000001
 *     "szSavePath"="C:\\saves"
 *
 * The whole file is read into memory by PlatRegistryOpen; changes stay in memory until
 * PlatRegistrySave writes a temporary file beside the store and renames it over the old one, so
 * a crash never leaves a half-written store. Key and value names compare without regard to case.
 * A parent key exists when any key below it does.
 *
 * A store is at most kPlatRegistryLargestFile bytes: the one the programs write holds about 530. A larger file is
 * refused before it is read, and is never copied, replaced or written by the store: PlatRegistryOpenEmpty gives the
 * store that replaces it when the user asks for that.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/** Value types (the registry's numbering). */
enum : int {
    PLAT_REG_NONE = 0,  ///< no such value
    PLAT_REG_SZ = 1,    ///< text
    PLAT_REG_DWORD = 4, ///< 32-bit number
    PLAT_REG_OTHER = -1 ///< another type, kept as it was written
};

struct PlatRegistry;

/** The largest store file read or written, in bytes. */
constexpr size_t kPlatRegistryLargestFile = 64 * 1024;

/** Writes the store's path into buffer: $CMX2_REGISTRY_FILE when set, else
 *  $XDG_CONFIG_HOME/corvell-miniverse-2/registry.reg, else ~/.config/corvell-miniverse-2/registry.reg.
 *  Returns 1, or 0 when the path does not fit. */
int PlatRegistryDefaultPath(char *buffer, size_t size);

/** Reads the store at path (the default path when null). A missing file gives an empty store.
 *  Lines that cannot be read are skipped, with one line on standard error giving how many and
 *  the first one's number; the store's first save then keeps the file as it was read beside the new one as
 *  path + ".bak". Returns the store, or null when something other than a file stands at path, the file is larger
 *  than kPlatRegistryLargestFile (PlatRegistryTooLarge then says so; nothing of it is read) or it cannot be read.
 *  The file is opened without waiting, so a FIFO at path is refused, not waited on. */
PlatRegistry *PlatRegistryOpen(const char *path);

/** An empty store for path (the default path when null), whatever the file there holds: its save replaces the
 *  file. For a store that PlatRegistryOpen refused as too large, once the user has been told. Null when the default
 *  path does not fit. */
PlatRegistry *PlatRegistryOpenEmpty(const char *path);

/** Frees the store without saving; null is ignored. */
void PlatRegistryClose(PlatRegistry *registry);

/** Returns 1 when the key, or a key below it, exists. */
int PlatRegistryKeyExists(const PlatRegistry *registry, const char *key);

/** Creates the key when missing. Returns 1, or 0 for an empty or malformed key name. */
int PlatRegistryCreateKey(PlatRegistry *registry, const char *key);

/** Returns the type of a value, PLAT_REG_NONE when the key or the value is missing. */
int PlatRegistryValueType(const PlatRegistry *registry, const char *key, const char *name);

/** Reads a 32-bit number. Returns 1 when the value exists as one, else 0 (out untouched). */
int PlatRegistryReadDword(const PlatRegistry *registry, const char *key, const char *name, uint32_t *out);

/** Reads a text into buffer, terminated. Returns 1 when the value exists as text and fits with its
 *  terminator, else 0 (buffer untouched). */
int PlatRegistryReadString(const PlatRegistry *registry, const char *key, const char *name, char *buffer, size_t size);

/** Sets a 32-bit number, creating the key when missing. Returns 1, 0 for a malformed name. */
int PlatRegistryWriteDword(PlatRegistry *registry, const char *key, const char *name, uint32_t value);

/** Sets a text, creating the key when missing. Returns 1, or 0 for a malformed name or a text
 *  holding a line break (the file layout cannot carry one). */
int PlatRegistryWriteString(PlatRegistry *registry, const char *key, const char *name, const char *text);

/** Says which values a store keeps when it must drop some: keep(key, name) for a value, keep(key, nullptr) for a
 *  key itself, which is kept while it holds a value as well. */
using PlatRegistryKeep = bool (*)(const char *key, const char *name);

/** Makes the store fit the file it is saved to: while it would come out larger than kPlatRegistryLargestFile,
 *  drops the values that keep refuses, the last in the file first, and each key keep refuses once it holds no
 *  value. Appends "KEY\NAME" for each value dropped and "KEY" for each key to dropped. @return true when the
 *  store fits, false when what it keeps is larger than that alone */
bool PlatRegistryFit(PlatRegistry *registry, PlatRegistryKeep keep, std::vector<std::string> *dropped);

/** Writes the store to its file atomically, creating its folder when missing. Returns 1, or 0
 *  when the file could not be written, it would be larger than kPlatRegistryLargestFile, or a file that held
 *  unreadable lines could not be kept as its ".bak" copy (the old file is then left as it was). */
int PlatRegistrySave(const PlatRegistry *registry);

/** Returns why the last PlatRegistryOpen or PlatRegistrySave that failed did so, in the system's words (a
 *  store that is not a regular file: "not a regular file"; one too large: "File too large (over 64 KiB)"); ""
 *  before any failed. */
const char *PlatRegistryFailureReason();

/** Returns true when the last PlatRegistryOpen or PlatRegistrySave that failed did so because the store is, or
 *  would be, larger than kPlatRegistryLargestFile. */
bool PlatRegistryTooLarge();

/** Leaves out every line the store would write to standard error (1), or writes them again (0):
 *  fuzzing reads millions of damaged stores. */
void PlatRegistrySetQuiet(int quiet);
