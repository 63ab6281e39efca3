/**
 * @file gfx_cascade.cpp Writes the fragment programs of the texture-stage cascade.
 *
 * Each stage becomes a block that samples its texture when an argument or the operation reads it, forms the
 * colour and the alpha result from the arguments, clamps them to 0..1 as the fixed-function registers do, and
 * stores them in `cur` or `tmp`. The texture factor is the uniform `tf`; fog, when on, is applied last from
 * the fog coordinate OpenGL's vertex stage computes.
 */

#include "platform/gfx/gfx_cascade.h"

#include <cstring>

enum {
    SHIFT_COLOROP = 0,
    SHIFT_COLORARG1 = 5,
    SHIFT_COLORARG2 = 11,
    SHIFT_COLORARG0 = 17,
    SHIFT_ALPHAOP = 23,
    SHIFT_ALPHAARG1 = 28,
    SHIFT_ALPHAARG2 = 34,
    SHIFT_ALPHAARG0 = 40,
    SHIFT_RESULT_TEMP = 46,
    SHIFT_PROJECTED = 47,
    SHIFT_SAMPLER = 48,
};

bool GfxCascadeKey::operator==(const GfxCascadeKey &o) const
{
    return flags == o.flags && vertexShader == o.vertexShader && pixelShader == o.pixelShader &&
           std::memcmp(stage, o.stage, sizeof(stage)) == 0;
}

size_t GfxCascadeKeyHash::operator()(const GfxCascadeKey &k) const
{
    uint64_t h = 1469598103934665603ull ^ k.flags ^ ((uint64_t)k.vertexShader << 32) ^ ((uint64_t)k.pixelShader << 48);
    for (uint64_t s : k.stage)
        h = (h ^ s) * 1099511628211ull;
    return (size_t)(h ^ (h >> 29));
}

static uint64_t Field(uint64_t value, int shift, int bits)
{
    return (value & ((1ull << bits) - 1)) << shift;
}

static uint32_t Get(uint64_t packed, int shift, int bits)
{
    return (uint32_t)((packed >> shift) & ((1ull << bits) - 1));
}

uint64_t GfxPackStage(const uint32_t *ts, int projected, uint32_t sampler)
{
    return Field(ts[GFX_TSS_COLOROP], SHIFT_COLOROP, 5) | Field(ts[GFX_TSS_COLORARG1], SHIFT_COLORARG1, 6) |
           Field(ts[GFX_TSS_COLORARG2], SHIFT_COLORARG2, 6) | Field(ts[GFX_TSS_COLORARG0], SHIFT_COLORARG0, 6) |
           Field(ts[GFX_TSS_ALPHAOP], SHIFT_ALPHAOP, 5) | Field(ts[GFX_TSS_ALPHAARG1], SHIFT_ALPHAARG1, 6) |
           Field(ts[GFX_TSS_ALPHAARG2], SHIFT_ALPHAARG2, 6) | Field(ts[GFX_TSS_ALPHAARG0], SHIFT_ALPHAARG0, 6) |
           Field((ts[GFX_TSS_RESULTARG] & GFX_TA_SELECTMASK) == GFX_TA_TEMP, SHIFT_RESULT_TEMP, 1) |
           Field(projected != 0, SHIFT_PROJECTED, 1) | Field(sampler, SHIFT_SAMPLER, 2);
}

int GfxCascadeStageCount(const GfxCascadeKey &key)
{
    int n = 0;
    while (n < GFX_MAX_STAGES && key.stage[n] != 0)
        n++;
    return n;
}

// One argument as a vec4 expression.
static std::string Argument(uint32_t arg, int stage)
{
    std::string s;
    switch (arg & GFX_TA_SELECTMASK) {
        case GFX_TA_DIFFUSE:
            s = "dif";
            break;
        case GFX_TA_TEXTURE:
            s = "t" + std::to_string(stage);
            break;
        case GFX_TA_TFACTOR:
            s = "tf";
            break;
        case GFX_TA_SPECULAR:
            s = "spe";
            break;
        case GFX_TA_TEMP:
            s = "tmp";
            break;
        default:
            s = "cur";
            break;
    }
    if (arg & GFX_TA_COMPLEMENT)
        s = "(vec4(1.0) - " + s + ")";
    if (arg & GFX_TA_ALPHAREPLICATE)
        s = "vec4(" + s + ".a)";
    return s;
}

