/** @file test_png.h Test pictures: a PNG of stored (uncompressed) deflate blocks, written beside the test results. */
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

/** A PNG of stored (uncompressed) deflate blocks: enough for a test picture. */
inline void WritePng(const char *path, const std::vector<uint32_t> &argb, uint32_t w, uint32_t h)
{
    /* Bitwise CRC-32, low bit first: 0u - (c & 1) is all ones when the low bit is set, so the
       polynomial is applied just then. from lets the caller leave out the bytes before a chunk's
       type. */
    auto crc = [](const std::vector<uint8_t> &d, size_t from) {
        uint32_t c = 0xFFFFFFFFu;
        for (size_t i = from; i < d.size(); i++) {
            c ^= d[i];
            for (int k = 0; k < 8; k++)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
        }
        return ~c;
    };
    auto be32 = [](std::vector<uint8_t> &d, uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            d.push_back((uint8_t)(v >> s));
    };
    /* The length counts the body alone, while the CRC covers type and body, so start is taken
       after the length is written. */
    auto chunk = [&](std::vector<uint8_t> &out, const char *type, const std::vector<uint8_t> &body) {
        be32(out, (uint32_t)body.size());
        size_t start = out.size();
        out.insert(out.end(), type, type + 4);
        out.insert(out.end(), body.begin(), body.end());
        be32(out, crc(out, start));
    };
    std::vector<uint8_t> raw;
    for (uint32_t y = 0; y < h; y++) {
        /* Each row begins with its filter type; 0 means the samples stand as they are. */
        raw.push_back(0);
        for (uint32_t x = 0; x < w; x++) {
            uint32_t p = argb[y * w + x];
            raw.push_back((uint8_t)(p >> 16));
            raw.push_back((uint8_t)(p >> 8));
            raw.push_back((uint8_t)p);
        }
    }
    std::vector<uint8_t> z = {0x78, 0x01};
    /* A stored block holds its length in 16 bits, so 100000 bytes become blocks of 65535 and
       34465. Just the last has the final flag. */
    for (size_t at = 0; at < raw.size(); at += 65535) {
        size_t n = std::min<size_t>(65535, raw.size() - at);
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.push_back((uint8_t)n), z.push_back((uint8_t)(n >> 8));
        /* The length is followed by its ones' complement, which a decoder checks. */
        z.push_back((uint8_t)~n), z.push_back((uint8_t)(~n >> 8));
        z.insert(z.end(), raw.begin() + (long)at, raw.begin() + (long)(at + n));
    }
    /* Adler-32 runs over the raw rows, not over the block headers. */
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw)
        a = (a + v) % 65521, b = (b + a) % 65521;
    be32(z, b << 16 | a);
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, header;
    be32(header, w), be32(header, h);
    /* 8 bits a sample, colour type 2 (RGB, so alpha is dropped above), then standard compression
       and filtering, no interlace. */
    header.insert(header.end(), {8, 2, 0, 0, 0});
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", z);
    chunk(out, "IEND", {});
    if (FILE *f = std::fopen(path, "wb")) {
        std::fwrite(out.data(), 1, out.size(), f);
        std::fclose(f);
    }
}
