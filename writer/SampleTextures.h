#pragma once
// The texture entries of the sample archive: every container variant, run
// sub-streams, mirrored borders, and the unsupported DXTA kind.

#include <cstdint>
#include <vector>

namespace vm {

struct SampleTexture {
    std::vector<uint8_t> content; // the container bytes
    bool compress = true;         // stored compressed in the archive
};

std::vector<SampleTexture> BuildSampleTextures();

} // namespace vm
