// The registry of live objects: 32-bit ids for objects that loaded data refers to.
// A file image has 4-byte words that receive a linked object (a texture in a layout,
// a texture in an animation, an object in a script's link table); those words hold an
// id from here, never a pointer, and their readers resolve the id back.
//
// An object keeps one id for its life: it gets it when it is made or first linked
// and gives it back when it is freed. Ids are non-zero, below 2^31 (so never -1),
// and carry a generation, so the id of a freed object resolves to null even once
// its slot serves another object. Thread-safe; lookups are constant time.
#pragma once

#include <cstdint>

// What an id stands for; a resolve names the kind it expects.
enum ObjectKind : uint8_t {
    kObjectAny = 0,  // resolves whatever the id stands for
    kObjectTexture = 1,
    kObjectMesh = 2,
    kObjectLayout = 3,
    kObjectLumenreel = 4,
    kObjectScript = 5,
    kObjectPictureAnimation = 6,
    kObjectCueSheet = 7,
    kObjectScriptEntry = 8,
    kObjectSoundHandle = 9,  // a multimedia handle (music, voice, effect or movie)
    kObjectLumenreelLoad = 10,  // a work of the frame-animation loader
};

constexpr uint32_t kObjectNoId = 0;

// The object's id, given now when it has none; kObjectNoId for a null object or
// when every slot is in use.
uint32_t ObjectIdFor(const void* object, ObjectKind kind);
// The object's id when it has one, else kObjectNoId.
uint32_t ObjectIdFind(const void* object);
// The live object of the id, or null: for 0, a stale id, or an object of another
// kind than the one asked for.
void* ObjectResolve(uint32_t id, ObjectKind kind = kObjectAny);
// Takes the object's id back (nothing when it has none); its id resolves to null
// from now on.
void ObjectIdRelease(const void* object);
// Ids in use.
uint32_t ObjectIdCount();
