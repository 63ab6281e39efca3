/** @file mk_capture.h Screenshots as numbered BMP files and video capture to numbered AVI files. */
#pragma once

#include <cstdint>

struct PlatAviWriter;
struct MKAviWriter;

/** Capacity of a formed screenshot or video file name, terminator included. */
constexpr int MK_GRAB_NAME_SIZE = 128;
/** Bytes of the BMP file and information headers before a screenshot's pixels. */
constexpr uint32_t MK_BMP_HEADER_SIZE = 54;

/** Reads the screen (width x height, 0xAARRGGBB words, top row first); 1 when read. */
typedef int (*MKGrabPixelSource)(uint32_t width, uint32_t height, uint32_t *argb);
/** Installs the pixel source of the grabs; null restores the device's back buffer. */
void MKScreenGrabSetPixelSource(MKGrabPixelSource source);

/** Serves a screenshot request (MKScreenGrabMode) or, while a capture runs, appends one video frame.
 *  Called by the frame once, before the present; returns at once when neither is asked for. */
void MKScreenGrab();

/** Starts a capture to the first free "vv%3.3d.avi" of the video folder, or stops the running one. */
void MKVideoCaptureToggle();
/** Ends a running capture, closing its file (shut-down). */
void MKVideoCaptureStop();
/** 1 while a capture runs. */
int MKVideoCaptureRunning();
/** The running capture's writer, null when none. */
MKAviWriter *MKVideoCaptureWriter();

/** The numbers the next name searches start from (never reset while the program runs). */
extern uint32_t MKScreenshotCounter;
extern uint32_t MKVideoCounter;

/** Forgets the counters and the grab buffer and stops a capture (tests). */
void MKScreenGrabReset();

/** One capture's file: the frame format and the platform writer behind it. */
struct MKAviWriter {
    char fileName[256];    ///< data name of the file
    uint32_t frameRate;    ///< frames per second
    uint8_t format[40];    ///< the frame's bitmap information header
    uint32_t frameCounter; ///< index of the next frame
    PlatAviWriter *file;   ///< the open file, null when none
};

/** A new writer: "Untitled.avi", 30 frames per second, format cleared. */
MKAviWriter *MKAviWriterCreate();
/** Frees a writer (close it first). */
void MKAviWriterDestroy(MKAviWriter *writer);
/** Sets the frame format to 24-bit frames of the size given, each rounded down to a multiple of 4. */
void MKAviSetFrameSize(MKAviWriter *writer, int width, int height);
/** Copies a caller's 40-byte bitmap information header into the frame format. */
void MKAviSetFormat(MKAviWriter *writer, const uint8_t *format);
/** Frame width, height and image size in bytes of the format. */
uint32_t MKAviFrameWidth(const MKAviWriter *writer);
uint32_t MKAviFrameHeight(const MKAviWriter *writer);
uint32_t MKAviImageSize(const MKAviWriter *writer);
/** Creates the file and its stream. Returns 1 when ready, else 0. */
int MKAviOpen(MKAviWriter *writer);
/** Appends one frame of image-size bytes. Returns 1 when written, 0 when the write failed, -1 when the
 *  frame would take the file past its size limit (nothing written). */
int MKAviWriteFrame(MKAviWriter *writer, const void *pixels);
/** Closes the file (sizes and index written). Returns 1. */
int MKAviClose(MKAviWriter *writer);

/** Store a value as bytes, low byte first. */
void MKStoreU32LE(uint8_t *bytes, uint32_t value);
void MKStoreU16LE(uint8_t *bytes, uint32_t value);
/** Does nothing. */
void MKAviEmptyEntry();
