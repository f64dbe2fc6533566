#include "SystemLayer/highend/zel/Easing.h"

#include <cmath>

namespace {

// The shapes have always used these roundings of pi / 2 and pi.
constexpr float kHalfPi = 1.570795f;
constexpr float kPi = 3.14159f;

}  // namespace

float EaseCurveProgress(uint32_t type, float t, float d) {
    if (t >= d) return 1.0f;
    if (t <= 0.0f) return 0.0f;
    const float x = t / d;
    switch (type) {
        case kEaseLinear:
            return x;
        case kEaseSineOut:
            return std::sin(x * kHalfPi);
        case kEaseSineIn:
            return 1.0f - std::sin(x * kHalfPi + kHalfPi);
        case kEaseSineInOut:
            if (x <= 0.5f) return (1.0f - std::sin(x * kPi + kHalfPi)) * 0.5f;
            return std::sin((x - 0.5f) * kPi) * 0.5f + 0.5f;
        case kEaseSineOutIn:
            if (x <= 0.5f) return std::sin(x * kPi) * 0.5f;
            return (1.0f - std::sin((x - 0.5f) * kPi + kHalfPi)) * 0.5f + 0.5f;
        default:
            return 0.0f;
    }
}

float EaseCurveValue(uint32_t type, float from, float to, float p, float extra) {
    // The two-part shapes run each half as a straight stretch to or from the midpoint; the
    // bump moves the midpoint and is used up by it.
    if (type == kEaseSineInOut || type == kEaseSineOutIn) {
        const float middle = extra + (from + to) / 2.0f;
        if (p > 0.5f) {
            from = middle;
            p = (p - 0.5f) * 2.0f;
        } else {
            to = middle;
            p = p * 2.0f;
        }
        extra = 0.0f;
    }
    if (p >= 1.0f) return to;
    if (p <= 0.0f) return from;
    return (1.0f - p) * from + p * to + std::sin(p * kPi) * extra;
}

float EaseCurveEvaluate(const EaseCurve* curve) {
    if (curve->time >= curve->duration) return curve->to;
    if (curve->time <= 0.0f) return curve->from;
    const float p = EaseCurveProgress(curve->type, curve->time, curve->duration);
    return EaseCurveValue(curve->type, curve->from, curve->to, p, curve->extra);
}

float EaseCurveEvaluateAt(const EaseCurve* curve, float p) {
    return EaseCurveValue(curve->type, curve->from, curve->to, p, curve->extra);
}
