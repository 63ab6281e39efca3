/** @file mk_log.h The engine log: levelled printf-style lines. */
#pragma once

/** Writes one formatted line when level is at most the threshold (3 errors,
 *  5 information, -1 always). No newline is added. */
void MKPrintf(int level, const char *format, ...) __attribute__((format(printf, 2, 3)));

/** Sets the log threshold and returns the previous one; -1 only reads it. */
int MKSetLogLevel(int level);
