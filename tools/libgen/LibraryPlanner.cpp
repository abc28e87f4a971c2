/*
 * Turns options and clips into a LibraryPlan using one seeded generator. plan() fixes the kinds,
 * drops those that need a missing clip, draws sorted dates and then fills in the assets one by
 * one. Demo libraries are reworked afterwards by addDemoFeatures, while others get three random
 * albums. Every draw advances the shared state, so adding, removing or reordering one changes
 * everything planned after it for the same seed; that is why Random is passed by reference
 * throughout.
 */
#include "tools/libgen/LibraryPlanner.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <set>

namespace harbory::libgen::LibraryPlanner {
namespace {

// SplitMix64: the standard library's distributions differ between implementations, so the
// plan draws every number from this one generator to stay the same everywhere.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next() {
        // The state only ever steps by this odd constant, so it visits all 64-bit values before
        // repeating and a seed of 0 works like any other.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // A bound of 0 returns 0 without drawing, so it does not advance the state.
    std::uint64_t below(std::uint64_t bound) { return bound == 0 ? 0 : next() % bound; }
    // Keeps the top 53 bits, as many as a double holds exactly, and scales them to a number from 0
    // up to but not including 1.
    double unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

private:
    std::uint64_t state_;
};

// The offset is one constant per place and does not follow the date of the photo.
struct Place {
    double latitude;
    double longitude;
    int utcOffsetMinutes;
};

constexpr std::array<Place, 12> kPlaces{{{48.8566, 2.3522, 120},
                                         {51.5074, -0.1278, 60},
                                         {40.7128, -74.0060, -240},
                                         {35.6762, 139.6503, 540},
                                         {-33.8688, 151.2093, 600},
                                         {64.1466, -21.9426, 0},
                                         {-33.9249, 18.4241, 120},
                                         {-22.9068, -43.1729, -180},
                                         {38.7223, -9.1393, 60},
                                         {52.5200, 13.4050, 60},
                                         {49.2827, -123.1207, -420},
                                         {35.0116, 135.7681, 540}}};
constexpr int kHomeOffsetMinutes = 60;

// Photos are spread over 2017-01-01 to 2024-12-31 (UTC), taken between 07:00 and 22:00.
constexpr double kFirstDay = 1483228800.0;
// Eight years with two leap days, 2020 and 2024: 8 * 365 + 2.
constexpr std::uint64_t kDays = 2922;

// Matches the eight palettes in ImageFactory's paint(). Higher variants would repeat colours, and
// from 11 on the centre of the disc would lie beyond the right edge.
constexpr int kVariants = 8;

// Formats 128 random bits as 8-4-4-4-12 hexadecimal digits, 36 characters and a terminator. The
// halves are drawn in separate statements because the order in which function arguments are
// evaluated is not fixed.
std::string makeIdentifier(Random& random) {
    std::uint64_t high = random.next();
    std::uint64_t low = random.next();
    char text[40];
    std::snprintf(text, sizeof text, "%08X-%04X-%04X-%04X-%012llX",
                  static_cast<unsigned>(high >> 32), static_cast<unsigned>((high >> 16) & 0xFFFF),
                  static_cast<unsigned>(high & 0xFFFF), static_cast<unsigned>(low >> 48),
                  static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFULL));
    return text;
}

// Splits `total` over the weights by largest remainder, so the counts add up to it exactly.
std::vector<long> apportion(const std::vector<double>& weights, long total) {
    double sum = 0;
    for (double weight : weights) {
        sum += weight;
    }
    std::vector<long> counts(weights.size(), 0);
    std::vector<std::pair<double, std::size_t>> remainders;
    long given = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        double exact = static_cast<double>(total) * weights[i] / sum;
        counts[i] = static_cast<long>(std::floor(exact));
        given += counts[i];
        remainders.emplace_back(exact - std::floor(exact), i);
    }
    // A stable sort settles equal fractions in favour of the earlier weight, which keeps the
    // result the same with every standard library.
    std::stable_sort(remainders.begin(), remainders.end(),
                     [](const auto& a, const auto& b) { return a.first > b.first; });
    for (std::size_t i = 0; given < total; ++i, ++given) {
        counts[remainders[i % remainders.size()].second] += 1;
    }
    return counts;
}

