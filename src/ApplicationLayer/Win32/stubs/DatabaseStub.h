// Stand-in for the database core until it lands.
#pragma once

// Starts the table loads; false when the core exists already.
bool dbCoreCreate();
// False without a core.
bool dbCoreDestroy();
