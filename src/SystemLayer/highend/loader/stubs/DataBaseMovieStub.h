// Stand-in for the movie table's accessors until the database accessors land: a
// table that tests fill, each record holding the movie's file name. Each call is recorded.
#pragma once

struct DbMovieRecord;

// The record of the movie with that name, or null.
DbMovieRecord* dbEntryMovieFind(const char* name);
// The record's file name (its fourth string), or null for a null record.
const char* dbGetString4(const DbMovieRecord* record);

// Test helpers: adds a record (name, file name); clears the table.
DbMovieRecord* StubAddMovieRecord(const char* name, const char* fileName);
void StubClearMovieRecords();
