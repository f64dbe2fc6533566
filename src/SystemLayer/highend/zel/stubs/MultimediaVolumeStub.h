// Stand-in for the multimedia manager's volume and ducking settings until the manager
// lands: each setter records its call with its value and keeps the value clamped to
// 0..1, and the getters answer what was kept.
#pragma once

void mmSetBGMVolume(float volume);
void mmSetSEVolume(float volume);
void mmSetVOICEVolume(float volume);
void mmSetMOVIEVolume(float volume);
// The music's level while a voice plays becomes 1 - depth.
void mmSetBGMDuckDepth(float depth);
float mmGetBGMVolume();
float mmGetSEVolume();
float mmGetVOICEVolume();
float mmGetMOVIEVolume();
float mmGetDuckLevel();
