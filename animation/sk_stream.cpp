/** @file sk_stream.cpp Reading and writing streams of the animation library, and the file streams. */
#include "animation/sk_stream.h"

#include "animation/sk_error.h"
#include "engine/core/mk_files.h"
#include "engine/core/mk_memory.h"
#include "platform/files/files.h"

#include <cstdio>
#include <cstring>
#include <string>

// Turns typed values into little-endian bytes and back, and supplies the file streams that carry
// those bytes. The typed calls rest on the virtual ReadBytes and WriteBytes, so another kind of
// stream needs only those and the state queries. A process-wide flag picks the source when a
// reading stream is constructed, and the stream keeps that choice for life. Failure is sticky in
// both directions: a short read closes the reader, and a failed write makes the writer's Close
// discard its output.
static int sk_engine_file_mode;

void SkSetEngineFileMode(int on)
{
    sk_engine_file_mode = on ? 1 : 0;
}

int SkGetEngineFileMode()
{
    return sk_engine_file_mode;
}

/* ---- Typed reads and writes ------------------------------------------------------------------ */

bool SkReadStream::ReadU32(uint32_t &value)
{
    unsigned char b[4];
    if (!ReadBytes(b, 4))
        return false;
    // The bytes 2A 01 00 00 give 0x12A, or 298, on a host of either byte order.
    value = (uint32_t)b[0] | (uint32_t)b[1] << 8 | (uint32_t)b[2] << 16 | (uint32_t)b[3] << 24;
    return true;
}

bool SkReadStream::ReadInt(int32_t &value)
{
    uint32_t u;
    if (!ReadU32(u))
        return false;
    value = (int32_t)u;
    return true;
}

bool SkReadStream::ReadFloat(float &value)
{
    uint32_t u;
    if (!ReadU32(u))
        return false;
    memcpy(&value, &u, 4);
    return true;
}

bool SkReadStream::ReadBlock(void *buffer, uint32_t capacity, uint32_t &n)
{
    if (!ReadU32(n))
        return false;
    // Refused before a byte reaches buffer. The length itself has been consumed, so the stream no
    // longer stands at the start of the block.
    if (n > capacity) {
        SK_ERROR(SK_ERROR_FORMAT, "block longer than its buffer");
        return false;
    }
    return ReadBytes(buffer, n);
}

bool SkReadStream::ReadQuat(SkRotQuat &q)
{
    return ReadFloat(q.x) && ReadFloat(q.y) && ReadFloat(q.z) && ReadFloat(q.w);
}

bool SkReadStream::ReadVec(SkVec3 &v)
{
    float unused;
    // The fourth float must be consumed even though it is dropped, or the next field would start 4
    // bytes early.
    return ReadFloat(v.x) && ReadFloat(v.y) && ReadFloat(v.z) && ReadFloat(unused);
}

bool SkWriteStream::WriteU32(uint32_t value)
{
    unsigned char b[4] = {(unsigned char)value, (unsigned char)(value >> 8), (unsigned char)(value >> 16),
                          (unsigned char)(value >> 24)};
    if (!IsOpen()) {
        SK_ERROR(SK_ERROR_INVALID_HANDLE, "stream not open");
        return false;
    }
    if (!WriteBytes(b, 4)) {
        SK_ERROR(SK_ERROR_WRITE_FILE, "");
        return false;
    }
    return true;
}

bool SkWriteStream::WriteInt(int32_t value)
{
    return WriteU32((uint32_t)value);
}

bool SkWriteStream::WriteFloat(float value)
{
    uint32_t u;
    memcpy(&u, &value, 4);
    return WriteU32(u);
}

bool SkWriteStream::WriteString(const char *text)
{
    // The text "hip" is stored as the length 4 followed by 4 bytes, 8 in all.
    uint32_t n = (uint32_t)strlen(text) + 1;
    if (!WriteU32(n))
        return false;
    if (!WriteBytes(text, n)) {
        SK_ERROR(SK_ERROR_WRITE_FILE, text);
        return false;
    }
    return true;
}

bool SkWriteStream::WriteQuat(const SkRotQuat &q)
{
    return WriteFloat(q.x) && WriteFloat(q.y) && WriteFloat(q.z) && WriteFloat(q.w);
}

