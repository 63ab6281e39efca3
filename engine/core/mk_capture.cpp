/** @file mk_capture.cpp Screenshots and video capture.
 *
 * Both read the back buffer, the picture the last frame drew, at the screen size: the device keeps it as
 * a framebuffer of exactly that size, so there is no window placement to account for and nothing to read
 * outside it. A screenshot is a 24-bit BMP stored bottom row first with each row padded to whole 4-byte
 * words, as BMP readers expect at any width. A video frame is the same picture cut to the frame size of
 * the capture (both sides rounded down to multiples of 4): the bottom rows and left columns are kept, so
 * a frame shorter than the screen loses its top rows.
 *
 * File names are found by probing: the counter rises past every file that already exists and stays at
 * the free number, so the next search starts there. A name that would not fit its 128 characters is
 * refused with a log line rather than cut to a different name.
 *
 * The time a grab takes is not game time: the game tick is put back to where it stood when the grab
 * began. While a capture runs the frame steps the tick by hand instead, so the video advances a fixed
 * step per frame however slowly the frames are written.
 *
 * A capture ends by itself, logged, when a frame cannot be written or when the next frame would take the
 * file past the 2 GiB that a plain RIFF AVI can describe; either way the file is closed whole.
 */
#include "engine/core/mk_capture.h"

#include "engine/core/mk_bytes.h"
#include "engine/core/mk_device.h"
#include "engine/core/mk_frame.h"
#include "engine/core/mk_log.h"
#include "engine/core/mk_main.h"
#include "engine/core/mk_memory.h"
#include "engine/core/mk_tick.h"
#include "platform/files/files.h"
#include "platform/video/plat_video.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

uint32_t MKScreenshotCounter;
uint32_t MKVideoCounter;

static const uint32_t MK_CAPTURE_RATE = 30;
static const uint32_t MK_BMP_PIXELS_PER_METRE = 3780;

static struct {
    uint8_t *buffer;            ///< grab buffer: BMP header and pixels, or a video frame from byte 0
    uint32_t width, height;     ///< screen size when the buffer was made
    std::vector<uint32_t> read; ///< the pixels as read, top row first
    MKAviWriter *writer;        ///< the running capture, null when none
} grab;

static int MKGrabBackBuffer(uint32_t width, uint32_t height, uint32_t *argb)
{
    if (!g_pD3DDevice)
        return 0;
    GfxSurface *back = nullptr, *target = nullptr, *depth = nullptr;
    if (g_pD3DDevice->GetBackBuffer(0, 0, &back) != GFX_OK)
        return 0;
    int ok;
    if (g_pD3DDevice->GetRenderTarget(&target) == GFX_OK && target == back) {
        ok = g_pD3DDevice->ReadPixels(0, 0, width, height, argb) == GFX_OK;
    } else {
        // Another target is bound (a reflection or shadow pass left it): read the back buffer and put
        // the target, its depth and the viewport back as they were.
        GfxViewport viewport;
        g_pD3DDevice->GetViewport(&viewport);
        g_pD3DDevice->GetDepthStencilSurface(&depth);
        ok = g_pD3DDevice->SetRenderTarget(back, depth) == GFX_OK &&
             g_pD3DDevice->ReadPixels(0, 0, width, height, argb) == GFX_OK;
        if (target)
            g_pD3DDevice->SetRenderTarget(target, depth);
        g_pD3DDevice->SetViewport(&viewport);
    }
    if (depth)
        depth->Release();
    if (target)
        target->Release();
    back->Release();
    return ok;
}

static MKGrabPixelSource grab_source = MKGrabBackBuffer;

void MKScreenGrabSetPixelSource(MKGrabPixelSource source)
{
    grab_source = source ? source : MKGrabBackBuffer;
}

void MKStoreU32LE(uint8_t *bytes, uint32_t value)
{
    MKPutU32(bytes, 0, value);
}

void MKStoreU16LE(uint8_t *bytes, uint32_t value)
{
    bytes[0] = (uint8_t)value;
    bytes[1] = (uint8_t)(value >> 8);
}

void MKAviEmptyEntry()
{}

static uint32_t MKBmpRowBytes(uint32_t width)
{
    return (width * 3 + 3) & ~3u;
}

/** Makes the grab buffer at the first grab. Returns 0 when the screen has no size or memory is short. */
static int MKGrabBufferReady()
{
    if (grab.buffer)
        return 1;
    uint32_t width = (uint32_t)g_mkDevice.screenWidth, height = (uint32_t)g_mkDevice.screenHeight;
    if (width == 0 || height == 0)
        return 0;
    size_t size = (size_t)MKBmpRowBytes(width) * height + MK_BMP_HEADER_SIZE;
    grab.buffer = (uint8_t *)XAlloc(size);
    if (!grab.buffer)
        return 0;
    memset(grab.buffer, 0, size);
    grab.width = width;
    grab.height = height;
    grab.read.assign((size_t)width * height, 0);
    return 1;
}

