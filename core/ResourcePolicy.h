// Which versions of each asset a sync copies. The raw values are persisted (settings file,
// statistics signature) and must never change. Pure values; safe on any thread.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace harbory {

enum class ResourcePolicy { originals, edited, both };

inline constexpr std::array<ResourcePolicy, 3> allResourcePolicies{
    ResourcePolicy::originals, ResourcePolicy::edited, ResourcePolicy::both};

inline constexpr ResourcePolicy defaultResourcePolicy = ResourcePolicy::both;

constexpr std::string_view rawValue(ResourcePolicy policy) {
    switch (policy) {
    case ResourcePolicy::originals:
        return "originals";
    case ResourcePolicy::edited:
        return "edited";
    case ResourcePolicy::both:
        return "both";
    }
    return "both";
}

// Exact, case-sensitive match of a raw value; anything else gives no value.
constexpr std::optional<ResourcePolicy> resourcePolicyFromRaw(std::string_view raw) {
    for (ResourcePolicy policy : allResourcePolicies) {
        if (rawValue(policy) == raw) {
            return policy;
        }
    }
    return std::nullopt;
}

} // namespace harbory
