// vellumark-cli for scripts: --json documents read back by a strict reader and
// compared with the plain output, and --quiet.

#include "tests/support/JsonChecker.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TestFiles.h"
#include "writer/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

// POSIX leaves it to the program to declare this; posix_spawn gets it so that the child inherits
// the environment.
extern char** environ;
#endif

using namespace vm;
using namespace vm::test;

namespace {

ProcessResult Cli(const std::vector<std::string>& args) { return RunProcess(VELLUMARK_CLI, args); }

#ifndef _WIN32 // for the POSIX-only tests below
std::string ReadFileText(const std::string& path)
{
    const auto bytes = ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}
#endif

// Splits plain output into rows of cells; the list's header line becomes row 0, so entry r is
// found at r + 1.
std::vector<std::vector<std::string>> TabRows(const std::string& text)
{
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::istringstream cellsIn(line);
        for (std::string cell; std::getline(cellsIn, cell, '\t');)
            cells.push_back(cell);
        // getline yields no last cell after a closing tab: "a\tb\t" gives a and b, and the empty
        // third cell is added here. A list row whose type is unread ends this way.
        if (!line.empty() && line.back() == '\t')
            cells.push_back("");
        rows.push_back(cells);
    }
    return rows;
}

JsonValue ParseOrFail(const ProcessResult& r)
{
    std::string error;
    auto value = ParseJsonStrict(r.out, &error);
    // EXPECT rather than ASSERT, because ASSERT macros need a function that returns void; after a
    // failure the test goes on with a default JsonValue.
    EXPECT_TRUE(value) << error << "\n" << r.out;
    return value.value_or(JsonValue {});
}

// The cell text the plain list shows for a member of a row object.
std::string CellOf(const JsonValue& row, const char* key)
{
    const JsonValue* v = row.Find(key);
    if (v == nullptr)
        return "<missing " + std::string(key) + ">";
    // flags is an object in JSON but one cell in plain text: compression 8, contentFlag 1 and
    // subFlags 0 become "08 01 00". A member that is not a whole number turns into -1 and so shows
    // up as a mismatch.
    if (std::string_view(key) == "flags") {
        char text[16];
        std::snprintf(text, sizeof text, "%02lld %02lld %02lld",
            static_cast<long long>(v->Find("compression")->Integer().value_or(-1)),
            static_cast<long long>(v->Find("contentFlag")->Integer().value_or(-1)),
            static_cast<long long>(v->Find("subFlags")->Integer().value_or(-1)));
        return text;
    }
    // null has two plain forms: n/a for a section, an empty cell for anything else, such as a type
    // not yet read.
    if (v->IsNull())
        return std::string_view(key) == "section" ? "n/a" : "";
    if (v->IsString())
        return v->text;
    return v->Integer() ? std::to_string(*v->Integer()) : "<not a whole number>";
}

WriterEntry Entry(std::string content, int32_t id, uint8_t contentFlag = 1)
{
    WriterEntry e;
    e.stored.assign(content.begin(), content.end());
    e.id = id;
    e.contentFlag = contentFlag;
    return e;
}

class CliJsonTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The leading bytes make entry 0 text, entry 1 ffna and entry 3 a sound, while entry 2 has
        // content flag 0 and is reported as MFTBase. Tests rely on these positions and on the
        // count of four.
        std::vector<WriterEntry> entries = {Entry(";*** a script", 30), Entry("ffna model data", 10),
            Entry("xxxxxxxx", 20, 0), Entry("ID3 sound bytes", -4)};
        archive = dir.Write("RV.dat", BuildArchiveBytes(entries, {.sectorSize = 16}));
    }
    TempDir dir;
    std::string archive;
};

} // namespace

