/*
 * Builds one set of square pictures, each passed through DXT encoding and decoding so that its
 * pixels carry that compression's losses. GUI builds draw on image files in system folders; if
 * those yield nothing, or in other builds, generated samples take their place. The first call to
 * either accessor does all the work, and both read the same static result, so the source text
 * describes the pictures returned.
 */
#include "bench/RealImages.h"

#include "texture/TextureDecoder.h"
#include "writer/TextureWriter.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>

#if VELLUMARK_BENCH_GUI
#include <QImage>
#endif

namespace vm::bench {
namespace {

constexpr size_t kPictures = 60;

// A picture through the DXT encoder and the texture decoder.
BenchPicture ThroughDxt(const std::vector<uint8_t>& rgba, uint32_t side)
{
    BenchPicture p;
    p.side = side;
    // Looks at every fourth byte, the alpha, and stops at the first that is not 255; one such
    // pixel is enough to choose variant '5'.
    for (size_t i = 3; i < rgba.size() && !p.alpha; i += 4)
        p.alpha = rgba[i] != 255;
    TextureContainerOptions options;
    options.variant = p.alpha ? '5' : '1';
    const TextureDecodeResult decoded = DecodeTexture(EncodeTexture(rgba, uint16_t(side), uint16_t(side), options));
    // A failed decode leaves bgra empty, which the loop over real files takes as the sign to skip
    // the picture.
    if (decoded.ok())
        p.bgra.assign(decoded.image.pixels.span().begin(), decoded.image.pixels.span().end());
    return p;
}

std::vector<std::string> FilesUnder(const std::vector<std::string>& folders, const std::vector<std::string>& endings)
{
    std::vector<std::string> files;
    for (const std::string& folder : folders) {
        std::error_code ec;
        // A missing folder sets ec and is passed over without an exception; an error while
        // advancing ends the walk of that folder only.
        for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
             !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
            const std::string path = it->path().string();
            if (it->is_regular_file(ec)
                && std::any_of(endings.begin(), endings.end(), [&](const std::string& e) { return path.ends_with(e); }))
                files.push_back(path);
        }
    }
    // Directory order is unspecified; sorting makes the same files come up in each run.
    std::sort(files.begin(), files.end());
    return files;
}

struct Made {
    std::vector<BenchPicture> pictures;
    std::string source;
};

Made MakePictures()
{
    Made made;
#if VELLUMARK_BENCH_GUI
    // Photos, artwork and icons with alpha, taken in turn.
    const std::vector<std::pair<const char*, std::vector<std::string>>> groups = {
        {"photos", FilesUnder({"/usr/share/backgrounds", "/usr/share/wallpapers"}, {".jpg", ".jpeg"})},
        {"artwork", FilesUnder({"/usr/share/backgrounds", "/usr/share/wallpapers"}, {".png", ".webp"})},
        {"icons", FilesUnder({"/usr/share/icons/Adwaita/512x512", "/usr/share/icons/hicolor/256x256"}, {".png"})},
    };
    std::map<std::string, int> taken;
    // Round r takes file r of each group. With 2 photos, 5 artworks and no icons, rounds 0 and 1
    // take two files each, rounds 2 to 4 one each, and round 5 finds none and ends the loop.
    for (size_t round = 0; made.pictures.size() < kPictures; ++round) {
        bool any = false;
        for (const auto& [kind, files] : groups) {
            if (round >= files.size() || made.pictures.size() >= kPictures)
                continue;
            // Set before loading, so an unreadable file uses up its turn without ending the loop.
            any = true;
            QImage image(QString::fromStdString(files[round]));
            if (image.isNull())
                continue;
            // Counts accepted pictures, so skipped files do not disturb the alternation of sizes.
            const int side = made.pictures.size() % 2 ? 1024 : 512;
            image = image.convertToFormat(QImage::Format_RGBA8888)
                        .scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            // The scaled image covers the square and the excess is cut equally from both sides:
            // 1920 x 1080 for side 512 becomes 910 x 512, cropped from x = 199.
            image = image.copy((image.width() - side) / 2, (image.height() - side) / 2, side, side);
            std::vector<uint8_t> rgba(size_t(side) * side * 4);
            for (int y = 0; y < side; ++y)
                std::copy_n(image.constScanLine(y), size_t(side) * 4, rgba.data() + size_t(y) * side * 4);
            BenchPicture p = ThroughDxt(rgba, uint32_t(side));
            if (p.bgra.empty())
                continue;
            made.pictures.push_back(std::move(p));
            ++taken[kind];
        }
        if (!any)
            break;
    }
    if (!made.pictures.empty()) {
        made.source = std::to_string(made.pictures.size()) + " real pictures (";
        for (const auto& [kind, count] : taken)
            made.source += std::to_string(count) + " " + kind + ", ";
        made.source += "from /usr/share/backgrounds and /usr/share/icons), 512^2 and 1024^2, through DXT1/DXT5";
        return made;
    }
#endif
    // Size repeats every 2 and kind every 3 pictures, so each kind comes in both sizes, ten times
    // each over 60.
    const SamplePicture kinds[] = {SamplePicture::Gradient, SamplePicture::Shapes, SamplePicture::Logo};
    for (size_t i = 0; i < kPictures; ++i) {
        const uint32_t side = i % 2 ? 1024 : 512;
        made.pictures.push_back(ThroughDxt(MakeSamplePicture(kinds[i % 3], uint16_t(side), uint16_t(side)), side));
    }
    // The 60 is spelled out here and must follow kPictures.
    made.source = "60 procedural pictures (no real pictures found), 512^2 and 1024^2, through DXT1/DXT5";
    return made;
}

const Made& Pictures()
{
    static const Made made = [] {
        Made m = MakePictures();
        std::fprintf(stderr, "Export benchmarks: %s\n", m.source.c_str());
        return m;
    }();
    return made;
}

} // namespace

const std::vector<BenchPicture>& RealPictures() { return Pictures().pictures; }

const std::string& RealPicturesSource() { return Pictures().source; }

} // namespace vm::bench
