// What the list copies: the selected rows as vellumark-cli list prints them,
// and their entry indexes as the command line takes them.

#include "archive/DatArchive.h"
#include "browser/model/ListCopy.h"
#include "tests/support/TestFiles.h"
#include "writer/ArchiveWriter.h"

#include <gtest/gtest.h>

using namespace vm;
using namespace vm::test;

TEST(ListCopy, RowsAreTabSeparatedUnderTheHeadingsAndIndexesOneALine)
{
    TempDir dir;
    DatArchive archive;
    std::vector<WriterEntry> entries(3);
    for (size_t i = 0; i < entries.size(); ++i) {
        entries[i].stored.assign(10 + i, 'x');
        entries[i].id = int32_t(500 + i);
    }
    entries[2].contentFlag = 0;
    ArchiveWriterOptions options;
    options.alignEntriesToSector = false;
    ASSERT_EQ(archive.Open(dir.Write("RV.dat", BuildArchiveBytes(entries, options))), 3u);

    // In the order given (the list's), the "#" column counting from 1, the
    // type empty before the scan.
    EXPECT_EQ(CopiedRowsText(archive, {2, 0}),
        "#\tID\tPosition\tSection\tSize\tFlags\tType\n"
        "3\t502\t53\t0\t12\t00 00 00\t\n"
        "1\t500\t32\t0\t10\t00 01 00\t\n");
    EXPECT_EQ(CopiedRowsText(archive, {}), "#\tID\tPosition\tSection\tSize\tFlags\tType\n");
    EXPECT_EQ(CopiedIndexesText({2, 0, 1}), "2\n0\n1\n");
    EXPECT_EQ(CopiedIndexesText({}), "");
}
