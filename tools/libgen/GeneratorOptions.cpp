#include "tools/libgen/GeneratorOptions.h"

#include <charconv>
#include <cmath>
#include <map>
#include <set>

namespace harbory::libgen {
namespace {

constexpr long kDemoAssets = 200;
constexpr long kMinDemoAssets = 60;
constexpr long kMaxAssets = 10'000'000;

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        auto comma = text.find(',', start);
        parts.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) {
            return parts;
        }
        start = comma + 1;
    }
}

template <typename Number> bool parseNumber(const std::string& text, Number& value) {
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && ptr == end && !text.empty();
}

double parseWeight(const std::string& text, const std::string& what) {
    double value = 0;
    if (!parseNumber(text, value) || !std::isfinite(value) || value < 0) {
        throw UsageError(what + ": \"" + text + "\" is not a non-negative number");
    }
    return value;
}

std::optional<PhotoSize> parseDimensions(const std::string& text) {
    auto x = text.find_first_of("xX");
    if (x == std::string::npos) {
        return std::nullopt;
    }
    PhotoSize size;
    if (!parseNumber(text.substr(0, x), size.width) ||
        !parseNumber(text.substr(x + 1), size.height)) {
        return std::nullopt;
    }
    return size;
}

const std::string& valueOf(const std::vector<std::string>& args, std::size_t& index) {
    if (index + 1 >= args.size()) {
        throw UsageError(args[index] + " needs a value");
    }
    return args[++index];
}

} // namespace

std::vector<PhotoSize> photoSizeClass(const std::string& name) {
    if (name == "small") {
        return {{64, 48, 3}, {48, 64, 1}};
    }
    if (name == "medium") {
        return {{1024, 768, 1}, {1600, 1200, 1}, {2048, 1536, 1}, {1536, 2048, 1}};
    }
    if (name == "large") {
        return {{4032, 3024, 3}, {3024, 4032, 1}, {4000, 3000, 1}};
    }
    return {};
}

KindMix parseMix(const std::string& text) {
    KindMix mix{0, 0, 0, 0, 0, 0};
    const std::map<std::string, double KindMix::*> keys = {
        {"photos", &KindMix::photos}, {"videos", &KindMix::videos},
        {"live", &KindMix::live},     {"raw", &KindMix::raw},
        {"edited", &KindMix::edited}, {"editedvideos", &KindMix::editedVideos}};
    std::set<std::string> seen;
    for (const auto& part : splitList(text)) {
        auto equals = part.find('=');
        auto key = part.substr(0, equals);
        auto found = keys.find(key);
        if (equals == std::string::npos || found == keys.end()) {
            throw UsageError("--mix: \"" + part +
                             "\" is not KIND=PERCENT with KIND one of photos, videos, live, raw, "
                             "edited, editedvideos");
        }
        if (!seen.insert(key).second) {
            throw UsageError("--mix: " + key + " is given twice");
        }
        mix.*(found->second) = parseWeight(part.substr(equals + 1), "--mix");
    }
    if (mix.photos + mix.videos + mix.live + mix.raw + mix.edited + mix.editedVideos <= 0) {
        throw UsageError("--mix: the shares add up to nothing");
    }
    return mix;
}

std::vector<PhotoSize> parsePhotoSizes(const std::string& text) {
    if (auto size = parseDimensions(text)) {
        if (size->width < 1 || size->height < 1 || size->width > 20000 || size->height > 20000) {
            throw UsageError("--photo-size: " + text + " is outside 1x1 to 20000x20000");
        }
        return {*size};
    }
    std::vector<PhotoSize> sizes;
    double total = 0;
    for (const auto& part : splitList(text)) {
        auto equals = part.find('=');
        auto name = part.substr(0, equals);
        auto sizesOfClass = photoSizeClass(name);
        if (sizesOfClass.empty()) {
            throw UsageError("--photo-size: \"" + part +
                             "\" is not WxH, small, medium, large or CLASS=PERCENT,...");
        }
        double share = equals == std::string::npos
                           ? 1.0
                           : parseWeight(part.substr(equals + 1), "--photo-size");
        double classWeight = 0;
        for (const auto& size : sizesOfClass) {
            classWeight += size.weight;
        }
        for (auto size : sizesOfClass) {
            size.weight = share * size.weight / classWeight;
            sizes.push_back(size);
        }
        total += share;
    }
    if (total <= 0) {
        throw UsageError("--photo-size: the shares add up to nothing");
    }
    return sizes;
}

