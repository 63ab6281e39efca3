/**
 * @file gfx_gl_draw.cpp What the OpenGL device does before each draw: it applies the render states that changed since
 * the last draw, picks the cascade program for the stage states, binds the stage textures with their sampler settings,
 * loads transforms, lights and clip planes, and points the vertex arrays at the decoded vertex format.
 *
 * Each part runs only when its dirty mark is set, so a run of draws that changes one state costs one state
 * change.
 */

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/gfx/gfx_gl.h"

// Each draw call checks its input, counts it, runs PrepareDraw, then SetArrays, and issues the
// OpenGL draw; draws with bit 0 of fvf_ set leave early through ShaderDraw. PrepareDraw replays
// the changed render states, builds vertex flags and sampler kinds, and from these UseProgram
// forms the key under which ProgramFor finds or links a program. Uniforms, textures, transforms
// and texture matrices follow, since they depend on the program or its stage count. Copies of what
// OpenGL holds (modelview_, textureLoaded_, boundTexture_, the array fields) let repeated work be
// skipped, so a change made to that state elsewhere must also update or invalidate the copy.
static float GfxBitsFloat(uint32_t u)
{
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Unpacks to red, green, blue, alpha order, the order OpenGL's colour calls take: 0x80FF0000 gives
// 1, 0, 0 and 128 / 255, about 0.502.
static void GfxArgbToFloats(uint32_t c, float *out)
{
    out[0] = ((c >> 16) & 255) / 255.0f;
    out[1] = ((c >> 8) & 255) / 255.0f;
    out[2] = (c & 255) / 255.0f;
    out[3] = (c >> 24) / 255.0f;
}

// The engine's value indexes the table directly, so the order of the entries matters: 5 gives
// GL_GREATER. Value 0 and values past the end compare as GL_ALWAYS, so an unset state rejects
// nothing.
static GLenum GfxCompare(uint32_t f)
{
    static const GLenum table[9] = {GL_ALWAYS,  GL_NEVER,    GL_LESS,   GL_EQUAL, GL_LEQUAL,
                                    GL_GREATER, GL_NOTEQUAL, GL_GEQUAL, GL_ALWAYS};
    return f < 9 ? table[f] : GL_ALWAYS;
}

// Indexed by the engine's value. Value 0 and values past 13 give GL_ONE. Entries 12 and 13 cover
// only the source side of the paired modes; ApplyBlend replaces those before it gets here, because
// they also fix the destination factor.
static GLenum GfxBlendFactor(uint32_t b)
{
    static const GLenum table[14] = {GL_ONE,
                                     GL_ZERO,
                                     GL_ONE,
                                     GL_SRC_COLOR,
                                     GL_ONE_MINUS_SRC_COLOR,
                                     GL_SRC_ALPHA,
                                     GL_ONE_MINUS_SRC_ALPHA,
                                     GL_DST_ALPHA,
                                     GL_ONE_MINUS_DST_ALPHA,
                                     GL_DST_COLOR,
                                     GL_ONE_MINUS_DST_COLOR,
                                     GL_SRC_ALPHA_SATURATE,
                                     GL_SRC_ALPHA,
                                     GL_ONE_MINUS_SRC_ALPHA};
    return b < 14 ? table[b] : GL_ONE;
}

// Value 0 and values past 8 keep the stencil. GL_INCR and GL_DECR stop at the ends of the range,
// while the two _WRAP entries go round.
static GLenum GfxStencilOp(uint32_t op)
{
    static const GLenum table[9] = {GL_KEEP, GL_KEEP,   GL_ZERO,      GL_REPLACE,  GL_INCR,
                                    GL_DECR, GL_INVERT, GL_INCR_WRAP, GL_DECR_WRAP};
    return op < 9 ? table[op] : GL_KEEP;
}

// Triangle lists have no case of their own: they and unknown types share the default.
GLenum GfxPrimitiveMode(uint32_t type)
{
    switch (type) {
        case GFX_PT_POINTLIST:
            return GL_POINTS;
        case GFX_PT_LINELIST:
            return GL_LINES;
        case GFX_PT_LINESTRIP:
            return GL_LINE_STRIP;
        case GFX_PT_TRIANGLESTRIP:
            return GL_TRIANGLE_STRIP;
        case GFX_PT_TRIANGLEFAN:
            return GL_TRIANGLE_FAN;
        default:
            return GL_TRIANGLES;
    }
}

static void GfxEnable(GLenum cap, int on)
{
    if (on)
        glEnable(cap);
    else
        glDisable(cap);
}

// out = a x b for row-vector matrices.
static void GfxMultiply(const float *a, const float *b, float *out)
{
    // Vertices are rows multiplied from the left, so a acts first: world times view takes a vertex
    // to the world, then to the eye. Stored by rows, such a matrix has the same memory layout as
    // OpenGL's column matrices, so results are loaded without transposing. out must not overlap a
    // or b, which are still read while it is written.
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 4; c++)
            out[r * 4 + c] = a[r * 4] * b[c] + a[r * 4 + 1] * b[4 + c] + a[r * 4 + 2] * b[8 + c] +
                             a[r * 4 + 3] * b[12 + c];
}

void GfxGLDevice::ApplyBlend()
{
    // The two paired modes are set through the source state alone and decide both factors, so the
    // stored destination state is ignored while one is in force. Only the local copies change;
    // when the source state leaves the paired mode, the stored destination counts again.
    uint32_t src = renderStates_[GFX_RS_SRCBLEND], dst = renderStates_[GFX_RS_DESTBLEND];
    if (src == GFX_BLEND_BOTHSRCALPHA) {
        src = GFX_BLEND_SRCALPHA;
        dst = GFX_BLEND_INVSRCALPHA;
    } else if (src == GFX_BLEND_BOTHINVSRCALPHA) {
        src = GFX_BLEND_INVSRCALPHA;
        dst = GFX_BLEND_SRCALPHA;
    }
    glBlendFunc(GfxBlendFactor(src), GfxBlendFactor(dst));
}

void GfxGLDevice::ApplyStencil()
{
    // OpenGL takes function, reference and mask in one call and the three operations in another,
    // so a change to any of the six states sends them all from the shadow.
    glStencilFunc(GfxCompare(renderStates_[GFX_RS_STENCILFUNC]), (GLint)renderStates_[GFX_RS_STENCILREF],
                  renderStates_[GFX_RS_STENCILMASK]);
    glStencilOp(GfxStencilOp(renderStates_[GFX_RS_STENCILFAIL]), GfxStencilOp(renderStates_[GFX_RS_STENCILZFAIL]),
                GfxStencilOp(renderStates_[GFX_RS_STENCILPASS]));
}

