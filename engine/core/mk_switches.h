/** @file mk_switches.h The command line and its switches. */
#pragma once

/** Capacity of the engine's command-line copy, terminator included. */
constexpr int MK_COMMAND_LINE_SIZE = 256;
/** Capacity of a switch value such as a folder, terminator included. */
constexpr int MK_SWITCH_VALUE_SIZE = 256;

/** Keeps a copy of the command line (the program's arguments), cut to 255 characters. */
void MKSetCommandLine(const char *text);

/** Joins a program's arguments (argv[1] on) into one command line in buffer, blank-separated; an
 *  argument that holds a blank is quoted from its value on (after the first ':'), else whole;
 *  arguments that no longer fit are left off.
 *  Returns 1 when all fitted, 0 when some were left off. */
int MKJoinArguments(int argc, const char *const *argv, char *buffer, int size);

/** Returns the engine's copy of the command line. */
const char *MKGetCommandLine();

/** Looks for a switch: the name right after a '-' or '/', compared without regard to case over
 *  the name's length only (so "win" also matches "-window"). When found and buffer is given,
 *  copies what follows the name up to an unquoted blank (double quotes toggle quoting and are
 *  dropped), examining at most size - 1 characters, and terminates the copy.
 *  Returns 1 when the switch is present, else 0. */
int MKGetSwitch(const char *name, char *buffer, int size);

/** Looks for a switch that names a folder and copies its value without a trailing backslash.
 *  Returns 1 when the switch is present, else 0 (buffer untouched). */
int MKGetFolderSwitch(const char *name, char *buffer, int size);
