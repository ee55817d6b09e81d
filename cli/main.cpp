// vellumark-cli: the archive browser's core, headless. Standard output
// carries each command's data; messages go to standard error.

#include "cli/CliCommon.h"
#include "cli/Commands.h"
#include "common/Diagnostics.h"

#include <cstdio>
#include <cstring>
#include <iostream>

#ifdef _WIN32
#include "common/Win32Text.h"

#include <fcntl.h>
#include <io.h>
#endif

namespace vm::cli {

// Returns the table that main dispatches on and PrintOverview lists, so a new command is added
// here and nowhere else in this file. The vector is a function-local static: it is built on the
// first call and stays valid until the program ends, which lets callers keep references to its
// rows. Row order is the order of the command list in the overview. A row named help, --help, -h
// or --version could not be reached, because main tests for those words before it searches the
// table.
const std::vector<Command>& AllCommands()
{
    // Each row gives the name typed on the command line, the one-line summary for the overview,
    // the command's own help text and the function that runs it. The help texts are plain literals
    // that nothing here checks against the Run functions, so a changed option or default has to be
    // changed in both places. The diff row alone adds a fifth value, 2: its help gives status 1
    // the meaning "the archives differ", so trouble needs a status of its own.
    static const std::vector<Command> commands = {
        {"info", "header fields, entry count and auxiliary list length",
            "Usage: vellumark-cli info ARCHIVE [--json]\n"
            "Prints the archive's header fields, its entry count and the length of its\n"
            "auxiliary list.\n"
            "  --json         print them as one JSON object\n",
            RunInfo},
        {"list", "the entry list, one tab-separated line per row",
            "Usage: vellumark-cli list ARCHIVE [--scan] [--sort COLUMN]... [--desc] [--json]\n"
            "Prints a heading line and one line per entry with the columns\n"
            "#, ID, Position, Section, Size, Flags and Type, separated by tabs.\n"
            "  --scan         classify every entry first, so that Type is filled in\n"
            "  --sort COLUMN  click the heading COLUMN (a heading such as Size, or 0..6);\n"
            "                 a repeated click reverses the direction, and the first click\n"
            "                 on # shows the last entry first, as in the main window\n"
            "  --desc         end in descending order\n"
            "  --json         print one JSON array with an object per row: the entry's\n"
            "                 index and the seven columns as numbers and strings\n",
            RunList},
        {"scan", "classify every entry and print the status line",
            "Usage: vellumark-cli scan ARCHIVE [--jobs N] [--json]\n"
            "Reads and classifies every entry in the background scan's order, with a\n"
            "progress bar on standard error when it is a terminal, and prints the\n"
            "main window's final status line as the last line.\n"
            "  --jobs N       threads that read and decode entries (default: every\n"
            "                 core the program may run on); entries are still\n"
            "                 classified in table order, so the result does not\n"
            "                 depend on N\n"
            "  --json         print the entry count and the status line's counters as\n"
            "                 one JSON object instead\n",
            RunScan},
        {"extract", "one entry's content bytes",
            "Usage: vellumark-cli extract ARCHIVE --index N [-o FILE]\n"
            "Writes the content of entry N (0-based, as in export file names),\n"
            "decompressed, to FILE or to standard output (also with -o -). An\n"
            "existing FILE is replaced only once every byte is ready; a link is\n"
            "followed. Exit status 1 when the entry has no content.\n",
            RunExtract},
        {"extract-all", "every entry's content into a folder",
            "Usage: vellumark-cli extract-all ARCHIVE -o DIR [--force] [--images FORMAT]\n"
            "                                 [--kind KIND]... [--id N] [--jobs N]\n"
            "Writes every entry that has content to DIR/<index>_<Type><ext> with the\n"
            "extension of its kind (.mp3, .txt, .dds or .raw) and prints a summary\n"
            "(not with --quiet). Existing files are kept unless --force is given;\n"
            "links inside DIR are never followed. The run stops at the first error\n"
            "that every later file would meet (DIR gone or read-only, disk full).\n"
            "  --images FORMAT  also write each decodable texture (texture container,\n"
            "                   or DDS file in DXT1, DXT3, DXT5 or 24/32-bit RGB) as\n"
            "                   an image (png, bmp, jpg or tiff)\n"
            "  --kind KIND      only entries of this kind, a Type as the list shows it\n"
            "                   (Text, Sound, ATEXDXT1, ...), NotRead, or a group as the\n"
            "                   find bar offers it (\"All textures\", \"All sounds and\n"
            "                   text\"); repeat for more\n"
            "  --id N           only the entry with this ID (decimal, or hex with 0x),\n"
            "                   the IDs that start so (110*, 0x7B*), #N (list number)\n"
            "                   or @N (entry index), and/or sizes (size>1M, size<=4k);\n"
            "                   several terms apart by blanks all hold, as in the find bar\n"
            "  --jobs N         threads that read, decode, encode and write entries\n"
            "                   (default: every core the program may run on); the\n"
            "                   files and messages do not depend on N\n",
            RunExtractAll},
        {"export", "a texture entry as an image file",
            "Usage: vellumark-cli export ARCHIVE --index N -o FILE\n"
            "Decodes the texture entry N (a texture container, or a DDS file in DXT1,\n"
            "DXT3, DXT5 or 24/32-bit RGB) and writes it with the encoder that FILE's\n"
            "extension names (.png, .bmp, .jpg/.jpeg, .tif/.tiff); -o - writes PNG to\n"
            "standard output. Exit status 1 when the entry is not a decodable texture\n"
            "or the image cannot be encoded or written.\n",
            RunExport},
        {"thumbnails", "every texture as a small PNG image",
            "Usage: vellumark-cli thumbnails ARCHIVE -o DIR [--size N] [--force] [--jobs N]\n"
            "Classifies every entry, then writes each decodable texture (texture\n"
            "container, or DDS file in DXT1, DXT3, DXT5 or 24/32-bit RGB) reduced to\n"
            "fit an N x N square, aspect ratio kept and never enlarged, as\n"
            "DIR/<index>_<Type>.png, and prints a summary (not with --quiet). Existing\n"
            "files are kept unless --force is given; links inside DIR are never\n"
            "followed. Exit status 1 when a texture cannot be decoded or written.\n"
            "  --size N       the square's side in pixels, 1 to 4096 (default 128)\n"
            "  --force        replace files that are already there\n"
            "  --jobs N       threads that read, decode and write entries (default:\n"
            "                 every core the program may run on); the files and\n"
            "                 messages do not depend on N\n",
            RunThumbnails},
        {"dump", "an entry's bytes as the hex dump view shows them",
            "Usage: vellumark-cli dump ARCHIVE --index N [--columns LIST] [--per-row K]\n"
            "                          [--words] [--little-endian]\n"
            "       vellumark-cli dump ARCHIVE --index N --inspect ITEM [--format TEXT]\n"
            "Prints entry N's content one row per line, as the preview's hex dump\n"
            "columns show it.\n"
            "  --columns LIST   comma-separated: addr,hex,dec,bin,oct,ascii\n"
            "                   (default addr,hex,ascii)\n"
            "  --per-row K      items per row (default 16)\n"
            "  --words          16-bit items\n"
            "  --little-endian  the last byte of an item is the most significant\n"
            "  --inspect ITEM   print the tooltip text for item ITEM instead\n"
            "  --format TEXT    tooltip format for --inspect (default: the preview's)\n",
            RunDump},
        {"make-sample", "write the sample archive",
            "Usage: vellumark-cli make-sample OUT\n"
            "Writes the sample archive (a few hundred entries of every kind) to OUT\n"
            "(\"-\": standard output).\n",
            RunMakeSample},
        {"diff", "what changed between two archives, entry by entry",
            "Usage: vellumark-cli diff OLD NEW [--jobs N] [--json]\n"
            "Compares two archives entry by entry. Entries are matched by ID; entries\n"
            "that share an ID (ID 0 among them) are matched by their order among those\n"
            "with that ID. Contents are compared after decompression. Prints a line for\n"
            "each entry that is not the same, in ID order, and a line of counts:\n"
            "  added id ID new @N: KIND, SIZE bytes\n"
            "  removed id ID old @N: KIND, SIZE bytes\n"
            "  changed id ID old @N new @M: content, size A -> B, kind A -> B,\n"
            "                               compression A -> B (what changed)\n"
            "  unreadable id ID old @N new @M: new cannot be decoded (or read)\n"
            "  Summary: A added, R removed, C changed, U unreadable, S same\n"
            "@N is the 0-based entry index, SIZE the content's length. An entry whose\n"
            "content is the same but stored with another compression has changed in its\n"
            "compression alone. Exit status 0 when the archives are the same, 1 when\n"
            "they differ, 2 on trouble: an archive cannot be opened, an entry's content\n"
            "cannot be read or decoded on either side (the report is still printed), or\n"
            "a usage error.\n"
            "  --jobs N       threads that read and decode entries (default: every\n"
            "                 core the program may run on)\n"
            "  --json         print one JSON object instead: the paths, the counts and\n"
            "                 an object for each entry that is not the same\n",
            RunDiff, 2},
    };
    return commands;
}

} // namespace vm::cli

