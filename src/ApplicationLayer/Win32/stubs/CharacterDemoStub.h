// Stand-in for the character code of the scene presentation until it lands: once the
// first still is on screen, the demo's character picture is loaded and drawn over it each
// frame as the character code draws an animated picture (one update, the picture's
// transform as the view matrix, the queued drawing, the matrix reset).
#pragma once

struct Task;

// Creates "CharaDemo" under the parent; it loads the picture's container, makes the
// instance once the container is complete, and registers "CharaDemo-Draw". When the task
// dies it frees the instance, the load and the draw task. Null when it cannot be made.
Task* CharacterDemoStart(Task* parent);
// The frames in which the character has been drawn so far (0 until it appears).
int CharacterDemoShownFrames();