static int ReadsTexture(uint32_t arg)
{
    return (arg & GFX_TA_SELECTMASK) == GFX_TA_TEXTURE;
}

// The result of one operation on one channel group; sw is ".rgb" or ".a".
static std::string Operation(uint32_t op, const std::string &a0, const std::string &a1, const std::string &a2,
                             int stage, const char *sw)
{
    std::string x1 = a1 + sw, x2 = a2 + sw, x0 = a0 + sw;
    std::string tex = "t" + std::to_string(stage);
    switch (op) {
        case GFX_TOP_SELECTARG1:
            return x1;
        case GFX_TOP_SELECTARG2:
            return x2;
        case GFX_TOP_MODULATE:
            return x1 + " * " + x2;
        case GFX_TOP_MODULATE2X:
            return x1 + " * " + x2 + " * 2.0";
        case GFX_TOP_MODULATE4X:
            return x1 + " * " + x2 + " * 4.0";
        case GFX_TOP_ADD:
            return x1 + " + " + x2;
        case GFX_TOP_ADDSIGNED:
            return x1 + " + " + x2 + " - 0.5";
        case GFX_TOP_ADDSIGNED2X:
            return "(" + x1 + " + " + x2 + " - 0.5) * 2.0";
        case GFX_TOP_SUBTRACT:
            return x1 + " - " + x2;
        case GFX_TOP_ADDSMOOTH:
            return x1 + " + " + x2 + " - " + x1 + " * " + x2;
        case GFX_TOP_BLENDDIFFUSEALPHA:
            return "mix(" + x2 + ", " + x1 + ", dif.a)";
        case GFX_TOP_BLENDTEXTUREALPHA:
            return "mix(" + x2 + ", " + x1 + ", " + tex + ".a)";
        case GFX_TOP_BLENDFACTORALPHA:
            return "mix(" + x2 + ", " + x1 + ", tf.a)";
        case GFX_TOP_BLENDTEXTUREALPHAPM:
            return x1 + " + " + x2 + " * (1.0 - " + tex + ".a)";
        case GFX_TOP_BLENDCURRENTALPHA:
            return "mix(" + x2 + ", " + x1 + ", cur.a)";
        case GFX_TOP_MULTIPLYADD:
            return x0 + " + " + x1 + " * " + x2;
        case GFX_TOP_LERP:
            return "mix(" + x2 + ", " + x1 + ", " + x0 + ")";
        case GFX_TOP_DOTPRODUCT3: {
            std::string d = "4.0 * dot(" + a1 + ".rgb - 0.5, " + a2 + ".rgb - 0.5)";
            return sw[1] == 'a' ? d : "vec3(" + d + ")";
        }
        default:
            break;
    }
    if (sw[1] == 'a')
        return op == GFX_TOP_DISABLE ? "cur.a" : x1; // colour-only operations keep argument 1's alpha
    switch (op) {
        case GFX_TOP_MODULATEALPHA_ADDCOLOR:
            return x1 + " + " + a1 + ".a * " + x2;
        case GFX_TOP_MODULATECOLOR_ADDALPHA:
            return x1 + " * " + x2 + " + " + a1 + ".a";
        case GFX_TOP_MODULATEINVALPHA_ADDCOLOR:
            return "(1.0 - " + a1 + ".a) * " + x2 + " + " + x1;
        case GFX_TOP_MODULATEINVCOLOR_ADDALPHA:
            return "(vec3(1.0) - " + x1 + ") * " + x2 + " + " + a1 + ".a";
        default:
            return "cur.rgb"; // bump mapping and premodulation are not offered
    }
}

