// The character-name keys the face overlay corrections look for in body texture
// names. They are the story's own character names in the game's data; this table holds
// the demo characters' keys in the same shapes, so the rules meet real demo data (Mio's
// body "mio_a001_body.tid" is key 2, her name key 5). An empty key matches nothing.
#pragma once

namespace advfacekeys {

constexpr const char* kKeys[14] = {
    "",                   // (keys count from 1)
    "rena_",              // K1: four lower-case letters and "_"
    "mio_a001_body.tid",  // K2: a whole body texture file name
    "kaie_",              // K3: four lower-case letters and "_"
    "rena_b1",            // K4: K1's shape, a letter and a digit
    "mio_",               // K5: three lower-case letters and "_"
    "aoi_",               // K6
    "yuki_",              // K7: four lower-case letters and "_"
    "ren_",               // K8: three lower-case letters and "_"
    "kai_",               // K9
    "aoi_c1",             // K10: K6, a letter and a digit
    "sora_",              // K11: four lower-case letters and "_"
    "aki2_",              // K12: three lower-case letters, a digit and "_"
    "kai_b",              // K13: K9 and a letter
};

}  // namespace advfacekeys
