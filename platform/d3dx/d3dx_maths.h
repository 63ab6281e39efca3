/** @file d3dx_maths.h Matrix, vector, quaternion and plane helpers in the shape of the old utility library.
 *
 * Matrices are sixteen floats stored row by row, points are row vectors multiplied on the left and the
 * translation sits in the fourth row, so a D3dxMatrix has the same memory layout as the engine's matrix.
 * Every function writes its result to the first argument and returns it, or returns null when there is no
 * answer (a singular matrix, three points on one line). Inputs may be the same memory as the output.
 * Nothing here includes engine headers: the engine builds on this layer, not the reverse.
 */
#pragma once

struct D3dxVector3 {
    float x, y, z;
};

/** Quaternion with the scalar part last, (x, y, z, w). */
struct D3dxQuaternion {
    float x, y, z, w;
};

/** Plane a x + b y + c z + d = 0. */
struct D3dxPlane {
    float a, b, c, d;
};

/** Row-major 4 x 4, element (r, c) at m[4r + c]. */
struct D3dxMatrix {
    float m[16];
};

/** Screen rectangle and depth range that projection maps into. */
struct D3dxViewport {
    float x, y, width, height;
    float minZ, maxZ;
};

D3dxMatrix *D3dxMatrixIdentity(D3dxMatrix *out);
D3dxMatrix *D3dxMatrixMultiply(D3dxMatrix *out, const D3dxMatrix *a, const D3dxMatrix *b);

/** Inverse by cofactors with the reciprocal of the determinant taken once; returns the determinant. No
 *  singular check: a zero determinant leaves non-finite values in out. */
float D3dxMatrixCofactorInverse(D3dxMatrix *out, const D3dxMatrix *m);
/** Inverse by cofactors; stores the determinant in det when det is not null. Null when singular. */
D3dxMatrix *D3dxMatrixInverse(D3dxMatrix *out, float *det, const D3dxMatrix *m);

/** View matrices: left-handed looks down +z, right-handed down -z. Eye = target or an up vector along the
 *  view direction still gives an orthonormal frame, never NaN. */
D3dxMatrix *D3dxMatrixLookAtLH(D3dxMatrix *out, const D3dxVector3 *eye, const D3dxVector3 *target,
                               const D3dxVector3 *up);
D3dxMatrix *D3dxMatrixLookAtRH(D3dxMatrix *out, const D3dxVector3 *eye, const D3dxVector3 *target,
                               const D3dxVector3 *up);

/** Perspective projections, vertical field of view in radians, depth 0 at near and 1 at far. */
D3dxMatrix *D3dxMatrixPerspectiveFovLH(D3dxMatrix *out, float fovY, float aspect, float zNear, float zFar);
D3dxMatrix *D3dxMatrixPerspectiveFovRH(D3dxMatrix *out, float fovY, float aspect, float zNear, float zFar);

/** Rotation by roll about z, then pitch about x, then yaw about y (radians). */
D3dxMatrix *D3dxMatrixRotationYawPitchRoll(D3dxMatrix *out, float yaw, float pitch, float roll);

/** (v, 1) x M divided by the resulting w (left undivided when w is 0). */
D3dxVector3 *D3dxVec3TransformCoord(D3dxVector3 *out, const D3dxVector3 *v, const D3dxMatrix *m);
/** v x the upper 3 x 3 of M. */
D3dxVector3 *D3dxVec3TransformNormal(D3dxVector3 *out, const D3dxVector3 *v, const D3dxMatrix *m);

/** Object space to viewport pixels and depth through world x view x projection; a null matrix is the
 *  identity. Unproject is the reverse and returns null when the combined matrix is singular. */
D3dxVector3 *D3dxVec3Project(D3dxVector3 *out, const D3dxVector3 *v, const D3dxViewport *viewport,
                             const D3dxMatrix *projection, const D3dxMatrix *view, const D3dxMatrix *world);
D3dxVector3 *D3dxVec3Unproject(D3dxVector3 *out, const D3dxVector3 *v, const D3dxViewport *viewport,
                               const D3dxMatrix *projection, const D3dxMatrix *view, const D3dxMatrix *world);

/** Quaternion of the rotation in the upper 3 x 3 of M. */
D3dxQuaternion *D3dxQuaternionRotationMatrix(D3dxQuaternion *out, const D3dxMatrix *m);
/** Spherical interpolation the short way round; t = 0 gives a. */
D3dxQuaternion *D3dxQuaternionSlerp(D3dxQuaternion *out, const D3dxQuaternion *a, const D3dxQuaternion *b, float t);

/** Plane through three points with the unit normal (p2 - p1) x (p3 - p1); null (and a zero plane) when the
 *  points lie on one line. */
D3dxPlane *D3dxPlaneFromPoints(D3dxPlane *out, const D3dxVector3 *p1, const D3dxVector3 *p2, const D3dxVector3 *p3);
