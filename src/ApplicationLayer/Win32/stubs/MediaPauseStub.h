// Stand-ins for the movie and sound pauses that window activation drives, until
// the multimedia services land. They keep the last value for tests.
#pragma once

void MovieSetAppPause(bool pause);
void XactSetAppPause(bool pause);

int MediaPauseStubMovie();  // -1 before the first call
int MediaPauseStubSound();  // -1 before the first call
