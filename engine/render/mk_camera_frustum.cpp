/** @file mk_camera_frustum.cpp Placing the camera, and the view frustum built from it.
 *
 * One call, MKSetCamera, rebuilds the view, its inverse, the projection and the frustum together,
 * so that nothing can cull against planes of a camera that is no longer in place. The frustum is
 * kept as eight corners and six planes, each a point on the plane and a unit normal; the normals
 * are turned towards the middle of the frustum rather than trusted to the winding of the corners,
 * which a mirrored or degenerate camera would reverse.
 */
#include <cmath>
#include <cstring>

#include "engine/core/mk_frame.h"
#include "engine/render/mk_camera.h"
#include "engine/render/mk_draw.h"

// Turns an eye, a target and an up direction into the view matrix, its inverse, the projection and
// the frustum, all held in g_mkCamera, and answers culling questions from the resulting planes.
// Both MKSetCamera and MKCameraRebuild write the view first and then run MKCameraFinish, whose
// later steps read what the earlier ones stored. The field of view and clip range are only noted
// in g_mkCameraSettings and reach the projection at the next such call, while a depth range is
// applied to it at once. MKCameraMirrorToggle instead alters the finished matrices in place and
// rebuilds the frustum.
int g_mkFrustumDebug;

// These values index planePoints and planeNormals and are also the bit numbers MKClassifySphere
// returns, so the order has to match kPlaneCorners.
enum { MK_PLANE_NEAR, MK_PLANE_LEFT, MK_PLANE_FAR, MK_PLANE_RIGHT, MK_PLANE_TOP, MK_PLANE_BOTTOM };

/** Point corner and the two corners its edges lead to, per plane. */
static const int kPlaneCorners[6][3] = {
    {0, 3, 4}, {1, 0, 5}, {2, 1, 6}, {3, 2, 7}, {4, 5, 7}, {0, 1, 3},
};

/** The planes the sphere tests look at: the far plane is left out. */
static const int kSpherePlanes[5] = {MK_PLANE_NEAR, MK_PLANE_LEFT, MK_PLANE_RIGHT, MK_PLANE_TOP, MK_PLANE_BOTTOM};

// Signed distance in world units, as the normals have unit length: positive on the side the normal
// points to. A plane with a zero normal gives 0 for any point.
static float MKPlaneDistance(int plane, const Vector4 *p)
{
    return MKDot3(g_mkCamera.planeNormals[plane], p->Subtract(g_mkCamera.planePoints[plane]));
}

// Vectors are rows multiplied from the left, so the axes go into the columns and the last row
// holds the eye's offset along each axis, negated.
void MKBuildLookAt(MKMatrix *out, const Vector4 *eye, const Vector4 *target, const Vector4 *up)
{
    Vector4 d = target->Subtract(*eye);
    // A target within 0.001 units of the eye gives no usable direction, so the camera looks along
    // +x instead of dividing by a length near zero.
    Vector4 f = d.LengthSquared() <= 1e-6f ? Vector4(1, 0, 0) : d.Normalised();
    Vector4 c = up->Cross(f);
    // An up direction parallel to the view leaves no cross product. With the up of
    // MKSetCameraLookAt this happens looking straight along z, where +y is still at right angles
    // to the view.
    Vector4 r = c.LengthSquared() <= 1e-6f ? Vector4(0, 1, 0) : c.Normalised();
    Vector4 u = f.Cross(r);
    const Vector4 cols[3] = {r, u, f};
    for (int i = 0; i < 3; i++) {
        out->m[0 + i] = cols[i].x;
        out->m[4 + i] = cols[i].y;
        out->m[8 + i] = cols[i].z;
        out->m[12 + i] = -MKDot3(cols[i], *eye);
    }
    out->m[3] = out->m[7] = out->m[11] = 0.0f;
    out->m[15] = 1.0f;
}

