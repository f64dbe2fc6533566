// The easing record behind the game's fades, slides and moves: a value travelling from
// one number to another over a duration along one of five shapes, with an optional sine
// bump added in the middle. The scene layer advances, finishes and retargets it.
#pragma once

#include <cstdint>

// Shape codes. Any other code gives progress 0: the curve holds its start value until
// its time reaches the duration.
enum : uint32_t {
    kEaseLinear = 1,
    kEaseSineOut = 2,     // sine, decelerating
    kEaseSineIn = 4,      // sine, accelerating
    kEaseSineInOut = 8,   // accelerate, then decelerate
    kEaseSineOutIn = 16,  // decelerate, then accelerate
};

struct EaseCurve {
    uint32_t type;
    float from;
    float to;
    float time;      // seconds elapsed
    float duration;  // seconds
    float extra;     // amplitude of the sine bump; 0 for none
    float value;     // the last value a step produced
};

// `to` once time reaches the duration, `from` at time 0 or before, the shaped value between.
float EaseCurveEvaluate(const EaseCurve* curve);
// The shaped progress 0..1 of time t within duration d.
float EaseCurveProgress(uint32_t type, float t, float d);
// The value at shaped progress p; the in-out shapes split the range at its (bumped) middle.
float EaseCurveValue(uint32_t type, float from, float to, float p, float extra);
float EaseCurveEvaluateAt(const EaseCurve* curve, float p);