// Reads the newest value from renderStates_, not the one in force when the state was marked.
// Several cases make no OpenGL call and only leave a note (keyDirty_, lightingOn_,
// colourMaterialMode_) that later steps of the same PrepareDraw act on, which is why the replay
// comes first there.
void GfxGLDevice::ApplyRenderState(uint32_t state)
{
    uint32_t v = renderStates_[state];
    float colour[4];
    switch (state) {
        case GFX_RS_ZENABLE:
            GfxEnable(GL_DEPTH_TEST, v != 0);
            break;
        case GFX_RS_FILLMODE:
            glPolygonMode(GL_FRONT_AND_BACK, v == GFX_FILL_POINT       ? GL_POINT
                                             : v == GFX_FILL_WIREFRAME ? GL_LINE
                                                                       : GL_FILL);
            break;
        case GFX_RS_SHADEMODE:
            glShadeModel(v == GFX_SHADE_FLAT ? GL_FLAT : GL_SMOOTH);
            break;
        case GFX_RS_ZWRITEENABLE:
            glDepthMask(v ? GL_TRUE : GL_FALSE);
            break;
        case GFX_RS_ALPHATESTENABLE:
            GfxEnable(GL_ALPHA_TEST, v != 0);
            break;
        case GFX_RS_ALPHAREF:
        case GFX_RS_ALPHAFUNC:
            // Function and reference go together in one OpenGL call. Only the low 8 bits of the
            // reference count: 128 becomes about 0.502.
            glAlphaFunc(GfxCompare(renderStates_[GFX_RS_ALPHAFUNC]), (renderStates_[GFX_RS_ALPHAREF] & 255) / 255.0f);
            break;
        case GFX_RS_SRCBLEND:
        case GFX_RS_DESTBLEND:
            ApplyBlend();
            break;
        case GFX_RS_CULLMODE:
            // Surfaces keep the engine's top-left origin, so a triangle the engine sees clockwise on
            // screen is counter-clockwise to OpenGL.
            GfxEnable(GL_CULL_FACE, v == GFX_CULL_CW || v == GFX_CULL_CCW);
            // With culling off the face chosen here has no effect, so the uncull case needs no
            // branch of its own.
            glCullFace(v == GFX_CULL_CW ? GL_FRONT : GL_BACK);
            break;
        case GFX_RS_ZFUNC:
            glDepthFunc(GfxCompare(v));
            break;
        case GFX_RS_DITHERENABLE:
            GfxEnable(GL_DITHER, v != 0);
            break;
        case GFX_RS_ALPHABLENDENABLE:
            GfxEnable(GL_BLEND, v != 0);
            break;
        case GFX_RS_FOGENABLE:
        case GFX_RS_SPECULARENABLE:
        case GFX_RS_FOGTABLEMODE:
        case GFX_RS_FOGVERTEXMODE:
            // Fog mode and specular are bits of the program key, so these states switch programs
            // in UseProgram instead of setting anything in OpenGL.
            keyDirty_ = 1;
            break;
        case GFX_RS_FOGCOLOR:
            GfxArgbToFloats(v, colour);
            glFogfv(GL_FOG_COLOR, colour);
            break;
        case GFX_RS_FOGSTART:
            // Float states are stored as the bit pattern of the float in a 32-bit integer:
            // 0x3F800000 is 1.0. Converting the integer by value would give about a billion
            // instead.
            glFogf(GL_FOG_START, GfxBitsFloat(v));
            break;
        case GFX_RS_FOGEND:
            glFogf(GL_FOG_END, GfxBitsFloat(v));
            break;
        case GFX_RS_FOGDENSITY:
            glFogf(GL_FOG_DENSITY, GfxBitsFloat(v));
            break;
        case GFX_RS_ZBIAS:
            GfxEnable(GL_POLYGON_OFFSET_FILL, v != 0);
            // The sign is turned because smaller depth is nearer: a bias of 3 becomes an offset of
            // -3 depth units, which brings the surface forward. The slope factor stays 0, so the
            // offset does not depend on the polygon's tilt.
            glPolygonOffset(0.0f, -(float)v);
            break;
        case GFX_RS_STENCILENABLE:
            GfxEnable(GL_STENCIL_TEST, v != 0);
            break;
        case GFX_RS_STENCILFAIL:
        case GFX_RS_STENCILZFAIL:
        case GFX_RS_STENCILPASS:
        case GFX_RS_STENCILFUNC:
        case GFX_RS_STENCILREF:
        case GFX_RS_STENCILMASK:
            ApplyStencil();
            break;
        case GFX_RS_STENCILWRITEMASK:
            // This mask limits glClear as well as draws, as the depth and colour masks do.
            glStencilMask(v);
            break;
        case GFX_RS_LIGHTING:
            // Only noted here. Whether OpenGL's lighting is on also depends on the vertex format,
            // so PrepareDraw decides it through SetGLLighting.
            lightingOn_ = v != 0;
            break;
        case GFX_RS_AMBIENT:
            GfxArgbToFloats(v, colour);
            glLightModelfv(GL_LIGHT_MODEL_AMBIENT, colour);
            break;
        case GFX_RS_COLORVERTEX:
        case GFX_RS_DIFFUSEMATERIALSOURCE:
        case GFX_RS_SPECULARMATERIALSOURCE:
        case GFX_RS_AMBIENTMATERIALSOURCE:
        case GFX_RS_EMISSIVEMATERIALSOURCE:
            // ApplyColourMaterial is called with 0 or an OpenGL enum, so -1 matches neither and
            // the next lit draw sends the material and its mode again.
            colourMaterialMode_ = -1;
            break;
        case GFX_RS_LOCALVIEWER:
            glLightModeli(GL_LIGHT_MODEL_LOCAL_VIEWER, v != 0);
            break;
        case GFX_RS_NORMALIZENORMALS:
            GfxEnable(GL_NORMALIZE, v != 0);
            break;
        case GFX_RS_CLIPPLANEENABLE:
            // Bit i switches plane i: a value of 5 enables planes 0 and 2 and disables the rest.
            // The plane equations are loaded apart from this, in ApplyLightsAndPlanes.
            for (int i = 0; i < GFX_MAX_CLIP_PLANES; i++)
                GfxEnable(GL_CLIP_PLANE0 + i, (v >> i) & 1);
            break;
        case GFX_RS_POINTSIZE:
            // glPointSize refuses sizes of zero or less, so those, and a NaN, which fails the
            // comparison, become 1.
            glPointSize(GfxBitsFloat(v) > 0.0f ? GfxBitsFloat(v) : 1.0f);
            break;
        case GFX_RS_COLORWRITEENABLE:
            glColorMask((v & GFX_COLORWRITE_RED) != 0, (v & GFX_COLORWRITE_GREEN) != 0, (v & GFX_COLORWRITE_BLUE) != 0,
                        (v & GFX_COLORWRITE_ALPHA) != 0);
            break;
        case GFX_RS_BLENDOP: {
            static const GLenum ops[6] = {GL_FUNC_ADD, GL_FUNC_ADD, GL_FUNC_SUBTRACT, GL_FUNC_REVERSE_SUBTRACT,
                                          GL_MIN,      GL_MAX};
            glBlendEquation(v < 6 ? ops[v] : GL_FUNC_ADD);
            break;
        }
        default:
            break; // states OpenGL has no counterpart for are kept in the shadow only
    }
}

void GfxGLDevice::SetGLLighting(int on)
{
    // glLighting_ mirrors GL_LIGHTING, so alternating lit and unlit draws costs a call only when
    // the value really changes.
    if (glLighting_ == on)
        return;
    GfxEnable(GL_LIGHTING, on);
    glLighting_ = on;
}

void GfxGLDevice::ApplyViewport()
{
    // y is passed on unflipped: the projection loaded by ApplyTransforms already turns the image
    // over, so the engine's top-left rectangle names the right rows.
    glViewport((GLint)viewport_.x, (GLint)viewport_.y, (GLsizei)viewport_.width, (GLsizei)viewport_.height);
    glDepthRange(viewport_.minZ, viewport_.maxZ);
}

// The order inside is fixed: lights and planes leave the view alone in the modelview, so the
// combined world and view matrix has to be loaded after them. A change of projection touches
// neither.
void GfxGLDevice::ApplyTransforms()
{
    if (dirty_ & GFX_DIRTY_PROJECTION) {
        // The engine's depth runs 0..w, OpenGL's -w..w: z' = 2z - w. Its y runs down the screen.
        float p[16];
        std::memcpy(p, projection_.m, sizeof(p));
        // In a row-vector matrix, column 1 collects what each input adds to y, column 2 to z and
        // column 3 to w, so changing these columns alters the output of every vertex. A depth of 0
        // with w = 1 becomes -1, 0.5 becomes 0 and 1 stays 1.
        for (int r = 0; r < 4; r++) {
            p[r * 4 + 1] = -p[r * 4 + 1];
            p[r * 4 + 2] = 2.0f * p[r * 4 + 2] - p[r * 4 + 3];
        }
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(p);
        glMatrixMode(GL_MODELVIEW);
    }
    // OpenGL turns lights and planes into eye space at the moment they are loaded, so a new view
    // makes the loaded ones stale even if no light changed. A new world matrix alone does not.
    if (dirty_ & (GFX_DIRTY_VIEW | GFX_DIRTY_LIGHTS | GFX_DIRTY_CLIP_PLANES))
        ApplyLightsAndPlanes();
    if (dirty_ & (GFX_DIRTY_WORLD | GFX_DIRTY_VIEW | GFX_DIRTY_LIGHTS | GFX_DIRTY_CLIP_PLANES)) {
        float m[16];
        // Also runs when only lights or planes changed, because loading them has replaced the
        // modelview.
        GfxMultiply(world_.m, view_.m, m);
        LoadModelview(m);
    }
    dirty_ &= ~(GFX_DIRTY_PROJECTION | GFX_DIRTY_VIEW | GFX_DIRTY_WORLD | GFX_DIRTY_LIGHTS | GFX_DIRTY_CLIP_PLANES);
}

// Lights and clip planes are given in world space; OpenGL takes them through the modelview
// matrix of the moment, so they are loaded while it holds the view matrix alone.
// Only a modelview that differs from the one OpenGL holds is loaded: models drawn at many places
// with the same world matrix, and world matrices set back to the one in place, cost nothing.
void GfxGLDevice::LoadModelview(const float *m)
{
    // modelviewKnown_ covers the time before the first load, when modelview_ holds nothing to
    // compare with. The comparison is bit for bit, so at worst an equal matrix is loaded again.
    // Code that loads another modelview without coming through here must restore it or clear
    // modelviewKnown_.
    if (modelviewKnown_ && std::memcmp(m, modelview_, sizeof(modelview_)) == 0)
        return;
    std::memcpy(modelview_, m, sizeof(modelview_));
    modelviewKnown_ = 1;
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(m);
}

