// The engine's own reasons for giving up on an asset. what() is the user-readable description
// stored in the ledger and shown in the activity log. Immutable; any thread may read it.
#pragma once

#include <stdexcept>
#include <string>

namespace harbory {

class ExportError : public std::runtime_error {
public:
    enum class Case { noResource, integrityCheckFailed, pairedVideoCheckFailed, renderFailed };

    explicit ExportError(Case which) : std::runtime_error(description(which)), case_(which) {}

    Case which() const noexcept { return case_; }

    static std::string description(Case which) {
        switch (which) {
        case Case::noResource:
            return "No exportable original resource was found for this asset.";
        case Case::integrityCheckFailed:
            return "Exported file did not match the original's full resolution.";
        case Case::pairedVideoCheckFailed:
            return "The Live Photo's paired video didn't verify as a playable movie.";
        case Case::renderFailed:
            return "Couldn't render this video's edited version.";
        }
        return {};
    }

private:
    Case case_;
};

} // namespace harbory
