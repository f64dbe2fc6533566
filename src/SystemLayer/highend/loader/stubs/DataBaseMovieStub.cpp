/*
 * Answers movie lookups from an in-memory table that StubAddMovieRecord fills, logging both lookup
 * calls. Each record sits in its own allocation, so a pointer handed out stays good while the
 * table grows and dangles once StubClearMovieRecords runs.
 */
#include "SystemLayer/highend/loader/stubs/DataBaseMovieStub.h"

#include <memory>
#include <string>
#include <vector>

#include "ApplicationLayer/Win32/stubs/StubLog.h"

struct DbMovieRecord {
    std::string name;
    std::string fileName;
};

namespace {
std::vector<std::unique_ptr<DbMovieRecord>>& Records() {
    static auto* records = new std::vector<std::unique_ptr<DbMovieRecord>>;
    return *records;
}
}  // namespace

DbMovieRecord* dbEntryMovieFind(const char* name) {
    StubCall("dbEntryMovieFind");
    if (name == nullptr) return nullptr;
    // Linear search in insertion order: of two records with equal names, the first added wins.
    for (auto& record : Records())
        if (record->name == name) return record.get();
    return nullptr;
}

const char* dbGetString4(const DbMovieRecord* record) {
    StubCall("dbGetString4");
    return record != nullptr ? record->fileName.c_str() : nullptr;
}

DbMovieRecord* StubAddMovieRecord(const char* name, const char* fileName) {
    Records().push_back(std::make_unique<DbMovieRecord>(DbMovieRecord{name, fileName}));
    return Records().back().get();
}

void StubClearMovieRecords() {
    Records().clear();
}