// Walks along the weights until the random point falls inside one. With weights 3 and 1 and a draw
// of 0.8 the point is 3.2: it passes the first, leaving 0.2, and lands in the second. `sizes` must
// not be empty.
const PhotoSize& pickSize(const std::vector<PhotoSize>& sizes, Random& random) {
    double total = 0;
    for (const auto& size : sizes) {
        total += size.weight;
    }
    double point = random.unit() * total;
    for (const auto& size : sizes) {
        if (point < size.weight) {
            return size;
        }
        point -= size.weight;
    }
    // Reached only when rounding leaves the point at or just past the last weight.
    return sizes.back();
}

bool isEditedKind(AssetKind kind) {
    return kind == AssetKind::editedPhoto || kind == AssetKind::editedVideo ||
           kind == AssetKind::renderedVideo || kind == AssetKind::editedLive;
}

std::vector<AssetKind> chooseKinds(const GeneratorOptions& options, Random& random) {
    // The order must match the list of mix shares below, as counts are paired with kinds by
    // position. The kinds rawOnly, editedVideo and editedLive are not drawn here; addDemoFeatures
    // makes them out of others.
    const std::vector<AssetKind> kinds = {AssetKind::photo,       AssetKind::video,
                                          AssetKind::live,        AssetKind::raw,
                                          AssetKind::editedPhoto, AssetKind::renderedVideo};
    const auto& mix = options.mix;
    auto counts = apportion(
        {mix.photos, mix.videos, mix.live, mix.raw, mix.edited, mix.editedVideos}, options.assets);
    std::vector<AssetKind> chosen;
    chosen.reserve(static_cast<std::size_t>(options.assets));
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        chosen.insert(chosen.end(), static_cast<std::size_t>(counts[i]), kinds[i]);
    }
    // A hand-written Fisher-Yates shuffle, because the results of std::shuffle may differ between
    // standard libraries.
    for (std::size_t i = chosen.size(); i > 1; --i) {
        std::swap(chosen[i - 1], chosen[random.below(i)]);
    }
    return chosen;
}

void describeAsset(AssetPlan& asset, const GeneratorOptions& options,
                   const std::vector<MovieClip>& clips, Random& random) {
    asset.id = makeIdentifier(random);
    auto clipCount = static_cast<std::uint64_t>(clips.size());
    // Needs at least one clip; plan() has removed these kinds when there are none.
    if (needsClip(asset.kind)) {
        asset.clip = static_cast<int>(random.below(clipCount));
    }
    // Video kinds take their size from the clip, while a Live Photo has a clip too but keeps a
    // photo size.
    if (isVideoKind(asset.kind)) {
        const auto& clip = clips[static_cast<std::size_t>(asset.clip)];
        asset.width = clip.width;
        asset.height = clip.height;
    } else {
        const auto& size = pickSize(options.photoSizes, random);
        asset.width = size.width;
        asset.height = size.height;
    }
    if (asset.kind == AssetKind::renderedVideo) {
        asset.editedClip = static_cast<int>(random.below(clipCount));
    }
    // Only plain photos reach the draw, and about one in twelve of them becomes a PNG. The other
    // kinds stay JPEG and consume no random number here.
    asset.format = asset.kind == AssetKind::photo && random.below(12) == 0 ? ImageFormat::png
                                                                           : ImageFormat::jpeg;
    asset.variant = static_cast<int>(random.below(kVariants));
    asset.favorite = random.below(20) == 0;
    asset.hidden = random.below(100) == 0;
    asset.utcOffsetMinutes = kHomeOffsetMinutes;
    if (random.below(10) < 4) {
        const auto& place = kPlaces[random.below(kPlaces.size())];
        // Shifts a coordinate by up to 0.02 degrees either way, in steps of 0.00001, so photos of
        // one place do not share a single point.
        auto jitter = [&random] {
            return static_cast<double>(static_cast<int>(random.below(4001)) - 2000) / 100000.0;
        };
        // Braces evaluate from left to right, so latitude always gets the first draw; a
        // parenthesised call would not promise that.
        asset.location = GeoLocation{place.latitude + jitter(), place.longitude + jitter()};
        asset.utcOffsetMinutes = place.utcOffsetMinutes;
    }
    // Reads the creation date, so plan() has to set it before calling. Edited kinds are modified
    // from one hour to just over 90 days later, others within two minutes.
    if (asset.creationDate) {
        asset.modificationDate =
            *asset.creationDate + (isEditedKind(asset.kind)
                                       ? 3600.0 + static_cast<double>(random.below(90 * 86400))
                                       : static_cast<double>(random.below(120)));
    }
}

