// The installed manual page and bash completion against the program itself:
// every command and option that vellumark-cli's help names is documented and
// completed, and every option and value the completion offers is one the
// program accepts.

#include "archive/ContentType.h"
#include "tests/support/RunProcess.h"
#include "tests/support/TestFiles.h"
#include "writer/ArchiveWriter.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

using namespace vm;
using namespace vm::test;

namespace {

const std::string kPackaging = std::string(VELLUMARK_SOURCE_DIR) + "/packaging/";

ProcessResult Cli(const std::vector<std::string>& args) { return RunProcess(VELLUMARK_CLI, args); }

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> Words(const std::string& text)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// What the completion offers for the command line `words`, the last one
// being the word under the cursor.
std::vector<std::string> Complete(const std::vector<std::string>& words)
{
    std::vector<std::string> args = {"-c",
        "source \"$1\"; shift; COMP_WORDS=(\"$@\"); COMP_CWORD=$(($# - 1)); _vellumark_cli;"
        " printf '%s\\n' \"${COMPREPLY[@]}\"",
        "bash", kPackaging + "vellumark-cli.bash-completion"};
    args.insert(args.end(), words.begin(), words.end());
    auto r = RunProcess("/bin/bash", args);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return Words(r.out);
}

// The options a help text names: words that start with '-' after a space,
// '[', '(' or the line's start.
std::set<std::string> OptionsIn(const std::string& help)
{
    std::set<std::string> options;
    static const std::regex option(R"((?:^|[\s\[(])(--?[a-z][a-z-]*))");
    for (auto it = std::sregex_iterator(help.begin(), help.end(), option); it != std::sregex_iterator(); ++it)
        options.insert((*it)[1]);
    return options;
}

// The manual page as text: roff's escaped hyphens and font changes removed.
std::string ManualText()
{
    std::string roff = ReadText(kPackaging + "vellumark-cli.1.in");
    roff = std::regex_replace(roff, std::regex(R"(\\-)"), "-");
    return std::regex_replace(roff, std::regex(R"(\\f[BIRP])"), "");
}

// The part of the manual page from the heading `.SS "<command> ` or `.SH
// <name>` to the next heading.
std::string ManualSection(const std::string& manual, const std::string& heading)
{
    const size_t start = manual.find(heading);
    if (start == std::string::npos)
        return {};
    const size_t end = std::min(manual.find("\n.SS", start + 1), manual.find("\n.SH", start + 1));
    return manual.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

std::vector<std::string> CommandsFromOverview()
{
    std::vector<std::string> commands;
    const std::string overview = Cli({"--help"}).out;
    const size_t from = overview.find("Commands:\n");
    std::istringstream in(overview.substr(from + 10));
    for (std::string line; std::getline(in, line) && !line.empty();)
        commands.push_back(Words(line).front());
    return commands;
}

const std::set<std::string> kCommonOptions = {"--help", "-h", "--quiet", "-q"};

} // namespace

TEST(PackagingData, EveryCommandAndOptionIsCompletedAndDocumented)
{
    const std::vector<std::string> commands = CommandsFromOverview();
    ASSERT_GE(commands.size(), 8u);
    std::vector<std::string> expected = commands;
    expected.push_back("--help");
    expected.push_back("--version");
    std::sort(expected.begin(), expected.end());
    auto offered = Complete({"vellumark-cli", ""});
    std::sort(offered.begin(), offered.end());
    EXPECT_EQ(offered, expected);

    const std::string manual = ManualText();
    const std::string common = ManualSection(manual, ".SH COMMON OPTIONS");
    for (const std::string& option : kCommonOptions)
        EXPECT_NE(common.find(option), std::string::npos) << option;
    for (const std::string& option : OptionsIn(Cli({"--help"}).out))
        EXPECT_TRUE(kCommonOptions.count(option) || option == "--version") << option;

    for (const std::string& command : commands) {
        SCOPED_TRACE(command);
        const std::string section = ManualSection(manual, ".SS \"" + command + " ");
        EXPECT_FALSE(section.empty()) << "no manual section";
        const auto completed = Complete({"vellumark-cli", command, "-"});
        const std::set<std::string> completedSet(completed.begin(), completed.end());
        for (const std::string& option : OptionsIn(Cli({command, "--help"}).out))
            EXPECT_TRUE(completedSet.count(option)) << option << " is not completed";
        for (const std::string& option : completed) {
            // A real option never meets "unknown option" (one that takes a
            // value swallows the --help after it and fails later instead).
            EXPECT_EQ(Cli({command, option, "--help"}).err.find("unknown option"), std::string::npos)
                << option << " is completed but not accepted";
            if (!kCommonOptions.count(option)) {
                EXPECT_NE(section.find(option), std::string::npos) << option << " is not in the manual page";
            }
        }
        for (const std::string& option : kCommonOptions)
            EXPECT_TRUE(completedSet.count(option)) << option;
    }
}

// The values the completion offers after an option are values the program
// takes there.
TEST(PackagingData, CompletedValuesAreAccepted)
{
    TempDir dir;
    WriterEntry entry;
    entry.stored = {'a', 'b', 'c'};
    const std::vector<WriterEntry> entries = {entry};
    const std::string archive = dir.Write("RV.dat", BuildArchiveBytes(entries));

    const auto columns = Complete({"vellumark-cli", "list", archive, "--sort", ""});
    EXPECT_GE(columns.size(), 7u);
    for (const std::string& column : columns)
        EXPECT_EQ(Cli({"list", archive, "--sort", column}).exitCode, 0) << column;

    const auto formats = Complete({"vellumark-cli", "extract-all", archive, "--images", ""});
    EXPECT_EQ(formats.size(), 4u);
    for (const std::string& format : formats)
        EXPECT_EQ(Cli({"extract-all", archive, "-o", (dir.path() / format).string(), "--images", format}).exitCode, 0)
            << format;

    const auto dumpColumns = Complete({"vellumark-cli", "dump", archive, "--columns", "hex,"});
    EXPECT_EQ(dumpColumns.size(), 6u);
    for (const std::string& list : dumpColumns) {
        EXPECT_EQ(list.rfind("hex,", 0), 0u) << list;
        EXPECT_EQ(Cli({"dump", archive, "--index", "0", "--columns", list}).exitCode, 0) << list;
    }

    // Kind names: every content type's display name but the empty one, and
    // NotRead for the entries without one; each is accepted by --kind.
    std::vector<std::string> kinds {"NotRead"};
    for (int32_t type = 0; type < kContentTypeCount; ++type)
        if (!ContentTypeName(type).empty())
            kinds.emplace_back(ContentTypeName(type));
    auto completedKinds = Complete({"vellumark-cli", "extract-all", archive, "--kind", ""});
    std::sort(kinds.begin(), kinds.end());
    std::sort(completedKinds.begin(), completedKinds.end());
    EXPECT_EQ(completedKinds, kinds);
    std::vector<std::string> everyKind {"extract-all", archive, "-o", (dir.path() / "kinds").string(), "-q"};
    for (const std::string& kind : completedKinds)
        everyKind.insert(everyKind.end(), {"--kind", kind});
    EXPECT_EQ(Cli(everyKind).exitCode, 0);
}