void MKBuildProjection(MKMatrix *out, float fov, float aspect, float nearDistance, float farDistance)
{
    *out = MKMatrix{};
    // The field of view is the vertical one. At 0.7853982 and an aspect of 1.3333334, h is about
    // 2.414 and m[0] about 1.811.
    float h = 1.0f / std::tan(fov * 0.5f);
    out->m[0] = h / aspect;
    if (g_mkCamera.mirror)
        out->m[0] = -out->m[0];
    out->m[5] = h;
    // Together with m[14] this maps the near distance to depth 0 and the far distance to 1 after
    // the divide by w, which m[11] sets to the view depth. The two distances must differ.
    out->m[10] = farDistance / (farDistance - nearDistance);
    out->m[11] = 1.0f;
    out->m[14] = -nearDistance * farDistance / (farDistance - nearDistance);
}

// The results go into g_mkCamera. tw and th are tangents of the half angles, so the half width at
// distance d is d * tw and the half height d * th.
void MKBuildFrustum(const Vector4 *eye, const Vector4 *forward, const Vector4 *up, const Vector4 *right,
                    float nearDistance, float farDistance, float tw, float th, int orientation)
{
    Vector4 *c = g_mkCamera.corners;
    const float distances[2] = {nearDistance, farDistance};
    // Corner order: near/far per the table (0 near, 1 far, 2 far, 3 near), bottom then top.
    static const int kFar[4] = {0, 1, 1, 0};
    // Corners 0 and 1 are on the left, 2 and 3 on the right; 4 to 7 repeat this along the top.
    // Corner 6 is thus far, right and top.
    static const float kSide[4] = {-1, -1, 1, 1};
    for (int top = 0; top < 2; top++) {
        for (int i = 0; i < 4; i++) {
            float d = distances[kFar[i]];
            Vector4 p = eye->Add(forward->Scale(d))
                            .Add(right->Scale(kSide[i] * d * tw))
                            .Add(up->Scale((top ? 1.0f : -1.0f) * d * th));
            c[top * 4 + i] = p;
        }
    }
    Vector4 middle = eye->Add(forward->Scale((nearDistance + farDistance) * 0.5f));
    for (int plane = 0; plane < 6; plane++) {
        const Vector4 &p = c[kPlaneCorners[plane][0]];
        Vector4 n = c[kPlaneCorners[plane][1]].Subtract(p).Cross(c[kPlaneCorners[plane][2]].Subtract(p));
        float length = n.Length();
        // Corners that fall together span no plane. The zero normal then keeps MKSphereInFrustum
        // from rejecting anything by it, whereas MKSphereInFrustumInner fails for a positive
        // radius.
        n = length > 0.0f ? n.Scale(1.0f / length) : Vector4(0, 0, 0);
        // Towards the inside, whatever way round the corners run.
        if (MKDot3(n, middle.Subtract(p)) < 0.0f)
            n = n.Negated();
        if (!orientation)
            n = n.Negated();
        g_mkCamera.planePoints[plane] = p;
        g_mkCamera.planeNormals[plane] = n;
    }
}

int MKSetDepthRange(float a, float b)
{
    // An empty range would give all points the same depth, so it is opened by 1e-5, downwards near
    // 1 to stay within it: 1 and 1 become 0.99999 and 1.
    if (a == b) {
        if (b >= 0.99999f)
            a = b - 1e-5f;
        else
            b = a + 1e-5f;
    }
    g_mkCamera.depthMin = a;
    g_mkCameraSettings.depthMax = b;
    // Worked from the saved terms, not from the current entries, so repeated calls do not pile up.
    // Adding a here shifts the depth by a, because m[10] is multiplied by the same view depth that
    // w later divides out.
    g_mkCamera.projection.m[10] = (b - a) * g_mkCamera.depthTerm33 + a;
    g_mkCamera.projection.m[14] = (b - a) * g_mkCamera.depthTerm43;
    MKInvalidateTransformCache(0, 0, 1);
    return 1;
}

float MKGetDepthMax()
{
    return g_mkCameraSettings.depthMax;
}

