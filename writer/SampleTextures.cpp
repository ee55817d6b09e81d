/*
 * Builds the textures of the sample archive from a fixed table. For each row BuildSampleTextures
 * draws a picture, encodes it into a container with the row's variant and flags, and returns it
 * with the row's storage choice. Nothing random goes in, and the textures come out in table order.
 */
#include "writer/SampleTextures.h"

#include "texture/TextureDecoder.h"
#include "writer/TextureWriter.h"

namespace vm {
namespace {

struct Recipe {
    const char* magic;
    char variant;
    SamplePicture picture;
    uint16_t width;
    uint16_t height;
    uint32_t streamFlags;
    // Does not affect the container bytes; it is handed on to the caller beside them.
    bool compress;
};

} // namespace

std::vector<SampleTexture> BuildSampleTextures()
{
    // All run kinds at once. The writer skips a kind that does not fit the variant's layout, so a
    // row may ask for all of them.
    constexpr uint32_t kRuns = TransparentRuns | ExplicitAlphaRuns | InterpolatedAlphaRuns | SolidColorRuns;
    // The row with MirroredBorders is 256 by 256 because the writer honours that flag at no other
    // size.
    const Recipe recipes[] = {
        {"ATEX", '1', SamplePicture::Gradient, 128, 128, 0, true},
        {"ATEX", '1', SamplePicture::Logo, 128, 128, TransparentRuns | SolidColorRuns, true},
        {"ATEX", '1', SamplePicture::Shapes, 64, 64, 0, false},
        {"ATEX", '2', SamplePicture::Shapes, 64, 64, 0, true},
        {"ATEX", '3', SamplePicture::Shapes, 128, 64, ExplicitAlphaRuns, true},
        {"ATEX", '3', SamplePicture::Logo, 256, 256, MirroredBorders | ExplicitAlphaRuns | SolidColorRuns, true},
        {"ATEX", '4', SamplePicture::Gradient, 64, 64, 0, true},
        {"ATEX", '5', SamplePicture::Logo, 256, 256, InterpolatedAlphaRuns | SolidColorRuns, true},
        {"ATEX", '5', SamplePicture::Gradient, 1024, 512, 0, true},
        {"ATEX", 'N', SamplePicture::Shapes, 64, 64, kRuns, true},
        {"ATEX", 'L', SamplePicture::Logo, 128, 128, InterpolatedAlphaRuns, true},
        {"ATEX", 'A', SamplePicture::Gradient, 64, 64, 0, true},
        {"ATEX", '1', SamplePicture::Gradient, 6, 8, 0, false},
        {"ATTX", '1', SamplePicture::Shapes, 128, 128, TransparentRuns, true},
        {"ATTX", '3', SamplePicture::Logo, 64, 64, ExplicitAlphaRuns, true},
        {"ATTX", '5', SamplePicture::Shapes, 128, 128, kRuns, true},
        {"ATTX", 'N', SamplePicture::Gradient, 64, 64, 0, true},
        {"ATTX", 'L', SamplePicture::Shapes, 64, 64, 0, true},
        {"ATTX", 'A', SamplePicture::Logo, 32, 32, 0, true},
    };
    std::vector<SampleTexture> textures;
    for (const Recipe& r : recipes) {
        TextureContainerOptions options;
        // Copies four characters without the terminating zero, so a magic must have at least four.
        std::copy(r.magic, r.magic + 4, options.magic.begin());
        options.variant = r.variant;
        options.streamFlags = r.streamFlags;
        const auto rgba = MakeSamplePicture(r.picture, r.width, r.height);
        textures.push_back({EncodeTexture(rgba, r.width, r.height, options), r.compress});
    }
    return textures;
}

} // namespace vm
