#include "platform/imaging/JpegEncoder.h"

#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <new>

namespace vm {
namespace {

constexpr int kQuality = 75;
constexpr size_t kOutputStep = size_t(64) << 10;

// libjpeg reports a fatal error by calling error_exit, which must not
// return: it jumps back to the setjmp in Compress with the message kept.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool outOfMemory;
};

void ExitOnError(j_common_ptr cinfo)
{
    auto* errors = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, errors->message);
    std::longjmp(errors->jump, 1);
}

void NoMessages(j_common_ptr) {}

// The compressed bytes go straight into the caller's vector, which grows
// as libjpeg fills it.
struct VectorDestination {
    jpeg_destination_mgr base;
    std::vector<uint8_t>* bytes;
};

bool Grow(VectorDestination& dest, size_t used)
{
    try {
        dest.bytes->resize(used + kOutputStep);
    } catch (const std::bad_alloc&) {
        return false;
    }
    dest.base.next_output_byte = dest.bytes->data() + used;
    dest.base.free_in_buffer = kOutputStep;
    return true;
}

void InitDestination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
    if (!Grow(*dest, 0)) {
        reinterpret_cast<ErrorManager*>(cinfo->err)->outOfMemory = true;
        ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    }
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo)
{
    // libjpeg calls this when the whole buffer it was given is full.
    auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
    if (!Grow(*dest, dest->bytes->size())) {
        reinterpret_cast<ErrorManager*>(cinfo->err)->outOfMemory = true;
        ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
    }
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
    dest->bytes->resize(dest->bytes->size() - dest->base.free_in_buffer);
}

// Holds no object with a destructor: a longjmp out of libjpeg lands here.
bool Compress(jpeg_compress_struct& cinfo, ErrorManager& errors, VectorDestination& dest, const uint8_t* bgra,
    uint32_t width, uint32_t height)
{
    if (setjmp(errors.jump) != 0) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    cinfo.dest = &dest.base;
    cinfo.image_width = width;
    cinfo.image_height = height;
    // The pixels as they are in memory; libjpeg-turbo ignores the fourth byte.
    cinfo.input_components = 4;
    cinfo.in_color_space = JCS_EXT_BGRA;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, kQuality, TRUE);
    cinfo.density_unit = 1; // pixels per inch
    cinfo.X_density = 100;
    cinfo.Y_density = 100;
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(bgra + size_t(cinfo.next_scanline) * width * 4);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

bool EncodeJpeg(std::span<const uint8_t> bgra, uint32_t width, uint32_t height, std::vector<uint8_t>& jpeg,
    std::string& error)
{
    jpeg.clear();
    if (width == 0 || height == 0 || bgra.size() / 4 / width < height) {
        error = "there is no image";
        return false;
    }
    jpeg_compress_struct cinfo {};
    ErrorManager errors {};
    cinfo.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = ExitOnError;
    errors.base.output_message = NoMessages;
    VectorDestination dest {};
    dest.base.init_destination = InitDestination;
    dest.base.empty_output_buffer = EmptyOutputBuffer;
    dest.base.term_destination = TermDestination;
    dest.bytes = &jpeg;
    if (!Compress(cinfo, errors, dest, bgra.data(), width, height)) {
        jpeg.clear();
        jpeg.shrink_to_fit();
        if (errors.outOfMemory)
            error = "not enough memory to encode the image";
        else
            error = std::string("the JPG encoder refused the image (") + errors.message + ")";
        return false;
    }
    return true;
}

} // namespace vm