static void WriteStage(std::string &src, uint64_t packed, int i)
{
    uint32_t colourOp = Get(packed, SHIFT_COLOROP, 5), alphaOp = Get(packed, SHIFT_ALPHAOP, 5);
    uint32_t c1 = Get(packed, SHIFT_COLORARG1, 6), c2 = Get(packed, SHIFT_COLORARG2, 6),
             c0 = Get(packed, SHIFT_COLORARG0, 6);
    uint32_t al1 = Get(packed, SHIFT_ALPHAARG1, 6), al2 = Get(packed, SHIFT_ALPHAARG2, 6),
             al0 = Get(packed, SHIFT_ALPHAARG0, 6);
    int usesTexture = ReadsTexture(c1) || ReadsTexture(c2) || ReadsTexture(c0) ||
                      colourOp == GFX_TOP_BLENDTEXTUREALPHA || colourOp == GFX_TOP_BLENDTEXTUREALPHAPM;
    if (alphaOp != GFX_TOP_DISABLE)
        usesTexture |= ReadsTexture(al1) || ReadsTexture(al2) || ReadsTexture(al0) ||
                       alphaOp == GFX_TOP_BLENDTEXTUREALPHA || alphaOp == GFX_TOP_BLENDTEXTUREALPHAPM;
    std::string n = std::to_string(i);
    if (usesTexture) {
        const int projected = Get(packed, SHIFT_PROJECTED, 1);
        const std::string coord = "gl_TexCoord[" + n + "]";
        switch (Get(packed, SHIFT_SAMPLER, 2)) {
            case GFX_SAMPLER_CUBE:
                src += "    vec4 t" + n + " = textureCube(s" + n + ", " + coord + ".xyz);\n";
                break;
            case GFX_SAMPLER_SHADOW:
                src += "    vec4 t" + n + " = " +
                       (projected ? "shadow2DProj(s" + n + ", " + coord + ")"
                                  : "shadow2D(s" + n + ", " + coord + ".xyz)") +
                       ";\n";
                break;
            default:
                if (projected)
                    src += "    vec4 t" + n + " = texture2DProj(s" + n + ", " + coord + ");\n";
                else
                    src += "    vec4 t" + n + " = texture2D(s" + n + ", " + coord + ".xy);\n";
                break;
        }
    }
    std::string colour = Operation(colourOp, Argument(c0, i), Argument(c1, i), Argument(c2, i), i, ".rgb");
    std::string alpha = colourOp == GFX_TOP_DOTPRODUCT3
                            ? Operation(colourOp, "", Argument(c1, i), Argument(c2, i), i, ".a")
                            : Operation(alphaOp, Argument(al0, i), Argument(al1, i), Argument(al2, i), i, ".a");
    const char *dest = Get(packed, SHIFT_RESULT_TEMP, 1) ? "tmp" : "cur";
    src += std::string("    ") + dest + " = clamp(vec4(" + colour + ", " + alpha + "), 0.0, 1.0);\n";
}

