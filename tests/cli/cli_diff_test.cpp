// vellumark-cli diff: its report, its JSON read back by a strict reader, and
// its exit statuses (0 the same, 1 different, 2 trouble or usage).

#include "tests/support/JsonChecker.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TestFiles.h"
#include "writer/ArchiveWriter.h"
#include "writer/StreamEncoder.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace vm;
using namespace vm::test;

namespace {

// Runs the command-line program's diff on small archives and checks its text report, its JSON and
// its exit status. Before each test the fixture writes an old and a new archive that give one
// added, one removed and three changed entries beside two equal ones. The program runs as a child
// process, and its output is split into lines where the order matters. The JSON test rebuilds the
// report's lines from the parsed values, so a change to one form must be made in the other.
ProcessResult Cli(const std::vector<std::string>& args) { return RunProcess(VELLUMARK_CLI, args); }

// getline drops the line feed and gives no empty string after the last one: "a\nb\n" becomes two
// lines. Empty text gives an empty vector, on which front() and back() must not be called.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

WriterEntry Raw(const std::string& content, int32_t id)
{
    WriterEntry e;
    e.stored.assign(content.begin(), content.end());
    e.id = id;
    return e;
}

WriterEntry Packed(const std::string& content, int32_t id)
{
    WriterEntry e = Raw("", id);
    // The encoded stream and compression 8 belong together. An entry marked 8 whose bytes are no
    // stream cannot be decoded, which the exit status test uses on purpose.
    e.stored = EncodeStream(std::span(reinterpret_cast<const uint8_t*>(content.data()), content.size()));
    e.compression = 8;
    return e;
}

class CliDiffTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        WriterEntry mft = Raw("xxxxxxxx", 9);
        // Flag 0 makes this an entry without content. It is in both archives and counts as "same",
        // together with ID 1.
        mft.contentFlag = 0;
        oldArchive = Write("old.dat",
            {Raw(";*** same", 1), Raw(";*** old text", 2), Raw(";*** gone", 3), Raw(";*** kind", 4),
                Raw(";*** packed later", 5), mft});
        // ID 2 gets a longer text, ID 4 other leading bytes at the same length of 9, and ID 5
        // another way of storing the same text. Leaving out ID 3 moves the later entries down by
        // one index, so a diff that paired entries by index would fail here.
        newArchive = Write("new.dat",
            {Raw(";*** same", 1), Raw(";*** new text!", 2), Raw("ffna kind", 4), Packed(";*** packed later", 5), mft,
                Raw("ID3 new sound", -6)});
    }
    std::string Write(const std::string& name, const std::vector<WriterEntry>& entries)
    {
        return dir.Write(name, BuildArchiveBytes(entries));
    }
    TempDir dir;
    std::string oldArchive, newArchive;
};

} // namespace

TEST_F(CliDiffTest, ReportsEachEntryThatIsNotTheSameInIdOrder)
{
    auto r = Cli({"diff", oldArchive, newArchive});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err, "");
    // IDs are ordered as signed numbers, so -6 comes first although it is the last entry of its
    // archive. ID 5 shows no "content" change, because its two contents are equal once decoded.
    EXPECT_EQ(Lines(r.out),
        (std::vector<std::string> {
            "added id -6 new @5: Sound, 13 bytes",
            "changed id 2 old @1 new @1: content, size 13 -> 14",
            "removed id 3 old @2: Text, 9 bytes",
            "changed id 4 old @3 new @2: content, kind Text -> FFNA",
            "changed id 5 old @4 new @3: compression 0 -> 8",
            "Summary: 1 added, 1 removed, 3 changed, 0 unreadable, 2 same",
        }));

    // The same either way round, as the other side.
    auto back = Cli({"diff", newArchive, oldArchive, "--jobs", "1"});
    EXPECT_EQ(back.exitCode, 1);
    EXPECT_EQ(Lines(back.out).front(), "removed id -6 old @5: Sound, 13 bytes");
}