// Switched-on table entries are packed into OpenGL's units in table order: with entries 2 and 5
// on, they become units 0 and 1. Entries beyond GFX_MAX_LIGHTS are dropped. CollectLights walks
// the table the same way, and the two loops must stay alike, or the ranges would go to the wrong
// lights.
void GfxGLDevice::ApplyLightsAndPlanes()
{
    LoadModelview(view_.m);
    int unit = 0;
    for (int i = 0; i < GFX_LIGHT_TABLE_SIZE && unit < GFX_MAX_LIGHTS; i++) {
        if (!lightOn_[i])
            continue;
        const GfxLight &l = lights_[i];
        GLenum gl = GL_LIGHT0 + unit++;
        glEnable(gl);
        glLightfv(gl, GL_DIFFUSE, &l.diffuse.r);
        glLightfv(gl, GL_SPECULAR, &l.specular.r);
        glLightfv(gl, GL_AMBIENT, &l.ambient.r);
        if (l.type == GFX_LIGHT_DIRECTIONAL) {
            // The engine gives the way the light travels, OpenGL wants the way towards the light,
            // so the vector is negated: light shining down (0, -1, 0) is loaded as (0, 1, 0, 0).
            // The 0 in w is what marks it as directional.
            float dir[4] = {-l.direction.x, -l.direction.y, -l.direction.z, 0.0f};
            glLightfv(gl, GL_POSITION, dir);
            // The unit may still hold the factors of a point or spot light from an earlier load.
            glLightf(gl, GL_CONSTANT_ATTENUATION, 1.0f);
            glLightf(gl, GL_LINEAR_ATTENUATION, 0.0f);
            glLightf(gl, GL_QUADRATIC_ATTENUATION, 0.0f);
        } else {
            float pos[4] = {l.position.x, l.position.y, l.position.z, 1.0f};
            glLightfv(gl, GL_POSITION, pos);
            // With all three factors 0 the attenuation would divide by zero, so a constant of 1 is
            // used and the light keeps its full strength at any distance.
            int none = l.attenuation0 == 0.0f && l.attenuation1 == 0.0f && l.attenuation2 == 0.0f;
            glLightf(gl, GL_CONSTANT_ATTENUATION, none ? 1.0f : l.attenuation0);
            glLightf(gl, GL_LINEAR_ATTENUATION, l.attenuation1);
            glLightf(gl, GL_QUADRATIC_ATTENUATION, l.attenuation2);
        }
        if (l.type == GFX_LIGHT_SPOT) {
            // phi is the whole cone in radians, OpenGL wants half of it in degrees: a phi of
            // 1.0472 gives a cutoff of about 30. Apart from the special value 180, OpenGL refuses
            // cutoffs above 90.
            float cutoff = l.phi * 0.5f * 57.29578f;
            glLightfv(gl, GL_SPOT_DIRECTION, &l.direction.x);
            glLightf(gl, GL_SPOT_CUTOFF, cutoff > 90.0f ? 90.0f : cutoff);
            // OpenGL accepts exponents from 0 to 128 only and would otherwise keep the old one.
            glLightf(gl, GL_SPOT_EXPONENT, l.falloff < 0.0f ? 0.0f : l.falloff > 128.0f ? 128.0f : l.falloff);
        } else {
            // 180 is OpenGL's value for a light without a cone; it clears the cutoff a spot light
            // may have left in this unit.
            glLightf(gl, GL_SPOT_CUTOFF, 180.0f);
        }
    }
    // Units used by an earlier, longer set of lights would otherwise go on shining.
    for (; unit < GFX_MAX_LIGHTS; unit++)
        glDisable(GL_LIGHT0 + unit);
    // Disabled planes are loaded too, so enabling one later through the render state needs no
    // reload.
    for (int i = 0; i < GFX_MAX_CLIP_PLANES; i++) {
        double plane[4] = {clipPlanes_[i][0], clipPlanes_[i][1], clipPlanes_[i][2], clipPlanes_[i][3]};
        glClipPlane(GL_CLIP_PLANE0 + i, plane);
    }
}