/** Everything after the view: camera matrix, projection, depth range, frustum, time stamp. */
static void MKCameraFinish()
{
    MKMatrix inverse;
    MKSMatrixInverse(&g_mkCamera.view, &inverse, MK_INVERSE_AUTO);
    Vector4 *rows[4] = {&g_mkCamera.right, &g_mkCamera.up, &g_mkCamera.forward, &g_mkCamera.eye};
    for (int r = 0; r < 4; r++)
        *rows[r] = Vector4(inverse.m[r * 4], inverse.m[r * 4 + 1], inverse.m[r * 4 + 2], r == 3 ? 1.0f : 0.0f);
    const MKCameraSettings &s = g_mkCameraSettings;
    MKBuildProjection(&g_mkCamera.projection, s.fov, s.aspect, s.nearDistance, s.farDistance);
    // Saved before MKSetDepthRange overwrites both entries, since it needs them as they were for
    // the range 0 to 1.
    g_mkCamera.depthTerm33 = g_mkCamera.projection.m[10];
    g_mkCamera.depthTerm43 = g_mkCamera.projection.m[14];
    MKSetDepthRange(g_mkCamera.depthMin, s.depthMax);
    float th = std::tan(s.fov * 0.5f);
    MKBuildFrustum(&g_mkCamera.eye, &g_mkCamera.forward, &g_mkCamera.up, &g_mkCamera.right, s.nearDistance,
                   s.farDistance, th * s.aspect, th, s.planeOrientation);
    g_mkCamera.time = MKFrame.running_time;
    MKInvalidateTransformCache(0, 1, 0);
}

int MKSetCamera(const Vector4 *eye, const Vector4 *target, const Vector4 *up)
{
    // Cancels an orientation left by MKCameraMirrorToggle. It must come before MKCameraFinish,
    // which passes it to the frustum.
    g_mkCameraSettings.planeOrientation = 1;
    MKBuildLookAt(&g_mkCamera.view, eye, target, up);
    MKCameraFinish();
    return 1;
}

int MKSetCameraLookAt(const Vector4 *eye, const Vector4 *target)
{
    const Vector4 up(0, 0, -1);
    return MKSetCamera(eye, target, &up);
}

int MKCameraRebuild()
{
    g_mkCamera.view = g_mkCamera.identity;
    MKCameraFinish();
    return 1;
}

int MKGetCameraPosition(float *out)
{
    out[0] = g_mkCamera.eye.x;
    out[1] = g_mkCamera.eye.y;
    out[2] = g_mkCamera.eye.z;
    return 1;
}

int MKSphereInFrustum(const Vector4 *centre, float radius)
{
    // The test errs towards visible: a large sphere beyond a corner may be outside the frustum yet
    // not wholly outside a single plane.
    for (int plane : kSpherePlanes)
        if (MKPlaneDistance(plane, centre) < -radius)
            return 0;
    return 1;
}

int MKSphereInFrustumInner(const Vector4 *centre, float radius)
{
    for (int plane : kSpherePlanes)
        if (MKPlaneDistance(plane, centre) < radius)
            return 0;
    return 1;
}

uint32_t MKClassifySphere(const Vector4 *centre, float radius)
{
    uint32_t bits = 0;
    // A sphere outside both the left and top planes gives 2 | 16 = 18. Bit 4, the far plane's, is
    // not set because that plane is not in the list.
    for (int plane : kSpherePlanes)
        if (MKPlaneDistance(plane, centre) < -radius)
            bits |= 1u << plane;
    return bits;
}

int MKBoxInFrustum(const Vector4 *box)
{
    for (int plane = 0; plane < 6; plane++) {
        const Vector4 &n = g_mkCamera.planeNormals[plane];
        // Takes the box corner lying furthest along the normal; if even that one is behind the
        // plane, the whole box is. This relies on box[0] holding the minimum of each axis.
        Vector4 far(n.x >= 0 ? box[1].x : box[0].x, n.y >= 0 ? box[1].y : box[0].y, n.z >= 0 ? box[1].z : box[0].z);
        if (MKPlaneDistance(plane, &far) < 0.0f)
            return 0;
    }
    return 1;
}