TEST_F(CliDiffTest, ExitStatusZeroOneOrTwo)
{
    WriterEntry bad = Raw("", 2);
    bad.stored = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    bad.compression = 8;
    const std::string undecodable = Write("bad.dat", {Raw(";*** same", 1), bad});
    const std::string empty = Write("empty.dat", {});
    const std::string missing = (dir.path() / "missing.dat").string();
    const std::string notAnArchive = dir.Write("not.dat", std::vector<uint8_t>(64, 'x'));

    // Status 2 outranks 1: the old archive and the undecodable one also differ by the removed IDs
    // 3, 4, 5 and 9, but the unreadable ID 2 decides.
    const struct {
        std::vector<std::string> args;
        int status;
        const char* err; // part of the message, or "" for none
    } cases[] = {
        {{oldArchive, oldArchive}, 0, ""},
        {{empty, empty}, 0, ""},
        {{oldArchive, newArchive}, 1, ""},
        {{empty, newArchive}, 1, ""},
        // A content that cannot be decoded cannot be shown the same.
        {{undecodable, undecodable}, 2, ""},
        {{oldArchive, undecodable}, 2, ""},
        {{missing, newArchive}, 2, "Error while opening \""},
        {{oldArchive, notAnArchive}, 2, "is not a Rhunevale datafile!"},
        {{oldArchive}, 2, "expected OLD and NEW"},
        {{oldArchive, newArchive, empty}, 2, "expected OLD and NEW"},
        {{oldArchive, newArchive, "--jobs", "0"}, 2, "--jobs takes a number"},
        {{oldArchive, newArchive, "--color"}, 2, "unknown option --color"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"diff"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = Cli(args);
        SCOPED_TRACE(r.err);
        EXPECT_EQ(r.exitCode, c.status) << args[1];
        // An expected message means that nothing was compared, so no report may appear. With ""
        // neither stream is checked: the undecodable pair does print a report, which is read after
        // the loop.
        if (*c.err != '\0') {
            EXPECT_NE(r.err.find(c.err), std::string::npos) << c.err;
            EXPECT_EQ(r.out, "");
        }
    }
    auto both = Cli({"diff", undecodable, undecodable});
    EXPECT_EQ(Lines(both.out).front(), "unreadable id 2 old @1 new @1: old cannot be decoded, new cannot be decoded");

    // Both missing: each is named.
    auto none = Cli({"diff", missing, missing + "2"});
    EXPECT_EQ(none.exitCode, 2);
    // The closing quote matters: the first path is the beginning of the second, so without it a
    // message about the second file alone would pass both checks.
    EXPECT_NE(none.err.find(missing + "\""), std::string::npos);
    EXPECT_NE(none.err.find(missing + "2\""), std::string::npos);

#ifndef _WIN32
    // Output that is lost is trouble too, not "different".
    ProcessOptions full;
    // This device can be opened, but each write to it fails for lack of space. The two archives
    // are the same, so a status of 0 would mean that the loss went unnoticed.
    full.stdoutPath = "/dev/full";
    auto lost = RunProcess(VELLUMARK_CLI, {"diff", oldArchive, oldArchive}, full);
    EXPECT_EQ(lost.exitCode, 2);
    EXPECT_NE(lost.err.find("cannot write to standard output"), std::string::npos) << lost.err;
#endif
}

TEST_F(CliDiffTest, JsonHoldsTheFactsOfTheText)
{
    auto text = Cli({"diff", oldArchive, newArchive});
    auto r = Cli({"diff", oldArchive, newArchive, "--json"});
    EXPECT_EQ(r.exitCode, 1);
    std::string error;
    auto doc = ParseJsonStrict(r.out, &error);
    ASSERT_TRUE(doc) << error << "\n" << r.out;
    EXPECT_EQ(doc->Find("old")->text, oldArchive);
    EXPECT_EQ(doc->Find("new")->text, newArchive);
    const JsonValue* summary = doc->Find("summary");
    ASSERT_NE(summary, nullptr);
    std::string counts = "Summary:";
    // Rebuilds "Summary: 1 added, 1 removed, 3 changed, 0 unreadable, 2 same" with the keys in the
    // order of the text. A value that is no integer becomes -1 and fails the comparison; the comma
    // after the last key is taken off below.
    for (const char* key : {"added", "removed", "changed", "unreadable", "same"})
        counts.append(" ").append(std::to_string(summary->Find(key)->Integer().value_or(-1))).append(" ").append(key)
            += ",";
    counts.pop_back();
    EXPECT_EQ(counts, Lines(text.out).back());

    // One entry per line of the text, in its order, with the same status,
    // ID and indexes.
    const JsonValue* entries = doc->Find("entries");
    ASSERT_NE(entries, nullptr);
    const std::vector<std::string> lines = Lines(text.out);
    // The one line more is the summary. A mismatch has to end the test, since the loop uses the
    // same index for both lists.
    ASSERT_EQ(entries->items.size() + 1, lines.size());
    for (size_t i = 0; i < entries->items.size(); ++i) {
        const JsonValue& e = entries->items[i];
        std::string head = e.Find("status")->text + " id " + std::to_string(*e.Find("id")->Integer());
        // A side without the entry is null in the JSON and absent from the text: ID 3 gives
        // "removed id 3 old @2".
        for (const char* side : {"old", "new"})
            if (!e.Find(side)->IsNull())
                head.append(" ").append(side).append(" @").append(
                    std::to_string(*e.Find(side)->Find("index")->Integer()));
        EXPECT_EQ(lines[i].substr(0, lines[i].find(':')), head);
    }
    // Typed facts of one changed entry: id 4, Text to FFNA.
    const JsonValue& kind = entries->items[3];
    ASSERT_EQ(kind.Find("changes")->items.size(), 2u);
    EXPECT_EQ(kind.Find("changes")->items[0].text, "content");
    EXPECT_EQ(kind.Find("changes")->items[1].text, "kind");
    EXPECT_EQ(kind.Find("old")->Find("kind")->text, "Text");
    EXPECT_EQ(kind.Find("new")->Find("kind")->text, "FFNA");
    EXPECT_EQ(kind.Find("new")->Find("content")->text, "present");
    EXPECT_EQ(kind.Find("new")->Find("size")->Integer(), 9);
    EXPECT_TRUE(entries->items[0].Find("old")->IsNull());

    // Identical archives: no entries, and exit status 0.
    auto same = Cli({"diff", oldArchive, oldArchive, "--json"});
    EXPECT_EQ(same.exitCode, 0);
    auto sameDoc = ParseJsonStrict(same.out);
    ASSERT_TRUE(sameDoc);
    EXPECT_TRUE(sameDoc->Find("entries")->items.empty());
    EXPECT_EQ(sameDoc->Find("summary")->Find("same")->Integer(), 6);
}
