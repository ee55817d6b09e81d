// What a selection in the list gives the preview: the entry read and
// classified, an image decoded, and what is too large for the interface
// thread left for the background.

#include "archive/ContentType.h"
#include "archive/DatArchive.h"
#include "browser/model/SelectionRead.h"
#include "tests/support/TestFiles.h"
#include "writer/ArchiveWriter.h"
#include "writer/StreamEncoder.h"
#include "writer/TextureWriter.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace vm;
using namespace vm::test;

namespace {

WriterEntry Stored(std::vector<uint8_t> bytes)
{
    WriterEntry e;
    e.stored = std::move(bytes);
    return e;
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

enum Row { kText, kTexture, kBrokenTexture, kNoContent, kLongText, kHugeImage, kRowCount };

class SelectionReadTest : public ::testing::Test {
protected:
    TempDir dir;
    DatArchive archive;

    void SetUp() override
    {
        std::vector<WriterEntry> entries;
        entries.push_back(Stored(Bytes(";*** the lore of the vale")));
        TextureContainerOptions dxt1;
        dxt1.variant = '1';
        entries.push_back(Stored(EncodeTexture(MakeSamplePicture(SamplePicture::Logo, 16, 16), 16, 16, dxt1)));
        TextureContainerOptions refused;
        refused.variant = 'A'; // a kind the decoder refuses
        entries.push_back(Stored(EncodeTexture(MakeSamplePicture(SamplePicture::Logo, 16, 16), 16, 16, refused)));
        entries.push_back(Stored(Bytes("none")));
        entries.back().contentFlag = 0;
        // A text of 8 MiB, compressed small, and a texture header that asks
        // for 64 MiB of pixels.
        std::vector<uint8_t> longText(kBackgroundDecodeBytes, ' ');
        std::copy_n(";***", 4, longText.begin());
        entries.push_back(Stored(EncodeStream(longText, {.level = 1})));
        entries.back().compression = 8;
        entries.push_back(
            Stored({'A', 'T', 'E', 'X', 'D', 'X', 'T', '5', 0x00, 0x10, 0x00, 0x10, 8, 0, 0, 0, 0, 0, 0, 0}));
        ASSERT_EQ(archive.Open(dir.Write("RV.dat", BuildArchiveBytes(entries))), uint32_t(kRowCount));
    }
};

TEST_F(SelectionReadTest, TheEntryIsReadClassifiedAndAnImageDecoded)
{
    SelectionRead text = ReadSelection(archive, kText, true);
    EXPECT_EQ(text.index, uint32_t(kText));
    EXPECT_FALSE(text.inBackground);
    ASSERT_TRUE(text.content);
    EXPECT_EQ(text.content->size(), 25u);
    EXPECT_FALSE(text.pixels);
    EXPECT_EQ(LoadContentType(archive.EntryAtRow(kText)), Text); // classified by the read

    SelectionRead texture = ReadSelection(archive, kTexture, true);
    ASSERT_TRUE(texture.content && texture.pixels);
    EXPECT_EQ(texture.pixels->width, 16);
    EXPECT_EQ(LoadContentType(archive.EntryAtRow(kTexture)), ATEXDXT1);

    CapturedDiagnostics diagnostics;
    SelectionRead broken = ReadSelection(archive, kBrokenTexture, true);
    EXPECT_TRUE(broken.content); // its bytes, for the dump
    EXPECT_FALSE(broken.pixels);

    SelectionRead none = ReadSelection(archive, kNoContent, true);
    EXPECT_FALSE(none.content || none.pixels || none.inBackground);
    EXPECT_EQ(LoadContentType(archive.EntryAtRow(kNoContent)), MFTBase);
}

TEST_F(SelectionReadTest, WhatIsTooLargeForTheInterfaceThreadIsLeftForTheBackground)
{
    // The content's length is known before it is read: nothing is read here.
    const SelectionRead longText = ReadSelection(archive, kLongText, true);
    EXPECT_TRUE(longText.inBackground);
    EXPECT_FALSE(longText.content);
    EXPECT_EQ(LoadContentType(archive.EntryAtRow(kLongText)), NotRead);

    // An image's pixels are known from its header: read here, decoded there.
    const SelectionRead huge = ReadSelection(archive, kHugeImage, true);
    EXPECT_TRUE(huge.inBackground);
    ASSERT_TRUE(huge.content);
    EXPECT_FALSE(huge.pixels);

    // Without a preview the entry is only read, to classify it.
    const SelectionRead plain = ReadSelection(archive, kLongText, false);
    EXPECT_FALSE(plain.inBackground);
    ASSERT_TRUE(plain.content);
    EXPECT_EQ(plain.content->size(), kBackgroundDecodeBytes);
    EXPECT_EQ(LoadContentType(archive.EntryAtRow(kLongText)), Text);
    EXPECT_FALSE(ReadSelection(archive, kTexture, false).pixels);
}

TEST(SelectionRead, AGrowingContentShowsUnlessItMayBeAnImage)
{
    const std::vector<uint8_t> text = Bytes(";*** a long text");
    const std::vector<uint8_t> texture = Bytes("ATEXDXT5");
    EXPECT_TRUE(ShowsGrowingContent(text, NotRead));
    EXPECT_TRUE(ShowsGrowingContent(text, Text));
    EXPECT_FALSE(ShowsGrowingContent(texture, NotRead));
    EXPECT_FALSE(ShowsGrowingContent({}, ATEXDXT5));
    EXPECT_TRUE(ShowsGrowingContent(std::span(texture).first(2), Text));
}

} // namespace
