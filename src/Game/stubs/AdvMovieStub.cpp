/*
 * Answers by default that a movie was opened, yet that none is playing.
 */
#include "Game/stubs/AdvMovieStub.h"

#include "Game/stubs/AdvPresentationStub.h"

bool advMovieIsPlaying() {
    return AdvStubAnswer("advMovieIsPlaying", 0) != 0;
}

bool advMoviePlay(uint32_t, const char*) {
    return AdvStubAnswer("advMoviePlay", 1) != 0;
}

void advMovieUpdate() {
    AdvStubCall("advMovieUpdate");
}
