/** @file mk_text.cpp Byte-order and text utilities.
 *
 * MKSwapRecord walks a record with a small descriptor language instead of a hand-written swap
 * per structure. A counted field keeps its value so that a later pair can repeat as often as the
 * record itself says; since that count comes from the data, the walk is checked against the
 * record's length and stops rather than running past it.
 */
#include "engine/core/mk_text.h"

#include "engine/core/mk_memory.h"

#include <cstring>

unsigned char *MKSwapBytes(void *bytes, size_t n)
{
    MKSReverseBytes(bytes, n);
    return (unsigned char *)bytes + n;
}

struct SwapWalk {
    unsigned char *start;                   ///< the record
    size_t length;                          ///< its bytes
    size_t at;                              ///< bytes done
    const int16_t *descriptor;              ///< the pairs
    uint32_t variables[MKS_SWAP_VARIABLES]; ///< kept field values
    int next_variable;                      ///< the next free variable
};

static uint32_t FieldValue(const unsigned char *p, int size)
{
    uint32_t value = 0;
    int n = size < 4 ? size : 4;
    memcpy(&value, p, (size_t)n);
    return value;
}

/* Swaps count fields of size bytes; returns 0 when they would pass the record. */
static int SwapFields(SwapWalk &w, uint32_t count, int size)
{
    if ((uint64_t)count * (uint64_t)size > w.length - w.at)
        return 0;
    for (uint32_t i = 0; i < count; i++) {
        if (size > 1)
            MKSReverseBytes(w.start + w.at, (size_t)size);
        w.at += (size_t)size;
    }
    return 1;
}

static int VariableIndex(int count)
{
    return count < -255 ? -(count + 256) : -count;
}

static int SwapGroup(SwapWalk &w, int first_pair, int depth)
{
    if (depth > MKS_SWAP_DEPTH)
        return 0;
    for (int pair = first_pair;; pair++) {
        int count = w.descriptor[2 * pair];
        int size = w.descriptor[2 * pair + 1];
        if (count == 0)
            return 1;
        uint32_t repeat = (uint32_t)count;
        if (count < -255) {
            int index = VariableIndex(count);
            if (index >= MKS_SWAP_VARIABLES)
                return 0;
            repeat = w.variables[index];
        }
        if (size < 0) {
            if (count < 0 && count >= -255)
                return 0;
            for (uint32_t r = 0; r < repeat; r++) {
                size_t before = w.at;
                if (!SwapGroup(w, -size, depth + 1))
                    return 0;
                if (w.at == before)
                    break; /* a group that takes no bytes would only spin */
            }
        } else if (size == 0) {
            return 0;
        } else if (count > 0 || count < -255) {
            if (!SwapFields(w, repeat, size))
                return 0;
        } else {
            int index = count == -1 ? w.next_variable++ : VariableIndex(count);
            if (index >= MKS_SWAP_VARIABLES || (size_t)size > w.length - w.at)
                return 0;
            MKSReverseBytes(w.start + w.at, (size_t)size);
            w.variables[index] = FieldValue(w.start + w.at, size);
            w.at += (size_t)size;
        }
    }
}

unsigned char *MKSwapRecord(void *record, size_t length, const int16_t *descriptor)
{
    SwapWalk w = {};
    w.start = (unsigned char *)record;
    w.length = length;
    w.descriptor = descriptor;
    if (!SwapGroup(w, 0, 0))
        return 0;
    return w.start + w.at;
}

const char *MKSPathFolder(const char *path)
{
    static char folder[MKS_PATH_FOLDER_CAPACITY];
    const char *last = strrchr(path, '\\');
    size_t n = last ? (size_t)(last - path) : 0;
    if (n >= sizeof(folder))
        n = sizeof(folder) - 1;
    memcpy(folder, path, n);
    folder[n] = 0;
    return folder;
}

char *MKIncrementDigits(char *text)
{
    size_t n = strlen(text);
    if (n == 0 || text[n - 1] < '0' || text[n - 1] > '9')
        return 0;
    char *p = text + n - 1;
    for (;;) {
        if (*p != '9') {
            (*p)++;
            return p;
        }
        *p = '0';
        if (p == text || p[-1] < '0' || p[-1] > '9')
            return p;
        p--;
    }
}

int MKIsPrintableString(const char *text, size_t limit)
{
    if (!text)
        return 0;
    size_t n = 0;
    for (const char *p = text; *p; p++, n++) {
        if (n >= limit || (signed char)*p < 32)
            return 0;
    }
    return 1;
}
