// Stand-in for the texture pool until it lands.
#pragma once

bool gptUpdateTexturePool();
