/** @file mk_deferred.cpp The deferred list.
 *
 * See-through things must be drawn after everything opaque and from the back forwards. Each
 * submission takes the next record of a fixed table and is linked into a chain kept in
 * descending key order (squared distance from the eye, so no square root), the newest first
 * among equal keys. MKRenderDeferredItems walks the chain once with depth writes off and empties
 * the table. While the chain is being drawn nothing can join it: a model drawn from the list is
 * drawn at once, never deferred a second time.
 */
#include "engine/render/mk_deferred.h"

#include <cstring>

#include "engine/core/mk_device.h"
#include "engine/core/mk_log.h"
#include "engine/core/mk_memory.h"
#include "engine/render/mk_draw.h"
#include "engine/render/mk_model.h"
#include "engine/render/mk_render_hooks.h"
#include "engine/render/mk_render_model.h"

// Holds draw requests of four kinds in one table of records until MKRenderDeferredItems replays
// them. A submission gets a zeroed record from MKDeferTake, which allocates the table on first
// use, fills in its kind, key and payload, and links it by MKDeferInsert. The chain runs through
// the table's own records, so table, count and head in mk_defer must change together. A full table
// drops the request, and the submitting calls still return 1.
static struct {
    MKDeferredItem *table;
    int capacity, used;
    MKDeferredItem *head;
    int noDefer;
    int drawing; ///< the chain is being drawn
} mk_defer;

int MKSetMaxDeferredItems(int count)
{
    if (count <= 0)
        return 0;
    // Waiting records are linked by pointers into this table, so replacing it would leave the
    // chain pointing at freed memory.
    if (mk_defer.table && mk_defer.used > 0) {
        MKPrintf(3, "MKSetMaxDeferredItems: %d items wait; the table is kept\n", mk_defer.used);
        return 0;
    }
    // Allocated before the old table is released, so a failed allocation leaves the list usable as
    // it was.
    auto *table = (MKDeferredItem *)XAlloc(sizeof(MKDeferredItem) * (size_t)count);
    if (!table)
        return 0;
    XFree(mk_defer.table);
    mk_defer.table = table;
    mk_defer.capacity = count;
    mk_defer.used = 0;
    mk_defer.head = nullptr;
    return 1;
}

void MKDeferredShutdown()
{
    XFree(mk_defer.table);
    // Items still waiting are dropped undrawn. With the table null again, a later submission
    // allocates one of the default size.
    mk_defer = {};
}

int MKSetNoDefer(int flag)
{
    mk_defer.noDefer = flag;
    return 1;
}

int MKGetNoDefer()
{
    // Submissions do not check this themselves, so a caller has to ask before deferring.
    return mk_defer.noDefer || mk_defer.drawing;
}

int MKDeferredCount()
{
    return mk_defer.used;
}
int MKDeferredCapacity()
{
    return mk_defer.capacity;
}
const MKDeferredItem *MKDeferredHead()
{
    return mk_defer.head;
}

/** The next free record, or null (logged) when the table is full. */
static MKDeferredItem *MKDeferTake()
{
    if (!mk_defer.table) {
        MKPrintf(5, "Defer list not allocated: using default max Defer  count : %d\n", MK_DEFER_DEFAULT_MAX);
        if (!MKSetMaxDeferredItems(MK_DEFER_DEFAULT_MAX))
            return nullptr;
    }
    if (++mk_defer.used > mk_defer.capacity) {
        // Puts the count back so that it keeps matching the records in use: with a capacity of 2,
        // a third request raises it to 3 and is refused at 2.
        mk_defer.used = mk_defer.capacity;
        MKPrintf(3, "Deferred item list overflow - probably caused by missing MKRenderDeferredItems() call\n");
        return nullptr;
    }
    MKDeferredItem *item = &mk_defer.table[mk_defer.used - 1];
    // Records are reused from one drawing to the next, so old payload and links are cleared.
    std::memset(item, 0, sizeof(*item));
    return item;
}

int MKDeferInsert(MKDeferredItem *item)
{
    // Walking the links rather than the items lets the head be replaced like any other place. With
    // keys 9 and 4 waiting, a new 4 stops at the old 4 and goes in before it.
    MKDeferredItem **link = &mk_defer.head;
    while (*link && (*link)->key > item->key)
        link = &(*link)->next;
    item->next = *link;
    *link = item;
    return 1;
}

// The matrix is copied, so the caller may change its own afterwards; the model is kept by pointer
// and must still exist when the list is drawn.
static void MKFillModelItem(MKDeferredItem *item, MKModel *model, uint32_t partMask, float key, const MKMatrix *world,
                            uint32_t colour)
{
    item->type = MK_DEFER_MODEL;
    item->key = key;
    item->model = model;
    item->partMask = partMask;
    std::memcpy(item->payload, world->m, sizeof(world->m));
    item->colour = colour;
}

