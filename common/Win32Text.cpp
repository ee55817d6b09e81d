/*
 * Converts strings between UTF-8 and the wide form of Win32 calls, and builds file paths, error
 * messages and the argument list on top of that. Wide and Utf8 call the system converter twice,
 * first for the length and then for the text. The other functions use them where text enters or
 * leaves in UTF-8.
 */
#include "common/Win32Text.h"

#ifdef _WIN32

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <shellapi.h>

#include <iterator>

namespace vm::win32 {

std::wstring Wide(std::string_view utf8)
{
    if (utf8.empty())
        return {};
    // The length is passed explicitly, so n counts no terminator and the string gets exactly the
    // converted characters. A result of 0 means failure and yields an empty string.
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), nullptr, 0);
    std::wstring wide(size_t(n > 0 ? n : 0), L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), int(utf8.size()), wide.data(), n);
    return wide;
}

std::string Utf8(std::wstring_view wide)
{
    if (wide.empty())
        return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), utf8.data(), n, nullptr, nullptr);
    return utf8;
}

std::wstring FilePath(std::string_view utf8)
{
    const std::wstring path = Wide(utf8);
    if (path.empty() || path.starts_with(L"\\\\?\\") || path.starts_with(L"\\\\.\\"))
        return path;
    // The path has to be made absolute before it is prefixed, because Windows does not resolve
    // relative parts or forward slashes behind \\?\.
    std::wstring full(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFullPathNameW(path.c_str(), DWORD(full.size()), full.data(), nullptr);
        if (n == 0)
            return path;
        if (n < full.size()) {
            full.resize(n);
            break;
        }
        full.resize(n); // n counts the terminator when the buffer was too small
    }
    // Tested before the UNC case, since a device path also begins with two backslashes.
    if (full.starts_with(L"\\\\.\\"))
        return full; // a device such as NUL or CON
    // The two leading backslashes give way to the prefix: \\server\share becomes
    // \\?\UNC\server\share.
    if (full.starts_with(L"\\\\"))
        return L"\\\\?\\UNC\\" + full.substr(2);
    if (full.size() >= 3 && full[1] == L':' && full[2] == L'\\')
        return L"\\\\?\\" + full;
    return full;
}

std::string ErrorText(unsigned long code)
{
    wchar_t buffer[1024];
    // Inserts are ignored because no arguments are supplied for placeholders in the message.
    DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, DWORD(std::size(buffer)), nullptr);
    while (n > 0 && (buffer[n - 1] == L'\n' || buffer[n - 1] == L'\r' || buffer[n - 1] == L' '))
        --n;
    if (n == 0)
        return "error " + std::to_string(code);
    return Utf8(std::wstring_view(buffer, n));
}

std::optional<std::vector<std::string>> CommandLineArguments()
{
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (wide == nullptr)
        return std::nullopt;
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i)
        args.push_back(Utf8(wide[i]));
    // The argument array is one block allocated by the system, released once its strings have been
    // copied.
    LocalFree(wide);
    return args;
}

} // namespace vm::win32

#endif
