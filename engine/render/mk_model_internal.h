/** @file mk_model_internal.h What the model table shares with its readers and instance code. */
#pragma once

#include <cstdint>

/** 1 once the model table exists. */
int MKModelTableReady();
/** Calls the model-loaded hook. */
void MKModelAnnounceLoaded(int handle, const char *name);
int MKGetModelStats();
uint32_t MKGetModelLightGroupsOverride();
