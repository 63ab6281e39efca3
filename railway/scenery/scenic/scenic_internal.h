/** @file scenic_internal.h What the scenery's own files share and nothing else uses. */
#pragma once

#include "railway/scenery/scenic/scenic.h"
#include "railway/scenery/scenic/scenic_index.h"

/** @return the scenic state for the scenery's own files to change. */
ScenicState &ScenicStateForUpdate();