std::vector<double> creationDates(std::size_t count, Random& random) {
    std::vector<double> dates(count);
    for (auto& date : dates) {
        auto day = random.below(kDays);
        // From 25200 to 79199 seconds into the day, 07:00:00 to 21:59:59. About a quarter of the
        // dates also get a fraction in milliseconds.
        auto second = 7 * 3600 + random.below(15 * 3600);
        double fraction =
            random.below(4) == 0 ? static_cast<double>(random.below(1000)) / 1000.0 : 0.0;
        date = kFirstDay + static_cast<double>(day * 86400 + second) + fraction;
    }
    // Sorted so that the camera numbers, handed out in asset order, rise with time.
    std::sort(dates.begin(), dates.end());
    return dates;
}

// Picks assets for the demo's special features, each asset at most once.
class Picker {
public:
    Picker(LibraryPlan& plan, Random& random) : plan_(plan), random_(random) {}

    // Collects the unused matches and draws one of them, or returns nullptr without drawing if
    // there are none. The predicate sees the assets as they are now, including kinds changed by
    // earlier picks.
    template <typename Predicate> AssetPlan* pick(Predicate predicate) {
        std::vector<std::size_t> candidates;
        for (std::size_t i = 0; i < plan_.assets.size(); ++i) {
            if (!used_.contains(i) && predicate(plan_.assets[i])) {
                candidates.push_back(i);
            }
        }
        if (candidates.empty()) {
            return nullptr;
        }
        auto index = candidates[random_.below(candidates.size())];
        used_.insert(index);
        return &plan_.assets[index];
    }

    AssetPlan* pickKind(AssetKind kind) {
        return pick([kind](const AssetPlan& asset) { return asset.kind == kind; });
    }

    // A plain dated JPEG photo: the assets the collision, date and failure features change.
    AssetPlan* pickPlainPhoto() {
        // The checks on date and downloads keep out assets that already lack a creation date or
        // carry a behaviour.
        return pick([](const AssetPlan& asset) {
            return asset.kind == AssetKind::photo && asset.format == ImageFormat::jpeg &&
                   asset.creationDate && asset.downloads.empty();
        });
    }

    // The unused photos with the most pixels, largest first.
    std::vector<AssetPlan*> largestPhotos(std::size_t count) {
        std::vector<std::size_t> order;
        for (std::size_t i = 0; i < plan_.assets.size(); ++i) {
            if (!used_.contains(i) && plan_.assets[i].kind == AssetKind::photo) {
                order.push_back(i);
            }
        }
        // Areas are compared in 64 bits, as 50000 x 50000 already exceeds an int. Equal areas keep
        // asset order, and no random number is drawn.
        std::stable_sort(order.begin(), order.end(), [this](std::size_t a, std::size_t b) {
            const auto& x = plan_.assets[a];
            const auto& y = plan_.assets[b];
            return std::int64_t{x.width} * x.height > std::int64_t{y.width} * y.height;
        });
        order.resize(std::min(count, order.size()));
        std::vector<AssetPlan*> picked;
        for (auto index : order) {
            used_.insert(index);
            picked.push_back(&plan_.assets[index]);
        }
        return picked;
    }

