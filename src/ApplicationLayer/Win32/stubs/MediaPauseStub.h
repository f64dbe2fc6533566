// Stand-in for the movie pause that window activation drives, until the movie
// services land. It keeps the last value for tests.
#pragma once

void MovieSetAppPause(bool pause);

int MediaPauseStubMovie();  // -1 before the first call