int MKDeferModel(MKModel *model, uint32_t partMask, float key, const MKMatrix *world, uint32_t flags)
{
    if (!model)
        return 1;
    MKDeferredItem *item = MKDeferTake();
    if (!item)
        return 1;
    if (model->flags & MK_MODEL_DEFERRED_FIRST)
        key = MK_DEFER_FIRST_KEY;
    // Alpha takes the top byte and the flags the bits below it, so flags must stay under bit 24.
    // An alpha of 0.5 is stored as 127.
    uint32_t colour = ((uint32_t)(int)(model->alpha * 255.0f) << 24) | flags;
    MKFillModelItem(item, model, partMask, key, world, colour);
    MKDeferInsert(item);
    // Attached models share the parent's key, matrix and colour word. As the newest goes first
    // among equal keys, they are drawn before the parent, the last attached one first.
    for (int i = 0; i < model->attachedCount && i < MK_MODEL_ATTACH_MAX; i++) {
        MKModel *child = MKModelGetRecord(model->attached[i]);
        if (!child)
            continue;
        MKDeferredItem *extra = MKDeferTake();
        if (!extra)
            break;
        MKFillModelItem(extra, child, 0xFFFFFFFFu, key, world, colour);
        MKDeferInsert(extra);
    }
    return 1;
}

int MKDeferFlare(const float *position, float size, uint32_t word1, uint32_t word2, uint32_t word3, uint32_t word4,
                 float key)
{
    MKDeferredItem *item = MKDeferTake();
    if (!item)
        return 1;
    item->type = MK_DEFER_FLARE;
    item->key = key;
    // Reads four floats, so the position needs a fourth component; the size and the four words
    // follow it in the payload.
    std::memcpy(item->payload, position, 16);
    std::memcpy(&item->payload[4], &size, 4);
    item->payload[5] = word1;
    item->payload[6] = word2;
    item->payload[7] = word3;
    item->payload[8] = word4;
    return MKDeferInsert(item);
}

static int MKDeferHandle(uint32_t type, int handle, float key)
{
    MKDeferredItem *item = MKDeferTake();
    if (!item)
        return 1;
    item->type = type;
    item->key = key;
    item->payload[0] = (uint32_t)handle;
    return MKDeferInsert(item);
}

int MKDeferParticleSystem(int handle, float key)
{
    return MKDeferHandle(MK_DEFER_PARTICLES, handle, key);
}

int MKDeferEnvMapModel(int handle, float key)
{
    return MKDeferHandle(MK_DEFER_ENVMAP, handle, key);
}

int MKRenderDeferredItems()
{
    MKSetRenderState(GFX_RS_ZWRITEENABLE, 0);
    mk_defer.drawing = 1;
    for (MKDeferredItem *item = mk_defer.head; item; item = item->next) {
        switch (item->type) {
            case MK_DEFER_MODEL: {
                MKMatrix world;
                std::memcpy(world.m, item->payload, sizeof(world.m));
                // Bit 0 of the colour word comes from the flags given to MKDeferModel.
                MKSetTransforms(&world, (item->colour & 1) ? MK_TRANSFORM_IDENTITY : MK_TRANSFORM_DEFAULT,
                                MK_TRANSFORM_DEFAULT);
                MKSetVertexShader(item->model->vertexFormat);
                // Puts back the alpha from the time of submission, as the same model may have been
                // submitted with several. The value stays in the model afterwards; linked models
                // keep their current one.
                if (!(item->model->flags & MK_MODEL_LINKED))
                    item->model->alpha = (float)(item->colour >> 24) / 255.0f;
                MKModelDrawParts(item->model, 0, item->partMask);
                break;
            }
            case MK_DEFER_FLARE: {
                float position[4], size;
                std::memcpy(position, item->payload, 16);
                std::memcpy(&size, &item->payload[4], 4);
                g_mkRenderHooks.drawBillboard(position, size, size, item->payload[5], item->payload[6],
                                              item->payload[7], item->payload[8], 0);
                break;
            }
            case MK_DEFER_PARTICLES:
                g_mkRenderHooks.particleSystemRender((int)item->payload[0]);
                break;
            case MK_DEFER_ENVMAP:
                g_mkRenderHooks.envMapRenderModels((int)item->payload[0]);
                break;
            default:
                break;
        }
    }
    // Reset only after the walk, because the loop still follows the links in the records.
    mk_defer.drawing = 0;
    mk_defer.head = nullptr;
    mk_defer.used = 0;
    // Depth writes are switched on whatever their state was before the call.
    MKSetRenderState(GFX_RS_ZWRITEENABLE, 1);
    return 1;
}
