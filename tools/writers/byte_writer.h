/** @file byte_writer.h Little-endian fields written at their offsets into a growing byte vector. */
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

/** Writes fields into bytes at given offsets, growing the vector as needed. */
class ByteWriter {
public:
    std::vector<uint8_t> bytes;

    void Reserve(size_t size)
    {
        if (bytes.size() < size)
            bytes.resize(size, 0);
    }
    void U8(size_t at, uint32_t v)
    {
        Reserve(at + 1);
        bytes[at] = (uint8_t)v;
    }
    void U16(size_t at, uint32_t v)
    {
        Reserve(at + 2);
        bytes[at] = (uint8_t)v;
        bytes[at + 1] = (uint8_t)(v >> 8);
    }
    void U32(size_t at, uint32_t v)
    {
        Reserve(at + 4);
        for (int i = 0; i < 4; i++)
            bytes[at + i] = (uint8_t)(v >> (8 * i));
    }
    void F32(size_t at, float f)
    {
        uint32_t v;
        memcpy(&v, &f, 4);
        U32(at, v);
    }
    /** A text in a field of size bytes (cut to fit, zero-filled). */
    void Text(size_t at, const std::string &text, size_t size)
    {
        Reserve(at + size);
        for (size_t i = 0; i < size; i++)
            bytes[at + i] = i < text.size() ? (uint8_t)text[i] : 0;
    }
    void Bytes(size_t at, const void *data, size_t size)
    {
        Reserve(at + size);
        if (size)
            memcpy(&bytes[at], data, size);
    }
};
