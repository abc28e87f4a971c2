/*
 * Turns one record of library statistics into JSON text and back, with the library signature and
 * the counts in two nested objects. Saving encodes the record completely before the file is
 * touched; loading passes the file's bytes to decode, which hands each nested object to its own
 * decoder built on small typed readers. A record that does not decode in full comes back as no
 * value, never partly filled. The location is fixed at construction, and without one both
 * directions stop at once. The key names appear in encode and again in the decoders, so the two
 * sides must change together.
 */
#include "core/StatsCache.h"

#include "core/AtomicFile.h"
#include "core/SupportFolder.h"

#include <cmath>
#include <exception>
#include <limits>
#include <nlohmann/json.hpp>

namespace harbory {

namespace {

using Json = nlohmann::json;

// Readers for one key of an object; no value when the key is missing or holds another type.
// A wrong value anywhere rejects the whole file, so a foreign file never passes for ours.
std::optional<std::int64_t> readInt(const Json& object, const char* key) {
    auto value = object.find(key);
    if (value == object.end()) {
        return std::nullopt;
    }
    // The unsigned test has to come first: the library stores parsed non-negative integers as
    // unsigned, and is_number_integer is true for those too. Without the range check
    // 9223372036854775808, one above the signed maximum, would turn into a negative count.
    if (value->is_number_unsigned()) {
        auto number = value->get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    // Only negative integers from a parsed file get here. A number written as 5.0 is a float to
    // the parser and is refused.
    if (value->is_number_integer()) {
        return value->get<std::int64_t>();
    }
    return std::nullopt;
}

// Read from the parsed integer itself, never through a double, so all 64 bits survive.
std::optional<std::uint64_t> readUnsigned(const Json& object, const char* key) {
    auto value = object.find(key);
    // A negative number is stored as signed and fails this test, so -1 cannot become a huge
    // checksum.
    if (value == object.end() || !value->is_number_unsigned()) {
        return std::nullopt;
    }
    return value->get<std::uint64_t>();
}

std::optional<std::string> readString(const Json& object, const char* key) {
    auto value = object.find(key);
    if (value == object.end() || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

// One element that is not a string rejects the whole array; an empty array is a valid, empty list.
std::optional<std::vector<std::string>> readStrings(const Json& object, const char* key) {
    auto value = object.find(key);
    if (value == object.end() || !value->is_array()) {
        return std::nullopt;
    }
    std::vector<std::string> texts;
    texts.reserve(value->size());
    for (const auto& element : *value) {
        if (!element.is_string()) {
            return std::nullopt;
        }
        texts.push_back(element.get<std::string>());
    }
    return texts;
}

// The pointer refers into `object`, so it is usable only while the parsed document lives
// unchanged; decode keeps that document in a local for this reason.
const Json* readObject(const Json& object, const char* key) {
    auto value = object.find(key);
    return value != object.end() && value->is_object() ? &*value : nullptr;
}

std::optional<LibrarySignature> decodeSignature(const Json& object) {
    auto policy = readString(object, "policy");
    auto assetCount = readInt(object, "assetCount");
    auto checksum = readUnsigned(object, "modificationChecksum");
    if (!policy || !assetCount || !checksum) {
        return std::nullopt;
    }
    LibrarySignature signature{.policy = *policy,
                               .assetCount = *assetCount,
                               .newestCreationDate = std::nullopt,
                               .modificationChecksum = *checksum};
    // The one optional key: absent or null means no date.
    if (auto date = object.find("newestCreationDate"); date != object.end() && !date->is_null()) {
        // Any JSON number will do here, so a date written without a fraction is read as well.
        // Another type rejects the signature instead of counting as no date.
        if (!date->is_number()) {
            return std::nullopt;
        }
        signature.newestCreationDate = date->get<double>();
    }
    return signature;
}

std::optional<LibraryStats> decodeStats(const Json& object) {
    auto totalAssets = readInt(object, "totalAssets");
    auto photoCount = readInt(object, "photoCount");
    auto videoCount = readInt(object, "videoCount");
    auto albumCount = readInt(object, "albumCount");
    auto totalBytes = readInt(object, "totalBytes");
    auto years = readStrings(object, "years");
    auto months = readStrings(object, "months");
    // Tests whether the values are present, not what they are: a count of 0 or an empty list
    // passes.
    if (!totalAssets || !photoCount || !videoCount || !albumCount || !totalBytes || !years ||
        !months) {
        return std::nullopt;
    }
    return LibraryStats{.totalAssets = *totalAssets,
                        .photoCount = *photoCount,
                        .videoCount = *videoCount,
                        .albumCount = *albumCount,
                        .totalBytes = *totalBytes,
                        .years = std::move(*years),
                        .months = std::move(*months)};
}

// The folder lookup throws when it finds no home folder or cannot create one. Turning that into no
// location lets shared() build a cache that does nothing, so start-up goes on.
std::optional<std::filesystem::path> sharedURL() {
    try {
        return SupportFolder::file(StatsCache::fileName);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

StatsCache::StatsCache(std::optional<std::filesystem::path> url) : url_(std::move(url)) {}

StatsCache& StatsCache::shared() {
    // The lookup runs once, on the first call, and its result is kept: a folder that becomes
    // available later is not picked up by this instance.
    static StatsCache cache(sharedURL());
    return cache;
}

// The signature is returned along with the counts and is not compared with anything here; whether
// the record still fits the library is for the caller to judge.
std::optional<CachedStats> StatsCache::load() const {
    if (!url_) {
        return std::nullopt;
    }
    auto bytes = AtomicFile::read(*url_);
    if (!bytes) {
        return std::nullopt;
    }
    return decode(*bytes);
}

void StatsCache::save(const CachedStats& record) const {
    if (!url_) {
        return;
    }
    auto bytes = encode(record);
    // A record that cannot be encoded leaves the file from an earlier save as it was.
    if (!bytes) {
        return;
    }
    try {
        AtomicFile::write(*url_, *bytes);
    } catch (const std::exception&) {
        // A lost cache file only costs one more scan.
    }
}

std::optional<std::string> StatsCache::encode(const CachedStats& record) {
    const LibrarySignature& signature = record.signature;
    // Each inner list is a pair that starts with a string, which makes the library build an object
    // here and not an array.
    Json signatureObject = {{"policy", signature.policy},
                            {"assetCount", signature.assetCount},
                            {"modificationChecksum", signature.modificationChecksum}};
    if (signature.newestCreationDate) {
        // JSON has no NaN or infinity; the encoder would write null, which reads back as absent
        // and would make an unequal signature look stored.
        if (!std::isfinite(*signature.newestCreationDate)) {
            return std::nullopt;
        }
        signatureObject["newestCreationDate"] = *signature.newestCreationDate;
    }
    const LibraryStats& stats = record.stats;
    Json statsObject = {{"totalAssets", stats.totalAssets},
                        {"photoCount", stats.photoCount},
                        {"videoCount", stats.videoCount},
                        {"albumCount", stats.albumCount},
                        {"totalBytes", stats.totalBytes},
                        {"years", stats.years},
                        {"months", stats.months}};
    Json object = {{"signature", signatureObject}, {"stats", statsObject}};
    try {
        return object.dump();
    } catch (const Json::exception&) {
        return std::nullopt; // texts that are not valid UTF-8
    }
}

std::optional<CachedStats> StatsCache::decode(std::string_view bytes) {
    Json object = Json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    // With exceptions off, a parse error gives a discarded value, which is not an object. Empty
    // input, broken text and a top-level array therefore all leave here.
    if (!object.is_object()) {
        return std::nullopt;
    }
    const Json* signatureObject = readObject(object, "signature");
    const Json* statsObject = readObject(object, "stats");
    if (signatureObject == nullptr || statsObject == nullptr) {
        return std::nullopt;
    }
    auto signature = decodeSignature(*signatureObject);
    auto stats = decodeStats(*statsObject);
    if (!signature || !stats) {
        return std::nullopt;
    }
    return CachedStats{std::move(*signature), std::move(*stats)};
}

} // namespace harbory
