/** @file mk_text.h Byte-order and text utilities. */
#pragma once

#include <cstddef>
#include <cstdint>

#define MKS_SWAP_VARIABLES 256
#define MKS_SWAP_DEPTH 16
#define MKS_PATH_FOLDER_CAPACITY 260

/** Reverses n bytes in place; returns the address after them. */
unsigned char *MKSwapBytes(void *bytes, size_t n);

/** Converts the byte order of a record's fields in place, as a descriptor of (count, size) pairs
 *  says: (0, any) ends a repeat group or the descriptor; count fields of size bytes; size < 0
 *  repeats the pairs from pair index -size count times; count < 0 keeps the field's value in a
 *  variable (-1 the next free one, from 0; -2 to -255 that number) and a count below -255
 *  repeats this pair as often as variable -(count + 256) says. Returns the address after the record, or 0
 *  when the walk would pass length bytes or the descriptor is malformed. */
unsigned char *MKSwapRecord(void *record, size_t length, const int16_t *descriptor);

/** Returns the path up to its last backslash (the empty text when it has none), in a buffer of
 *  the engine's that the next call reuses. */
const char *MKSPathFolder(const char *path);

/** Adds 1 to the decimal number at the end of text ("file099" becomes "file100"); an all-nines
 *  number wraps to zeros. Returns the leftmost changed character, 0 when the text ends in no digit. */
char *MKIncrementDigits(char *text);

/** Returns 1 when text is at most limit characters of bytes from 32 to 127, else 0. */
int MKIsPrintableString(const char *text, size_t limit);
