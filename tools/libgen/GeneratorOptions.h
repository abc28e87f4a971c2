// The command line of harbory-libgen as plain values, and its parser. Pure functions; any
// thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace harbory::libgen {

// Bad command-line input; what() is the one line shown to the person who typed it.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class OutputFormat { catalog, folder };

// Relative shares of the kinds of asset. They are weights: they need not add up to 100.
struct KindMix {
    double photos = 80;
    double videos = 5;
    double live = 8;
    double raw = 4;
    double edited = 3;
    double editedVideos = 0; // edited videos that the library has to render

    bool operator==(const KindMix&) const = default;
};

// One photo pixel size and its weight in the size mix.
struct PhotoSize {
    int width = 0;
    int height = 0;
    double weight = 1;

    bool operator==(const PhotoSize&) const = default;
};

struct GeneratorOptions {
    std::filesystem::path out;
    OutputFormat format = OutputFormat::catalog;
    bool demo = false;
    long assets = 1000;
    std::uint64_t seed = 1;
    KindMix mix;
    std::vector<PhotoSize> photoSizes;
    std::optional<std::filesystem::path> clips;
    std::string name; // empty: a name made from the preset or the asset count
    bool force = false;
    bool quiet = false;
    bool help = false;
    bool version = false;
};

// Parses the arguments after the program name. Throws UsageError on anything it cannot use.
// `--preset demo` sets the demo's asset count, mix and sizes first; explicit options given
// anywhere on the line win over them.
GeneratorOptions parseArguments(const std::vector<std::string>& args);

// "--mix photos=80,videos=5,...": keys photos, videos, live, raw, edited, editedvideos; keys
// left out count 0. Throws UsageError.
KindMix parseMix(const std::string& text);

// "--photo-size": "WxH", a class name (small, medium, large) or classes with weights
// ("small=90,large=10"). Throws UsageError.
std::vector<PhotoSize> parsePhotoSizes(const std::string& text);

// The photo size mix of a class name, or an empty list for an unknown name.
std::vector<PhotoSize> photoSizeClass(const std::string& name);

// The --help text, naming the exit statuses.
std::string usageText();

std::string versionText();

} // namespace harbory::libgen
