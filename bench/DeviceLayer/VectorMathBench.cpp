/*
 * Times single calls of the matrix and easing routines on small fixed inputs. Each benchmark
 * prepares its operands before the loop, so set-up stays out of the figure, and passes the result
 * to DoNotOptimize, without which the compiler could drop the unused work.
 */
#include <benchmark/benchmark.h>

#include "DeviceLayer/VectorMath.h"
#include "SystemLayer/highend/zel/Easing.h"

namespace {

void BM_Matrix44Mul(benchmark::State& state) {
    Matrix44 a, b, out;
    BuildTransformMatrixInto(&a, 1, 2, 3, 0.1f, 0.2f, 0.3f, 1, 1, 1);
    BuildTransformMatrixInto(&b, 3, 2, 1, 0.3f, 0.2f, 0.1f, 2, 2, 2);
    for (auto _ : state) {
        Matrix44Mul(&out, &a, &b);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_Matrix44Mul);

void BM_BuildTransformMatrixInto(benchmark::State& state) {
    Matrix44 out;
    float angle = 0.0f;
    for (auto _ : state) {
        BuildTransformMatrixInto(&out, 1, 2, 3, angle, 0.2f, 0.3f, 1, 2, 3);
        benchmark::DoNotOptimize(out);
        // A new angle each pass keeps the build from being computed once and reused.
        angle += 0.001f;
    }
}
BENCHMARK(BM_BuildTransformMatrixInto);

void BM_Matrix44Inverse(benchmark::State& state) {
    Matrix44 m, out;
    BuildTransformMatrixInto(&m, 1, 2, 3, 0.1f, 0.2f, 0.3f, 1, 2, 3);
    for (auto _ : state) {
        Matrix44Inverse(&out, &m);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_Matrix44Inverse);

void BM_EaseCurveEvaluate(benchmark::State& state) {
    EaseCurve curve{kEaseSineInOut, 0.0f, 10.0f, 0.0f, 2.0f, 1.0f, 0.0f};
    for (auto _ : state) {
        // Sweeps the time upwards in steps of 0.01; the first value above 2 is evaluated once,
        // then the sweep restarts at 0.
        curve.time = curve.time > 2.0f ? 0.0f : curve.time + 0.01f;
        benchmark::DoNotOptimize(EaseCurveEvaluate(&curve));
    }
}
BENCHMARK(BM_EaseCurveEvaluate);

}  // namespace
