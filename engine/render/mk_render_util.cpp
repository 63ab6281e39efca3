/** @file mk_render_util.cpp Small helpers the renderer's loaders share. */
#include "engine/render/mk_render_util.h"

#include "engine/core/mk_files.h"
#include "engine/core/mk_memory.h"

// Loads a file in one read sized by what MKSFileOpen returns, so zero means missing or empty. A
// short read frees the block, so the caller owns only complete blocks.
uint32_t MKReadWholeFile(const char *name, void **out_block)
{
    *out_block = nullptr;
    uint32_t size = MKSFileOpen(name);
    if (!size)
        return 0;
    void *block = XAlloc(size);
    if (!block) {
        MKSFileClose();
        return 0;
    }
    uint32_t got = MKSFileRead(block, size);
    MKSFileClose();
    if (got != size) {
        XFree(block);
        return 0;
    }
    *out_block = block;
    return size;
}
