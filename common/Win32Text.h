#pragma once
// Text at the Win32 boundary: the program keeps text and paths in UTF-8;
// Win32 calls take UTF-16 ("wide") strings. Windows builds only.

#ifdef _WIN32

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vm::win32 {

// UTF-8 <-> UTF-16; ill-formed input becomes U+FFFD.
std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

// A UTF-8 path as Win32 file calls take it: UTF-16, and a drive or UNC path
// made absolute in its extended-length form (\\?\C:\..., \\?\UNC\...), so
// that names beyond the classic 260-character limit work. Device names
// (\\.\..., NUL, CON) and paths that cannot be made absolute stay as given.
std::wstring FilePath(std::string_view utf8);

// The system's message text for a Win32 error code, without its line end;
// "error N" when the system has none.
std::string ErrorText(unsigned long code);

// The program's arguments from the wide command line, as UTF-8, without the
// program name; main's argv is in the ANSI code page, which cannot hold
// every file name. nullopt when the command line cannot be split.
[[nodiscard]] std::optional<std::vector<std::string>> CommandLineArguments();

} // namespace vm::win32

#endif
