/** @file sk_error.h The animation library's last-error record.
 *
 * The library never shows a message: every failing operation records a code, the reporting
 * module and line and a text (usually the file name or argument concerned), then returns false,
 * null or -1. Callers that care read the record; the engine's character layer logs instead.
 */
#pragma once

#include <cstdint>

enum {
    SK_ERROR_NONE = 0,
    SK_ERROR_INTERNAL = 1,
    SK_ERROR_INVALID_HANDLE = 2,
    SK_ERROR_MEMORY = 3,
    SK_ERROR_FILE_NOT_FOUND = 4,
    SK_ERROR_FORMAT = 5,
    SK_ERROR_PARSER = 6,
    SK_ERROR_INDEX = 7,
    SK_ERROR_NO_DOCUMENT = 8,
    SK_ERROR_DURATION = 9,
    SK_ERROR_BONE_NOT_FOUND = 10,
    SK_ERROR_ATTRIBUTE = 11,
    SK_ERROR_KEYFRAMES = 12,
    SK_ERROR_ANIMATION_TYPE = 13,
    SK_ERROR_CREATE_FILE = 14,
    SK_ERROR_WRITE_FILE = 15,
    SK_ERROR_VERSION = 16,
    SK_ERROR_NO_MESH = 17,
    SK_ERROR_READ_FILE = 18,
    SK_ERROR_COUNT = 19,
};

#define SK_ERROR_TEXT_SIZE 256

/** The process's last error. */
struct SkErrorState {
    int32_t code;                  ///< SK_ERROR_*
    char file[SK_ERROR_TEXT_SIZE]; ///< reporting module
    int32_t line;                  ///< source line
    char text[SK_ERROR_TEXT_SIZE]; ///< name or argument concerned

    /** Records an error; a code of SK_ERROR_COUNT or more is stored as SK_ERROR_INTERNAL. */
    static void SetError(int code, const char *module, int line, const char *text = "");
    static int GetCode();
    /** Returns the text of the current code. */
    static const char *GetCodeText();
    static const char *GetFile();
    static int GetLine();
    static const char *GetText();
    /** Back to SK_ERROR_NONE. */
    static void Clear();
};

/** Records an error with the calling source file's name and line. */
#define SK_ERROR(code, text) SkErrorState::SetError((code), __FILE_NAME__, __LINE__, (text))
