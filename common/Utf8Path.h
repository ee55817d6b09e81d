#pragma once
// std::filesystem paths from and to the UTF-8 text the program keeps paths
// in. A path's narrow string is in the ANSI code page on Windows, so the
// conversions go through char8_t, which is UTF-8 everywhere.

#include <filesystem>
#include <string>
#include <string_view>

namespace vm {

std::filesystem::path PathFromUtf8(std::string_view utf8);
std::string Utf8FromPath(const std::filesystem::path& path);

} // namespace vm