static void GfxIdentityFloats(float *m)
{
    std::memset(m, 0, 16 * sizeof(float));
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

// The engine pads a texture coordinate of d components with a 1 after the last one and zeros,
// OpenGL with zeros and a 1 in q; the engine's non-projected lookups use no divide, OpenGL divides by q;
// a projected lookup divides by the last component the flags count. The matrix is rearranged so
// that OpenGL's arithmetic gives the engine's result.
static void GfxTextureMatrix(const float *in, int inputs, uint32_t flags, float *out)
{
    std::memset(out, 0, 16 * sizeof(float));
    // The low byte counts the output components; the projected flag lies outside it.
    int count = (int)(flags & 0xFF);
    // Each row is what one input component is multiplied by, so only the rows of components the
    // vertex really has are copied.
    for (int r = 0; r < inputs && r < 4; r++)
        std::memcpy(&out[r * 4], &in[r * 4], 4 * sizeof(float));
    // The engine's padding 1 meets the row after the last component, OpenGL's meets row 3, so that
    // row moves there. For a two-component set the translation in row 2, in[8] and in[9], ends up
    // in out[12] and out[13]. The rows between stay zero, as OpenGL's padding zeros would make
    // them count for nothing anyway.
    if (inputs < 4)
        std::memcpy(&out[12], &in[inputs * 4], 4 * sizeof(float));
    for (int r = 0; r < 4; r++) {
        // Column 3 gives q, the divisor. A projected lookup with a count of 3 copies column 2 into
        // it, so OpenGL divides by the third component. Otherwise q is passed through, which is 1
        // for sets of fewer than four components. With a count of 4 the column is copied onto
        // itself.
        if ((flags & GFX_TTFF_PROJECTED) && count >= 2)
            out[r * 4 + 3] = out[r * 4 + count - 1];
        else
            out[r * 4 + 3] = r == 3 ? 1.0f : 0.0f;
    }
}

// The result depends on the vertex format as well as on the stage states, through the component
// count of the coordinate set and the pre-transformed case, so PrepareDraw calls this again when
// the format changes. It has to run before SetArrays, because it reads texUnitsEnabled_ as the
// previous draw left it.
void GfxGLDevice::ApplyTextureMatrices(const GfxVertexLayout &layout)
{
    glMatrixMode(GL_TEXTURE);
    for (int i = 0; i < GFX_MAX_STAGES; i++) {
        uint32_t flags = stageStates_[i][GFX_TSS_TEXTURETRANSFORMFLAGS];
        uint32_t index = stageStates_[i][GFX_TSS_TEXCOORDINDEX];
        // The upper half holds the generation mode, 0 for none, and the lower half the coordinate
        // set: 0x00020001 splits into mode 0x00020000 and set 1.
        uint32_t gen = index & 0xFFFF0000u, set = index & 0xFFFF;
        // Stages past the cascade are visited only while their coordinate array is still enabled
        // from an earlier draw.
        if (i >= stageCount_ && !(texUnitsEnabled_ & (1u << i)))
            continue;
        ActiveUnit((uint32_t)i);
        float m[16];
        if (flags == GFX_TTFF_DISABLE || layout.rhw) {
            GfxIdentityFloats(m);
        } else {
            // Generated coordinates have three components. A set the format lacks is treated as
            // having two.
            int inputs = gen ? 3 : (int)set < layout.texCount ? layout.texSize[set] : 2;
            GfxTextureMatrix(textureMatrix_[i].m, inputs, flags, m);
        }
        // Each unit has its own texture matrix, so there is one copy and one known bit per unit.
        // ActiveUnit above has already selected the unit that glLoadMatrixf acts on.
        if (!(textureMatrixKnown_ & (1u << i)) || std::memcmp(m, textureLoaded_[i], sizeof(m)) != 0) {
            glLoadMatrixf(m);
            std::memcpy(textureLoaded_[i], m, sizeof(m));
            textureMatrixKnown_ |= 1u << i;
        }
        GLenum coords[4] = {GL_S, GL_T, GL_R, GL_Q};
        GLenum caps[4] = {GL_TEXTURE_GEN_S, GL_TEXTURE_GEN_T, GL_TEXTURE_GEN_R, GL_TEXTURE_GEN_Q};
        if (gen && !layout.rhw) {
            GLint mode = gen == GFX_TCI_CAMERASPACENORMAL     ? GL_NORMAL_MAP
                         : gen == GFX_TCI_CAMERASPACEPOSITION ? GL_EYE_LINEAR
                                                              : GL_REFLECTION_MAP;
            for (int c = 0; c < 3; c++) {
                glTexGeni(coords[c], GL_TEXTURE_GEN_MODE, mode);
                glEnable(caps[c]);
            }
            // OpenGL multiplies eye planes by the inverse of the modelview when they are set.
            // Under the identity the planes stay plain axes, so s, t, r and q become the eye-space
            // x, y, z and w. The push and pop bring back the matrix LoadModelview remembers, so
            // its copy stays true.
            if (mode == GL_EYE_LINEAR) {
                glMatrixMode(GL_MODELVIEW);
                glPushMatrix();
                glLoadIdentity();
                static const float planes[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
                for (int c = 0; c < 4; c++)
                    glTexGenfv(coords[c], GL_EYE_PLANE, planes[c]);
                glTexGeni(GL_Q, GL_TEXTURE_GEN_MODE, GL_EYE_LINEAR);
                glEnable(GL_TEXTURE_GEN_Q);
                glPopMatrix();
                glMatrixMode(GL_TEXTURE);
            } else {
                // The normal and reflection modes exist for s, t and r only; q then comes from the
                // current texture coordinate, and SetArrays sets that to 1 when it turns a
                // coordinate array off.
                glDisable(GL_TEXTURE_GEN_Q);
            }
        } else {
            for (int c = 0; c < 4; c++)
                glDisable(caps[c]);
        }
    }
    // Leaves the matrix mode the rest of the device expects, since the loop works in texture mode.
    glMatrixMode(GL_MODELVIEW);
    dirty_ &= ~GFX_DIRTY_TEXTURE_MATRICES;
}

// Sampler settings belong to the texture object in OpenGL 2.1, not to the unit, so the last key is
// kept in the texture. The texture must already be bound on the active unit, as glTexParameter
// acts on whatever is bound there.
void GfxGLDevice::ApplySampler(uint32_t stage, GfxTexture *t)
{
    const uint32_t *ts = stageStates_[stage];
    uint32_t key[9] = {ts[GFX_TSS_ADDRESSU],    ts[GFX_TSS_ADDRESSV],    ts[GFX_TSS_MAGFILTER],
                       ts[GFX_TSS_MINFILTER],   ts[GFX_TSS_MIPFILTER],   ts[GFX_TSS_MIPMAPLODBIAS],
                       ts[GFX_TSS_MAXMIPLEVEL], ts[GFX_TSS_BORDERCOLOR], (uint32_t)t->compare};
    if (t->samplerKnown && std::memcmp(key, t->samplerKey, sizeof(key)) == 0)
        return;
    std::memcpy(t->samplerKey, key, sizeof(key));
    t->samplerKnown = 1;
    auto wrap = [](uint32_t a) -> GLint {
        switch (a) {
            case GFX_TADDRESS_MIRROR:
                return GL_MIRRORED_REPEAT;
            case GFX_TADDRESS_CLAMP:
                return GL_CLAMP_TO_EDGE;
            case GFX_TADDRESS_BORDER:
                return GL_CLAMP_TO_BORDER;
            case GFX_TADDRESS_MIRRORONCE:
                return GL_MIRRORED_REPEAT;
            default:
                return GL_REPEAT;
        }
    };
    // ApplyTextures chooses its binding target by the same face count; the two have to agree, or
    // the settings would go to another texture.
    const int cube = t->faces == 6;
    const GLenum target = cube ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    // A cube face's edge is no edge of the lookup: faces always meet without wrapping.
    glTexParameteri(target, GL_TEXTURE_WRAP_S, cube ? GL_CLAMP_TO_EDGE : wrap(key[0]));
    glTexParameteri(target, GL_TEXTURE_WRAP_T, cube ? GL_CLAMP_TO_EDGE : wrap(key[1]));
    if (cube)
        glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, key[2] >= GFX_TEXF_LINEAR ? GL_LINEAR : GL_NEAREST);
    // The minification filter joins two states: linear with a point mip filter gives
    // GL_LINEAR_MIPMAP_NEAREST. A texture with one level, or a mip filter that is neither point
    // nor higher, keeps the plain filter, so no other level is read.
    int linear = key[3] >= GFX_TEXF_LINEAR;
    GLint min = linear ? GL_LINEAR : GL_NEAREST;
    if (t->levels > 1 && key[4] == GFX_TEXF_POINT)
        min = linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    else if (t->levels > 1 && key[4] >= GFX_TEXF_LINEAR)
        min = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, min);
    // The bias is stored as float bits, like the float render states. An infinity or NaN counts as
    // no bias.
    float bias;
    std::memcpy(&bias, &key[5], 4);
    glTexParameterf(target, GL_TEXTURE_LOD_BIAS, std::isfinite(bias) ? bias : 0.0f);
    // The most detailed level allowed is held to the levels that exist: asking for level 9 of a
    // texture with 4 levels uses level 3. levels must be at least 1, since the subtraction is
    // unsigned.
    uint32_t base = key[6] < t->levels ? key[6] : t->levels - 1;
    glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, (GLint)base);
    float border[4];
    GfxArgbToFloats(key[7], border);
    glTexParameterfv(target, GL_TEXTURE_BORDER_COLOR, border);
    if (GfxFormatIsDepth(t->format)) {
        // The lookup is lit (1) where the coordinate's depth does not pass the stored depth.
        glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, t->compare ? GL_COMPARE_R_TO_TEXTURE : GL_NONE);
        glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    }
}

// Only the stages of the current cascade are bound, yet the dirty mark is cleared for all of them.
// UseProgram therefore sets the mark again when the stage count grows.
void GfxGLDevice::ApplyTextures()
{
    for (int i = 0; i < stageCount_; i++) {
        GfxTexture *t = textures_[i];
        // A stage with no texture, or with one that has no OpenGL name yet, gets whiteTexture_, so
        // it does not sample what an earlier draw left bound.
        GLuint name = t && t->glName ? t->glName : whiteTexture_;
        if (boundTexture_[i] != name) {
            ActiveUnit((uint32_t)i);
            glBindTexture(t && t->glName && t->faces == 6 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D, name);
            boundTexture_[i] = name;
            counters.textures++;
        }
        // Checked even when the binding stays, because the stage's filter or address states may
        // have changed. The binding branch may have been skipped, so the unit is selected again.
        if (t && t->glName) {
            ActiveUnit((uint32_t)i);
            ApplySampler((uint32_t)i, t);
        }
    }
    dirty_ &= ~GFX_DIRTY_TEXTURES;
}

// The lights OpenGL has on, in the order ApplyLightsAndPlanes gives them units, with their ranges.
void GfxGLDevice::CollectLights()
{
    // localLights_ ends up nonzero if at least one used light is a point or spot light, which
    // makes LightingFlags ask for the lighting program. Directional lights store a range of 0. The
    // stamp moves even if the values came out the same, so each lighting program reloads them at
    // its next use.
    int unit = 0;
    localLights_ = 0;
    for (int i = 0; i < GFX_LIGHT_TABLE_SIZE && unit < GFX_MAX_LIGHTS; i++) {
        if (!lightOn_[i])
            continue;
        int local = lights_[i].type != GFX_LIGHT_DIRECTIONAL;
        litRange_[unit++] = local ? lights_[i].range : 0.0f;
        localLights_ |= local;
    }
    litCount_ = unit;
    litStamp_++;
}