TEST_F(CliJsonTest, ListRowsCarryTheIndexAndTheSameColumnsAsThePlainList)
{
    // Scanning and sorting change the rows' content and order, so the comparison is repeated for
    // several mixes of options.
    const std::vector<std::vector<std::string>> variants
        = {{}, {"--scan"}, {"--sort", "ID"}, {"--scan", "--sort", "Type", "--desc"}, {"--sort", "#"}};
    const char* keys[] = {"number", "id", "position", "section", "size", "flags", "type"};
    for (const auto& options : variants) {
        std::vector<std::string> args = {"list", archive};
        args.insert(args.end(), options.begin(), options.end());
        auto plain = Cli(args);
        args.push_back("--json");
        auto json = Cli(args);
        ASSERT_EQ(json.exitCode, 0) << json.err;
        EXPECT_EQ(json.err, "");
        const JsonValue doc = ParseOrFail(json);
        ASSERT_EQ(doc.kind, JsonValue::Kind::Array);
        const auto rows = TabRows(plain.out);
        // The plain list has one more row, its header; ASSERT because the loop below indexes both
        // lists.
        ASSERT_EQ(doc.items.size() + 1, rows.size());
        for (size_t r = 0; r < doc.items.size(); ++r) {
            const JsonValue& row = doc.items[r];
            EXPECT_EQ(row.members.size(), 8u);
            for (size_t c = 0; c < 7; ++c)
                EXPECT_EQ(CellOf(row, keys[c]), rows[r + 1][c]) << keys[c] << " of row " << r;
            // index counts from 0 and number from 1, and the pair must stay together when rows are
            // sorted.
            EXPECT_EQ(row.Find("index")->Integer(), row.Find("number")->Integer().value() - 1);
        }
    }

    // Typed values: an unread entry's type is null, a read one a string.
    auto unread = ParseOrFail(Cli({"list", archive, "--json"}));
    EXPECT_TRUE(unread.items[0].Find("type")->IsNull());
    auto read = ParseOrFail(Cli({"list", archive, "--json", "--scan"}));
    EXPECT_EQ(read.items[0].Find("type")->text, "Text");
    EXPECT_EQ(read.items[2].Find("type")->text, "MFTBase");
}

TEST_F(CliJsonTest, ASectionWithoutAQuotientIsNull)
{
    const std::vector<WriterEntry> entries = {Entry("abc", 1)};
    // Sector size 0 leaves nothing to divide the position by, so the section has no value.
    const std::string zero = dir.Write("zero.dat", BuildArchiveBytes(entries, {.sectorSize = 0}));
    auto plain = TabRows(Cli({"list", zero}).out);
    auto json = ParseOrFail(Cli({"list", zero, "--json"}));
    ASSERT_EQ(plain.size(), 2u);
    ASSERT_EQ(json.items.size(), 1u);
    EXPECT_EQ(plain[1][3], "n/a");
    EXPECT_TRUE(json.items[0].Find("section")->IsNull());
}

TEST_F(CliJsonTest, InfoAndScanGiveTheirFactsAsNumbers)
{
    auto info = ParseOrFail(Cli({"info", archive, "--json"}));
    EXPECT_EQ(info.Find("archive")->text, archive);
    EXPECT_EQ(info.Find("entries")->Integer(), 4);
    EXPECT_EQ(info.Find("sectorSize")->Integer(), 16);
    // Compared with the bytes on disk, not with a constant, so a change in the writer's layout
    // does not break the test.
    EXPECT_EQ(info.Find("fileSize")->Integer(), int64_t(ReadFileBytes(archive).size()));
    // The same facts as the plain text, which names them in the same order.
    const std::string plain = Cli({"info", archive}).out;
    for (const char* key : {"fileSize", "sectorSize", "fileTablePosition", "entries", "auxiliaryListRecords"}) {
        ASSERT_TRUE(info.Find(key) && info.Find(key)->Integer()) << key;
        // The leading blank ties the match to the start of a number, so 4 is not found inside 64.
        std::string value = " ";
        value += std::to_string(*info.Find(key)->Integer());
        EXPECT_NE(plain.find(value), std::string::npos) << key;
    }
    EXPECT_NE(plain.find("Magic:            " + info.Find("magic")->text + "\n"), std::string::npos);

    auto scanResult = Cli({"scan", archive, "--json"});
    EXPECT_EQ(scanResult.exitCode, 0);
    auto scan = ParseOrFail(scanResult);
    const std::pair<const char*, int64_t> expected[] = {{"entries", 4}, {"filesRead", 4}, {"textures", 0}, {"text", 1},
        {"sounds", 1}, {"ffna", 1}, {"mftBase", 1}, {"unknown", 0}};
    for (const auto& [key, value] : expected) {
        ASSERT_NE(scan.Find(key), nullptr) << key;
        EXPECT_EQ(scan.Find(key)->Integer(), value) << key;
    }
}

