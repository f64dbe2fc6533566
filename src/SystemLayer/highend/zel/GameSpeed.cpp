/*
 * Holds one speed record and changes it in two stages: a countdown that runs out marks a change as
 * due, and the next UpdateGameSpeed call puts it into force.
 */
#include "SystemLayer/highend/zel/GameSpeed.h"

namespace {
GameSpeed gSpeed = {1.0f, 1.0f, 1.0f, 0, 0, 1.0f};
}  // namespace

GameSpeed* GetGameSpeed() {
    return &gSpeed;
}

float GetGameSpeedFactor() {
    return gSpeed.factor;
}

void InitGameSpeed(float limit) {
    gSpeed = {1.0f, 1.0f, 1.0f, 0, 0, limit};
}

void UpdateGameSpeed() {
    if ((gSpeed.state & kGameSpeedChangeDue) != 0) {
        // Leaving 0 keeps the factor from before the stop as the previous one.
        if (gSpeed.factor == 0.0f) {
            gSpeed.state = kGameSpeedChanged | kGameSpeedLeftZero;
        } else {
            gSpeed.state = kGameSpeedChanged;
            gSpeed.previous = gSpeed.factor;
        }
        gSpeed.factor = gSpeed.requested;
        if (gSpeed.factor == 0.0f) gSpeed.state |= kGameSpeedNowZero;
        if (gSpeed.countdown < 0) {
            gSpeed.countdown = 0;
            return;
        }
    } else {
        gSpeed.state = 0;
    }
    // With limit 1.0, a due request for 0 and countdown 3, the factor is 0 for three updates and
    // returns to 1.0 on the fourth.
    if (gSpeed.countdown != 0 && --gSpeed.countdown == 0) {
        gSpeed.state |= kGameSpeedChangeDue;
        gSpeed.requested = gSpeed.limit < 1.0f ? gSpeed.limit : 1.0f;
    }
}
