/*
 * Turns the argument list into a GeneratorOptions value, or throws a UsageError that tells the
 * user what is wrong. CLI11 collects the raw option texts in an OptionTable, and parseArguments
 * then converts and checks them. The order matters: help and version are answered first, the
 * preset fills in its values, explicit options overwrite those, and defaults and cross-checks come
 * last. The mix and size parsers share the comma splitting and weight parsing, and their results
 * are relative weights that are not scaled to a fixed total.
 */
#include "tools/libgen/GeneratorOptions.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <map>
#include <set>

namespace harbory::libgen {
namespace {

constexpr long kDemoAssets = 200;
constexpr long kMinDemoAssets = 60;
constexpr long kMaxAssets = 10'000'000;

// Empty parts are kept: "a,,b" gives three parts and an empty text gives one empty part. The
// callers look each part up by name, so a stray comma ends in their error message and is not
// silently dropped.
std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        auto comma = text.find(',', start);
        // Without a further comma the count is huge, and substr cuts it at the end of the text.
        parts.push_back(text.substr(start, comma - start));
        if (comma == std::string::npos) {
            return parts;
        }
        start = comma + 1;
    }
}

// Accepts the text only when the whole of it is a number: "12abc" stops before the end and fails,
// as do an empty text, leading spaces, a leading plus and a value too large for the type. Since
// from_chars ignores the locale, the decimal sign is always a point.
template <typename Number> bool parseNumber(const std::string& text, Number& value) {
    const char* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value);
    return error == std::errc() && ptr == end && !text.empty();
}

double parseWeight(const std::string& text, const std::string& what) {
    double value = 0;
    // The isfinite check is needed because from_chars reads "inf" and "nan" as valid doubles, and
    // either would spoil the sums made from the weights.
    if (!parseNumber(text, value) || !std::isfinite(value) || value < 0) {
        throw UsageError(what + ": \"" + text + "\" is not a non-negative number");
    }
    return value;
}

// Only the form is checked here; parsePhotoSizes checks the range. "0x48" therefore parses and is
// reported as out of range, while "64x" is no size at all. The weight stays at its default of 1.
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

} // namespace

