/** @file seeds_shaderasm.cpp Writes the seed corpus of the shader-assembler fuzzer: every engine
 *  program, pixel shaders using each instruction, and a few faulty texts. */
#include <cstdio>
#include <string>

#include "engine/render/mk_vshader.h"

// Turns shader source texts into numbered seed files, seed1 upward. One counter runs through both
// loops of main, so the engine's own programs come first and the hand-written texts follow on from
// them. Write gives 0 when a file cannot be opened, and main then stops with exit status 1,
// leaving the seeds already written in place.
static int Write(const std::string &folder, int number, const std::string &text)
{
    std::string path = folder + "/seed" + std::to_string(number);
    FILE *f = fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
    return 1;
}

int main(int argc, char **argv)
{
    if (argc < 2)
        return 1;
    int number = 0;
    for (int p = 0; p < MK_VSHADER_PROGRAMS; p++) {
        char text[MK_VSHADER_TEXT_MAX];
        int length = MKVertexShaderProgramText(p, text, nullptr);
        // The returned length sets the size of the seed, so what lies in the buffer after the text
        // stays out of the file.
        if (!Write(argv[1], ++number, std::string(text, (size_t)length)))
            return 1;
    }
    // The text with foo is faulty in several ways: foo is no instruction, r12 lies past the last
    // vs.1.1 temporary, r11, and q is no component.
    const char *others[] = {
        "ps.1.1\ntex t0\ntexcoord t1\nmul_x2_sat r0.rgb, t0, v0_bx2\n+mov r0.a, 1-t1.a\n",
        "ps.1.1\ndef c0, 1, 0.5, 0, 1\ntex t0\ntexreg2ar t1, t0\ntexreg2gb t2, t0\nlrp r0, c0, t1, t2\n",
        "ps.1.1\ntex t0\ntexm3x3pad t1, t0_bx2\ntexm3x3pad t2, t0_bx2\ntexm3x3spec t3, t0_bx2, c1\nmov r0, t3\n",
        "ps.1.1\ntex t0\ntexm3x2pad t1, t0\ntexm3x2tex t2, t0\nmov r0, t2\ncnd r0, r0.a, v0, -v1_bias\n",
        "ps.1.1\ntexkill t0\nmov r1, v0.b\nsub_d2 r0, r1, -c7\n",
        "vs.1.1\ndef c90, 1, 2, 3, 4\nmov a0.x, v1.x\nlit r1, c[a0.x + 5]\ndst r2, r1, c[4 + a0.x]\n"
        "expp r3, r2.y\nlogp r4, r3\nexp r5, r4.z\nlog r6, r5\nfrc r7.xy, r6\nsge r8, r7, c0\nslt r9, r8, c1\n"
        "m3x4 oT0, v2, c10\nm3x2 oT1.xy, v2, c10\nmov oFog.x, r9.w\nmov oPts.x, c0\nmov oD1, r9\n",
        "vs.1.1\nfoo r0, r1\nmov r12, v0\nmov r0, v0.xq\n",
        "ps.1.1\ntexbem t1, t0\n+mov r0.a, v0\n",
    };
    for (const char *t : others)
        if (!Write(argv[1], ++number, t))
            return 1;
    return 0;
}
