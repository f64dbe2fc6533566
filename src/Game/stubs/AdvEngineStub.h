// Stand-in for the per-frame update of the novel engine's standing task until the
// engine's start-up lands: the resume runs that update once more before it replays the
// saved page. Every call is recorded; nothing is stepped.
#pragma once

// One frame of the engine task's own steps (character loads, blackout layers, motion,
// screen effect, sounds and the in-novel movie), as the task runs them before its
// children.
void advEngineFrameUpdate();