std::string GfxCascadeFragmentSource(const GfxCascadeKey &key)
{
    int stages = GfxCascadeStageCount(key);
    std::string src = "#version 120\nuniform vec4 tf;\n";
    static const char *const kSamplers[4] = {"sampler2D", "samplerCube", "sampler2DShadow", "sampler2D"};
    for (int i = 0; i < stages; i++)
        src += std::string("uniform ") + kSamplers[Get(key.stage[i], SHIFT_SAMPLER, 2)] + " s" + std::to_string(i) +
               ";\n";
    src += "void main()\n{\n"
           "    vec4 dif = gl_Color;\n"
           "    vec4 spe = gl_SecondaryColor;\n"
           "    vec4 cur = dif;\n"
           "    vec4 tmp = vec4(0.0);\n";
    for (int i = 0; i < stages; i++)
        WriteStage(src, key.stage[i], i);
    if (key.flags & GFX_CASCADE_SPECULAR)
        src += "    cur.rgb = min(cur.rgb + spe.rgb, vec3(1.0));\n";
    switch ((key.flags >> GFX_CASCADE_FOG_SHIFT) & 3) {
        case GFX_FOG_LINEAR:
            src += "    float fog = (gl_Fog.end - gl_FogFragCoord) * gl_Fog.scale;\n";
            break;
        case GFX_FOG_EXP:
            src += "    float fog = exp(-gl_Fog.density * gl_FogFragCoord);\n";
            break;
        case GFX_FOG_EXP2:
            src += "    float fog = exp(-pow(gl_Fog.density * gl_FogFragCoord, 2.0));\n";
            break;
        default:
            src += "    float fog = 1.0;\n";
            break;
    }
    src += "    cur.rgb = mix(gl_Fog.color.rgb, cur.rgb, clamp(fog, 0.0, 1.0));\n"
           "    gl_FragColor = cur;\n}\n";
    return src;
}

// Pre-transformed positions are pixels of the render target with z in 0..1 and 1/w in the fourth
// float. The pixel centre of the engine's convention lies on whole coordinates; OpenGL's lies on
// halves, so positions move by half a pixel, less a 1/128 pixel nudge that settles the shared edges
// of a quad on whole coordinates the way the engine expects: the left and top edges own their
// pixels, the right and bottom edges do not.
std::string GfxCascadeRhwVertexSource(int stageCount)
{
    std::string src = "#version 120\n"
                      "uniform vec4 screen;\n"
                      "void main()\n{\n"
                      "    float w = gl_Vertex.w != 0.0 ? 1.0 / gl_Vertex.w : 1.0;\n"
                      "    vec2 p = (gl_Vertex.xy + screen.z) * screen.xy - 1.0;\n"
                      "    gl_Position = vec4(p * w, (gl_Vertex.z * 2.0 - 1.0) * w, w);\n"
                      "    gl_FrontColor = gl_Color;\n"
                      "    gl_FrontSecondaryColor = gl_SecondaryColor;\n"
                      "    gl_FogFragCoord = 0.0;\n";
    for (int i = 0; i < stageCount; i++)
        src += "    gl_TexCoord[" + std::to_string(i) + "] = gl_MultiTexCoord" + std::to_string(i) + ";\n";
    src += "}\n";
    return src;
}

const char *const kGfxInstanceRows[4] = {"world0", "world1", "world2", "world3"};
const char *const kGfxPaletteIndex = "paletteIndex";
const char *const kGfxPalette = "palette";

// The head of a vertex program: its attributes, where a vertex lands in eye space (eye) with its
// eye-space normal (n), and its clip position and fog distance. An instanced draw's vertices first go through their
// instance's world matrix, whose rows arrive as per-instance attributes (the modelview then holds the view alone); the
// rows made the columns of a GLSL matrix give the engine's row-vector product. A palette draw's vertices go through
// the palette matrix their index byte names, loaded the same way round. Normals go through the inverse transpose, as
// OpenGL's own do: the cross products of the rows over the determinant.
static std::string GfxPlacementSource(uint32_t flags)
{
    std::string src;
    if (flags & GFX_CASCADE_PALETTE)
        src = "attribute vec4 paletteIndex;\n"
              "uniform mat4 palette[" +
              std::to_string(GFX_WORLD_PALETTE_MATRICES) +
              "];\n"
              "void main()\n{\n"
              "    mat4 world = palette[int(paletteIndex.x)];\n"
              "    vec4 eye = gl_ModelViewMatrix * (world * gl_Vertex);\n"
              "    vec3 r0 = world[0].xyz, r1 = world[1].xyz, r2 = world[2].xyz;\n"
              "    vec3 n = gl_NormalMatrix * (mat3(cross(r1, r2), cross(r2, r0), cross(r0, r1)) * gl_Normal /\n"
              "                                dot(r0, cross(r1, r2)));\n";
    else if (!(flags & GFX_CASCADE_INSTANCED))
        src = "void main()\n{\n"
              "    vec4 eye = gl_ModelViewMatrix * gl_Vertex;\n"
              "    vec3 n = gl_NormalMatrix * gl_Normal;\n";
    else
        src = "attribute vec4 world0, world1, world2, world3;\n"
              "void main()\n{\n"
              "    vec4 eye = gl_ModelViewMatrix * (mat4(world0, world1, world2, world3) * gl_Vertex);\n"
              "    vec3 r0 = world0.xyz, r1 = world1.xyz, r2 = world2.xyz;\n"
              "    vec3 n = gl_NormalMatrix * (mat3(cross(r1, r2), cross(r2, r0), cross(r0, r1)) * gl_Normal /\n"
              "                                dot(r0, cross(r1, r2)));\n";
    return src + "    gl_Position = gl_ProjectionMatrix * eye;\n"
                 "    gl_ClipVertex = eye;\n"
                 "    gl_FogFragCoord = abs(eye.z);\n";
}

