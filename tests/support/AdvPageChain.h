// The batch chain of a compiled scene as text, one line per item, so that a test can
// compare a whole scene's pages with the pages it expects and print them when they
// differ. An item reads as the command Parts write it, with its debug tag in front:
//     "set_flag()" {4; 3, 3, 2, 4}
//     {6; 1, 2; t0 = "Hello."}
// (trailing zero slots left out, texts quoted with bytes outside ASCII as \xNN).
#pragma once

#include <string>

struct Batch;
struct Batch_item;

// The item's debug tag (from its allocation's name), or empty.
std::string AdvItemTag(const Batch_item* item);
// One item without its tag, or with it in front.
std::string AdvItemText(const Batch_item* item, bool withTag = true);
// The items of one batch, one line each (no trailing newline after the last).
std::string AdvBatchItemsText(Batch* batch);
// The page line: "page N flags 0x.. ui 0x..", and its window text entries.
std::string AdvBatchHeaderText(const Batch* batch);
// Every real batch: its page line, then its items indented by two spaces.
std::string AdvPageChainText();
