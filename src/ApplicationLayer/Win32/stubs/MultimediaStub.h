// Stand-in for the movie half of the multimedia manager and the movie utility until
// they land. Each call is recorded.
#pragma once

#include <cstdint>

void UtilMovieLoadResolution();
void mmUpdateMOVIE(float framesPerSecond);

// The movie resolution, 0 to 2 (other values are refused); recorded with its value.
void UtilMovieSetResolution(int32_t value);
void UtilMovieSaveResolution();
