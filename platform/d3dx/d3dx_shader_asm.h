/** @file d3dx_shader_asm.h The shader assembler: vs.1.x and ps.1.x text to the device's token stream.
 *
 * The text is one statement a line: the version ("vs.1.1", "ps.1.1") first, then instructions
 * ("m4x4 oPos, v0, c1", "mul_x2_sat r0.rgb, t0, v0", "+mov r0.a, t1"), constants ("def c0, 0, 1,
 * 0.5, 2") and comments (from ";" or "//" to the end of the line). Registers, write masks,
 * swizzles, modifiers and relative constant reads ("c[a0.x + 33]") are checked against the
 * version's register file, and each fault is reported as "line N: what". The tokens are those of
 * platform/gfx/gfx_shader_tokens.h. Bump-mapping instructions (texbem, texbeml) are refused: the
 * device offers no bump-environment mapping.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

/** Assembles length bytes of shader text. Returns 1 with *tokens set (ending with the end token)
 *  and *errors empty, or 0 with *tokens empty and *errors holding one line per fault. */
int D3dxAssembleShader(const char *text, size_t length, std::vector<uint32_t> *tokens, std::string *errors);
