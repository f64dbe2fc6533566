// Stand-in for the movie half of the multimedia manager and the movie utility until
// they land. Each call is recorded.
#pragma once

void UtilMovieLoadResolution();
void mmUpdateMOVIE(float framesPerSecond);