// Paths are the user's text: whatever bytes they hold, the document stays
// valid JSON, and text that is valid UTF-8 reads back unchanged.
TEST_F(CliJsonTest, HostileArchivePathsStayValidJson)
{
#ifdef _WIN32
    GTEST_SKIP() << "Windows file names cannot hold quotes, controls or bytes that are not text";
#endif
    // Covers JSON's own delimiters, control characters and text beyond ASCII; the last two names
    // are not valid UTF-8.
    const std::string names[] = {"quote\"back\\slash", "line\nbreak\ttab", "ctl\x01\x1f\x7f", "}],{\"x\":1",
        "\xc3\xa9t\xc3\xa9\xe2\x80\xa8", "latin1-\xe9", "surrogate-\xed\xa0\x80"};
    const auto bytes = ReadFileBytes(archive);
    for (const std::string& name : names) {
        const std::string path = dir.Write(name, bytes);
        for (const char* command : {"info", "scan"}) {
            auto r = Cli({command, path, "--json"});
            ASSERT_EQ(r.exitCode, 0) << r.err;
            const JsonValue doc = ParseOrFail(r);
            const JsonValue* archiveName = doc.Find("archive");
            ASSERT_NE(archiveName, nullptr);
            // The choice follows the whole path, folder included. EF BF BD is U+FFFD, the
            // replacement character, expected where bytes could not be kept.
            if (IsValidUtf8(path))
                EXPECT_EQ(archiveName->text, path);
            else
                EXPECT_NE(archiveName->text.find("\xef\xbf\xbd"), std::string::npos);
        }
    }
}

TEST_F(CliJsonTest, FailuresPrintNoDocumentAndKeepTheirExitStatus)
{
    const std::string missing = (dir.path() / "missing.dat").string();
    for (const char* command : {"info", "list", "scan"}) {
        // Exit status 1 means the work failed, 2 that the command line was refused. Standard
        // output must stay empty, or a script would try to parse a partial document.
        auto r = Cli({command, missing, "--json"});
        EXPECT_EQ(r.exitCode, 1) << command;
        EXPECT_EQ(r.out, "") << command;
        EXPECT_NE(r.err.find("Error while opening"), std::string::npos) << command;
        // --json takes no value, so even with a good archive this is a usage error.
        EXPECT_EQ(Cli({command, archive, "--json=yes"}).exitCode, 2) << command;
    }
    // dump does not accept --json at all.
    EXPECT_EQ(Cli({"dump", archive, "--index", "0", "--json"}).exitCode, 2);
}

// The progress bar needs a terminal: a POSIX pseudo-terminal here.
#ifndef _WIN32
namespace {

// Runs vellumark-cli with standard error on a terminal (a pseudo-terminal)
// and standard output in a file; returns what the terminal received.
std::string TerminalStderr(const std::vector<std::string>& args, const std::string& stdoutPath, int& exitCode)
{
    // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal.
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    // On this path exitCode keeps the caller's value, and the returned text meets none of the
    // callers' expectations.
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0)
        return "<no pseudo-terminal>";
    const std::string slaveName = ptsname(master);
    const int slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in the child in this order: input from nothing, output to the file, errors
    // to the terminal. The child has no use for the master side and closes it.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, slave, 2);
    posix_spawn_file_actions_addclose(&actions, master);
    std::vector<char*> argv = {const_cast<char*>(VELLUMARK_CLI)};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, VELLUMARK_CLI, &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    // The parent has to drop its own copy before reading, or the terminal would stay open and the
    // read would never report the end.
    close(slave);
    // Everything is read before waitpid is called: a child that filled the terminal's buffer would
    // block, and waiting for it first would hang both.
    std::string received;
    char buffer[4096];
    // The terminal reads as ended (EIO) once the program has closed it.
    for (ssize_t n; started && ((n = read(master, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR));)
        if (n > 0)
            received.append(buffer, size_t(n));
    close(master);
    int status = 0;
    if (started)
        waitpid(pid, &status, 0);
    // -1 stands for a child that did not start or was ended by a signal.
    exitCode = started && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return received;
}

} // namespace

