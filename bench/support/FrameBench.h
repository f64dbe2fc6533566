// What the frame benchmarks share: the clocks, the reference frame every ratio is
// taken against (a bare clear of the offscreen target and its blit into the window,
// presented), and the counters of one frame's cost.
#pragma once

#include <GL/glew.h>
#include <benchmark/benchmark.h>
#include <time.h>

#include <chrono>

#include "DeviceLayer/GraphicsFacade.h"
#include "DeviceLayer/LibWin.h"

namespace framebench {

inline double CpuMicroseconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

// One frame's cost: the main thread's CPU up to the frame end's glFlush, the whole
// process's CPU (llvmpipe's threads included) through the glFinish and the present,
// and the wall time of all of it.
class FrameCost {
public:
    void Begin() {
        wall0_ = std::chrono::steady_clock::now();
        process0_ = CpuMicroseconds(CLOCK_PROCESS_CPUTIME_ID);
        thread0_ = CpuMicroseconds(CLOCK_THREAD_CPUTIME_ID);
    }
    // After the frame end.
    void Submitted() { thread_ += CpuMicroseconds(CLOCK_THREAD_CPUTIME_ID) - thread0_; }
    // After the present.
    void End() {
        glFinish();
        process_ += CpuMicroseconds(CLOCK_PROCESS_CPUTIME_ID) - process0_;
        wall_ +=
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - wall0_)
                .count();
    }
    void Report(benchmark::State& state) const {
        state.counters["cpu_us"] = benchmark::Counter(thread_, benchmark::Counter::kAvgIterations);
        state.counters["process_cpu_us"] =
            benchmark::Counter(process_, benchmark::Counter::kAvgIterations);
        state.counters["wall_us"] = benchmark::Counter(wall_, benchmark::Counter::kAvgIterations);
    }

private:
    std::chrono::steady_clock::time_point wall0_;
    double process0_ = 0, thread0_ = 0;
    double thread_ = 0, process_ = 0, wall_ = 0;
};

// The reference frame: the offscreen target cleared, blitted into the window and
// presented, as a frame that draws nothing at all would cost.
inline void BareClearAndBlit(benchmark::State& state) {
    FrameCost cost;
    for (auto _ : state) {
        cost.Begin();
        gfxSetRenderTarget(nullptr, nullptr, nullptr, 0);
        gfxClear(0);
        gfxEndRenderTarget();
        gfxEndFrame();
        cost.Submitted();
        libWinPresent();
        cost.End();
    }
    cost.Report(state);
}

}  // namespace framebench
