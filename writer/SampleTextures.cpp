#include "writer/SampleTextures.h"

namespace vm {

// Filled in once the texture container writer exists.
std::vector<SampleTexture> BuildSampleTextures() { return {}; }

} // namespace vm