// Each stage's coordinates: the vertex's own set or the generated one, through the stage's texture matrix.
static std::string GfxTexCoordSource(const GfxCascadeKey &key)
{
    std::string src;
    const int stages = GfxCascadeStageCount(key);
    for (int i = 0; i < stages; i++) {
        std::string n = std::to_string(i);
        std::string coord;
        switch ((key.flags >> (GFX_CASCADE_TEXGEN_SHIFT + 2 * i)) & 3) {
            case 1:
                coord = "vec4(n, 1.0)";
                break;
            case 2:
                coord = "eye";
                break;
            case 3:
                coord = "vec4(reflect(length(eye.xyz) > 0.0 ? normalize(eye.xyz) : eye.xyz, n), 1.0)";
                break;
            default:
                coord = "gl_MultiTexCoord" + n;
                break;
        }
        src += "    gl_TexCoord[" + n + "] = gl_TextureMatrix[" + n + "] * " + coord + ";\n";
    }
    return src;
}

// The lights' sums. Directional lights alone (their count in the key) are written out one by one: the light's way is
// its position's, and nothing is attenuated; the same sums as the loop over any lights, which serves otherwise.
static std::string GfxLightsSource(uint32_t flags)
{
    const uint32_t directional = (flags >> GFX_CASCADE_LIGHTS_SHIFT) & 15u;
    std::string src;
    if (directional) {
        for (uint32_t i = 0; i + 1 < directional; i++) {
            const std::string light = "gl_LightSource[" + std::to_string(i) + "]";
            src += "    {\n"
                   "        vec3 l = normalize(" +
                   light +
                   ".position.xyz);\n"
                   "        amb += " +
                   light +
                   ".ambient.rgb;\n"
                   "        float nl = dot(n, l);\n"
                   "        if (nl > 0.0) {\n"
                   "            dif += nl * " +
                   light +
                   ".diffuse.rgb;\n"
                   "            vec3 h = l + v;\n"
                   "            float nh = length(h) > 0.0 ? max(dot(n, normalize(h)), 0.0) : 0.0;\n"
                   "            float power = gl_FrontMaterial.shininess;\n"
                   "            spe += (power > 0.0 ? pow(nh, power) : 1.0) * " +
                   light +
                   ".specular.rgb;\n"
                   "        }\n"
                   "    }\n";
        }
        return src;
    }
    return "    for (int i = 0; i < 8; i++) {\n"
           "        if (i >= lights)\n"
           "            break;\n"
           "        vec4 p = gl_LightSource[i].position;\n"
           "        vec3 l = normalize(p.xyz);\n"
           "        float att = 1.0;\n"
           "        if (p.w != 0.0) {\n"
           "            vec3 d = p.xyz - eye.xyz;\n"
           "            float dist = length(d);\n"
           "            if (dist > range[i])\n"
           "                continue;\n"
           "            l = dist > 0.0 ? d / dist : vec3(0.0);\n"
           "            att = 1.0 / (gl_LightSource[i].constantAttenuation + gl_LightSource[i].linearAttenuation * "
           "dist +\n"
           "                         gl_LightSource[i].quadraticAttenuation * dist * dist);\n"
           "            if (gl_LightSource[i].spotCutoff <= 90.0) {\n"
           "                float c = dot(-l, normalize(gl_LightSource[i].spotDirection));\n"
           "                att *= c >= gl_LightSource[i].spotCosCutoff ? pow(max(c, 0.0), "
           "gl_LightSource[i].spotExponent) : 0.0;\n"
           "            }\n"
           "        }\n"
           "        amb += att * gl_LightSource[i].ambient.rgb;\n"
           "        float nl = dot(n, l);\n"
           "        if (nl > 0.0) {\n"
           "            dif += att * nl * gl_LightSource[i].diffuse.rgb;\n"
           "            vec3 h = l + v;\n"
           "            float nh = length(h) > 0.0 ? max(dot(n, normalize(h)), 0.0) : 0.0;\n"
           "            float power = gl_FrontMaterial.shininess;\n"
           "            spe += att * (power > 0.0 ? pow(nh, power) : 1.0) * gl_LightSource[i].specular.rgb;\n"
           "        }\n"
           "    }\n";
}