std::vector<PhotoSize> photoSizeClass(const std::string& name) {
    if (name == "small") {
        // The third number is a weight within the class: here three landscape pictures to one
        // portrait.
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
    // Starts from zeros and not from KindMix's defaults, so that a kind left out of the text gets
    // no share.
    KindMix mix{0, 0, 0, 0, 0, 0};
    const std::map<std::string, double KindMix::*> keys = {
        {"photos", &KindMix::photos}, {"videos", &KindMix::videos},
        {"live", &KindMix::live},     {"raw", &KindMix::raw},
        {"edited", &KindMix::edited}, {"editedvideos", &KindMix::editedVideos}};
    std::set<std::string> seen;
    for (const auto& part : splitList(text)) {
        auto equals = part.find('=');
        // Without an equals sign the whole part becomes the key, so "photos" alone is a known key;
        // the test for npos below is what rejects it.
        auto key = part.substr(0, equals);
        auto found = keys.find(key);
        if (equals == std::string::npos || found == keys.end()) {
            throw UsageError("--mix: \"" + part +
                             "\" is not KIND=PERCENT with KIND one of photos, videos, live, raw, "
                             "edited, editedvideos");
        }
        // A repeated key is refused, since the later value would otherwise replace the earlier one
        // unnoticed.
        if (!seen.insert(key).second) {
            throw UsageError("--mix: " + key + " is given twice");
        }
        mix.*(found->second) = parseWeight(part.substr(equals + 1), "--mix");
    }
    // Each share is finite and not negative, so this catches the case where all of them are 0.
    if (mix.photos + mix.videos + mix.live + mix.raw + mix.edited + mix.editedVideos <= 0) {
        throw UsageError("--mix: the shares add up to nothing");
    }
    return mix;
}

std::vector<PhotoSize> parsePhotoSizes(const std::string& text) {
    // Tried first because no class name contains an x. A text such as "640x480,small" fails here
    // and is then refused below as an unknown class.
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
        // A class without a percentage counts as 1, so "small,large" splits evenly.
        double share = equals == std::string::npos
                           ? 1.0
                           : parseWeight(part.substr(equals + 1), "--photo-size");
        double classWeight = 0;
        for (const auto& size : sizesOfClass) {
            classWeight += size.weight;
        }
        // Dividing by the class's own total makes its sizes add up to the share, however many
        // sizes it lists. For "small=90,large=10", small's weights 3 and 1 become 67.5 and 22.5,
        // and large's 3, 1 and 1 become 6, 2 and 2.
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

namespace {

// The generator's options as CLI11 reads them; the values are checked after parsing so that
// every mistake keeps its own message.
struct OptionTable {
    CLI::App app{"Makes a sample photo library with real media files.", "harbory-libgen"};
    std::optional<std::string> out, format, preset, assets, seed, mix, photoSize, clips, name;
    bool force = false;
    bool quiet = false;

    OptionTable() {
        // As before CLI11: an option given again replaces the earlier value.
        app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
        // Unknown arguments are collected and not rejected by CLI11, so that parseArguments can
        // name the first one in its own message.
        app.allow_extras();
        app.set_help_flag("-h,--help", "Show this help and exit");
        // Listed for the help text; parseArguments answers a plain --version before CLI11 runs.
        app.add_flag("--version")->description("Show the version and exit");
        app.add_option("--out", out, "Where to write it (must be empty or absent; see --force)")
            ->option_text("DIR");
        app.add_option("--format", format,
                       "catalog (default): DIR/library.json with its files in DIR/blobs;\n"
                       "folder: a camera-import folder tree (DIR/2023/2023-07/IMG_1234.JPG ...)")
            ->option_text("FORMAT");
        app.add_option("--preset", preset, "demo: about 200 assets with every feature")
            ->option_text("NAME");
        app.add_option("--assets", assets, "Number of assets (default 1000; demo 200)")
            ->option_text("N");
        app.add_option("--seed", seed,
                       "The same seed gives the same library, byte for byte (default 1)")
            ->option_text("S");
        app.add_option("--mix", mix,
                       "Kinds of asset, e.g.\n"
                       "photos=80,videos=5,live=8,raw=4,edited=3,editedvideos=0")
            ->option_text("SHARES");
        app.add_option("--photo-size", photoSize,
                       "WxH, small (64x48), medium, large, or shares like small=90,large=10")
            ->option_text("SIZE");
        app.add_option("--clips", clips,
                       "Movie clips (*.mov, *.mp4) reused for videos and Live Photos; without it,\n"
                       "assets that need a movie are left out")
            ->option_text("DIR");
        app.add_option("--name", name, "The catalog's display name")->option_text("TEXT");
        app.add_flag("--force", force,
                     "Write into a non-empty DIR (a DIR made by this program is emptied first)");
        app.add_flag("--quiet", quiet, "No progress lines on stderr");
        app.footer("Prints the library's location on stdout. Exit status: 0 done, 1 bad usage, "
                   "2 failed (the message says why).");
    }
};

} // namespace

GeneratorOptions parseArguments(const std::vector<std::string>& args) {
    GeneratorOptions options;
    OptionTable table;
    // Scanned before parsing, so help and version work even when other arguments are wrong or
    // --out is absent; the first of the two wins. Callers must look at these flags first, since
    // the remaining options still hold their defaults.
    for (const auto& arg : args) {
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            return options;
        }
        if (arg == "--version") {
            options.version = true;
            return options;
        }
    }
    // CLI11's vector overload takes the arguments from the back, so they must be handed over in
    // reverse.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        table.app.parse(reversed);
    } catch (const CLI::ArgumentMismatch&) {
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (args[i].starts_with("--") &&
                (i + 1 == args.size() || args[i + 1].starts_with("--"))) {
                throw UsageError(args[i] + " needs a value");
            }
        }
        throw UsageError("an option is missing its value");
    } catch (const CLI::ParseError& error) {
        // Must stay after the ArgumentMismatch handler: that type derives from ParseError and
        // would be caught here first.
        throw UsageError(error.what());
    }
    if (const auto extra = table.app.remaining(); !extra.empty()) {
        throw UsageError("unknown argument \"" + extra.front() + "\"");
    }
    if (table.out) {
        options.out = *table.out;
    }
    if (table.clips) {
        options.clips = std::filesystem::path(*table.clips);
    }
    if (table.name) {
        options.name = *table.name;
    }
    options.force = table.force;
    options.quiet = table.quiet;
    const auto& assets = table.assets;
    const auto& seed = table.seed;
    const auto& mix = table.mix;
    const auto& photoSize = table.photoSize;
    const auto& format = table.format;
    const auto& preset = table.preset;

    // Runs before the explicit options are applied, wherever --preset stands on the line:
    // "--assets 500 --preset demo" keeps 500 assets with the demo's mix and sizes.
    if (preset) {
        if (*preset != "demo") {
            throw UsageError("--preset: \"" + *preset + "\" is unknown (known: demo)");
        }
        options.demo = true;
        options.assets = kDemoAssets;
        // These shares add up to 100 and the size weights below to 10.5; neither total matters, as
        // only the ratios count.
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
        // Trailing characters and overflow already fail in parseNumber, so the range test sees
        // only a complete number.
        if (!parseNumber(*assets, options.assets) || options.assets < 1 ||
            options.assets > kMaxAssets) {
            throw UsageError("--assets: \"" + *assets + "\" is not a count from 1 to " +
                             std::to_string(kMaxAssets));
        }
    }
    // The seed is unsigned, so parseNumber refuses a minus sign; 0 is allowed.
    if (seed && !parseNumber(*seed, options.seed)) {
        throw UsageError("--seed: \"" + *seed + "\" is not a non-negative integer");
    }
    if (mix) {
        options.mix = parseMix(*mix);
    }
    if (photoSize) {
        options.photoSizes = parsePhotoSizes(*photoSize);
    }
    // Empty only when neither the preset nor --photo-size supplied sizes, since parsePhotoSizes
    // never returns an empty list.
    if (options.photoSizes.empty()) {
        options.photoSizes = photoSizeClass("medium");
    }
    // Checked after --assets has been applied, because that may lower the preset's count: 60
    // passes and 59 is refused. Without the preset, a single asset is enough.
    if (options.demo && options.assets < kMinDemoAssets) {
        throw UsageError("--preset demo needs at least " + std::to_string(kMinDemoAssets) +
                         " assets");
    }
    // Comes last, so a mistake in another option is reported before a missing folder.
    if (options.out.empty()) {
        throw UsageError("--out DIR is required");
    }
    return options;
}

std::string usageText() {
    // Built from a fresh table, so the help comes from the same definitions that the parser uses.
    return OptionTable().app.help();
}

std::string versionText() {
    return std::string("harbory-libgen ") + HARBORY_VERSION + "\n";
}

} // namespace harbory::libgen
