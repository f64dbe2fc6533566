// The text form of frame-animation files: parsed into a description for the writer, and
// printed back from a file through the game's own readers.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SystemLayer/highend/zel/LrdFile.h"
#include "common/TextForm.h"
#include "lrd/LrdWriter.h"

namespace lrd {
namespace {

// The parameter words that an event's handler reads as floats; all others are integers.
uint32_t FloatWords(uint32_t type) {
    // Sets the bits from..to with both ends included, so range(5, 12) gives 0x1FE0 and bit n
    // stands for parameter word n. Masks of separate ranges combine with "|", as type 13 does.
    auto range = [](int from, int to) {
        uint32_t mask = 0;
        for (int i = from; i <= to; ++i) mask |= 1u << i;
        return mask;
    };
    switch (type) {
        case 5: return range(5, 12);                // tween targets and arcs
        case 7: case 8: return range(3, 8);         // oscillator values, velocities
        case 10: return range(2, 2);                // sound volume
        case 11: return range(4, 15);               // trail edge points
        case 13: return range(1, 3) | range(5, 9);  // shake speeds, amplitudes, random range
        default: return 0;
    }
}

// Copies the bits rather than converting the number, so 1.0f is stored as 0x3F800000. The memcpy
// avoids reading a float through a pointer to another type, which the language leaves undefined.
uint32_t FloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

using LineParser = TextLine<Error>;

// The clauses are tried once each and in this order, so "size" has to stand before "params". The
// parameter list runs to the end of the line and takes in whatever follows it, which means
// "curve", "step" or "flags" of the same key must come before the event's parameters.
void ParseEvent(LineParser& line, Key* key) {
    Event event;
    event.type = line.Int("event type");
    if (line.Accept("size")) event.paramSize = line.Int("parameter size");
    if (line.Accept("params")) {
        const uint32_t floats = FloatWords(event.type);
        while (!line.AtEnd()) {
            const size_t word = event.params.size();
            // The word's position decides how its text is read: for type 10 the third parameter
            // (word 2) is a float and its neighbours are integers. The test against 32 comes first
            // because shifting a 32-bit mask by 32 or more is undefined, so later words are read
            // as integers.
            event.params.push_back(word < 32 && (floats >> word & 1u) ? FloatBits(line.Float("parameter"))
                                                                      : line.Int("parameter"));
        }
    }
    key->event = std::move(event);
}

// Reads the frame, up to three values and then the named fields in free order. A missing value
// keeps the 0 from Key, and a fourth number is not taken as a value but ends in the unknown-field
// error.
Key ParseKey(LineParser& line) {
    Key key;
    key.frame = static_cast<int32_t>(line.Int("frame"));
    for (int i = 0; i < 3 && line.NextIsNumber(); ++i) key.values[i] = line.Float("value");
    while (!line.AtEnd()) {
        if (line.Accept("curve")) {
            key.flags |= kLrdKeyCurve;
        } else if (line.Accept("step")) {
            key.flags |= kLrdKeyStep;
        } else if (line.Accept("flags")) {
            // Added to the bits that "curve" and "step" set, not put in their place, so "curve
            // flags 0x10" and "flags 0x10 curve" give the same word. ListKey relies on this when
            // it prints the named bits as words and the rest as a number.
            key.flags |= line.Int("key flags");
        } else if (line.Accept("event")) {
            ParseEvent(line, &key);
        } else {
            line.Fail("unknown key field: " + line.Peek());
        }
    }
    return key;
}

Animation ParseAnimation(LineParser& line) {
    Animation animation;
    animation.name = line.Word("animation name");
    while (!line.AtEnd()) {
        if (line.Accept("kind")) {
            animation.kind = static_cast<int32_t>(line.Int("kind"));
        } else if (line.Accept("flags")) {
            animation.flags = line.Int("flags");
        } else if (line.Accept("priority")) {
            animation.priority = static_cast<int32_t>(line.Int("priority"));
        } else if (line.Accept("layer")) {
            animation.layerClass = static_cast<int32_t>(line.Int("layer class"));
        } else {
            line.Fail("unknown animation field: " + line.Peek());
        }
    }
    return animation;
}

// The file name is the one field a resource must have, and hasFile records that the clause was
// seen. The other fields keep the defaults of Resource when they are left out.
Resource ParseResource(LineParser& line) {
    Resource resource;
    resource.name = line.Word("resource name");
    bool hasFile = false;
    while (!line.AtEnd()) {
        if (line.Accept("file")) {
            resource.fileName = line.Word("file name");
            hasFile = true;
        } else if (line.Accept("keep")) {
            resource.keepExtension = line.Int("keep-extension flag");
        } else if (line.Accept("kind")) {
            resource.kind = line.Int("resource kind");
        } else {
            line.Fail("unknown resource field: " + line.Peek());
        }
    }
    if (!hasFile) line.Fail("resource without a file name");
    return resource;
}

// Prints the event in the order ParseEvent expects: type, size, then parameters up to the end of
// the line. ListKey therefore calls it last, after the key's flags.
void ListEvent(std::string& out, const LrdImage& image, const LrdKey& key) {
    LrdEvent event;
    if (!LrdReadEvent(image, key.eventOffset, &event)) throw Error("an event outside the file");
    TextPrint(out, " event %" PRIu32, event.type);
    // The size is printed only where it differs from four bytes a word, because Build fills in
    // that same value when none is given. Three parameters with size 12 print no "size", while
    // three with size 16 do.
    if (event.paramSize != 4u * static_cast<uint32_t>(event.paramCount)) TextPrint(out, " size %" PRIu32, event.paramSize);
    if (event.paramCount == 0) return;
    out += " params";
    const uint32_t floats = FloatWords(event.type);
    for (int32_t i = 0; i < event.paramCount; ++i) {
        if (floats >> i & 1u)
            out += " " + FloatText(LrdEventFloat(event, i));
        else
            TextPrint(out, " %" PRId32, LrdEventInt(event, i));
    }
}

void ListKey(std::string& out, const LrdImage& image, const LrdKey& key, bool eventTrack) {
    TextPrint(out, "key %" PRId32, key.frame);
    for (float value : key.values) out += " " + FloatText(value);
    if (key.flags & kLrdKeyCurve) out += " curve";
    if (key.flags & kLrdKeyStep) out += " step";
    // What is left after the two named bits are masked out, so no bit is printed twice and unnamed
    // bits are still kept in the text.
    if (const uint32_t rest = key.flags & ~(kLrdKeyCurve | kLrdKeyStep)) TextPrint(out, " flags 0x%" PRIx32, rest);
    if (eventTrack) ListEvent(out, image, key);
    out += "\n";
}

}  // namespace

// Goes through the text once, with the current animation being the last one added and the current
// track held in a pointer. The order of the records therefore matters: a track belongs to the
// animation above it and a key to the track above it.
File Parse(std::string_view text) {
    File file;
    Track* track = nullptr;
    ForEachTextLine<Error>(text, [&](LineParser& line) {
        const std::string record = line.Word("record");
        if (record == "design") {
            file.designWidth = line.Float("design width");
            file.designHeight = line.Float("design height");
        } else if (record == "animation") {
            file.animations.push_back(ParseAnimation(line));
            // A new animation has no track yet. Without the reset, a key placed before its first
            // track line would be added to a track of the animation before it.
            track = nullptr;
        } else if (record == "track") {
            if (file.animations.empty()) line.Fail("a track before any animation");
            Track added;
            added.index = static_cast<int32_t>(line.Int("track index"));
            file.animations.back().tracks.push_back(added);
            // Taken again after each push_back, since growing the vector may move the tracks.
            // Adding keys changes only the vector inside the track, so the pointer holds until the
            // next track or animation record.
            track = &file.animations.back().tracks.back();
        } else if (record == "key") {
            if (track == nullptr) line.Fail("a key outside a track");
            track->keys.push_back(ParseKey(line));
        } else if (record == "resource") {
            file.resources.push_back(ParseResource(line));
        } else {
            line.Fail("unknown record: " + record);
        }
        // Matters for "design" and "track", which read a fixed number of words. The parsers of the
        // other records already go on to the end of the line.
        if (!line.AtEnd()) line.Fail("unexpected " + line.Peek());
    });
    return file;
}

// Prints the records in an order that Parse accepts: the design size, each animation with its
// tracks and keys below it, then the resources. Tracks come out by ascending index, which is also
// the order in which Build lays out their keys.
std::string List(const uint8_t* data, size_t size) {
    const LrdImage image{data, size};
    float width, height;
    if (LrdCheckMagic(data, size) != 0 || !LrdReadDesignSize(image, &width, &height))
        throw Error("not a frame-animation file");
    std::string out = "design " + FloatText(width) + " " + FloatText(height) + "\n";
    const int32_t animations = LrdAnimationCount(image);
    const int32_t resources = LrdResourceCount(image);
    if (animations < 0 || resources < 0) throw Error("a section outside the file");
    for (int32_t a = 0; a < animations; ++a) {
        LrdAnimation animation;
        LrdReadAnimation(image, a, &animation);
        TextPrint(out, "animation %s kind %" PRId32 " flags 0x%" PRIx32 " priority %" PRId32 " layer %" PRId32 "\n",
              animation.name, animation.kind, animation.flags, animation.priority, animation.layerClass);
        for (int32_t t = 0; t < kLrdTrackCount; ++t) {
            // A negative head marks a track without keys. Such a track gets no line, so an empty
            // "track" record of a description does not show up in the listing of the built file.
            if (animation.trackHeads[t] < 0) continue;
            TextPrint(out, "track %" PRId32 "\n", t);
            LrdKeyWalk walk(image, animation.trackHeads[t]);
            for (LrdKey key; walk.Next(&key);) ListKey(out, image, key, t == kLrdTrackEvents);
        }
    }
    for (int32_t r = 0; r < resources; ++r) {
        LrdResource resource;
        LrdReadResource(image, r, &resource);
        TextPrint(out, "resource %s file %s keep %" PRIu32 " kind %" PRIu32 "\n", resource.name, resource.fileName,
              resource.keepExtension, resource.kind);
    }
    return out;
}

}  // namespace lrd
