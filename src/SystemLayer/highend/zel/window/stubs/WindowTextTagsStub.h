// Stand-in for the window-text mark-up's tag table until it lands: start-up calls it,
// and it registers nothing.
#pragma once

void InitTextTags();
