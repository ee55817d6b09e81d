// Image encoding through the encoders of Windows itself (GDI+'s flat
// interface), for Windows builds without Qt. The picture is wrapped, not
// copied, in a GDI+ bitmap and saved into a memory stream; the bytes are
// copied out only when every step succeeded.

#include "platform/imaging/ImageEncoding.h"
#include "preview/model/ExportRules.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <objidl.h>
#include <gdiplus.h>

#include <cctype>
#include <climits>
#include <cstring>
#include <cwchar>
#include <memory>
#include <mutex>
#include <new>

namespace vm {
namespace {

using Gdiplus::GpBitmap;
using Gdiplus::GpImage;
using Gdiplus::GpStatus;

// GDI+ is started on first use and kept until the process ends: it must not
// be shut down from a static destructor, and the command line encodes images
// until it exits.
bool StartGdiplus()
{
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] {
        Gdiplus::GdiplusStartupInput input; // version 1, no debug callback, codecs not suppressed
        ULONG_PTR token = 0;
        started = Gdiplus::GdiplusStartup(&token, &input, nullptr) == Gdiplus::Ok;
    });
    return started;
}

const char* StatusText(GpStatus status)
{
    switch (status) {
    case Gdiplus::GenericError:
        return "generic error";
    case Gdiplus::InvalidParameter:
        return "invalid parameter";
    case Gdiplus::OutOfMemory:
        return "out of memory";
    case Gdiplus::NotImplemented:
        return "not implemented";
    case Gdiplus::Win32Error:
        return "system error";
    case Gdiplus::ValueOverflow:
        return "value overflow";
    case Gdiplus::AccessDenied:
        return "access denied";
    case Gdiplus::UnknownImageFormat:
        return "unknown image format";
    default:
        return "error";
    }
}

// "JPG" for ".jpg": the name messages give the encoder, as on other systems.
std::string EncoderName(const ImageExportFormat& format)
{
    std::string name = format.extension[0] == '.' ? format.extension + 1 : format.extension;
    for (char& c : name)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// The class identifier of the encoder whose MIME type equals `mimeType`,
// compared character by character with case, in the order GDI+ lists the
// encoders. False when there is none.
bool FindEncoderByMimeType(const char* mimeType, CLSID& clsid)
{
    UINT count = 0;
    UINT bytes = 0;
    if (Gdiplus::DllExports::GdipGetImageEncodersSize(&count, &bytes) != Gdiplus::Ok || count == 0 || bytes == 0)
        return false;
    // Descriptions followed by the strings they point at, in one block.
    std::vector<Gdiplus::ImageCodecInfo> block(
        (bytes + sizeof(Gdiplus::ImageCodecInfo) - 1) / sizeof(Gdiplus::ImageCodecInfo));
    if (Gdiplus::DllExports::GdipGetImageEncoders(count, bytes, block.data()) != Gdiplus::Ok)
        return false;
    std::wstring wanted;
    for (const char* c = mimeType; *c != '\0'; ++c)
        wanted += wchar_t(static_cast<unsigned char>(*c));
    for (UINT i = 0; i < count; ++i) {
        const WCHAR* type = block[i].MimeType;
        if (type != nullptr && std::wcscmp(type, wanted.c_str()) == 0) {
            clsid = block[i].Clsid;
            return true;
        }
    }
    return false;
}

// The whole content of a memory stream.
HRESULT CopyStreamBytes(IStream* stream, std::vector<uint8_t>& out)
{
    STATSTG stat {};
    HRESULT hr = stream->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr))
        return hr;
    if (stat.cbSize.QuadPart > ULONG_MAX)
        return E_OUTOFMEMORY;
    LARGE_INTEGER start {};
    hr = stream->Seek(start, STREAM_SEEK_SET, nullptr);
    if (FAILED(hr))
        return hr;
    out.resize(size_t(stat.cbSize.QuadPart));
    ULONG read = 0;
    hr = stream->Read(out.data(), ULONG(out.size()), &read);
    if (FAILED(hr))
        return hr;
    return read == out.size() ? S_OK : E_FAIL;
}

struct BitmapDeleter {
    void operator()(GpBitmap* bitmap) const { Gdiplus::DllExports::GdipDisposeImage(static_cast<GpImage*>(bitmap)); }
};

struct StreamReleaser {
    void operator()(IStream* stream) const { stream->Release(); }
};

} // namespace

bool EncodeImage(std::span<const uint8_t> bgra, uint32_t width, uint32_t height, const ImageExportFormat& format,
    std::vector<uint8_t>& encoded, std::string& error)
{
    encoded.clear();
    if (width == 0 || height == 0 || width > uint32_t(INT_MAX / 4) || height > uint32_t(INT_MAX)
        || bgra.size() / 4 / width < height) {
        error = "there is no image";
        return false;
    }
    if (!StartGdiplus()) {
        error = "GDI+ could not be started";
        return false;
    }
    CLSID encoder {};
    if (!FindEncoderByMimeType(format.mimeType, encoder)) {
        error = std::string("this system has no encoder for ") + format.mimeType;
        return false;
    }
    const std::string name = EncoderName(format);

    // The bitmap uses the caller's pixels without copying them; they are
    // only read (32-bit ARGB in memory is B, G, R, A, as the pixels are).
    GpBitmap* raw = nullptr;
    GpStatus status = Gdiplus::DllExports::GdipCreateBitmapFromScan0(INT(width), INT(height), INT(width * 4),
        PixelFormat32bppARGB, const_cast<BYTE*>(bgra.data()), &raw);
    if (status != Gdiplus::Ok || raw == nullptr) {
        error = status == Gdiplus::OutOfMemory
            ? std::string("not enough memory to encode the image")
            : "GDI+ could not make a bitmap of the image (" + std::string(StatusText(status)) + ")";
        return false;
    }
    const std::unique_ptr<GpBitmap, BitmapDeleter> bitmap(raw);

    IStream* rawStream = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &rawStream)) || rawStream == nullptr) {
        error = "not enough memory to encode the image";
        return false;
    }
    const std::unique_ptr<IStream, StreamReleaser> stream(rawStream);

    status = Gdiplus::DllExports::GdipSaveImageToStream(static_cast<GpImage*>(bitmap.get()), stream.get(), &encoder,
        nullptr);
    if (status != Gdiplus::Ok) {
        error = status == Gdiplus::OutOfMemory
            ? std::string("not enough memory to encode the image")
            : "the " + name + " encoder refused the image (" + StatusText(status) + ")";
        return false;
    }
    try {
        if (FAILED(CopyStreamBytes(stream.get(), encoded))) {
            encoded.clear();
            error = "the encoded " + name + " image could not be read back";
            return false;
        }
    } catch (const std::bad_alloc&) {
        encoded.clear();
        encoded.shrink_to_fit();
        error = "not enough memory to encode the image";
        return false;
    }
    if (encoded.empty()) {
        error = "the " + name + " encoder wrote nothing";
        return false;
    }
    return true;
}

bool ImageEncodingAvailable() { return StartGdiplus(); }

} // namespace vm
