// The small math library shared by the graphics layer, the cameras and lights, the
// primitive renderer and the scene managers.
//
// Matrices are 16 floats in OpenGL order: element (row r, column c) sits at 4c + r, the
// translation at 12..14. Vectors are columns, so a transform is M·v and in a product A·B
// the matrix B acts first. View space is right-handed with the camera looking down -z;
// projections map depth to -1..1. Angles are radians. Points are plain float arrays of
// two, three or four components; out-parameters may alias inputs unless noted.
#pragma once

#include <cstdint>

struct Matrix44 {
    float m[16];
};

// Six view-space planes (a, b, c, d) in the order far, near, left, right, bottom, top. A
// point lies inside when a·x + b·y + c·z + d <= 0 for every plane (<= r for a sphere).
struct FrustumPlanes {
    float planes[6][4];

    static void SetFromFov(FrustumPlanes* planes, float fovy, float aspect, float zNear,
                           float zFar);
    static void Copy(FrustumPlanes* dst, const FrustumPlanes* src);
};

enum : int32_t {
    kClipOutside = 0,    // the quad lies wholly outside; nothing was changed
    kClipUntouched = 1,  // the quad lies wholly inside
    kClipClipped = 2,    // at least one corner was moved onto the clip rectangle
};

// Builders write all 16 elements and return their output.
Matrix44* Matrix44Identity(Matrix44* m);
Matrix44* Matrix44SetIdentity(Matrix44* m);
// A shared identity, rewritten on every call so a caller's stray write cannot persist.
const Matrix44* GetIdentityMatrix();
Matrix44* Matrix44Copy(Matrix44* dst, const Matrix44* src);
Matrix44* Matrix44Set(Matrix44* dst, const Matrix44* src);
// out = a·b; every input element is read before out is written, so out may be a or b.
Matrix44* Matrix44Multiply(const Matrix44* a, Matrix44* out, const Matrix44* b);
Matrix44* Matrix44Mul(Matrix44* out, const Matrix44* a, const Matrix44* b);
// A singular matrix yields non-finite elements.
Matrix44* Matrix44Inverse(Matrix44* out, const Matrix44* in);
Matrix44* Matrix44SetInverse(Matrix44* out, const Matrix44* in);
Matrix44* Matrix44RotateX(Matrix44* out, float angle);
Matrix44* Matrix44RotateY(Matrix44* out, float angle);
Matrix44* Matrix44RotateZ(Matrix44* out, float angle);
Matrix44* Matrix44SetRotateZ(Matrix44* out, float angle);
Matrix44* Matrix44Scale(Matrix44* out, const float* scale);
Matrix44* Matrix44Translation(Matrix44* out, float x, float y, float z);
// out = R·in, S·in, T·in.
Matrix44* Matrix44PreRotateX(Matrix44* out, const Matrix44* in, float angle);
Matrix44* Matrix44PreRotateY(Matrix44* out, const Matrix44* in, float angle);
Matrix44* Matrix44PreRotateZ(Matrix44* out, const Matrix44* in, float angle);
Matrix44* Matrix44PreScale(Matrix44* out, const Matrix44* in, float x, float y, float z);
Matrix44* Matrix44PreTranslate(Matrix44* out, const Matrix44* in, float x, float y, float z);
// T·Ry·Rx·Rz·S: scale first, then the rotation about z, then x, then y, then the translation.
// The shared result is valid until the next call; copy it before then.
const Matrix44* BuildTransformMatrix(float tx, float ty, float tz, float rx, float ry, float rz,
                                     float sx, float sy, float sz);
Matrix44* BuildTransformMatrixInto(Matrix44* out, float tx, float ty, float tz, float rx, float ry,
                                   float rz, float sx, float sy, float sz);
Matrix44* Matrix44LookAt(Matrix44* out, const float* eye, const float* target, const float* up);
Matrix44* Matrix44Ortho(Matrix44* out, float left, float right, float bottom, float top,
                        float zNear, float zFar);
Matrix44* Matrix44Perspective(Matrix44* out, float fovy, float aspect, float zNear, float zFar);

// out[4] = m·v.
float* Matrix44TransformVec4(float* out, const Matrix44* m, const float* v);
float* Matrix44TransformXYZW(float* out, const Matrix44* m, float x, float y, float z, float w);
// out[3]: the image of the origin.
void Matrix44GetPosition(const Matrix44* m, float* out);
// out[3]: the lengths of the first three columns.
void Matrix44GetScale(const Matrix44* m, float* out);
// out[3] = (pitch, yaw, 0) of the transformed forward direction (0, 0, 1, 0).
void Matrix44GetForwardAngles(const Matrix44* m, float* out);
// out[3] = (pitch, yaw, 0) of the direction from b to a; 0, or 1 with zeros when a == b.
int32_t VectorToEuler(const float* a, const float* b, float* out);

float Distance2D(float x0, float y0, float x1, float y1);
float Distance3D(const float* a, const float* b);
float Length2D(float x, float y);
float Length3D(float x, float y, float z);
// The shared points (0, 0, 0, 1) and (0, 1, 0, 1).
const float* GetOriginPoint();
const float* GetUpPoint();
// The nearest integer value, halves away from zero.
float RoundFloat(float x);
// The Lagrange polynomial through (xs[i], ys[i]) at x; a factor whose two abscissae are
// equal is left out. 0 when n < 1.
float LagrangeInterpolate(const float* xs, const float* ys, int32_t n, float x);
// The angle folded in integer micro-radians (6280000 a turn), so the result lies within
// ±3.14. Non-finite angles give 0.
float WrapAngle(float angle);
// The signed turn b - a, both wrapped as above, taken the short way round.
float AngleDifference(float a, float b);
// How many 16 ms units the last frame took, never less than 1.0.
float GetFrameFactor();

// Clips the quad posMin..posMax (top-left, bottom-right) against clipMin..clipMax and moves
// the texture corners uvMin, uvMax in proportion. All are (x, y) pairs.
int32_t ClipRectUv(const float* clipMin, const float* clipMax, float* posMin, float* posMax,
                   float* uvMin, float* uvMax);