bool SkWriteStream::WriteVec(const SkVec3 &v)
{
    return WriteFloat(v.x) && WriteFloat(v.y) && WriteFloat(v.z) && WriteFloat(0.0f);
}

/* ---- SkPlatformPC ---------------------------------------------------------------------------- */

SkPlatformPC::SkPlatformPC(const char *name) : engineMode(sk_engine_file_mode), handle(0), file(0), size(0), position(0)
{
    snprintf(fileName, sizeof fileName, "%s", name ? name : "");
    if (engineMode) {
        handle = MKSFileOpen(fileName);
        // The returned size doubles as the open flag, so a result of 0 counts as not open.
        size = handle;
    } else {
        file = FilesOpen(fileName, "rb");
        if (file && fseek(file, 0, SEEK_END) == 0) {
            long end = ftell(file);
            size = end > 0 && end <= (long)UINT32_MAX ? (uint32_t)end : 0;
            fseek(file, 0, SEEK_SET);
        }
    }
    if (!IsOpen())
        SK_ERROR(SK_ERROR_FILE_NOT_FOUND, fileName);
}

SkPlatformPC::~SkPlatformPC()
{
    Close();
}

void SkPlatformPC::Close()
{
    // MKSFileClose takes no handle, so the test on handle keeps a repeated Close, such as the
    // destructor's after a short read, from closing a file another stream has opened since.
    if (engineMode && handle)
        MKSFileClose();
    if (file)
        fclose(file);
    handle = 0;
    file = 0;
}

bool SkPlatformPC::IsOpen() const
{
    return engineMode ? handle != 0 : file != 0;
}

int64_t SkPlatformPC::Remaining() const
{
    return IsOpen() ? (int64_t)size - position : 0;
}

bool SkPlatformPC::ReadBytes(void *buffer, uint32_t n)
{
    if (!IsOpen())
        return false;
    if (n == 0)
        return true;
    uint32_t got = engineMode ? MKSFileRead(buffer, n) : (uint32_t)fread(buffer, 1, n, file);
    // Bytes of a short read are counted too, and they may already be in buffer when the call
    // returns false.
    position += got;
    if (got != n) {
        Close();
        return false;
    }
    return true;
}

bool SkPlatformPC::ReadWhole(void **out_buffer, uint32_t *out_size)
{
    *out_buffer = 0;
    *out_size = 0;
    // Counts from the current position, so after earlier reads only the rest is returned. The
    // caller receives the block and must free it with XFree.
    int64_t left = Remaining();
    if (left <= 0)
        return false;
    void *block = XAlloc((size_t)left);
    if (!block) {
        SK_ERROR(SK_ERROR_MEMORY, fileName);
        return false;
    }
    if (!ReadBytes(block, (uint32_t)left)) {
        XFree(block);
        SK_ERROR(SK_ERROR_READ_FILE, fileName);
        return false;
    }
    *out_buffer = block;
    *out_size = (uint32_t)left;
    return true;
}

/* ---- SkPlatformPCWriter ---------------------------------------------------------------------- */

SkPlatformPCWriter::SkPlatformPCWriter(const char *name) : file(0), failed(0)
{
    snprintf(fileName, sizeof fileName, "%s", name ? name : "");
    // Written under a temporary name and given its own at close (FilesOpen).
    file = FilesOpen(fileName, "wb");
    if (!file)
        SK_ERROR(SK_ERROR_CREATE_FILE, fileName);
}

SkPlatformPCWriter::~SkPlatformPCWriter()
{
    Close();
}

bool SkPlatformPCWriter::WriteBytes(const void *data, uint32_t n)
{
    if (!file)
        return false;
    if (n && fwrite(data, 1, n, file) != n) {
        // Stays set even if later writes succeed, so a file with a gap never replaces the old one.
        failed = 1;
        return false;
    }
    return true;
}

// The destructor ignores this result, so a caller that must know whether the file was saved calls
// Close itself. A second call returns false without recording an error, because file is already 0.
bool SkPlatformPCWriter::Close()
{
    if (!file)
        return false;
    bool bad = failed != 0;
    if (bad)
        FilesDiscard(file);
    else
        bad = FilesCommit(file) != 0;
    file = 0;
    if (bad) {
        SK_ERROR(SK_ERROR_WRITE_FILE, fileName);
        return false;
    }
    return true;
}
