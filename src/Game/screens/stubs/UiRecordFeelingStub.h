// Test hook of the feeling-choice stand-in: the result and option every page gives
// from now on (1 and 0 at start).
#pragma once

#include <cstdint>

void StubRecordFeelingSetAnswer(int32_t answer, uint16_t option);