TEST_F(CliJsonTest, QuietLeavesOnlyTheDataAndTheErrors)
{
    // Each run in this test writes to this one file and truncates it first, so its text must be
    // read before the next run.
    const std::string out = (dir.path() / "stdout").string();
    const std::string folder = (dir.path() / "all").string();
    struct Case {
        std::vector<std::string> args;
        const char* barLabel;
    };
    // extract-all runs twice into the same folder, which is why it gets --force.
    const Case cases[] = {
        {{"scan", archive}, "Scanning ["},
        {{"list", archive, "--scan", "--json"}, "Scanning ["},
        {{"extract-all", archive, "-o", folder, "--force"}, "Extracting ["},
    };
    for (const Case& c : cases) {
        int exitCode = -1;
        // The loud run proves that the bar does appear here; without it, the empty result of the
        // quiet run would prove nothing.
        const std::string loud = TerminalStderr(c.args, out, exitCode);
        EXPECT_EQ(exitCode, 0) << c.args[0];
        EXPECT_NE(loud.find(c.barLabel), std::string::npos) << c.args[0] << ": " << loud;
        const std::string loudOut = ReadFileText(out);

        auto quietArgs = c.args;
        quietArgs.push_back("--quiet");
        EXPECT_EQ(TerminalStderr(quietArgs, out, exitCode), "") << c.args[0];
        EXPECT_EQ(exitCode, 0) << c.args[0];
        const std::string quietOut = ReadFileText(out);
        // The extraction's data goes into files, so its standard output holds just a summary,
        // which --quiet removes. Three of four are extracted because entry 2 has no content.
        if (c.args[0] == "extract-all") {
            EXPECT_NE(loudOut.find("Extracted 3 of 4"), std::string::npos) << loudOut;
            EXPECT_EQ(quietOut, "");
        } else {
            EXPECT_EQ(quietOut, loudOut) << c.args[0];
        }
    }
}
#endif

// Without a terminal there is no progress bar to silence: -q changes nothing
// but the extraction's summary, and errors still reach standard error.
TEST_F(CliJsonTest, QuietWithoutATerminalKeepsTheDataAndTheErrors)
{
    for (const std::vector<std::string>& args :
        {std::vector<std::string> {"scan", archive}, std::vector<std::string> {"list", archive, "--scan", "--json"}}) {
        auto loud = Cli(args);
        auto quietArgs = args;
        quietArgs.push_back("-q");
        auto quiet = Cli(quietArgs);
        EXPECT_EQ(loud.exitCode, 0) << args[0];
        EXPECT_EQ(quiet.exitCode, 0) << args[0];
        EXPECT_EQ(loud.err, "") << args[0];
        EXPECT_EQ(quiet.err, "") << args[0];
        EXPECT_EQ(quiet.out, loud.out) << args[0];
    }
    const std::string folder = (dir.path() / "all").string();
    EXPECT_NE(Cli({"extract-all", archive, "-o", folder}).out.find("Extracted 3 of 4"), std::string::npos);
    auto quietAll = Cli({"extract-all", archive, "-o", folder, "--force", "-q"});
    EXPECT_EQ(quietAll.exitCode, 0);
    EXPECT_EQ(quietAll.out, "");

    const std::string missing = (dir.path() / "missing.dat").string();
    auto failed = Cli({"scan", missing, "-q"});
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_NE(failed.err.find("Error while opening"), std::string::npos);
    // A folder inside a regular file cannot be made, on any system.
    const std::string blocked = (dir.path() / "plain-file" / "out").string();
    // The temporary stream is closed at the end of this statement, so the regular file exists
    // before the program tries to create a folder beneath it.
    std::ofstream(dir.path() / "plain-file") << "x";
    auto cannotCreate = Cli({"extract-all", archive, "-o", blocked, "-q"});
    EXPECT_EQ(cannotCreate.exitCode, 1);
    EXPECT_NE(cannotCreate.err.find("cannot create"), std::string::npos) << cannotCreate.err;
    EXPECT_EQ(cannotCreate.out, "");
}
