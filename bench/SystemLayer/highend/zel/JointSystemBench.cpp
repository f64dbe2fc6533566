// One frame of joint updates over the full pool, beside a plain loop of the same matrix
// products, so the figure shows what the joint system adds to the arithmetic itself.
#include <benchmark/benchmark.h>

#include "SystemLayer/highend/zel/JointSystem.h"

namespace {

// An updater that turns its layer a little each frame.
int32_t TurnUpdater(int32_t /*slot*/, JointController* /*controller*/, const Matrix44* /*matrix*/,
                    JointLayer* layer) {
    layer->rotation[1] += 0.001f;
    return kUpdaterKeep;
}

// Every joint live with layer 0 neutral, layers 1 and 2 rotated and scaled, and one updater.
void FillPool() {
    InitJointSystem({kActorJointCount, kActorControllerCount});
    for (int32_t i = 0; i < kActorJointCount; ++i) {
        CreateJoint(i, 0, nullptr);
        for (int32_t layer = 1; layer <= 2; ++layer) {
            JointLayer* record = GetJointLayer(i, layer);
            SetLayerChannel(record, kJointChannelPosition, 1.0f, 2.0f, 3.0f);
            SetLayerChannel(record, kJointChannelRotation, 0.1f * layer, 0.2f, 0.3f);
            SetLayerChannel(record, kJointChannelScale, 1.5f, 1.5f, 1.5f);
        }
        AttachController(i, 1, kJointChannelRotation, kJointControllerUpdater, TurnUpdater, 0);
    }
}

void SetPerJointCounters(benchmark::State& state) {
    state.counters["joints"] = kActorJointCount;
    state.counters["per_joint"] = benchmark::Counter(
        kActorJointCount, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_UpdateJointFullPool(benchmark::State& state) {
    FillPool();
    for (auto _ : state)
        for (int32_t i = 0; i < kActorJointCount; ++i) benchmark::DoNotOptimize(UpdateJoint(i));
    SetPerJointCounters(state);
    ShutdownJointSystem();
}
BENCHMARK(BM_UpdateJointFullPool)->Unit(benchmark::kMicrosecond);

// The same products by hand: two layers of T·Ry·Rx·Rz·S multiplied onto identity.
void BM_PlainLayerProducts(benchmark::State& state) {
    float angle = 0.0f;
    for (auto _ : state) {
        for (int32_t i = 0; i < kActorJointCount; ++i) {
            Matrix44 matrix;
            Matrix44SetIdentity(&matrix);
            for (int32_t layer = 1; layer <= 2; ++layer) {
                Matrix44 local;
                BuildTransformMatrixInto(&local, 1.0f, 2.0f, 3.0f, 0.1f * layer, 0.2f + angle, 0.3f,
                                         1.5f, 1.5f, 1.5f);
                Matrix44Mul(&matrix, &matrix, &local);
            }
            benchmark::DoNotOptimize(matrix);
        }
        angle += 0.001f;
    }
    SetPerJointCounters(state);
}
BENCHMARK(BM_PlainLayerProducts)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
