// Stand-in for the matrix stack until it lands.
#pragma once

bool gfxCreateMatrixStack();
