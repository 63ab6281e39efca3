/** @file sk_memory_stream.h Streams over bytes in memory, for tests and fuzz targets. */
#pragma once

#include "animation/sk_stream.h"
#include "engine/core/mk_memory.h"

#include <cstring>
#include <vector>

/** Reads from a byte vector; a short read closes it, as a file stream does. */
class SkMemoryReadStream : public SkReadStream {
public:
    explicit SkMemoryReadStream(const std::vector<uint8_t> &bytes) : data(bytes) {}
    SkMemoryReadStream(const uint8_t *bytes, size_t n) : data(bytes, bytes + n) {}
    bool ReadWhole(void **out, uint32_t *size) override
    {
        *out = 0;
        *size = 0;
        size_t left = open ? data.size() - at : 0;
        if (!left || !(*out = XAlloc(left)))
            return false;
        memcpy(*out, data.data() + at, left);
        at = data.size();
        *size = (uint32_t)left;
        return true;
    }
    bool ReadBytes(void *buffer, uint32_t n) override
    {
        if (!open)
            return false;
        if (n > data.size() - at) {
            open = false;
            return false;
        }
        if (n)
            memcpy(buffer, data.data() + at, n);
        at += n;
        return true;
    }
    bool IsOpen() const override { return open; }
    int64_t Remaining() const override { return open ? (int64_t)(data.size() - at) : 0; }

    std::vector<uint8_t> data; ///< the bytes
    size_t at = 0;             ///< read position
    bool open = true;          ///< no short read yet
};

/** Collects written bytes. */
class SkMemoryWriteStream : public SkWriteStream {
public:
    bool WriteBytes(const void *p, uint32_t n) override
    {
        const uint8_t *b = (const uint8_t *)p;
        data.insert(data.end(), b, b + n);
        return true;
    }
    bool IsOpen() const override { return true; }

    std::vector<uint8_t> data; ///< bytes written
};