namespace {

// Writes the general help to standard output. main uses it in three cases: no arguments, a request
// for help, and an unknown command. It only prints; the caller picks the exit status.
void PrintOverview()
{
    // This function mixes std::cout and std::printf. The parts come out in order because the C++
    // streams are synchronised with C stdio by default; a call to sync_with_stdio(false) anywhere
    // earlier would let the command list drift away from its heading.
    std::cout << "Usage: vellumark-cli COMMAND [ARGS]\n"
                 "       vellumark-cli --version\n"
                 "Reads the game archive RV.dat (or any archive of its kind).\n\nCommands:\n";
    // The names are padded to 12 columns, so with the two leading blanks and the one after the
    // name each summary starts after 15 characters. The longest names, extract-all and
    // make-sample, have 11; a name of more than 12 would push its own summary out of line.
    for (const auto& c : vm::cli::AllCommands())
        std::printf("  %-12s %s\n", c.name, c.summary);
    // main does not interpret these two options once a command is named: they reach the command's
    // function among its arguments. In first place only -h and --help are known, so "-q list" is
    // rejected as the unknown command "-q".
    std::cout << "\nEvery command also takes:\n"
                 "  -h, --help     print the command's help\n"
                 "  -q, --quiet    no progress bar and no messages other than errors\n"
                 "\nRun 'vellumark-cli COMMAND --help' for a command's options.\n";
}

} // namespace

