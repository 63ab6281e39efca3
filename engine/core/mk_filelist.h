/** @file mk_filelist.h List files (LST): the names and wildcard patterns a data set may open. */
#pragma once

#include <cstdint>

/** Returns the name of a list file to preload, or 0 for none. */
typedef const char *(*MKSPreloadListNameFn)();

/** Sets where MKSLoadLSTFile asks for the list's name (0: no list is ever loaded). */
void MKSSetPreloadListSource(MKSPreloadListNameFn fn);
/** Loads the list named by the preload source once; returns 1 when a list was loaded. */
int MKSLoadLSTFile();
/** Builds the list from length bytes of text; returns 1, 0 when one is loaded already or
 *  memory runs out. */
int MKSLoadLSTText(const char *text, uint32_t length, const char *list_name);
/** Forgets the loaded list. */
void MKSUnloadLSTFile();
/** Returns 1 when no list is loaded or the list admits name (by hash or pattern); otherwise
 *  reports the name and returns 0. */
int MKSCheckLSTFileForFName(const char *name);
/** Returns 1 when name matches pattern: backslashes and letter case ignored, '?' skipping at
 *  most one character and '*' at most 999 before the next literal run. */
int MKSLstMatch(const char *name, const char *pattern);
/** Returns 0 for a line that is empty, a line break, or starts with '!' or '#'; else 1. */
int MKSLstLineIsEntry(const char *line);
/** Ends the line at text at its line break; returns the start of the next line (further line
 *  breaks skipped), or the text's end. */
char *MKSLstNextLine(char *text);
/** Returns the number of plain names (entry lines without '*' or '?') in text. */
int MKSLstCountNames(const char *text);
