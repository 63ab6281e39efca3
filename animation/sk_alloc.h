/** @file sk_alloc.h Object creation and byte access shared by the animation library.
 *
 * Library objects come from the engine's object allocator (MKOperatorNew), so that while a
 * scratch arena is set they are cut from it; such objects are destroyed but never freed, the
 * arena going with its owner. Arrays come from XAlloc. Images are read and changed in place
 * through the little-endian accessors here, never through casts, since image fields have no
 * alignment.
 */
#pragma once

#include "engine/core/mk_memory.h"

#include <cstdint>
#include <cstring>
#include <new>

/** Creates a T with the engine's object allocator; 0 when it cannot. */
template <typename T, typename... Args>
T *SkNew(Args &&...args)
{
    void *memory = MKOperatorNew(sizeof(T));
    return memory ? new (memory) T(static_cast<Args &&>(args)...) : 0;
}

/** Destroys and frees an object made by SkNew outside a scratch arena; null is ignored. */
template <typename T>
void SkDelete(T *object)
{
    if (!object)
        return;
    object->~T();
    MKOperatorDelete(object);
}

/** Appends item to a singly linked list kept as head and tail (items link through next). */
template <typename T>
void SkListAppend(T *&head, T *&tail, T *item)
{
    item->next = 0;
    if (tail)
        tail->next = item;
    else
        head = item;
    tail = item;
}

inline uint32_t SkGetU32(const uint8_t *p)
{
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

inline uint16_t SkGetU16(const uint8_t *p)
{
    return (uint16_t)(p[0] | p[1] << 8);
}

inline float SkGetF32(const uint8_t *p)
{
    uint32_t u = SkGetU32(p);
    float f;
    memcpy(&f, &u, 4);
    return f;
}

inline void SkPutU32(uint8_t *p, uint32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

inline void SkPutU16(uint8_t *p, uint16_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

inline void SkPutF32(uint8_t *p, float f)
{
    uint32_t u;
    memcpy(&u, &f, 4);
    SkPutU32(p, u);
}

/** A read position inside an image of known length. Every take checks the bytes are there. */
struct SkCursor {
    uint8_t *p;   ///< next byte
    uint8_t *end; ///< one past the last byte

    size_t Left() const { return (size_t)(end - p); }
    /** Returns the next n bytes and moves past them, or 0 when fewer are left. */
    uint8_t *Take(size_t n)
    {
        if (n > Left())
            return 0;
        uint8_t *at = p;
        p += n;
        return at;
    }
    bool U32(uint32_t &v)
    {
        uint8_t *at = Take(4);
        if (at)
            v = SkGetU32(at);
        return at != 0;
    }
    bool I32(int32_t &v)
    {
        uint32_t u = 0;
        bool ok = U32(u);
        v = (int32_t)u;
        return ok;
    }
    bool F32(float &v)
    {
        uint8_t *at = Take(4);
        if (at)
            v = SkGetF32(at);
        return at != 0;
    }
};