// Where each material colour comes from for a lit draw: the material (0), the vertex diffuse
// colour (1) or the vertex specular colour (2); a vertex colour the format lacks falls back to the
// material. OpenGL's colour material follows only the diffuse vertex colour, into one colour or
// ambient and diffuse together; that is its mode, set in *mode. Anything else, and any point or
// spot light (whose range OpenGL does not know), needs the lighting program: its key bits are
// returned, 0 when OpenGL's own lighting will do. program 1 asks for the lighting program whatever
// the lights: a draw that has a vertex program of its own for other reasons.
uint32_t GfxGLDevice::LightingFlags(const GfxVertexLayout &layout, int *mode, int program)
{
    static const uint32_t states[4] = {GFX_RS_DIFFUSEMATERIALSOURCE, GFX_RS_AMBIENTMATERIALSOURCE,
                                       GFX_RS_SPECULARMATERIALSOURCE, GFX_RS_EMISSIVEMATERIALSOURCE};
    float sources[4];
    uint32_t colour1 = 0, colour2 = 0;
    // Bit i of colour1 and colour2 stands for the state at index i: diffuse 1, ambient 2, specular
    // 4, emissive 8. A source falls back to the material when vertex colours are off, the value is
    // unknown or the format has no such colour.
    for (int i = 0; i < 4; i++) {
        uint32_t s = renderStates_[states[i]];
        if (!renderStates_[GFX_RS_COLORVERTEX] || s > GFX_MCS_COLOR2 || (s == GFX_MCS_COLOR1 && layout.diffuse < 0) ||
            (s == GFX_MCS_COLOR2 && layout.specular < 0))
            s = GFX_MCS_MATERIAL;
        sources[i] = (float)s;
        colour1 |= (uint32_t)(s == GFX_MCS_COLOR1) << i;
        colour2 |= (uint32_t)(s == GFX_MCS_COLOR2) << i;
    }
    // Indexed by the bits of colour1: diffuse and ambient together are 3 and give
    // GL_AMBIENT_AND_DIFFUSE, while diffuse with specular is 5 and gives -1, as OpenGL cannot
    // track that pair. A 0 means nothing is tracked.
    static const int modes[16] = {
        0,  GL_DIFFUSE, GL_AMBIENT, GL_AMBIENT_AND_DIFFUSE, GL_SPECULAR, -1, -1, -1, GL_EMISSION, -1, -1, -1, -1,
        -1, -1,         -1};
    *mode = colour2 ? -1 : modes[colour1];
    if (*mode >= 0 && !localLights_ && !program)
        return 0;
    *mode = 0;
    // The sources are a uniform like the lights and share their stamp, so a change here also sends
    // the light ranges again. The check is reached only when the lighting program is needed.
    if (std::memcmp(sources, litSources_, sizeof(sources)) != 0) {
        std::memcpy(litSources_, sources, sizeof(sources));
        litStamp_++;
    }
    // The light field holds the count plus one: two directional lights give 3 and none gives 1.
    // That leaves 0 for the looping program, which takes its count from a uniform. Each different
    // count is therefore a program of its own.
    uint32_t flags = GFX_CASCADE_LIT;
    // Directional lights alone are written out one by one, without the loop and the tests that a point or spot light
    // needs: the rasteriser runs a vertex program's every branch for all its vertices at once.
    if (!localLights_)
        flags |= (uint32_t)(litCount_ + 1) << GFX_CASCADE_LIGHTS_SHIFT;
    if (renderStates_[GFX_RS_NORMALIZENORMALS])
        flags |= GFX_CASCADE_NORMALIZE;
    if (renderStates_[GFX_RS_LOCALVIEWER])
        flags |= GFX_CASCADE_LOCALVIEWER;
    return flags;
}

void GfxGLDevice::LoadLightingUniforms()
{
    // OpenGL keeps uniforms per program, so each program remembers the stamp it last loaded.
    // glUniform acts on the program in use, so this must follow UseProgram.
    if (program_->litStamp == litStamp_)
        return;
    glUniform1i(program_->lightsLocation, litCount_);
    glUniform1fv(program_->rangeLocation, GFX_MAX_LIGHTS, litRange_);
    glUniform4fv(program_->sourcesLocation, 1, litSources_);
    program_->litStamp = litStamp_;
}

// The material, and which of its colours OpenGL's colour material takes from the vertex (0: none).
void GfxGLDevice::ApplyColourMaterial(int mode)
{
    // The whole material is sent when only the mode changes too, because while a colour is tracked
    // OpenGL overwrites it with the vertex colour and the material's own value is lost.
    if (mode == colourMaterialMode_ && !(dirty_ & GFX_DIRTY_MATERIAL))
        return;
    // While tracking is on, glMaterialfv has no effect on the tracked colours, so it goes off
    // before the material is sent.
    glDisable(GL_COLOR_MATERIAL);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, &material_.diffuse.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, &material_.ambient.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, &material_.specular.r);
    glMaterialfv(GL_FRONT_AND_BACK, GL_EMISSION, &material_.emissive.r);
    // OpenGL accepts a shininess from 0 to 128 only.
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS,
                material_.power < 0     ? 0
                : material_.power > 128 ? 128
                                        : material_.power);
    // The mode is chosen before tracking is enabled; the other way round the current colour would
    // be written into whatever the old mode tracked.
    if (mode) {
        glColorMaterial(GL_FRONT_AND_BACK, (GLenum)mode);
        glEnable(GL_COLOR_MATERIAL);
    }
    colourMaterialMode_ = mode;
    dirty_ &= ~GFX_DIRTY_MATERIAL;
}

// A failed compile is reported with its source, but the shader is returned all the same; the link
// then fails and ProgramFor reports that as well. The caller deletes the shader.
static GLuint GfxCompileShader(GLenum kind, const std::string &text)
{
    GLuint shader = glCreateShader(kind);
    const char *src = text.c_str();
    glShaderSource(shader, 1, &src, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024];
        glGetShaderInfoLog(shader, sizeof(log), nullptr, log);
        std::fprintf(stderr, "gfx: shader does not compile: %s\n%s\n", log, src);
    }
    return shader;
}

// The key carries only the ids of a vertex or pixel shader, while the source is taken from the
// shaders bound now, so both must be current when this is called. Programs are kept for later
// draws, even those that failed to link, which spares building them again each time. program_
// keeps the returned pointer, so adding to programs_ must not move its elements.
GfxGLDevice::Program *GfxGLDevice::ProgramFor(const GfxCascadeKey &key)
{
    auto found = programs_.find(key);
    if (found != programs_.end())
        return &found->second;
    GLuint program = glCreateProgram();
    const Shader *vs = key.vertexShader ? BoundVertexShader() : nullptr;
    const Shader *ps = key.pixelShader ? BoundPixelShader() : nullptr;
    GLuint fragment = GfxCompileShader(GL_FRAGMENT_SHADER, ps ? ps->code.glsl : GfxCascadeFragmentSource(key));
    glAttachShader(program, fragment);
    GLuint vertex = 0;
    if (vs) {
        vertex = GfxCompileShader(GL_VERTEX_SHADER, vs->code.glsl);
        // Input number i of the vertex shader is named i0, i1 and so on, and tied to attribute i.
        // Attribute bindings take effect at the next link, so these and the ones below have to
        // come before glLinkProgram.
        for (int i = 0; i < vs->decl.count; i++) {
            char name[16];
            std::snprintf(name, sizeof(name), "i%d", i);
            glBindAttribLocation(program, (GLuint)i, name);
        }
    } else if (key.flags & GFX_CASCADE_RHW)
        vertex = GfxCompileShader(GL_VERTEX_SHADER, GfxCascadeRhwVertexSource(GfxCascadeStageCount(key)));
    else if (key.flags & GFX_CASCADE_LIT)
        vertex = GfxCompileShader(GL_VERTEX_SHADER, GfxCascadeLitVertexSource(key));
    else if (key.flags & (GFX_CASCADE_INSTANCED | GFX_CASCADE_PALETTE))
        vertex = GfxCompileShader(GL_VERTEX_SHADER, GfxCascadeInstancedVertexSource(key));
    // An instance's matrix takes four attributes in a row, one for each row. The palette index
    // uses the first of the same attributes, which is possible because DrawIndexedPrimitive
    // refuses a draw that wants both.
    if (key.flags & GFX_CASCADE_INSTANCED)
        for (GLuint row = 0; row < 4; row++)
            glBindAttribLocation(program, GFX_INSTANCE_ATTRIBUTE + row, kGfxInstanceRows[row]);
    if (key.flags & GFX_CASCADE_PALETTE)
        glBindAttribLocation(program, GFX_INSTANCE_ATTRIBUTE, kGfxPaletteIndex);
    // Without a vertex shader, OpenGL's fixed vertex processing feeds the fragment shader, with
    // its own lighting and texture generation.
    if (vertex)
        glAttachShader(program, vertex);
    glLinkProgram(program);
    // An attached shader is only marked here and lives as long as the program.
    glDeleteShader(fragment);
    if (vertex)
        glDeleteShader(vertex);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok)
        std::fprintf(stderr, "gfx: cascade program does not link\n");
    // The sampler uniforms below go to the program in use. UseProgram sees a new pointer
    // afterwards and makes the program current in its own bookkeeping as well.
    glUseProgram(program);
    for (int i = 0; i < GFX_MAX_STAGES; i++) {
        // Sampler s0 reads unit 0, s1 unit 1 and so on. The name has room for one digit. A sampler
        // the linker dropped has location -1 and is left out.
        char name[4] = {'s', (char)('0' + i), 0, 0};
        GLint at = glGetUniformLocation(program, name);
        if (at >= 0)
            glUniform1i(at, i);
    }
    // The starting screen values of -1 cannot equal a scale of 2 over a target size, so the first
    // pre-transformed draw uploads the real ones.
    Program p = {program,
                 glGetUniformLocation(program, "tf"),
                 glGetUniformLocation(program, "screen"),
                 0,
                 {-1.0f, -1.0f, -1.0f},
                 glGetUniformLocation(program, "lights"),
                 glGetUniformLocation(program, "range"),
                 glGetUniformLocation(program, "sources"),
                 0,
                 glGetUniformLocation(program, "c"),
                 glGetUniformLocation(program, "pc"),
                 0,
                 ok,
                 glGetUniformLocation(program, kGfxPalette),
                 0};
    // The complement differs from the current factor in every bit, so the check in PrepareDraw is
    // sure to upload it for a new program.
    p.tf = ~renderStates_[GFX_RS_TEXTUREFACTOR];
    return &programs_.emplace(key, p).first->second;
}

