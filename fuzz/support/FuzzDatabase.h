// Helpers for fuzz entries that read the game database: table images go into the
// database core the way a finished load leaves them (the file opened in place by the
// table reader), each on a heap copy of exactly its size so that a read past a table
// shows; and the game's tables as the seeds' starting point.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "SystemLayer/highend/loader/DataBaseCore.h"

using FuzzTableImages = std::vector<std::vector<uint8_t>>;  // one per table number

// The heaps and an empty database core, made once; false when they cannot be made.
bool FuzzDatabaseStart();
// Replaces every table with its image: an empty image, one past the list or one the
// reader refuses leaves the table absent, as a missing or damaged file does.
void FuzzDatabaseInstall(const FuzzTableImages& images);
// Takes the tables out again (the core stays); call before the entry returns.
void FuzzDatabaseClear();

// The input form of a set of tables: chunks of a table number (u8, taken modulo the
// count), a length (u16, little-endian) and that many bytes of image; a chunk cut by
// the end of the input keeps what is there, a later chunk of a table replaces an
// earlier one.
FuzzTableImages FuzzDatabaseParseTables(const uint8_t* data, size_t size);
std::vector<uint8_t> FuzzDatabaseJoinTables(const FuzzTableImages& images);

// Every table the screens read, with a few records each (texts, ids, groups, keys and
// thresholds the getters look at), in either byte order.
FuzzTableImages FuzzDatabaseGameTables(bool bigEndian);