/** Copies columns [0, width) of the bottom height rows of the screen into rows of row bytes, bottom
 *  row first, as blue, green, red. */
static void MKGrabStore(uint8_t *out, uint32_t width, uint32_t height, uint32_t row)
{
    for (uint32_t k = 0; k < height; k++) {
        const uint32_t *source = &grab.read[(size_t)(grab.height - 1 - k) * grab.width];
        uint8_t *p = out + (size_t)k * row;
        for (uint32_t x = 0; x < width; x++) {
            uint32_t c = source[x];
            p[3 * x + 0] = (uint8_t)c;
            p[3 * x + 1] = (uint8_t)(c >> 8);
            p[3 * x + 2] = (uint8_t)(c >> 16);
        }
        memset(p + 3 * width, 0, row - 3 * width);
    }
}

/** Forms folder\<prefix><number><suffix> with the first number from counter on whose file does not
 *  exist; the counter stays there. Returns 0 when a name does not fit (logged). */
static int MKGrabFreeName(char name[MK_GRAB_NAME_SIZE], const char *folder, const char *format, uint32_t *counter)
{
    for (;;) {
        char file[32];
        snprintf(file, sizeof(file), format, *counter);
        int n = snprintf(name, MK_GRAB_NAME_SIZE, "%s\\%s", folder, file);
        if (n < 0 || n >= MK_GRAB_NAME_SIZE) {
            MKPrintf(3, "Screen grab name too long in folder %s\n", folder);
            return 0;
        }
        // Looked at, not opened: an open would wait on a FIFO of that name.
        std::string path;
        if (!FilesResolve(name, 1, path) || FilesPathFree(path.c_str()))
            return 1;
        (*counter)++;
    }
}

static void MKGrabScreenshot()
{
    if (!MKGrabBufferReady())
        return;
    uint32_t tick = MKGameTick();
    if (MKScreenGrabMode == 1)
        MKScreenGrabMode = 0;
    uint32_t row = MKBmpRowBytes(grab.width), image = row * grab.height;
    if (!grab_source(grab.width, grab.height, grab.read.data())) {
        MKPrintf(3, "Screen grab could not read the screen\n");
        MKSetGameTick(tick);
        return;
    }
    uint8_t *h = grab.buffer;
    memset(h, 0, MK_BMP_HEADER_SIZE);
    h[0] = 'B';
    h[1] = 'M';
    MKStoreU32LE(h + 2, image + MK_BMP_HEADER_SIZE);
    MKStoreU32LE(h + 10, MK_BMP_HEADER_SIZE);
    MKStoreU32LE(h + 14, 40);
    MKStoreU32LE(h + 18, grab.width);
    MKStoreU32LE(h + 22, grab.height);
    MKStoreU16LE(h + 26, 1);
    MKStoreU16LE(h + 28, 24);
    MKStoreU32LE(h + 34, image);
    MKStoreU32LE(h + 38, MK_BMP_PIXELS_PER_METRE);
    MKStoreU32LE(h + 42, MK_BMP_PIXELS_PER_METRE);
    MKGrabStore(h + MK_BMP_HEADER_SIZE, grab.width, grab.height, row);

    char name[MK_GRAB_NAME_SIZE];
    if (MKGrabFreeName(name, MKScreenshotFolderName, "ss%6.6u.bmp", &MKScreenshotCounter)) {
        FILE *f = FilesOpen(name, "wb");
        if (!f) {
            MKPrintf(3, "Can't open screen grab file %s for writing!!\n", name);
        } else {
            size_t size = (size_t)image + MK_BMP_HEADER_SIZE;
            int good = fwrite(grab.buffer, 1, size, f) == size;
            good = fclose(f) == 0 && good;
            if (!good)
                MKPrintf(3, "Screen grab file %s could not be written\n", name);
        }
    }
    MKSetGameTick(tick);
}

static void MKGrabVideoFrame()
{
    if (!MKGrabBufferReady())
        return;
    uint32_t tick = MKGameTick();
    MKAviWriter *writer = grab.writer;
    uint32_t width = MKAviFrameWidth(writer), height = MKAviFrameHeight(writer);
    int result = 0;
    if (width <= grab.width && height <= grab.height && grab_source(grab.width, grab.height, grab.read.data())) {
        MKGrabStore(grab.buffer, width, height, width * 3);
        result = MKAviWriteFrame(writer, grab.buffer);
    }
    if (result == 0) {
        MKPrintf(3, "Unable to write data to stream %s: the capture ends\n", writer->fileName);
        MKVideoCaptureStop();
    } else if (result < 0) {
        MKPrintf(3, "Video capture %s ends: another frame would take it past 2 GiB\n", writer->fileName);
        MKVideoCaptureStop();
    }
    MKSetGameTick(tick);
}