void GfxGLDevice::UseProgram()
{
    GfxCascadeKey key;
    // Unused stages and fields must compare equal between keys, or the same setup would be linked
    // more than once.
    std::memset(&key, 0, sizeof(key));
    int stages = 0;
    // The cascade ends at the first disabled stage: with stages 0 and 1 active and 2 disabled the
    // count is 2, whatever stage 3 holds.
    for (; stages < GFX_MAX_STAGES; stages++) {
        const uint32_t *ts = stageStates_[stages];
        if (ts[GFX_TSS_COLOROP] == GFX_TOP_DISABLE || ts[GFX_TSS_COLOROP] == 0)
            break;
        // Pre-transformed vertices get identity texture matrices in ApplyTextureMatrices, so their
        // lookups are not projected either.
        int projected = (ts[GFX_TSS_TEXTURETRANSFORMFLAGS] & GFX_TTFF_PROJECTED) && !lastRhw_;
        // samplerKinds_ holds two bits per stage, so stage 2 reads bits 4 and 5. PrepareDraw has
        // to fill it before this runs.
        key.stage[stages] = GfxPackStage(ts, projected, (samplerKinds_ >> (2 * stages)) & 3);
    }
    const Shader *vs = BoundVertexShader();
    const Shader *ps = BoundPixelShader();
    // The pre-transformed flag replaces the vertex flags, so such a draw gets no lighting,
    // instance or palette bits.
    key.flags = lastRhw_ && !vs ? (uint32_t)GFX_CASCADE_RHW : vertexFlags_;
    // These programs replace OpenGL's vertex processing, and with it glTexGen, so they have to
    // generate coordinates themselves. Two mode bits per stage go into the key; other draws leave
    // them out and share programs across generation modes.
    if (key.flags & (GFX_CASCADE_LIT | GFX_CASCADE_INSTANCED | GFX_CASCADE_PALETTE)) {
        for (int i = 0; i < stages; i++)
            key.flags |= ((stageStates_[i][GFX_TSS_TEXCOORDINDEX] >> 16) & 3) << (GFX_CASCADE_TEXGEN_SHIFT + 2 * i);
    }
    if (renderStates_[GFX_RS_SPECULARENABLE])
        key.flags |= GFX_CASCADE_SPECULAR;
    // The table mode wins, and the vertex mode counts only when it is none. If both are none the
    // field stays 0, as it does with fog off.
    if (renderStates_[GFX_RS_FOGENABLE] && !lastRhw_ && !vs) {
        uint32_t mode = renderStates_[GFX_RS_FOGTABLEMODE];
        if (mode == GFX_FOG_NONE)
            mode = renderStates_[GFX_RS_FOGVERTEXMODE];
        key.flags |= (mode & 3) << GFX_CASCADE_FOG_SHIFT;
    }
    // A vertex shader writes the stage coordinates itself and says nothing of fog distance; a pixel
    // shader replaces the stages, and its stage count is that of the textures it samples.
    if (vs)
        key.vertexShader = vs->id;
    if (ps) {
        key.pixelShader = ps->id;
        // With the fog, specular and stage fields cleared, draws that differ only in those states
        // share one program per pixel shader.
        key.flags &= ~(GFX_CASCADE_SPECULAR | (3u << GFX_CASCADE_FOG_SHIFT));
        std::memset(key.stage, 0, sizeof(key.stage));
        stages = 0;
        // stagesRead has a bit for each stage sampled. The loop counts up to the highest one:
        // binary 101 gives 3, so stage 1 is bound too although it is not read.
        while (stages < 4 && (ps->code.stagesRead >> stages))
            stages++;
    }
    Program *p = ProgramFor(key);
    if (p != program_ || stages != stageCount_) {
        glUseProgram(p->name);
        program_ = p;
        counters.programs++;
        // ApplyTextures has so far skipped the added stages, so their bindings are out of date.
        if (stages > stageCount_)
            dirty_ |= GFX_DIRTY_TEXTURES;
        stageCount_ = stages;
        // The coordinate arrays were set for the old number of stages; SetArrays must not reuse
        // them.
        arraysValid_ = 0;
        dirty_ |= GFX_DIRTY_TEXTURE_MATRICES;
    }
    keyDirty_ = 0;
}

// A pointer into client memory, or an offset into the bound buffer when base counts from zero.
static const void *GfxAt(const uint8_t *base, int offset)
{
    // The sum is made on integers because base may be a null pointer standing for the start of a
    // buffer: base 0 and offset 12 give byte 12 of the bound buffer.
    return reinterpret_cast<const void *>(reinterpret_cast<uintptr_t>(base) + (uintptr_t)offset);
}

// Needs the stage count UseProgram settles, so it comes after PrepareDraw. With buffer 0, base is
// an address in the caller's memory; otherwise it counts from the start of the buffer.
void GfxGLDevice::SetArrays(GLuint buffer, const uint8_t *base, uint32_t stride, const GfxVertexLayout &l)
{
    // Comes before the early return, so that arrays which match the remembered ones cannot skip
    // it.
    if (attribsEnabled_ || fixedArraysOff_)
        FixedArraysBack();
    // One byte per stage with its coordinate set: stage 0 on set 1 and stage 1 on set 0 give
    // 0x0001. The 64 bits have room for eight stages.
    uint64_t mapping = 0;
    for (int i = 0; i < stageCount_; i++)
        mapping |= (uint64_t)(stageStates_[i][GFX_TSS_TEXCOORDINDEX] & 0xFF) << (i * 8);
    if (arraysValid_ && arrayBuffer_ == buffer && arrayBase_ == base && arrayStride_ == stride && arrayFvf_ == l.fvf &&
        arrayMapping_ == mapping)
        return;
    // Each pointer call records the buffer bound at that moment, so the bind has to come first.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glVertexPointer(l.positionFloats, GL_FLOAT, (GLsizei)stride, base);
    if (l.normal >= 0) {
        glEnableClientState(GL_NORMAL_ARRAY);
        glNormalPointer(GL_FLOAT, (GLsizei)stride, GfxAt(base, l.normal));
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
        // A zero normal makes the diffuse term zero, so a lit vertex without a normal gets only
        // the ambient and emissive parts.
        glNormal3f(0.0f, 0.0f, 0.0f);
    }
    if (l.diffuse >= 0) {
        glEnableClientState(GL_COLOR_ARRAY);
        // A packed ARGB colour lies in little-endian memory as blue, green, red, alpha, which
        // GL_BGRA reads without conversion.
        glColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, (GLsizei)stride, GfxAt(base, l.diffuse));
    } else {
        glDisableClientState(GL_COLOR_ARRAY);
        // While an array is off OpenGL uses the current value for all vertices. White leaves a
        // product unchanged, and the black secondary colour below adds nothing.
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    }
    if (l.specular >= 0) {
        glEnableClientState(GL_SECONDARY_COLOR_ARRAY);
        glSecondaryColorPointer(GL_BGRA, GL_UNSIGNED_BYTE, (GLsizei)stride, GfxAt(base, l.specular));
    } else {
        glDisableClientState(GL_SECONDARY_COLOR_ARRAY);
        glSecondaryColor3f(0.0f, 0.0f, 0.0f);
    }
    uint32_t enabled = 0;
    // Goes past the current stages to turn off arrays an earlier draw enabled; units neither used
    // now nor enabled before are skipped. A stage with generated coordinates, or a set the format
    // lacks, uses no array.
    for (int i = 0; i < GFX_MAX_STAGES; i++) {
        uint32_t index = stageStates_[i][GFX_TSS_TEXCOORDINDEX];
        uint32_t set = index & 0xFFFF;
        int use = i < stageCount_ && (index & 0xFFFF0000u) == 0 && (int)set < l.texCount;
        if (!use && !(texUnitsEnabled_ & (1u << i)))
            continue;
        ActiveUnit((uint32_t)i);
        if (use) {
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            glTexCoordPointer(l.texSize[set], GL_FLOAT, (GLsizei)stride, GfxAt(base, l.texOffset[set]));
            enabled |= 1u << i;
        } else {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glMultiTexCoord4f(GL_TEXTURE0 + i, 0.0f, 0.0f, 0.0f, 1.0f);
        }
    }
    texUnitsEnabled_ = enabled;
    arrayBuffer_ = buffer;
    arrayBase_ = base;
    arrayStride_ = stride;
    arrayFvf_ = l.fvf;
    arrayMapping_ = mapping;
    arraysValid_ = 1;
}