// Sets up the process-wide state first (binary output on Windows, the argument list, the
// diagnostic sink) and then acts on the first argument alone: help, version or a command from the
// table. The order matters, since text printed before the mode change could gain CRs and a message
// written before the sink is set would land in standard output. Usage errors found here return 2;
// the other paths return what FinishStandardOutput makes of the status.
int main(int argc, char** argv)
{
    // The arguments after the program name, as UTF-8.
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
#ifdef _WIN32
    // Standard output carries data, byte for byte as on other systems (no
    // CR before each LF); the arguments come from the wide command line,
    // since argv cannot hold names outside the ANSI code page.
    _setmode(_fileno(stdout), _O_BINARY);
    // When the wide command line is not available, the list built from argv stays in use. The
    // replacement must also start after the program name, because args[0] is taken as the command
    // below.
    if (auto wide = vm::win32::CommandLineArguments())
        args = std::move(*wide);
#endif
    // Read errors and texture messages go to standard error, so that standard
    // output carries only the command's data, and name the entry they are
    // about unless their text does.
    vm::SetDiagnosticSink([](std::string_view text) {
        // The entry number is kept per thread, and WriteDiagnostic calls the sink on the thread
        // that reports, so this is the entry that thread is working on. Texts taken from a
        // DiagnosticCapture get the right number only if they are written again inside a
        // DiagnosticEntryScope for the same entry.
        const int64_t entry = vm::CurrentDiagnosticEntry();
        // For entry 12, "read failed" becomes "entry 12: read failed", while a text that starts
        // with "Entry " is left as it is. The comparison is case-sensitive, and substr(0, 6) of a
        // shorter text just yields the whole text. Entry 0 is valid, hence >= 0; -1 means no
        // entry.
        if (entry >= 0 && text.substr(0, 6) != "Entry ")
            std::fprintf(stderr, "entry %lld: ", static_cast<long long>(entry));
        // A string_view need not end in a zero byte, so the length is passed along. Prefix and
        // text are separate writes, but WriteDiagnostic holds its mutex around the sink, so
        // messages from other threads cannot come between them.
        std::fwrite(text.data(), 1, text.size(), stderr);
        std::fflush(stderr);
    });
    // Has to precede the first use of args[0], which does not exist in an empty list.
    if (args.empty()) {
        PrintOverview();
        // Running without a command counts as a usage error, so the status differs from that of an
        // explicit request for help, which prints the same text.
        return 2;
    }
    // Points into args[0], so args must not be changed or moved from until the last use of name,
    // in the unknown-command message.
    const char* name = args[0].c_str();
    // Only the first argument is examined. In "list --help" it is "list", so the request goes to
    // that command and brings up its own help.
    if (std::strcmp(name, "--help") == 0 || std::strcmp(name, "-h") == 0 || std::strcmp(name, "help") == 0) {
        PrintOverview();
        return vm::cli::FinishStandardOutput(0);
    }
    if (std::strcmp(name, "--version") == 0) {
        std::printf("vellumark-cli %s\n", VELLUMARK_VERSION);
        return vm::cli::FinishStandardOutput(0);
    }
    // Copies everything after the command name: "list a.dat --json" gives {"a.dat", "--json"}. The
    // list is empty when the command stands alone, and it is up to the command to notice a missing
    // archive.
    const std::vector<std::string> commandArgs(args.begin() + 1, args.end());
    // Names are matched whole and case-sensitively, without abbreviations, and the first match
    // wins. The command runs to its end before FinishStandardOutput is entered, since its result
    // is an argument of that call; the row's troubleStatus goes along with it.
    for (const auto& c : vm::cli::AllCommands())
        if (std::strcmp(c.name, name) == 0)
            return vm::cli::FinishStandardOutput(c.run(commandArgs), c.troubleStatus);
    // Reached only when no row matched. The message goes to standard error, so it stays visible
    // when standard output is redirected.
    std::cerr << "vellumark-cli: unknown command '" << name << "'\n";
    PrintOverview();
    return 2;
}
