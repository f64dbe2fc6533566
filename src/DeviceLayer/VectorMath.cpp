/*
 * Builds and combines 4x4 matrices, and supplies the vector, angle, frustum and rectangle-clipping
 * helpers that go with them. Element access by row and column goes through At, and the Pre
 * functions that rotate pass through MixRows, so a chain such as BuildTransformMatrixInto can work
 * in place on a single matrix. The angle helpers reduce to integer micro-radians first and turn
 * back to float at the end. GetIdentityMatrix and BuildTransformMatrix each hand out one static
 * matrix of their own, which their next call rewrites; the other functions write to their caller's
 * memory or return a value or a constant.
 */
#include "DeviceLayer/VectorMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "DeviceLayer/FrameRate.h"

namespace {

// A turn counts as 6.28 radians, not 2π, so an angle of 6.283185 reduces to about 3185
// micro-radians and not to zero.
constexpr int32_t kMicroTurn = 6280000;
constexpr int32_t kMicroHalfTurn = 3140000;
// One thousand micro-radians short of a turn: the wrap has always folded by this amount.
constexpr int32_t kMicroFold = 6279000;

// Row 1, column 3 is m[4 * 3 + 1] = m[13], the y translation.
float& At(Matrix44* m, int row, int column) {
    return m->m[4 * column + row];
}
float At(const Matrix44* m, int row, int column) {
    return m->m[4 * column + row];
}

// All three components are worked out before the first store, so out may be a or b.
void Cross(const float* a, const float* b, float* out) {
    const float x = a[1] * b[2] - a[2] * b[1];
    const float y = a[2] * b[0] - a[0] * b[2];
    const float z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

float Dot3(const float* a, const float* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// The vector must not have zero length: the reciprocal would be infinite, and 0 times infinity
// makes each component NaN.
void Normalize(float* v) {
    const float inverse = 1.0f / std::sqrt(Dot3(v, v));
    v[0] *= inverse;
    v[1] *= inverse;
    v[2] *= inverse;
}

// Mixes two rows of `in` into `out`: out.p = cp·p + sp·q, out.q = cq·p + sq·q. The other
// rows are copied, so out may be in.
Matrix44* MixRows(Matrix44* out, const Matrix44* in, int p, int q, float cp, float sp, float cq,
                  float sq) {
    for (int column = 0; column < 4; ++column) {
        const float a = At(in, p, column);
        const float b = At(in, q, column);
        // The whole column is read before anything is written, which is what lets out and in be
        // the same matrix.
        const float rest[4] = {At(in, 0, column), At(in, 1, column), At(in, 2, column),
                               At(in, 3, column)};
        // This loop puts the old values into rows p and q as well, so the two mixed rows have to
        // be stored after it.
        for (int row = 0; row < 4; ++row)
            At(out, row, column) = rest[row];
        At(out, p, column) = cp * a + sp * b;
        At(out, q, column) = cq * a + sq * b;
    }
    return out;
}

// The angle in integer micro-radians, reduced by whole 6.28-radian turns. Within the
// 32-bit range this is the plain truncation followed by %, whose result keeps the
// dividend's sign; beyond it the same remainder is taken exactly in floating point, so
// huge angles never overflow the conversion.
int32_t MicroRadiansModTurn(float angle) {
    const float micro = angle * 1000000.0f;
    // This also catches finite angles whose product overflows a float: 1e33 times a million is
    // infinite and gives 0.
    if (!std::isfinite(micro)) return 0;
    constexpr float kInt32Limit = 2147483648.0f;
    // The limit is 2 to the 31st, which a float holds exactly. The next float below it is
    // 2147483520, so whatever passes the test fits an int32_t.
    if (micro > -kInt32Limit && micro < kInt32Limit) {
        return static_cast<int32_t>(micro) % kMicroTurn;
    }
    // Floats this large are whole numbers, so the remainder is exact and below one turn.
    return static_cast<int32_t>(std::fmod(micro, static_cast<float>(kMicroTurn)));
}

// Folds the remainder into the half turn on either side of zero. An angle of 4.0 gives 4000000,
// which is above 3140000 and becomes 4000000 - 6279000 = -2279000; -4.0 gives 2279000. The first
// fold yields -3138999 at the lowest, so the second test never undoes it.
int32_t WrapMicroRadians(float angle) {
    int32_t i = MicroRadiansModTurn(angle);
    if (i > kMicroHalfTurn) i -= kMicroFold;
    if (i < -kMicroHalfTurn) i += kMicroFold;
    return i;
}

}  // namespace

Matrix44* Matrix44Identity(Matrix44* m) {
    std::memset(m->m, 0, sizeof m->m);
    m->m[0] = m->m[5] = m->m[10] = m->m[15] = 1.0f;
    return m;
}

Matrix44* Matrix44SetIdentity(Matrix44* m) {
    return Matrix44Identity(m);
}

const Matrix44* GetIdentityMatrix() {
    static Matrix44 identity;
    return Matrix44Identity(&identity);
}

Matrix44* Matrix44Copy(Matrix44* dst, const Matrix44* src) {
    // memmove allows dst and src to be the same matrix.
    std::memmove(dst->m, src->m, sizeof dst->m);
    return dst;
}

Matrix44* Matrix44Set(Matrix44* dst, const Matrix44* src) {
    return Matrix44Copy(dst, src);
}

Matrix44* Matrix44Multiply(const Matrix44* a, Matrix44* out, const Matrix44* b) {
    Matrix44 product;
    for (int column = 0; column < 4; ++column) {
        for (int row = 0; row < 4; ++row) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += At(a, row, k) * At(b, k, column);
            At(&product, row, column) = sum;
        }
    }
    return Matrix44Copy(out, &product);
}

// Same product with the output first. The operands keep their order, a on the left, so b still
// acts first.
Matrix44* Matrix44Mul(Matrix44* out, const Matrix44* a, const Matrix44* b) {
    return Matrix44Multiply(a, out, b);
}

// Inverts by cofactors: c receives the transposed cofactor matrix, which is then divided by the
// determinant. Since c is complete before out is touched, out may be in.
Matrix44* Matrix44Inverse(Matrix44* out, const Matrix44* in) {
    const float* m = in->m;
    float c[16];
    c[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
    c[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] -
           m[8] * m[7] * m[14] - m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
    c[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
    c[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] -
            m[8] * m[6] * m[13] - m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
    c[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] -
           m[9] * m[3] * m[14] - m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
    c[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
    c[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
    c[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
    c[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] +
           m[13] * m[2] * m[7] - m[13] * m[3] * m[6];
    c[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
    c[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
    c[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
    c[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] -
           m[9] * m[2] * m[7] + m[9] * m[3] * m[6];
    c[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] +
           m[8] * m[2] * m[7] - m[8] * m[3] * m[6];
    c[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] -
            m[8] * m[1] * m[7] + m[8] * m[3] * m[5];
    c[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] +
            m[8] * m[1] * m[6] - m[8] * m[2] * m[5];

    // Expands along the first column: m[0..3] is column 0, and c[0], c[4], c[8], c[12] hold the
    // matching cofactors, so no further products of three are needed.
    const float determinant = m[0] * c[0] + m[1] * c[4] + m[2] * c[8] + m[3] * c[12];
    const float inverse = 1.0f / determinant;
    for (int i = 0; i < 16; ++i)
        out->m[i] = c[i] * inverse;
    return out;
}

Matrix44* Matrix44SetInverse(Matrix44* out, const Matrix44* in) {
    return Matrix44Inverse(out, in);
}

Matrix44* Matrix44RotateX(Matrix44* out, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix44Identity(out);
    // Column 1 becomes (0, c, s, 0), so a positive quarter turn takes +y to +z.
    out->m[5] = c;
    out->m[6] = s;
    out->m[9] = -s;
    out->m[10] = c;
    return out;
}

Matrix44* Matrix44RotateY(Matrix44* out, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix44Identity(out);
    // The signs sit the other way round than for x and z: a positive quarter turn takes +z to +x,
    // which agrees with the yaw that atan2(x, z) measures further down.
    out->m[0] = c;
    out->m[2] = -s;
    out->m[8] = s;
    out->m[10] = c;
    return out;
}

Matrix44* Matrix44RotateZ(Matrix44* out, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    Matrix44Identity(out);
    // A positive quarter turn takes +x to +y.
    out->m[0] = c;
    out->m[1] = s;
    out->m[4] = -s;
    out->m[5] = c;
    return out;
}

Matrix44* Matrix44SetRotateZ(Matrix44* out, float angle) {
    return Matrix44RotateZ(out, angle);
}

Matrix44* Matrix44Scale(Matrix44* out, const float* scale) {
    // The factors are read before the identity is written, so scale may point into out itself.
    const float x = scale[0], y = scale[1], z = scale[2];
    Matrix44Identity(out);
    out->m[0] = x;
    out->m[5] = y;
    out->m[10] = z;
    return out;
}

Matrix44* Matrix44Translation(Matrix44* out, float x, float y, float z) {
    Matrix44Identity(out);
    out->m[12] = x;
    out->m[13] = y;
    out->m[14] = z;
    return out;
}

// A rotation touches only two rows of the product, so these mix rows in place of a full
// multiply.
Matrix44* Matrix44PreRotateX(Matrix44* out, const Matrix44* in, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // The four factors are rows 1 and 2 of the matrix that Matrix44RotateX builds; the two must
    // keep the same signs, or the pre-rotation would turn the other way.
    return MixRows(out, in, 1, 2, c, -s, s, c);
}

Matrix44* Matrix44PreRotateY(Matrix44* out, const Matrix44* in, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Rows 0 and 2 of the matrix of Matrix44RotateY, hence +s in the first pair and -s in the
    // second.
    return MixRows(out, in, 0, 2, c, s, -s, c);
}

Matrix44* Matrix44PreRotateZ(Matrix44* out, const Matrix44* in, float angle) {
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    return MixRows(out, in, 0, 1, c, -s, s, c);
}

Matrix44* Matrix44PreScale(Matrix44* out, const Matrix44* in, float x, float y, float z) {
    // i % 4 is the row of element i, so each row takes one factor, and the 1.0 leaves row 3 as it
    // was.
    const float factor[4] = {x, y, z, 1.0f};
    for (int i = 0; i < 16; ++i)
        out->m[i] = in->m[i] * factor[i % 4];
    return out;
}

Matrix44* Matrix44PreTranslate(Matrix44* out, const Matrix44* in, float x, float y, float z) {
    const float offset[3] = {x, y, z};
    for (int column = 0; column < 4; ++column) {
        // The offset is weighted by row 3 of the same column. When that row is (0, 0, 0, 1), only
        // column 3 changes; with a projection in `in`, the other columns change too.
        const float w = At(in, 3, column);
        for (int row = 0; row < 3; ++row)
            At(out, row, column) = At(in, row, column) + offset[row] * w;
        At(out, 3, column) = w;
    }
    return out;
}

const Matrix44* BuildTransformMatrix(float tx, float ty, float tz, float rx, float ry, float rz,
                                     float sx, float sy, float sz) {
    static Matrix44 transform;
    return BuildTransformMatrixInto(&transform, tx, ty, tz, rx, ry, rz, sx, sy, sz);
}

// Starts from the scale and multiplies each further step on from the left, so the call order is
// the order in which the steps act on a point. With no rotation, sx = 2 and tx = 5, the point x =
// 1 goes to 2 and then to 7. Swapping two calls changes the result.
Matrix44* BuildTransformMatrixInto(Matrix44* out, float tx, float ty, float tz, float rx, float ry,
                                   float rz, float sx, float sy, float sz) {
    const float scale[3] = {sx, sy, sz};
    Matrix44Scale(out, scale);
    Matrix44PreRotateZ(out, out, rz);
    Matrix44PreRotateX(out, out, rx);
    Matrix44PreRotateY(out, out, ry);
    return Matrix44PreTranslate(out, out, tx, ty, tz);
}

// Builds the view axes from the eye's side: z points from the target back to the eye, because the
// camera looks down -z. The eye must differ from the target, and up must be neither zero nor
// parallel to the line of sight, or a normalization divides by zero.
Matrix44* Matrix44LookAt(Matrix44* out, const float* eye, const float* target, const float* up) {
    float u[3] = {up[0], up[1], up[2]};
    float z[3] = {eye[0] - target[0], eye[1] - target[1], eye[2] - target[2]};
    float x[3];
    float y[3];
    Normalize(u);
    Normalize(z);
    Cross(u, z, x);
    // up and z are seldom at right angles, so their cross product is shorter than 1. y needs no
    // such step, being the cross product of two perpendicular unit vectors.
    Normalize(x);
    Cross(z, x, y);
    // Copied before the matrix is written, for the case that eye points into out.
    const float eyeCopy[3] = {eye[0], eye[1], eye[2]};
    float* m = out->m;
    m[0] = x[0], m[4] = x[1], m[8] = x[2];
    m[1] = y[0], m[5] = y[1], m[9] = y[2];
    m[2] = z[0], m[6] = z[1], m[10] = z[2];
    m[3] = m[7] = m[11] = 0.0f;
    // The negated projections of the eye on the three axes, so that the eye itself maps to the
    // origin.
    m[12] = -Dot3(eyeCopy, x);
    m[13] = -Dot3(eyeCopy, y);
    m[14] = -Dot3(eyeCopy, z);
    m[15] = 1.0f;
    return out;
}

// Maps the box linearly to -1..1 on each axis. With left = 0 and right = 800, m[0] is 0.0025 and
// m[12] is -1, so x = 0 gives -1 and x = 800 gives 1. A point at z = -zNear comes out at depth -1.
// The two bounds of each pair must differ, as their difference is a divisor.
Matrix44* Matrix44Ortho(Matrix44* out, float left, float right, float bottom, float top,
                        float zNear, float zFar) {
    std::memset(out->m, 0, sizeof out->m);
    out->m[0] = 2.0f / (right - left);
    out->m[5] = 2.0f / (top - bottom);
    out->m[10] = 2.0f / (zNear - zFar);
    out->m[12] = -(left + right) / (right - left);
    out->m[13] = -(bottom + top) / (top - bottom);
    out->m[14] = (zNear + zFar) / (zNear - zFar);
    out->m[15] = 1.0f;
    return out;
}

Matrix44* Matrix44Perspective(Matrix44* out, float fovy, float aspect, float zNear, float zFar) {
    // The tangent of a right angle less half the field of view is the cotangent of that half: a
    // field of view of a quarter turn gives f = 1.
    const float f = std::tan(1.5707964f - fovy / 2.0f);
    std::memset(out->m, 0, sizeof out->m);
    out->m[0] = f / aspect;
    out->m[5] = f;
    out->m[10] = (zNear + zFar) / (zNear - zFar);
    // Makes the resulting w equal to -z, so the later divide by w shrinks with distance. m[15]
    // must stay 0 for this, as the memset leaves it.
    out->m[11] = -1.0f;
    out->m[14] = 2.0f * zNear * zFar / (zNear - zFar);
    return out;
}

float* Matrix44TransformVec4(float* out, const Matrix44* m, const float* v) {
    // The components travel by value, so out may be the same array as v.
    return Matrix44TransformXYZW(out, m, v[0], v[1], v[2], v[3]);
}

float* Matrix44TransformXYZW(float* out, const Matrix44* m, float x, float y, float z, float w) {
    for (int row = 0; row < 4; ++row) {
        out[row] = At(m, row, 0) * x + At(m, row, 1) * y + At(m, row, 2) * z + At(m, row, 3) * w;
    }
    return out;
}

void Matrix44GetPosition(const Matrix44* m, float* out) {
    float position[4];
    // With w = 1 and the rest zero, the product picks out column 3, that is m[12..14].
    Matrix44TransformVec4(position, m, GetOriginPoint());
    out[0] = position[0];
    out[1] = position[1];
    out[2] = position[2];
}

// Lengths carry no sign, so a matrix built with sx = -2 reads back as 2. For one from
// BuildTransformMatrixInto the columns are the rotated axes times the scale, and rotation keeps
// lengths.
void Matrix44GetScale(const Matrix44* m, float* out) {
    const float* e = m->m;
    const float x = Length3D(e[0], e[1], e[2]);
    const float y = Length3D(e[4], e[5], e[6]);
    const float z = Length3D(e[8], e[9], e[10]);
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void Matrix44GetForwardAngles(const Matrix44* m, float* out) {
    float f[4];
    // w = 0 keeps the translation out, so this is a direction and not a point.
    Matrix44TransformXYZW(f, m, 0.0f, 0.0f, 1.0f, 0.0f);
    const float yaw = std::atan2(f[0], f[2]);
    // The projection on the yaw direction equals the horizontal length of f, so h is not negative
    // and the pitch stays within a quarter turn either way.
    const float h = std::sin(yaw) * f[0] + std::cos(yaw) * f[2];
    // The minus matches Matrix44RotateX, which turns +z towards -y: a matrix rotated about x by
    // 0.5 gives back a pitch of 0.5.
    out[0] = -std::atan2(f[1], h);
    out[1] = yaw;
    out[2] = 0.0f;
}

int32_t VectorToEuler(const float* a, const float* b, float* out) {
    if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) {
        out[0] = out[1] = out[2] = 0.0f;
        return 1;
    }
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    const float yaw = std::atan2(d[0], d[2]);
    const float h = std::sin(yaw) * d[0] + std::cos(yaw) * d[2];
    // Positive when a lies above b: for a difference of (0, 1, 1), yaw is 0, h is 1 and the pitch
    // is about 0.785. Matrix44GetForwardAngles gives an upward direction the opposite sign.
    out[0] = std::atan2(d[1], h);
    out[1] = yaw;
    out[2] = 0.0f;
    return 0;
}

float Distance2D(float x0, float y0, float x1, float y1) {
    return Length2D(x1 - x0, y1 - y0);
}

float Distance3D(const float* a, const float* b) {
    return Length3D(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
}

float Length2D(float x, float y) {
    return std::sqrt(x * x + y * y);
}

float Length3D(float x, float y, float z) {
    return std::sqrt(x * x + y * y + z * z);
}

const float* GetOriginPoint() {
    static constexpr float kOrigin[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    return kOrigin;
}

const float* GetUpPoint() {
    static constexpr float kUp[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    return kUp;
}

float RoundFloat(float x) {
    return std::round(x);
}

// Each point adds its y times a weight that is 1 at its own x and 0 at the others. Through (0, 0),
// (1, 1), (2, 4) at x = 3 the terms are 0, -3 and 12, which gives 9.
float LagrangeInterpolate(const float* xs, const float* ys, int32_t n, float x) {
    float sum = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        float term = ys[i];
        for (int32_t j = 0; j < n; ++j) {
            if (j == i || xs[j] == xs[i]) continue;
            term *= (x - xs[j]) / (xs[i] - xs[j]);
        }
        sum += term;
    }
    return sum;
}

float WrapAngle(float angle) {
    return static_cast<float>(WrapMicroRadians(angle)) * 0.000001f;
}

float AngleDifference(float a, float b) {
    const float d = WrapAngle(b) - WrapAngle(a);
    const float magnitude = std::fabs(d);
    // A gap of more than half a turn goes round the other side with its sign flipped: from 3.0 to
    // -3.0 the plain difference is -6.0, and the result is 6.28318 - 6.0 = 0.28318.
    if (magnitude > 3.14159f) return d >= 0.0f ? -(6.28318f - magnitude) : 6.28318f - magnitude;
    return d;
}

float GetFrameFactor() {
    return std::max(1.0f, gfxGetFrameDelta());
}

void FrustumPlanes::SetFromFov(FrustumPlanes* planes, float fovy, float aspect, float zNear,
                               float zFar) {
    const float t = std::tan(1.5707964f - fovy / 2.0f);
    const float t2 = std::tan(1.5707964f - (fovy / 2.0f) * aspect);
    // The far row reads -z - zFar <= 0, so z must not be below -zFar; the near row asks for z <=
    // -zNear. The side rows have d = 0, because those planes pass through the eye.
    const float raw[6][4] = {
        {0.0f, 0.0f, -1.0f, -zFar}, {0.0f, 0.0f, 1.0f, zNear}, {-t2, 0.0f, 1.0f, 0.0f},
        {t2, 0.0f, 1.0f, 0.0f},     {0.0f, -t, 1.0f, 0.0f},    {0.0f, t, 1.0f, 0.0f},
    };
    for (int p = 0; p < 6; ++p) {
        // Dividing d along with the normal turns the plane's value into a true distance, which the
        // test against a sphere's radius relies on.
        const float length = Length3D(raw[p][0], raw[p][1], raw[p][2]);
        for (int k = 0; k < 4; ++k)
            planes->planes[p][k] = raw[p][k] / length;
    }
}

void FrustumPlanes::Copy(FrustumPlanes* dst, const FrustumPlanes* src) {
    std::memmove(dst->planes, src->planes, sizeof dst->planes);
}

int32_t ClipRectUv(const float* clipMin, const float* clipMax, float* posMin, float* posMax,
                   float* uvMin, float* uvMax) {
    // The comparisons are strict, so a quad that only touches the clip rectangle's edge is not
    // outside.
    if (clipMin[0] > posMax[0] || posMin[0] > clipMax[0] || clipMin[1] > posMax[1] ||
        posMin[1] > clipMax[1]) {
        return kClipOutside;
    }
    // With an ordered clip rectangle, a quad of zero width or height never reaches the divisions
    // on that axis: having passed the test above, it lies between the clip edges, so neither edge
    // is cut.
    const float width = posMax[0] - posMin[0];
    const float height = posMax[1] - posMin[1];
    float runningWidth = width;
    float runningHeight = height;
    int32_t result = kClipUntouched;

    // The far edge's fraction is taken of what the near edge's cut left over.
    if (clipMin[0] > posMin[0]) {
        const float k = (clipMin[0] - posMin[0]) / width;
        runningWidth -= clipMin[0] - posMin[0];
        uvMin[0] = (1.0f - k) * uvMin[0] + k * uvMax[0];
        posMin[0] = clipMin[0];
        result = kClipClipped;
    }
    if (posMax[0] > clipMax[0]) {
        // uvMin has already moved, so the remaining width is the right divisor. For x 0..10 with u
        // 0..1 and a clip of 2..6, the near cut gives u = 0.2 and leaves 8; the far cut takes 4 /
        // 8 and gives 0.5 * 1 + 0.5 * 0.2 = 0.6.
        const float k = (posMax[0] - clipMax[0]) / runningWidth;
        uvMax[0] = (1.0f - k) * uvMax[0] + k * uvMin[0];
        posMax[0] = clipMax[0];
        result = kClipClipped;
    }
    // The vertical axis repeats the same two steps with its own running height and shares only the
    // result, so a cut on either axis reports kClipClipped.
    if (clipMin[1] > posMin[1]) {
        const float k = (clipMin[1] - posMin[1]) / height;
        runningHeight -= clipMin[1] - posMin[1];
        uvMin[1] = (1.0f - k) * uvMin[1] + k * uvMax[1];
        posMin[1] = clipMin[1];
        result = kClipClipped;
    }
    if (posMax[1] > clipMax[1]) {
        const float k = (posMax[1] - clipMax[1]) / runningHeight;
        uvMax[1] = (1.0f - k) * uvMax[1] + k * uvMin[1];
        posMax[1] = clipMax[1];
        result = kClipClipped;
    }
    return result;
}
