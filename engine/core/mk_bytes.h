/** @file mk_bytes.h Little-endian fields of the program's file formats, read and written at their offsets.
 *  Callers check the offsets against the data length first; these only assemble the bytes. */
#pragma once

#include <cstdint>
#include <cstring>

inline uint32_t MKGetU32(const uint8_t *p, size_t offset)
{
    p += offset;
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

inline int32_t MKGetI32(const uint8_t *p, size_t offset)
{
    return (int32_t)MKGetU32(p, offset);
}

inline uint16_t MKGetU16(const uint8_t *p, size_t offset)
{
    p += offset;
    return (uint16_t)(p[0] | (p[1] << 8));
}

inline int16_t MKGetI16(const uint8_t *p, size_t offset)
{
    return (int16_t)MKGetU16(p, offset);
}

inline float MKGetF32(const uint8_t *p, size_t offset)
{
    uint32_t bits = MKGetU32(p, offset);
    float f;
    memcpy(&f, &bits, 4);
    return f;
}

inline void MKPutU32(uint8_t *p, size_t offset, uint32_t v)
{
    p += offset;
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
    p[2] = (uint8_t)(v >> 16);
    p[3] = (uint8_t)(v >> 24);
}

inline void MKPutF32(uint8_t *p, size_t offset, float f)
{
    uint32_t bits;
    memcpy(&bits, &f, 4);
    MKPutU32(p, offset, bits);
}

/** 1 when count records of size bytes starting at offset lie inside length (no overflow). */
inline int MKRangeFits(uint64_t offset, uint64_t count, uint64_t size, uint64_t length)
{
    if (offset > length)
        return 0;
    if (size && count > (length - offset) / size)
        return 0;
    return 1;
}
