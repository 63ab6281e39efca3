/** @file mk_vshader.h The engine's vertex-shader programs: their texts, the table of created
 *  shaders and the rule that picks one for a draw. */
#pragma once

#include <cstdint>

enum {
    MK_VSHADER_FIXED = 11,      ///< programs 0..10 serve special passes
    MK_VSHADER_PROGRAMS = 107,  ///< 11 fixed + 96 composed
    MK_VSHADER_SLOTS = 128,     ///< capacity of the shader table
    MK_VSHADER_TEXT_MAX = 4096, ///< longest program text, with its terminator
};

/** The pick that is not a slot of the table: set the vertex format code itself, so that the draw
 *  goes through fixed function (a format no program reads must not draw with the last program). */
enum { MK_VSHADER_PICK_FORMAT = -2 };

/** Writes the text of composed program 11 + code (code 0..95) into text (MK_VSHADER_TEXT_MAX
 *  bytes) and its declaration into *declaration; returns the text's length, 0 for a bad code. */
int MKVertexShaderCompose(int code, char *text, const uint32_t **declaration);
/** The same for any program 0..106. */
int MKVertexShaderProgramText(int program, char *text, const uint32_t **declaration);

/** What the program choice for a draw depends on. */
struct MKVertexShaderPick {
    uint32_t format;      ///< current vertex format code
    uint32_t slot4Handle; ///< device handle held in slot 4
    int projected;        ///< projected-texture mode is on
    int vertexKind;       ///< 0 rigid, 1 one bone, 2 four bones
    int mappingType;      ///< mapping type of the material being drawn
    int baseStageUsed, secondStageUsed, envStageUsed;
    int pointLights; ///< point lights the last light application loaded
};

/** The slot for a draw (0..106) or MK_VSHADER_PICK_FORMAT. */
int MKVertexShaderPickSlot(const MKVertexShaderPick *pick);

/** Builds and creates programs 0..106 on g_pD3DDevice (software: for software vertex processing);
 *  returns 1. A program that does not assemble is fatal (see g_mkVertexShaderFatal). */
int MKVertexShadersCreate(int software);
/** Deletes every created shader and clears the table. */
void MKVertexShadersRelease();
/** Device handle in a slot, 0 when none. */
uint32_t MKVertexShaderHandle(int slot);
/** Ends the program after a shader failed to assemble; replaced by tests. */
extern void (*g_mkVertexShaderFatal)();