// Lighting as OpenGL's fixed function does it (per vertex, separate specular, the light and
// material state loaded through the usual calls), with two additions: a point or spot light gives
// nothing to a vertex farther than its range (`range`), and each material colour (diffuse, ambient,
// specular, emissive in `sources`) is the material's own (0), the vertex diffuse colour (1) or the
// vertex specular colour (2). `lights` OpenGL lights are on, from light 0.
std::string GfxCascadeLitVertexSource(const GfxCascadeKey &key)
{
    std::string src = "#version 120\n"
                      "uniform int lights;\n"
                      "uniform float range[8];\n"
                      "uniform vec4 sources;\n"
                      "vec4 Source(float s, vec4 material)\n{\n"
                      "    return s == 1.0 ? gl_Color : s == 2.0 ? gl_SecondaryColor : material;\n}\n";
    src += GfxPlacementSource(key.flags);
    if (key.flags & GFX_CASCADE_NORMALIZE)
        src += "    n = length(n) > 0.0 ? normalize(n) : n;\n";
    src += (key.flags & GFX_CASCADE_LOCALVIEWER)
               ? "    vec3 v = length(eye.xyz) > 0.0 ? -normalize(eye.xyz) : vec3(0.0);\n"
               : "    vec3 v = vec3(0.0, 0.0, 1.0);\n";
    src += "    vec4 md = Source(sources.x, gl_FrontMaterial.diffuse);\n"
           "    vec4 ma = Source(sources.y, gl_FrontMaterial.ambient);\n"
           "    vec4 ms = Source(sources.z, gl_FrontMaterial.specular);\n"
           "    vec4 me = Source(sources.w, gl_FrontMaterial.emission);\n"
           "    vec3 amb = vec3(0.0), dif = vec3(0.0), spe = vec3(0.0);\n";
    src += GfxLightsSource(key.flags);
    src += "    gl_FrontColor = clamp(vec4(me.rgb + ma.rgb * (gl_LightModel.ambient.rgb + amb) + md.rgb * dif, md.a), "
           "0.0, 1.0);\n"
           "    gl_FrontSecondaryColor = clamp(vec4(ms.rgb * spe, 0.0), 0.0, 1.0);\n";
    src += GfxTexCoordSource(key);
    src += "}\n";
    return src;
}

std::string GfxCascadeInstancedVertexSource(const GfxCascadeKey &key)
{
    std::string src = "#version 120\n";
    src += GfxPlacementSource(key.flags);
    src += "    gl_FrontColor = gl_Color;\n"
           "    gl_FrontSecondaryColor = gl_SecondaryColor;\n";
    src += GfxTexCoordSource(key);
    src += "}\n";
    return src;
}