    // Draws with replacement and ignores used_, so members may repeat and may be assets picked for
    // other features. The result is empty only when the plan has no assets.
    std::vector<std::size_t> randomMembers(std::size_t count) {
        std::vector<std::size_t> members;
        for (std::size_t i = 0; i < count && !plan_.assets.empty(); ++i) {
            members.push_back(random_.below(plan_.assets.size()));
        }
        return members;
    }

private:
    LibraryPlan& plan_;
    Random& random_;
    std::set<std::size_t> used_;
};

// Each feature is skipped when no asset fits, so small libraries get fewer of them. The order
// counts: a picked asset is gone for the later steps, and several of them compete for videos and
// Live Photos.
void addDemoFeatures(LibraryPlan& plan, const std::vector<MovieClip>& clips, Random& random) {
    Picker picker(plan, random);
    const int clipCount = static_cast<int>(clips.size());

    if (auto* asset = picker.pickKind(AssetKind::video)) {
        asset->kind = AssetKind::editedVideo;
        // Takes the next clip, wrapping at the end, so the edit differs from the original whenever
        // there are two or more clips. clipCount cannot be zero here, as no video survives
        // planning without clips.
        asset->editedClip = (asset->clip + 1) % clipCount;
    }
    auto* rendered = picker.pickKind(AssetKind::renderedVideo);
    // The mix may contain no rendered videos, in which case a plain video is converted.
    if (!rendered) {
        if ((rendered = picker.pickKind(AssetKind::video))) {
            rendered->kind = AssetKind::renderedVideo;
            rendered->editedClip = (rendered->clip + 1) % clipCount;
        }
    }
    if (rendered) {
        // The inner braces fill latencyMs, bytesPerSecond, failTimes and failAlways in that order:
        // here 500 ms and 50,000 bytes per second without failures.
        rendered->downloads.push_back({ResourceRole::render, {500, 50'000, 0, false}});
    }
    if (auto* asset = picker.pickKind(AssetKind::live)) {
        asset->kind = AssetKind::editedLive;
        asset->editedClip = (asset->clip + 1) % clipCount;
    }
    if (auto* asset = picker.pickKind(AssetKind::live)) {
        asset->downloads.push_back({ResourceRole::pairedVideo, {300, 30'000, 0, false}});
    }
    if (auto* asset = picker.pickKind(AssetKind::raw)) {
        asset->kind = AssetKind::rawOnly;
    }
    if (auto* asset = picker.pickKind(AssetKind::video)) {
        asset->downloads.push_back({ResourceRole::primary, {600, 40'000, 0, false}});
    }

    // Two photos the archive would name alike: same second, same file name.
    auto* first = picker.pickPlainPhoto();
    auto* second = picker.pickPlainPhoto();
    if (first && second) {
        // Dropping the fraction puts both dates in one second: 100.7 becomes 100 for the first and
        // 100.5 for the second. The shared number gives equal base names and the shared offset
        // gives equal local times, while the modification dates stay 20 seconds apart.
        double second0 = std::floor(*first->creationDate);
        first->creationDate = second0;
        first->modificationDate = second0 + 20;
        second->creationDate = second0 + 0.5;
        second->modificationDate = second0 + 40;
        second->number = first->number;
        second->utcOffsetMinutes = first->utcOffsetMinutes;
        second->location = first->location;
    }

    // Up to five photos lose their creation date; the first two lose the modification date as
    // well, so both forms of missing date occur.
    for (int i = 0; i < 5; ++i) {
        if (auto* asset = picker.pickPlainPhoto()) {
            asset->creationDate.reset();
            if (i < 2) {
                asset->modificationDate.reset();
            }
        }
    }
    if (auto* asset = picker.pickPlainPhoto()) {
        asset->downloads.push_back({ResourceRole::primary, {0, 0, 2, false}});
    }
    if (auto* asset = picker.pickPlainPhoto()) {
        asset->downloads.push_back({ResourceRole::primary, {0, 0, 0, true}});
    }
    for (auto* asset : picker.largestPhotos(4)) {
        asset->downloads.push_back({ResourceRole::primary, {400, 1'000'000, 0, false}});
    }
    // A pick may already be hidden by chance, so this adds up to three hidden photos, not exactly
    // three. The favourites below work the same way.
    for (int i = 0; i < 3; ++i) {
        if (auto* asset = picker.pickKind(AssetKind::photo)) {
            asset->hidden = true;
        }
    }
    for (int i = 0; i < 8; ++i) {
        if (auto* asset = picker.pickKind(AssetKind::photo)) {
            asset->favorite = true;
        }
    }

    // Without assets randomMembers returns empty lists, and the front() calls below need at least
    // one member.
    if (plan.assets.empty()) {
        return;
    }
    // Collected after the flags are final, so the album holds both the random favourites and the
    // ones set above.
    std::vector<std::size_t> favourites;
    for (std::size_t i = 0; i < plan.assets.size(); ++i) {
        if (plan.assets[i].favorite) {
            favourites.push_back(i);
        }
    }
    auto paris = picker.randomMembers(15);
    auto family = picker.randomMembers(20);
    family.push_back(paris.front());  // in two albums
    family.push_back(family.front()); // the same asset twice in one album
    // A missing title and an empty one are separate cases, and both are included. The list is
    // evaluated from left to right, which fixes the order of the draws inside it.
    plan.albums = {
        {"Summer in Paris", 2, paris},
        {"Family", 2, family},
        {std::nullopt, 2, picker.randomMembers(4)},
        {"", 2, picker.randomMembers(2)},
        {"Imported from my computer", 5, picker.randomMembers(6)},
        {"Favourites", 203, favourites},
    };
}

} // namespace

LibraryPlan plan(const GeneratorOptions& options, const std::vector<MovieClip>& clips) {
    Random random(options.seed);
    LibraryPlan plan;
    if (!options.name.empty()) {
        plan.name = options.name;
    } else if (options.demo) {
        plan.name = "Harbory demo library";
    } else {
        plan.name = "Sample library (" + std::to_string(options.assets) + " assets, seed " +
                    std::to_string(options.seed) + ")";
    }

    auto kinds = chooseKinds(options, random);
    // Kinds that need a movie are dropped, not replaced: 1000 requested assets with 200 of them
    // needing a clip give a library of 800.
    if (clips.empty()) {
        auto kept = std::remove_if(kinds.begin(), kinds.end(), needsClip);
        plan.skippedMovieAssets = static_cast<std::size_t>(kinds.end() - kept);
        kinds.erase(kept, kinds.end());
    }
    // Drawn after the removal, so there is exactly one date for each remaining asset.
    auto dates = creationDates(kinds.size(), random);

    int number = 1000 + static_cast<int>(random.below(8000));
    // Sized once here; the pointers handed out by Picker later rely on the vector staying put.
    plan.assets.resize(kinds.size());
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        auto& asset = plan.assets[i];
        asset.kind = kinds[i];
        asset.creationDate = dates[i];
        asset.number = number;
        // Usually the next number, but one time in four up to four numbers are skipped, as if
        // photos had been deleted. After 9999 it wraps to 0, so large libraries repeat names.
        number =
            (number + 1 + (random.below(4) == 0 ? static_cast<int>(random.below(5)) : 0)) % 10000;
        describeAsset(asset, options, clips, random);
    }

    if (options.demo) {
        addDemoFeatures(plan, clips, random);
    } else {
        for (const char* title : {"Holidays", "Family", "Best of"}) {
            AlbumPlan album{title, 2, {}};
            // Each asset joins with a chance of one in twenty, independently for each album.
            // Members are therefore in asset order without repeats, and a small library may have
            // empty albums.
            for (std::size_t i = 0; i < plan.assets.size(); ++i) {
                if (random.below(20) == 0) {
                    album.members.push_back(i);
                }
            }
            plan.albums.push_back(std::move(album));
        }
    }
    return plan;
}

} // namespace harbory::libgen::LibraryPlanner
