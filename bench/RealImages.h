#pragma once
// Real pictures as the export meets them: photos, artwork and icons with
// alpha found on the system (Debian's wallpapers and icon themes), scaled
// to 512 x 512 and 1024 x 1024 in turn, encoded as DXT1 (opaque) or DXT5
// (with alpha) and decoded back, as the game's textures are. Where the
// system has none (or the benchmark is built without Qt, which reads them),
// the writer's procedural pictures stand in, and the description says so.

#include <cstdint>
#include <string>
#include <vector>

namespace vm::bench {

struct BenchPicture {
    std::vector<uint8_t> bgra; // blue, green, red, alpha; rows top to bottom
    uint32_t side = 0;         // width and height
    bool alpha = false;        // some pixel is not opaque (encoded as DXT5)
};

// Up to 60 pictures, made once per process.
const std::vector<BenchPicture>& RealPictures();

// Where they came from, for the benchmark's output.
const std::string& RealPicturesSource();

} // namespace vm::bench
