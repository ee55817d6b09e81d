#pragma once
// What `diff` prints: one line per entry that is not the same and a line of
// counts, or one JSON document with the same facts as typed values.

#include "compare/ComparisonResult.h"

#include <string>

namespace vm::cli {

// The line of one entry, without its line feed, for example
//   changed id 13 old @4 new @4: content, size 100 -> 120, kind Text -> FFNA
//   added id 77 new @5: Text, 1024 bytes
//   removed id 12 old @3: MFTBase, no content
//   unreadable id 15 old @8 new @8: new cannot be decoded
std::string DiffLine(const EntryDifference& difference);

// "Summary: 1 added, 0 removed, 2 changed, 0 unreadable, 180 same"
std::string DiffSummaryLine(const ComparisonSummary& summary);

void PrintDiffText(const ComparisonResult& result);

// {"old", "new", "summary": {"added", "removed", "changed", "unreadable",
// "same"}, "entries": [...]}, with one object per entry that is not the same,
// in the order of the text: "status", "id", "changes" (of "content", "size",
// "kind", "compression"), "old" and "new" (null for the side an entry lacks;
// else "index", "kind" (null for an entry without one), "compression",
// "content" ("present", "none", "unreadable", "cutShort", "undecodable") and
// "size" (the content's length, null unless present)).
void PrintDiffJson(const std::string& oldPath, const std::string& newPath, const ComparisonResult& result);

} // namespace vm::cli