GeneratorOptions parseArguments(const std::vector<std::string>& args) {
    GeneratorOptions options;
    std::optional<std::string> assets, seed, mix, photoSize, format, preset;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const auto& arg = args[i];
        if (arg == "--out") {
            options.out = valueOf(args, i);
        } else if (arg == "--format") {
            format = valueOf(args, i);
        } else if (arg == "--preset") {
            preset = valueOf(args, i);
        } else if (arg == "--assets") {
            assets = valueOf(args, i);
        } else if (arg == "--seed") {
            seed = valueOf(args, i);
        } else if (arg == "--mix") {
            mix = valueOf(args, i);
        } else if (arg == "--photo-size") {
            photoSize = valueOf(args, i);
        } else if (arg == "--clips") {
            options.clips = std::filesystem::path(valueOf(args, i));
        } else if (arg == "--name") {
            options.name = valueOf(args, i);
        } else if (arg == "--force") {
            options.force = true;
        } else if (arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "--help" || arg == "-h") {
            options.help = true;
            return options;
        } else {
            throw UsageError("unknown argument \"" + arg + "\"");
        }
    }

    if (preset) {
        if (*preset != "demo") {
            throw UsageError("--preset: \"" + *preset + "\" is unknown (known: demo)");
        }
        options.demo = true;
        options.assets = kDemoAssets;
        options.mix = KindMix{64, 8, 10, 8, 8, 2};
        options.photoSizes = {{640, 480, 3},   {1024, 768, 3},    {1600, 1200, 2},
                              {1200, 1600, 1}, {4032, 3024, 0.6}, {3024, 4032, 0.4},
                              {64, 48, 0.5}};
    }
    if (format) {
        if (*format == "catalog") {
            options.format = OutputFormat::catalog;
        } else if (*format == "folder") {
            options.format = OutputFormat::folder;
        } else {
            throw UsageError("--format: \"" + *format + "\" is not catalog or folder");
        }
    }
    if (assets) {
        if (!parseNumber(*assets, options.assets) || options.assets < 1 ||
            options.assets > kMaxAssets) {
            throw UsageError("--assets: \"" + *assets + "\" is not a count from 1 to " +
                             std::to_string(kMaxAssets));
        }
    }
    if (seed && !parseNumber(*seed, options.seed)) {
        throw UsageError("--seed: \"" + *seed + "\" is not a non-negative integer");
    }
    if (mix) {
        options.mix = parseMix(*mix);
    }
    if (photoSize) {
        options.photoSizes = parsePhotoSizes(*photoSize);
    }
    if (options.photoSizes.empty()) {
        options.photoSizes = photoSizeClass("medium");
    }
    if (options.demo && options.assets < kMinDemoAssets) {
        throw UsageError("--preset demo needs at least " + std::to_string(kMinDemoAssets) +
                         " assets");
    }
    if (options.out.empty()) {
        throw UsageError("--out DIR is required");
    }
    return options;
}

std::string usageText() {
    return R"(usage: harbory-libgen --out DIR [options]

Makes a sample photo library with real media files.

  --out DIR            where to write it (must be empty or absent; see --force)
  --format FORMAT      catalog (default): DIR/library.json with its files in DIR/blobs
                       folder: a camera-import folder tree (DIR/2023/2023-07/IMG_1234.JPG ...)
  --preset demo        the demo library: about 200 assets with every feature
  --assets N           number of assets (default 1000; demo 200)
  --seed S             the same seed gives the same library, byte for byte (default 1)
  --mix SHARES         kinds of asset, e.g. photos=80,videos=5,live=8,raw=4,edited=3,editedvideos=0
  --photo-size SIZE    WxH, small (64x48), medium, large, or shares like small=90,large=10
  --clips DIR          movie clips (*.mov, *.mp4) reused for videos and Live Photos; without
                       it, assets that need a movie are left out
  --name TEXT          the catalog's display name
  --force              write into a non-empty DIR (a DIR made by this program is emptied first)
  --quiet              no progress lines on stderr
)";
}

} // namespace harbory::libgen
