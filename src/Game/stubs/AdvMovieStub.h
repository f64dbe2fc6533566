// Stand-in for the in-novel movie widget until it lands; no movie plays.
#pragma once

#include <cstddef>
#include <cstdint>

bool advMovieIsPlaying();
// Opens the widget for a file unless one exists.
bool advMoviePlay(uint32_t archive, const char* path);
void advMovieUpdate();
