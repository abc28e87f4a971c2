/*
 * Turns a folder of movie files into a sorted list of clip records, using libavformat to find each
 * picture size. load() scans the folder's direct entries, filters them by extension and passes
 * each candidate to probeSize(), whose 0x0 answer it turns into an exception. One bad clip
 * therefore ends the whole load, and no partial list comes back. The libav log level that load()
 * sets is process-wide and stays quiet afterwards.
 */
#include "tools/libgen/MovieClips.h"

#include "tools/libgen/GeneratorError.h"

#include <algorithm>
#include <cctype>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

namespace harbory::libgen {
namespace {

std::string upper(std::string text) {
    // The lambda takes unsigned char because std::toupper is undefined for the negative values a
    // plain char can hold.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The pixel size of the best video stream, or 0x0 when the file is no movie with a picture.
std::pair<int, int> probeSize(const std::filesystem::path& path) {
    AVFormatContext* context = nullptr;
    // A failed open leaves nothing to close, so this path may return at once.
    if (avformat_open_input(&context, path.c_str(), nullptr, nullptr) < 0) {
        return {0, 0};
    }
    std::pair<int, int> size{0, 0};
    if (avformat_find_stream_info(context, nullptr) >= 0) {
        int index = av_find_best_stream(context, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        // An unknown duration is negative in libavformat, so this test refuses it along with zero.
        if (index >= 0 && context->duration > 0) {
            const AVCodecParameters* parameters = context->streams[index]->codecpar;
            size = {parameters->width, parameters->height};
        }
    }
    avformat_close_input(&context);
    return size;
}

} // namespace

std::vector<MovieClip> MovieClips::load(const std::filesystem::path& folder) {
    // Probing a file that is no movie is an expected answer here, not something to print.
    av_log_set_level(AV_LOG_QUIET);
    std::vector<MovieClip> clips;
    std::error_code error;
    std::filesystem::directory_iterator it(folder, error);
    if (error) {
        throw GeneratorError("cannot read the clips folder " + folder.string() + ": " +
                             error.message());
    }
    for (const auto& entry : it) {
        auto extension = upper(entry.path().extension().string());
        if ((extension != ".MOV" && extension != ".MP4") || !entry.is_regular_file()) {
            continue;
        }
        MovieClip clip;
        clip.path = entry.path();
        // Drops the dot: ".MOV" becomes "MOV", which the uti choice below compares against.
        clip.extension = extension.substr(1);
        clip.uti = clip.extension == "MOV" ? "com.apple.quicktime-movie" : "public.mpeg-4";
        clip.fileSize = static_cast<std::int64_t>(entry.file_size());
        std::tie(clip.width, clip.height) = probeSize(clip.path);
        if (clip.width < 1 || clip.height < 1) {
            throw GeneratorError("the clip " + clip.path.string() +
                                 " is not a movie with a video track and a duration");
        }
        clips.push_back(std::move(clip));
    }
    if (clips.empty()) {
        throw GeneratorError("the clips folder " + folder.string() + " holds no .mov or .mp4 file");
    }
    // Names within one folder are distinct, so no two clips tie and the order is fully determined.
    std::sort(clips.begin(), clips.end(), [](const MovieClip& a, const MovieClip& b) {
        return a.path.filename() < b.path.filename();
    });
    return clips;
}

} // namespace harbory::libgen