void MKScreenGrab()
{
    if (MKScreenGrabMode)
        MKGrabScreenshot();
    else if (grab.writer)
        MKGrabVideoFrame();
}

int MKVideoCaptureRunning()
{
    return grab.writer != nullptr;
}

MKAviWriter *MKVideoCaptureWriter()
{
    return grab.writer;
}

void MKVideoCaptureStop()
{
    if (!grab.writer)
        return;
    MKAviClose(grab.writer);
    MKAviWriterDestroy(grab.writer);
    grab.writer = nullptr;
}

void MKVideoCaptureToggle()
{
    if (grab.writer) {
        MKVideoCaptureStop();
        return;
    }
    char name[MK_GRAB_NAME_SIZE];
    if (!MKGrabFreeName(name, MKVideoFolderName, "vv%3.3u.avi", &MKVideoCounter))
        return;
    MKAviWriter *writer = MKAviWriterCreate();
    snprintf(writer->fileName, sizeof(writer->fileName), "%s", name);
    writer->frameRate = MK_CAPTURE_RATE;
    MKAviSetFrameSize(writer, (int)g_mkDevice.screenWidth, (int)g_mkDevice.screenHeight);
    if (!MKAviOpen(writer)) {
        MKPrintf(3, "Can't open video capture file %s\n", name);
        MKAviWriterDestroy(writer);
        return;
    }
    grab.writer = writer;
}

void MKScreenGrabReset()
{
    MKVideoCaptureStop();
    if (grab.buffer)
        XFree(grab.buffer);
    grab.buffer = nullptr;
    grab.width = grab.height = 0;
    grab.read.clear();
    MKScreenshotCounter = MKVideoCounter = 0;
    grab_source = MKGrabBackBuffer;
}

MKAviWriter *MKAviWriterCreate()
{
    MKAviWriter *writer = new MKAviWriter{};
    snprintf(writer->fileName, sizeof(writer->fileName), "Untitled.avi");
    writer->frameRate = MK_CAPTURE_RATE;
    return writer;
}

void MKAviWriterDestroy(MKAviWriter *writer)
{
    delete writer;
}

void MKAviSetFrameSize(MKAviWriter *writer, int width, int height)
{
    uint32_t w = width > 0 ? (uint32_t)width & ~3u : 0, h = height > 0 ? (uint32_t)height & ~3u : 0;
    memset(writer->format, 0, sizeof(writer->format));
    MKStoreU32LE(writer->format, 40);
    MKStoreU32LE(writer->format + 4, w);
    MKStoreU32LE(writer->format + 8, h);
    MKStoreU16LE(writer->format + 12, 1);
    MKStoreU16LE(writer->format + 14, 24);
    MKStoreU32LE(writer->format + 20, ((w * 24 + 31) / 32) * 4 * h);
}

void MKAviSetFormat(MKAviWriter *writer, const uint8_t *format)
{
    memcpy(writer->format, format, sizeof(writer->format));
}

static uint32_t MKFormatWord(const MKAviWriter *writer, int at)
{
    return MKGetU32(writer->format, (size_t)at);
}

uint32_t MKAviFrameWidth(const MKAviWriter *writer)
{
    return MKFormatWord(writer, 4);
}

uint32_t MKAviFrameHeight(const MKAviWriter *writer)
{
    return MKFormatWord(writer, 8);
}

uint32_t MKAviImageSize(const MKAviWriter *writer)
{
    return MKFormatWord(writer, 20);
}

int MKAviOpen(MKAviWriter *writer)
{
    writer->file = PlatAviCreate(writer->fileName, writer->frameRate, writer->format);
    writer->frameCounter = 0;
    return writer->file != nullptr;
}

int MKAviWriteFrame(MKAviWriter *writer, const void *pixels)
{
    int result = PlatAviWriteFrame(writer->file, pixels, MKAviImageSize(writer));
    if (result != PLAT_AVI_FULL)
        writer->frameCounter++;
    return result == PLAT_AVI_WRITTEN ? 1 : result == PLAT_AVI_FULL ? -1 : 0;
}

int MKAviClose(MKAviWriter *writer)
{
    if (writer->file && !PlatAviClose(writer->file))
        MKPrintf(3, "Video capture file %s could not be finished\n", writer->fileName);
    writer->file = nullptr;
    return 1;
}