// The steps depend on each other: render states and vertex flags feed the key, the key picks the
// program, and uniforms can be set only once that program is in use. instanced_ and palette_ must
// be set before the call.
int GfxGLDevice::PrepareDraw(const GfxVertexLayout &layout)
{
    for (uint32_t i = 0; i < renderDirtyCount_; i++)
        ApplyRenderState(renderDirtyList_[i]);
    if (renderDirtyCount_) {
        renderDirty_.reset();
        renderDirtyCount_ = 0;
    }
    // Pre-transformed and ordinary draws differ in program, in viewport and in texture matrices,
    // so all three are redone when the kind changes.
    if (layout.rhw != lastRhw_) {
        lastRhw_ = layout.rhw;
        keyDirty_ = 1;
        dirty_ |= GFX_DIRTY_VIEWPORT | GFX_DIRTY_TEXTURE_MATRICES;
    }
    int colourMaterial = 0;
    uint32_t vertexFlags = 0;
    // Bit 0 of fvf_ marks a vertex shader, which does its own lighting. For other lit draws the
    // lights are collected first, because LightingFlags reads localLights_ and litCount_.
    if (!layout.rhw && lightingOn_ && !(fvf_ & 1)) {
        if (dirty_ & GFX_DIRTY_LIGHTS)
            CollectLights();
        vertexFlags = LightingFlags(layout, &colourMaterial, instanced_ || palette_);
    }
    if (instanced_)
        vertexFlags |= GFX_CASCADE_INSTANCED;
    if (palette_)
        vertexFlags |= GFX_CASCADE_PALETTE;
    if (vertexFlags != vertexFlags_) {
        vertexFlags_ = vertexFlags;
        keyDirty_ = 1;
    }
    if (dirty_ & GFX_DIRTY_TEXTURES) {
        // The programs declare each stage's sampler by the kind of texture bound there.
        uint32_t kinds = 0;
        for (int i = 0; i < GFX_MAX_STAGES; i++) {
            const GfxTexture *t = textures_[i];
            const uint32_t kind = !t || !t->glName                            ? GFX_SAMPLER_2D
                                  : t->faces == 6                             ? GFX_SAMPLER_CUBE
                                  : t->compare && GfxFormatIsDepth(t->format) ? GFX_SAMPLER_SHADOW
                                                                              : GFX_SAMPLER_2D;
            kinds |= kind << (2 * i);
        }
        if (kinds != samplerKinds_) {
            samplerKinds_ = kinds;
            keyDirty_ = 1;
        }
    }
    // The stage states feed both the program key and the sampler settings, so a change there
    // redoes the textures as well, even if the program turns out to be the same.
    if (keyDirty_ || (dirty_ & GFX_DIRTY_STAGES)) {
        UseProgram();
        dirty_ &= ~GFX_DIRTY_STAGES;
        dirty_ |= GFX_DIRTY_TEXTURES;
    }
    if (program_->cLocation >= 0 || program_->pcLocation >= 0)
        LoadShaderConstants();
    // The texture factor is a uniform and so is remembered per program: returning to a program
    // that already holds the value sends nothing.
    if (program_->tf != renderStates_[GFX_RS_TEXTUREFACTOR]) {
        float tf[4];
        GfxArgbToFloats(renderStates_[GFX_RS_TEXTUREFACTOR], tf);
        glUniform4fv(program_->tfLocation, 1, tf);
        program_->tf = renderStates_[GFX_RS_TEXTUREFACTOR];
    }
    if (dirty_ & GFX_DIRTY_TEXTURES)
        ApplyTextures();
    if (layout.rhw) {
        // Pre-transformed vertices are placed in pixels of the whole target and clipped to the viewport.
        float screen[3] = {2.0f / (float)targetWidth_, 2.0f / (float)targetHeight_, 0.5f - 1.0f / 128.0f};
        // Compared by value, so a new target size is noticed without a dirty mark. A target 800
        // pixels wide gives 0.0025 per pixel, and the whole width spans the 2 units of OpenGL's
        // clip range.
        if (std::memcmp(screen, program_->screen, sizeof(screen)) != 0) {
            glUniform4f(program_->screenLocation, screen[0], screen[1], screen[2], 0.0f);
            std::memcpy(program_->screen, screen, sizeof(screen));
        }
        // The viewport is opened to the whole target because the vertex positions count from its
        // corner; the scissor rectangle then does the clipping. Going back to ordinary vertices
        // marks the viewport dirty, so ApplyViewport replaces these settings.
        if (dirty_ & GFX_DIRTY_VIEWPORT) {
            glViewport(0, 0, (GLsizei)targetWidth_, (GLsizei)targetHeight_);
            glDepthRange(0.0, 1.0);
            glScissor((GLint)viewport_.x, (GLint)viewport_.y, (GLsizei)viewport_.width, (GLsizei)viewport_.height);
            dirty_ &= ~GFX_DIRTY_VIEWPORT;
        }
        if (!scissorOn_) {
            glEnable(GL_SCISSOR_TEST);
            scissorOn_ = 1;
        }
        SetGLLighting(0);
    } else {
        if (scissorOn_) {
            glDisable(GL_SCISSOR_TEST);
            scissorOn_ = 0;
        }
        if (dirty_ & GFX_DIRTY_VIEWPORT) {
            ApplyViewport();
            dirty_ &= ~GFX_DIRTY_VIEWPORT;
        }
        // Ran first, so that lights and planes are loaded as usual; it also clears the world mark,
        // which is set again below so that the next ordinary draw puts its world matrix back.
        ApplyTransforms();
        if (instanced_ || palette_) {
            // Each instance or vertex brings its own world matrix: the modelview holds the view alone for this draw.
            LoadModelview(view_.m);
            dirty_ |= GFX_DIRTY_WORLD;
        }
        if (palette_)
            LoadPalette();
        SetGLLighting(lightingOn_);
        if (lightingOn_)
            ApplyColourMaterial(colourMaterial);
        if (vertexFlags_ & GFX_CASCADE_LIT)
            LoadLightingUniforms();
    }
    // The format is compared as well because the number of components in a coordinate set changes
    // the matrix even when no state did.
    if ((dirty_ & GFX_DIRTY_TEXTURE_MATRICES) || layout.fvf != lastLayoutFvf_) {
        lastLayoutFvf_ = layout.fvf;
        ApplyTextureMatrices(layout);
    }
    return 1;
}

// Draws are counted before the checks, so refused ones are in the totals too.
GfxResult GfxGLDevice::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount)
{
    counters.draws++;
    counters.primitives += primitiveCount;
    if (fvf_ & 1)
        return ShaderDraw(type, primitiveCount, 0, startVertex, 0, 0, nullptr, 0, nullptr, 0);
    const GfxVertexLayout *decoded = CurrentLayout();
    uint32_t count = GfxVerticesForPrimitives(type, primitiveCount);
    if (!stream_ || !decoded || count == 0)
        return GFX_ERR_INVALIDCALL;
    const GfxVertexLayout &layout = *decoded;
    // A stream stride of 0 means the vertices lie packed at the size of the format.
    uint32_t stride = streamStride_ ? streamStride_ : layout.stride;
    // The last vertex needs only its own bytes, not a full stride: three vertices of 24 bytes at
    // stride 32 need 2 * 32 + 24 = 88. count is known to be nonzero here, which count - 1 relies
    // on.
    if ((uint64_t)(startVertex + count - 1) * stride + layout.stride > stream_->length)
        return GFX_ERR_INVALIDCALL;
    CountDrawVertices(count, nullptr, 0, 0);
    PrepareDraw(layout);
    // The first vertex goes to glDrawArrays and not into the pointers, so draws from different
    // places in one buffer reuse the arrays.
    SetArrays(stream_->glName, nullptr, stride, layout);
    glDrawArrays(GfxPrimitiveMode(type), (GLint)startVertex, (GLsizei)count);
    return GFX_OK;
}

