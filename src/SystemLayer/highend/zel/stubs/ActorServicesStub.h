// Stand-in for a service that the actor module starts until its module lands: the
// picture-animation shader sets.
#pragma once

// The picture-animation shader sets; false at the first missing program or set.
bool MA_InitShaders();
