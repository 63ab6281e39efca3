/** @file mk_tasks.h The task worker thread and the background-load ring. */
#pragma once

#include <cstdint>

#include "engine/core/mk_memory.h"

#define MK_TASK_SLOTS 64
#define MK_BACKGROUND_SLOTS 32
#define MK_BACKGROUND_NAME_CAPACITY 128

typedef void (*MKTaskFn)(void *argument);
/** Told when a background load ends: data and size, or 0 and 0 when it failed. */
typedef void (*MKBackgroundLoadFn)(void *argument, void *data, uint32_t size);

/** Starts the task worker (a second call leaves the running one in place); returns 1. */
int MKTaskInit();
/** Queues fn(argument) for the worker; returns 1, or 0 when 63 tasks wait already. */
int MKTaskAdd(MKTaskFn fn, void *argument);
/** Returns the number of tasks waiting. */
int MKTaskPending();
/** Lets the worker finish the tasks queued and joins it; returns 1. */
int MKTaskShutdown();
/** Work split into slices: fn(argument, slice) for each slice; each call touches only its own slice's data. */
typedef void (*MKSliceFn)(void *argument, uint32_t slice);
/** The most helper threads MKTaskRunSlices runs slices on, beside the caller. */
#define MK_SLICE_HELPERS_MAX 3
/**
 * Runs fn(argument, slice) once for every slice from 0 to slices - 1, on the caller and up to helpers slice
 * helper threads (started on first use, never more than MK_SLICE_HELPERS_MAX nor the machine's cores less one),
 * and returns when every slice has run: what the slices wrote is then the caller's to read. A caller may not start
 * slices from within a slice. @return the threads that ran slices, the caller's included
 */
uint32_t MKTaskRunSlices(MKSliceFn fn, void *argument, uint32_t slices, uint32_t helpers = MK_SLICE_HELPERS_MAX);
/** Signals and waits on the file-read semaphore. */
void MKTaskFileReadRelease();
void MKTaskFileReadWait();

/** Queues a whole-file load of name into buffer (0: a new block made under the given overload
 *  system); returns the request number 1 to 32, or 0 when the ring is full or the name too long. */
int MKBackgroundLoadRequest(const char *name, XAllocOverloadFn overload, void *overload_context,
                            MKBackgroundLoadFn callback, void *argument, void *buffer, uint32_t size, uint32_t flags);
/** Called once a frame: finishes the load read in the last call, then reads the next one. */
void MKBackgroundLoadService();
