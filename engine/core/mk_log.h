/** @file mk_log.h Engine diagnostics: the levelled log, the last-error record with its error-text
 *  providers, and dumps of matrices and render states. */
#pragma once

#include <cstdint>

struct MKMatrix;

/** Capacity of the formatted log line, terminator included; longer lines are cut. */
constexpr int MK_LOG_LINE_SIZE = 4096;
/** Capacity of the last-error message line. */
constexpr int MK_ERROR_LINE_SIZE = 1024;
/** Capacity of the error-text provider table. */
constexpr int MK_MAX_ERROR_PROVIDERS = 10;

/** Writes one formatted line when level is at most the threshold (3 errors, 5 information,
 *  -1 always): to standard error, or appended to the log file when logging to file is on.
 *  No newline is added. The line is written printable (PlatShownLines): the names it gives may hold a
 *  terminal's controls. */
void MKPrintf(int level, const char *format, ...) __attribute__((format(printf, 2, 3)));

/** Sets the log threshold and returns the previous one; -1 only reads it. */
int MKSetLogLevel(int level);

/** Sends the log to the file (1) or to standard error (0). */
void MKSetLogToFile(int flag);

/** Writes a text to standard error, the engine's debugger output. */
void MKDebugOutput(const char *text);

/** Writes the log file's path ("c:\log.txt" below the mapped drive root,
 *  $XDG_DATA_HOME/corvell-miniverse-2/c/log.txt) into buffer. Returns 1, or 0 when it does not fit. */
int MKLogFilePath(char *buffer, int size);

/** Does nothing: the engine's quiet debug lines. */
void MKSDebugPrint(const char *format, ...) __attribute__((format(printf, 1, 2)));

/** Formats the last-error message line; raises the error word to 1 when it is 0. */
void MKSFormatMessage(const char *format, ...) __attribute__((format(printf, 1, 2)));

/** Returns the last-error message line. */
const char *MKSGetMessageLine();

/** Returns the last-error word (0 none). */
uint32_t MKSGetErrorWord();

/** Stores the last-error word (the sound and texture modules keep their result codes here). */
void MKSSetLastError(uint32_t value);

/** Returns the text that the first registered provider gives for the value, or
 *  "Unrecognized error value." when none does. */
const char *MKSGetErrorText(uint32_t value);

/** An error-text provider: returns a text for the value, or null. */
typedef const char *(*MKErrorTextProvider)(uint32_t value);

/** Registers a provider. Returns the new count (1 to 10), 0 when the table is full. */
int MKSAddErrorTextProvider(MKErrorTextProvider fn);

/** Forgets every registered provider and clears the last-error record. */
void MKSResetErrors();

/** When count is non-zero writes "release still has references ..." to the debugger output. */
void MKSReleaseWarning(int count, const char *file, int line);

/** Stores a further engine word and returns it. */
uint32_t MKSSetErrorWord(uint32_t value);

/** Logs the title, then the four rows of the matrix, at level 5. */
void MKLogMatrix(const char *title, const MKMatrix *matrix);

/** Logs the title (when given), then the bit patterns of the four rows, at level 5. */
void MKLogMatrixHex(const char *title, const MKMatrix *matrix);

/** Reads a render state in place of the engine's device (tests). */
typedef uint32_t (*MKRenderStateReader)(uint32_t state);

/** Sets the function the render-state dumps read through (null: the engine's device, 0 without one). */
void MKSetRenderStateReader(MKRenderStateReader reader);

/** Writes one render state's number, name and value to the debugger output. */
void MKDumpRenderState(const char *name, uint32_t state);

/** Writes the title (when given), then the 74 render states the engine uses. Returns 1. */
int MKDumpRenderStates(const char *title);
