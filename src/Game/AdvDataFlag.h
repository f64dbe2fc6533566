// Script variables: system switches (kind 0) and parameters (kind 1), kept in the
// system save image, and game switches (kind 2) and parameters (kind 3), kept in the
// game image's state area so that they travel with saves and backlog entries. While a
// scene compiles, the script reads and writes a separate working set, loaded from the
// stored values when a novel process starts; the pages change the stored values as
// they play. Kinds and indices outside the counts read 0 and change nothing.
#pragma once

#include <cstdint>

enum : uint32_t {
    kAdvFlagSystemSwitch = 0,
    kAdvFlagSystemParam = 1,
    kAdvFlagGameSwitch = 2,
    kAdvFlagGameParam = 3,
    kAdvFlagKindCount = 4,
};

// Stored variables: switches answer 0 or 1.
int32_t advDataFlagGet(uint32_t kind, uint32_t index);
// A switch becomes (value non-zero); a parameter becomes value.
void advDataFlagSet(uint32_t kind, uint32_t index, int32_t value);
// A parameter grows by delta; a switch becomes (delta >= 1).
void advDataFlagAdd(uint32_t kind, uint32_t index, int32_t delta);
// By name: an empty or unknown name reads 0 and changes nothing.
int32_t advDataFlagGetByName(const char* name);
void advDataFlagSetByName(const char* name, int32_t value);
// The variable's kind and index from its definition, asked of the host (entry by name,
// then its fields 4 and 5); false for an empty or unknown name.
bool advDataFlagResolveName(const char* name, uint32_t* kind, uint32_t* index);

// The working set ("ADV_FLAG_SWITCH" and "ADV_FLAG_PARAM" in the interface heap):
// switch arrays hold 4 switches a 32-bit word, switch i in bit (i mod 4) of word i / 4.
struct AdvFlagWork {
    uint32_t* switches[2];  // kinds 0 and 2
    int32_t* params[2];     // kinds 1 and 3
    uint32_t counts[kAdvFlagKindCount];
};

// Clears the record, sets the counts and allocates the four cleared arrays; false when
// one cannot be allocated (the set then holds no variables).
bool advDataFlagWorkInit(uint32_t systemSwitches, uint32_t systemParams, uint32_t gameSwitches,
                         uint32_t gameParams);
AdvFlagWork* advDataFlagGetWork();
int32_t advDataFlagWorkGet(uint32_t kind, uint32_t index);
void advDataFlagWorkSet(uint32_t kind, uint32_t index, int32_t value);
// Parameters only; answers delta.
int32_t advDataFlagWorkAdd(uint32_t kind, uint32_t index, int32_t delta);
int32_t advDataFlagWorkGetByName(const char* name);
// Every stored variable of the four kinds into the working set.
void advDataFlagLoadWork();
// The working set's game switches and parameters into the stored ones.
void advDataFlagCommitGame();
