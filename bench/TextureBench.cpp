// Texture decoding against libsquish's DecompressImage on the same blocks.

#include "common/ByteBuffer.h"
#include "texture/TextureDecoder.h"
#include "writer/DxtEncoder.h"
#include "writer/TextureWriter.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <squish.h>

namespace vm::bench {
namespace {

struct TextureCase {
    std::vector<uint8_t> container; // ours
    std::vector<uint8_t> blocks;    // the same blocks, plain, for libsquish
    uint16_t width, height;
    int squishFlags;
};

// Encodes one square picture to blocks and wraps those same blocks in a container, so both
// decoders work from identical block data. The variant is the digit of the DXT format as a
// character; anything but '1' and '3' is measured as DXT5 on the libsquish side.
TextureCase MakeCase(char variant, uint16_t size, uint32_t streamFlags)
{
    TextureCase c;
    c.width = c.height = size;
    const auto rgba = MakeSamplePicture(SamplePicture::Shapes, size, size);
    const BlockLayout layout = WriterLayoutForVariant(variant);
    c.blocks = EncodeBlocks(layout, rgba, size, size);
    TextureContainerOptions options;
    options.variant = variant;
    options.streamFlags = streamFlags;
    c.container = WriteTextureContainer(c.blocks, size, size, options);
    c.squishFlags = variant == '1' ? squish::kDxt1 : variant == '3' ? squish::kDxt3 : squish::kDxt5;
    return c;
}

void Texture_ours(benchmark::State& state, const TextureCase* c)
{
    for (auto _ : state) {
        auto decoded = DecodeTexture(c->container);
        if (!decoded.ok())
            state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(decoded.image.pixels.data());
    }
    // Items are pixels, so the reported rate is pixels per second and can be compared between
    // picture sizes.
    state.SetItemsProcessed(int64_t(state.iterations()) * c->width * c->height);
}

// Debian's libsquish spreads DecompressImage over OpenMP threads; the
// reference runs on one thread, as our decoder does. libgomp is loaded with
// libsquish, so its setting is reached by name.
void UseOneOpenMpThread()
{
    // The initializer of a function-local static runs once, so later calls cost next to nothing.
    // If no loaded library has the function, dlsym gives null and the setting is left alone.
    static const bool done = [] {
        using SetThreads = void (*)(int);
        if (auto set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads")))
            set(1);
        return true;
    }();
    (void)done;
}

void Texture_squish(benchmark::State& state, const TextureCase* c)
{
    UseOneOpenMpThread();
    // The buffer is allocated inside the timed loop because DecodeTexture also returns a new image
    // on each call. It takes four bytes per pixel, so 1024x1024 needs 4,194,304 bytes.
    for (auto _ : state) {
        // The same allocator as the decoder's pixel buffer.
        ByteBuffer rgba = *ByteBuffer::Zeroed(size_t(c->width) * c->height * 4);
        squish::DecompressImage(rgba.data(), c->width, c->height, c->blocks.data(), c->squishFlags);
        benchmark::DoNotOptimize(rgba.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * c->width * c->height);
}

// Runs while the program's statics are set up, so the benchmarks are registered before main. The
// cases are static because the registered functions keep pointers to them and run long after this
// lambda has returned.
[[maybe_unused]] const bool kRegistered = [] {
    static const TextureCase dxt1 = MakeCase('1', 1024, 0);
    static const TextureCase dxt5 = MakeCase('5', 1024, 0);
    // The larger cases above pass no stream flags; these smaller ones turn on the run flags that
    // belong to their variant.
    static const TextureCase runs1 = MakeCase('1', 256, TransparentRuns | SolidColorRuns);
    static const TextureCase runs3 = MakeCase('3', 256, ExplicitAlphaRuns | SolidColorRuns | MirroredBorders);
    static const TextureCase runs5 = MakeCase('5', 256, InterpolatedAlphaRuns | SolidColorRuns);
    const std::pair<const char*, const TextureCase*> cases[]
        = {{"DXT1 1024x1024", &dxt1}, {"DXT5 1024x1024", &dxt5}, {"DXT1 256x256 transparent+solid runs", &runs1},
            {"DXT3 256x256 alpha+solid runs, mirrored", &runs3}, {"DXT5 256x256 alpha+solid runs", &runs5}};
    for (const auto& [name, c] : cases) {
        // Both benchmarks of a case share this prefix and differ in the last part, as in
        // "Texture/DXT1 1024x1024/ours" and "Texture/DXT1 1024x1024/ref:libsquish".
        const std::string group = std::string("Texture/") + name;
        benchmark::RegisterBenchmark((group + "/ours").c_str(), Texture_ours, c);
        benchmark::RegisterBenchmark((group + "/ref:libsquish").c_str(), Texture_squish, c);
    }
    return true;
}();

} // namespace
} // namespace vm::bench
