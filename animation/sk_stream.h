/** @file sk_stream.h Reading and writing streams of the animation library, and the file streams.
 *
 * Files are little-endian and are read field by field: the typed reads are built on ReadBytes
 * and decode the bytes themselves, so nothing depends on the host's layout. Every read and write
 * checks that the stream is open first; a short read closes the stream, so a reader that goes on
 * after a failure fails again instead of reading stale data.
 *
 * The file streams open names in one of two modes chosen for the whole process: through the
 * engine file layer (packed data first, one file at a time), which the engine's character layer
 * switches on, or as plain data files below the working folder.
 */
#pragma once

#include "animation/sk_maths.h"

#include <cstdint>
#include <cstdio>

#define SK_FILE_NAME_SIZE 256

/** A stream the library reads from. */
class SkReadStream {
public:
    virtual ~SkReadStream() = default;
    /** Reads all that is left into a new XAlloc block; false when nothing could be read. */
    virtual bool ReadWhole(void **out_buffer, uint32_t *out_size) = 0;
    /** Reads n bytes; a short read closes the stream. */
    virtual bool ReadBytes(void *buffer, uint32_t n) = 0;
    virtual bool IsOpen() const = 0;
    /** Returns the bytes left, or -1 when the stream cannot tell. */
    virtual int64_t Remaining() const = 0;

    bool ReadFloat(float &value);
    bool ReadInt(int32_t &value);
    bool ReadU32(uint32_t &value);
    /** Reads a u32 length n, then n bytes into buffer; refuses a length above capacity. */
    bool ReadBlock(void *buffer, uint32_t capacity, uint32_t &n);
    /** Reads x, y, z, w. */
    bool ReadQuat(SkRotQuat &q);
    /** Reads four floats and keeps the first three. */
    bool ReadVec(SkVec3 &v);
};

/** A stream the library writes to. */
class SkWriteStream {
public:
    virtual ~SkWriteStream() = default;
    virtual bool WriteBytes(const void *data, uint32_t n) = 0;
    virtual bool IsOpen() const = 0;

    bool WriteFloat(float value);
    bool WriteInt(int32_t value);
    /** Writes a u32 length including the terminating zero, then the text and its zero. */
    bool WriteString(const char *text);
    bool WriteU32(uint32_t value);
    bool WriteQuat(const SkRotQuat &q);
    /** Writes x, y, z and a fourth float 0. */
    bool WriteVec(const SkVec3 &v);
};

/** Turns the engine-file mode of the file streams on or off for the whole process. */
void SkSetEngineFileMode(int on);
int SkGetEngineFileMode();

/** A file opened for reading. */
class SkPlatformPC : public SkReadStream {
public:
    /** Opens name; a failure records SK_ERROR_FILE_NOT_FOUND with the name. */
    explicit SkPlatformPC(const char *name);
    ~SkPlatformPC() override;
    bool ReadWhole(void **out_buffer, uint32_t *out_size) override;
    bool ReadBytes(void *buffer, uint32_t n) override;
    bool IsOpen() const override;
    int64_t Remaining() const override;
    /** Returns the file's size in bytes (0 when not open). */
    uint32_t Size() const { return size; }
    void Close();

    char fileName[SK_FILE_NAME_SIZE]; ///< name as given

private:
    int engineMode;    ///< opened through the engine file layer
    uint32_t handle;   ///< engine mode: the size MKSFileOpen returned, 0 when closed
    FILE *file;        ///< plain mode: the open file, 0 when closed
    uint32_t size;     ///< bytes in the file
    uint32_t position; ///< bytes read so far
};

/** A file written through a temporary file that replaces the named one when closed intact. */
class SkPlatformPCWriter : public SkWriteStream {
public:
    /** Creates the temporary file; a failure records SK_ERROR_CREATE_FILE with the name. */
    explicit SkPlatformPCWriter(const char *name);
    /** Closes the file (see Close). */
    ~SkPlatformPCWriter() override;
    bool WriteBytes(const void *data, uint32_t n) override;
    bool IsOpen() const override { return file != 0; }
    /** Closes the file and renames it over the named one; false when any write failed (the
     *  temporary file is then removed and the old file kept). */
    bool Close();

    char fileName[SK_FILE_NAME_SIZE]; ///< name as given

private:
    FILE *file; ///< the temporary file
    int failed; ///< a write failed
};
