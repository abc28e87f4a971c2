/*
 * Runs the generator in-process for the tests and reads back what it wrote, as raw bytes, as
 * parsed JSON or as image dimensions. Files go through readBytes, which readCatalog and
 * treeContents build on. The size readers work on bytes in memory and turn decoder errors into an
 * empty optional.
 */
#include "LibgenTestSupport.h"

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <jpeglib.h>
#include <png.h>

namespace harbory::libgen::test {
namespace {

// The manager must stay the first member: libjpeg only hands back a pointer to it, and jpegFailed
// casts that pointer to the whole struct to reach the jump buffer.
struct JpegFailure {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// libjpeg's error_exit must not return, and the default one ends the process. The jump leads back
// to the setjmp in readJpegHeader instead.
void jpegFailed(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegFailure*>(info->err)->jump, 1);
}

// Works on plain pointers and C structs only, because longjmp would skip the destructors of C++
// objects created after setjmp.
bool readJpegHeader(const std::string* bytes, int* width, int* height) {
    jpeg_decompress_struct info;
    JpegFailure failure;
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jpegFailed;
    // The jump target has to be set before the first libjpeg call that can fail. setjmp returns 0
    // on the direct pass and 1 when jpegFailed jumps here.
    if (setjmp(failure.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes->data()),
                 static_cast<unsigned long>(bytes->size()));
    jpeg_read_header(&info, TRUE);
    *width = static_cast<int>(info.image_width);
    *height = static_cast<int>(info.image_height);
    jpeg_destroy_decompress(&info);
    return true;
}

} // namespace

std::string generate(const std::filesystem::path& out, std::vector<std::string> args) {
    // Since the last of repeated options wins, appending makes this --out override one already in
    // the arguments.
    args.insert(args.end(), {"--out", out.string(), "--quiet"});
    std::ostringstream log;
    LibraryGenerator::generate(parseArguments(args), log);
    return log.str();
}

std::string readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    if (!in || error) {
        return {};
    }
    std::string bytes(static_cast<std::size_t>(size), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A read that ends early leaves only the bytes that really arrived, without zero padding.
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return bytes;
}

nlohmann::json readCatalog(const std::filesystem::path& folder) {
    return nlohmann::json::parse(readBytes(folder / "library.json"));
}

std::optional<std::pair<int, int>> jpegSize(const std::string& bytes) {
    int width = 0;
    int height = 0;
    if (bytes.size() < 4 || !readJpegHeader(&bytes, &width, &height)) {
        return std::nullopt;
    }
    return std::make_pair(width, height);
}

std::optional<std::pair<int, int>> pngSize(const std::string& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
        return std::nullopt;
    }
    std::pair<int, int> size{static_cast<int>(image.width), static_cast<int>(image.height)};
    // Only the header was read, so no finishing call releases the decoder state and it has to be
    // freed here.
    png_image_free(&image);
    return size;
}

std::map<std::string, std::string> treeContents(const std::filesystem::path& folder) {
    std::map<std::string, std::string> contents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            // generic_string gives forward slashes on every platform, so tests can compare keys
            // such as blobs/ literally. Directories leave no entry.
            contents[std::filesystem::relative(entry.path(), folder).generic_string()] =
                readBytes(entry.path());
        }
    }
    return contents;
}

} // namespace harbory::libgen::test
