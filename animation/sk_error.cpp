/** @file sk_error.cpp The animation library's last-error record. */
#include "animation/sk_error.h"

#include <cstdio>

// Keeps one error record in static storage that each new error overwrites, so callers must read it
// before the next failure. SetError fills it, the getters read it back, and Clear records the
// no-error code through the same path.
static SkErrorState sk_error;

// Indexed by error code, so the order must follow the SK_ERROR_* values.
static const char *const sk_error_texts[SK_ERROR_COUNT] = {
    "No error found",
    "Internal error",
    "Invalid handle as argument",
    "Memory allocation failed",
    "File not found",
    "Invalid file format",
    "Parser failed to process file",
    "Building of the index failed",
    "There is no document to parse",
    "The duration of the animation is invalid",
    "Bone not found",
    "Invalid attribute value",
    "Invalid number of keyframes",
    "Invalid animation type",
    "Failed to create file",
    "Failed to write to file",
    "Incompatible file version",
    "No mesh attached to the model",
    "Failed to read from file",
};

void SkErrorState::SetError(int code, const char *module, int line, const char *text)
{
    // Negative codes become SK_ERROR_INTERNAL too, which keeps the table lookup in range.
    sk_error.code = code >= 0 && code < SK_ERROR_COUNT ? code : SK_ERROR_INTERNAL;
    // Both strings are copied and cut to 255 characters, so the caller's buffers need not outlive
    // the call.
    snprintf(sk_error.file, sizeof sk_error.file, "%s", module ? module : "");
    snprintf(sk_error.text, sizeof sk_error.text, "%s", text ? text : "");
    sk_error.line = line;
}

int SkErrorState::GetCode()
{
    return sk_error.code;
}

const char *SkErrorState::GetCodeText()
{
    if (sk_error.code < 0 || sk_error.code >= SK_ERROR_COUNT)
        return "Unknown error";
    return sk_error_texts[sk_error.code];
}

const char *SkErrorState::GetFile()
{
    return sk_error.file;
}

int SkErrorState::GetLine()
{
    return sk_error.line;
}

const char *SkErrorState::GetText()
{
    return sk_error.text;
}

void SkErrorState::Clear()
{
    SetError(SK_ERROR_NONE, "", 0, "");
}