// Both arrays must have room for 24 floats, four per plane in the order of the plane enumeration.
int MKGetFrustumPlanes(float *points, float *normals)
{
    for (int plane = 0; plane < 6; plane++) {
        const Vector4 &p = g_mkCamera.planePoints[plane], &n = g_mkCamera.planeNormals[plane];
        const float pv[4] = {p.x, p.y, p.z, p.w}, nv[4] = {n.x, n.y, n.z, n.w};
        for (int i = 0; i < 4; i++) {
            points[plane * 4 + i] = pv[i];
            normals[plane * 4 + i] = nv[i];
        }
    }
    return 1;
}

int MKSetFov(float radians)
{
    g_mkCameraSettings.fov = radians;
    return 1;
}

int MKSetClipRange(float nearDistance, float farDistance)
{
    g_mkCameraSettings.nearDistance = nearDistance;
    g_mkCameraSettings.farDistance = farDistance;
    return 1;
}

static void MKNegateThirdCross(MKMatrix *m)
{
    for (int i = 0; i < 4; i++) {
        if (i == 2)
            continue;
        // Negates the third row and the third column. Their shared entry m[10] would change sign
        // twice, so it is skipped. On the camera matrix this turns the eye's z about, which
        // mirrors its place in the plane z = 0.
        m->m[8 + i] = -m->m[8 + i];
        m->m[i * 4 + 2] = -m->m[i * 4 + 2];
    }
}

int MKCameraMirrorToggle()
{
    int flag = g_mkCameraSettings.planeOrientation = !g_mkCameraSettings.planeOrientation;
    MKNegateThirdCross(&g_mkCamera.view);
    MKMatrix camera;
    MKCameraGetInverseView(&camera);
    MKNegateThirdCross(&camera);
    Vector4 *rows[4] = {&g_mkCamera.right, &g_mkCamera.up, &g_mkCamera.forward, &g_mkCamera.eye};
    for (int r = 0; r < 4; r++)
        *rows[r] = Vector4(camera.m[r * 4], camera.m[r * 4 + 1], camera.m[r * 4 + 2], r == 3 ? 1.0f : 0.0f);
    // The mirrored view has its visible side at negative depth; negating the projection's third
    // row makes w positive there again.
    for (int i = 8; i < 12; i++)
        g_mkCamera.projection.m[i] = -g_mkCamera.projection.m[i];
    const MKCameraSettings &s = g_mkCameraSettings;
    float th = std::tan(s.fov * 0.5f);
    // The forward row now points against the visible direction, so the corners fall behind the
    // eye. The side planes pass through the eye, and turning their normals about puts the visible
    // side on the positive side.
    MKBuildFrustum(&g_mkCamera.eye, &g_mkCamera.forward, &g_mkCamera.up, &g_mkCamera.right, s.nearDistance,
                   s.farDistance, th * s.aspect, th, flag);
    MKInvalidateTransformCache(0, 1, 1);
    return 1;
}

int MKCameraCopyMatrix(float *out)
{
    MKMatrix camera;
    MKCameraGetInverseView(&camera);
    for (int i = 0; i < 16; i++)
        out[i] = camera.m[i];
    return 1;
}

int MKDrawFrustum()
{
    static const int kEdges[12][2] = {{0, 1}, {2, 3}, {4, 5}, {6, 7}, {0, 4}, {4, 7},
                                      {7, 3}, {3, 0}, {1, 5}, {5, 6}, {6, 2}, {2, 1}};
    static const uint32_t kColours[3] = {0xFFFFFFFFu, 0xFFFFFF00u, 0xFFFF00FFu};
    // Twelve lines of two points, each with x, y, z and a colour.
    float points[12 * 2 * 4];
    for (int e = 0; e < 12; e++) {
        uint32_t colour = kColours[e / 4];
        for (int k = 0; k < 2; k++) {
            const Vector4 &c = g_mkCamera.corners[kEdges[e][k]];
            float *p = points + (e * 2 + k) * 4;
            p[0] = c.x;
            p[1] = c.y;
            p[2] = c.z;
            // The colour's bits are copied unchanged into the float slot; an assignment would
            // convert the number.
            std::memcpy(&p[3], &colour, 4);
        }
    }
    return MKDrawLines(12, points);
}
