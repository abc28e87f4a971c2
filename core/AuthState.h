// The photo library's authorization state as the onboarding rules see it. Pure values; safe on
// any thread.
#pragma once

namespace harbory {

enum class AuthState { notDetermined, authorized, limited, denied };

// Maps the platform's raw read-write authorization status: 0 not determined, 1 restricted and
// 2 denied (both denied), 3 authorized, 4 limited. A value the platform may add later is treated
// as denied, so an unknown status never opens access.
constexpr AuthState authStateFromRawStatus(long raw) {
    switch (raw) {
    case 0:
        return AuthState::notDetermined;
    case 3:
        return AuthState::authorized;
    case 4:
        return AuthState::limited;
    default:
        return AuthState::denied;
    }
}

} // namespace harbory