GfxResult GfxGLDevice::DrawIndexedPrimitive(uint32_t type, uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex,
                                            uint32_t primitiveCount)
{
    const int64_t instances = InstancesAsked();
    CountIndexedDraw(primitiveCount, instances);
    // A negative instance count is refused; 0 is an ordinary draw.
    if (instances < 0 || (instances > 0 && (fvf_ & 1)))
        return GFX_ERR_INVALIDCALL; // the vertex shaders place their vertices themselves
    if (fvf_ & 1)
        return ShaderDraw(type, primitiveCount, 1, startIndex, minIndex, vertexCount, nullptr, 0, nullptr, 0);
    const GfxVertexLayout *decoded = CurrentLayout();
    uint32_t count = GfxVerticesForPrimitives(type, primitiveCount);
    if (!stream_ || !indices_ || !decoded || count == 0)
        return GFX_ERR_INVALIDCALL;
    const GfxVertexLayout &layout = *decoded;
    uint32_t stride = streamStride_ ? streamStride_ : layout.stride;
    uint32_t indexSize = indices_->format == GFX_FMT_INDEX32 ? 4 : 2;
    // The same rule for the last vertex, written with a full stride on both sides: 3 vertices at
    // stride 32 with 24 bytes each ask for 96, and a buffer of 88 allows 88 + 32 - 24 = 96.
    if ((uint64_t)(startIndex + count) * indexSize > indices_->length ||
        (uint64_t)(baseVertex_ + minIndex + vertexCount) * stride > stream_->length + (uint64_t)stride - layout.stride)
        return GFX_ERR_INVALIDCALL;
    if (instances > 0 && layout.rhw)
        return GFX_ERR_INVALIDCALL; // pre-transformed vertices have no world to be placed in
    CountDrawVertices(count, indices_->bytes.data() + (size_t)startIndex * indexSize, indexSize, instances);
    // Both marks are members because PrepareDraw reads them. They belong to this draw alone, so
    // each way out from here on sets them back to 0.
    instanced_ = instances > 0;
    palette_ = PlacesByPalette(layout);
    if (instanced_ && palette_) {
        instanced_ = palette_ = 0;
        return GFX_ERR_INVALIDCALL; // a vertex is placed by its instance or by its palette matrix, not both
    }
    PrepareDraw(layout);
    // The base vertex moves the array pointers, which OpenGL 2.1 can do without an extension.
    const uint8_t *base = reinterpret_cast<const uint8_t *>((uintptr_t)baseVertex_ * stride);
    // The pointers contain the base vertex, so a new one sets the arrays again: base vertex 100 at
    // stride 32 starts at byte 3200.
    SetArrays(stream_->glName, base, stride, layout);
    if (palette_)
        SetPaletteArray(1, base, stride, layout);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_->glName);
    const GLenum indexType = indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT;
    // With an element buffer bound, OpenGL takes this pointer as a byte offset into it.
    const void *first = (const void *)((size_t)startIndex * indexSize);
    if (instanced_) {
        SetInstanceArrays(1);
        glDrawElementsInstanced(GfxPrimitiveMode(type), (GLsizei)count, indexType, first, (GLsizei)instances);
        SetInstanceArrays(0);
        instanced_ = 0;
    } else {
        glDrawElements(GfxPrimitiveMode(type), (GLsizei)count, indexType, first);
    }
    if (palette_) {
        SetPaletteArray(0, nullptr, 0, layout);
        palette_ = 0;
    }
    return GFX_OK;
}

int GfxGLDevice::PlacesByPalette(const GfxVertexLayout &layout) const
{
    // Needs at least one blending value, since the last one is read as four index bytes;
    // SetPaletteArray counts on that when it works out the offset.
    return renderStates_[GFX_RS_INDEXEDVERTEXBLENDENABLE] && !layout.rhw && layout.blendWeights >= 1 &&
           (layout.fvf & GFX_FVF_LASTBETA_UBYTE4) && !(fvf_ & 1);
}

void GfxGLDevice::SetPaletteArray(int on, const uint8_t *base, uint32_t stride, const GfxVertexLayout &layout)
{
    if (!on) {
        glDisableVertexAttribArray(GFX_INSTANCE_ATTRIBUTE);
        return;
    }
    // The index bytes are the last of the blending values, right after the position.
    const int at = 4 * (layout.positionFloats + layout.blendWeights - 1);
    // SetArrays may have returned early and left another buffer bound, so it is bound again. A
    // position of 3 floats and 2 blending values puts the index bytes at 4 * (3 + 2 - 1) = 16.
    // They are passed unscaled, so a byte of 7 reaches the program as 7.0.
    glBindBuffer(GL_ARRAY_BUFFER, stream_->glName);
    glVertexAttribPointer(GFX_INSTANCE_ATTRIBUTE, 4, GL_UNSIGNED_BYTE, GL_FALSE, (GLsizei)stride, GfxAt(base, at));
    glEnableVertexAttribArray(GFX_INSTANCE_ATTRIBUTE);
}

void GfxGLDevice::LoadPalette()
{
    // Index 0 names the world matrix itself.
    if (std::memcmp(&worldPalette_[0], &world_, sizeof(GfxMatrix)) != 0) {
        // The new stamp makes each palette program load the whole palette at its next use.
        worldPalette_[0] = world_;
        worldPaletteStamp_++;
    }
    if (program_->paletteLocation < 0 || program_->paletteStamp == worldPaletteStamp_)
        return;
    // The engine's rows become the columns of each GLSL matrix, as an instance's rows do.
    glUniformMatrix4fv(program_->paletteLocation, (GLsizei)GFX_WORLD_PALETTE_MATRICES, GL_FALSE, worldPalette_[0].m);
    program_->paletteStamp = worldPaletteStamp_;
}

// Each of the four attributes reads one matrix row of 16 bytes from the second stream, so row 2
// starts at byte 32 of an instance. A divisor of 1 moves on once per instance. stream1_ must be
// set when this is switched on, and each call with 1 needs a matching call with 0 after the draw.
void GfxGLDevice::SetInstanceArrays(int on)
{
    for (GLuint row = 0; row < 4; row++) {
        const GLuint at = GFX_INSTANCE_ATTRIBUTE + row;
        if (on) {
            glBindBuffer(GL_ARRAY_BUFFER, stream1_->glName);
            glVertexAttribPointer(at, 4, GL_FLOAT, GL_FALSE, (GLsizei)stream1Stride_, (const void *)(size_t)(16 * row));
            glEnableVertexAttribArray(at);
        } else {
            glDisableVertexAttribArray(at);
        }
        // The divisor stays with the attribute: a vertex shader's inputs there step per vertex again.
        glVertexAttribDivisor(at, on ? 1 : 0);
    }
}

GfxResult GfxGLDevice::DrawPrimitiveUP(uint32_t type, uint32_t primitiveCount, const void *vertices, uint32_t stride)
{
    counters.draws++;
    counters.primitives += primitiveCount;
    counters.userDraws++;
    if (fvf_ & 1)
        return ShaderDraw(type, primitiveCount, 0, 0, 0, 0, vertices, stride, nullptr, 0);
    const GfxVertexLayout *decoded = CurrentLayout();
    uint32_t count = GfxVerticesForPrimitives(type, primitiveCount);
    if (!vertices || !decoded || count == 0)
        return GFX_ERR_INVALIDCALL;
    // Nothing can be checked against a length here: the caller has to supply as many vertices as
    // the primitives need.
    const GfxVertexLayout &layout = *decoded;
    CountDrawVertices(count, nullptr, 0, 0);
    PrepareDraw(layout);
    // Buffer 0 makes the pointers addresses in the caller's memory, which OpenGL reads during the
    // draw call.
    SetArrays(0, (const uint8_t *)vertices, stride ? stride : layout.stride, layout);
    glDrawArrays(GfxPrimitiveMode(type), 0, (GLsizei)count);
    arraysValid_ = 0; // the caller's memory is gone after the call
    // The stream source is unset after a draw from user memory.
    SetStreamSource(0, nullptr, 0);
    return GFX_OK;
}

GfxResult GfxGLDevice::DrawIndexedPrimitiveUP(uint32_t type, uint32_t minIndex, uint32_t vertexCount,
                                              uint32_t primitiveCount, const void *indices, uint32_t indexFormat,
                                              const void *vertices, uint32_t stride)
{
    counters.draws++;
    counters.primitives += primitiveCount;
    counters.userDraws++;
    if (fvf_ & 1)
        return ShaderDraw(type, primitiveCount, 1, 0, minIndex, vertexCount, vertices, stride, indices, indexFormat);
    const GfxVertexLayout *decoded = CurrentLayout();
    uint32_t count = GfxVerticesForPrimitives(type, primitiveCount);
    if (!vertices || !indices || !decoded || count == 0)
        return GFX_ERR_INVALIDCALL;
    const GfxVertexLayout &layout = *decoded;
    CountDrawVertices(count, indices, indexFormat == GFX_FMT_INDEX32 ? 4 : 2, 0);
    PrepareDraw(layout);
    SetArrays(0, (const uint8_t *)vertices, stride ? stride : layout.stride, layout);
    // With an element buffer still bound, OpenGL would take the caller's index pointer for an
    // offset into it.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    glDrawElements(GfxPrimitiveMode(type), (GLsizei)count,
                   indexFormat == GFX_FMT_INDEX32 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT, indices);
    // The arrays point into the caller's memory, as in DrawPrimitiveUP. Here the index source is
    // unset too, so a later draw from buffers has to set both again.
    arraysValid_ = 0;
    SetStreamSource(0, nullptr, 0);
    SetIndices(nullptr, 0);
    return GFX_OK;
}
