#include "core/PlatformError.h"

#include <cstring>

namespace harbory {

PlatformError PlatformError::posix(int code, std::string_view context) {
    // strerror_r's GNU form may return a static string instead of filling the buffer.
    char buffer[256] = {};
    const char* text = strerror_r(code, buffer, sizeof buffer);
    std::string description =
        context.empty() ? std::string(text) : std::string(context) + ": " + text;
    return PlatformError(ErrorDomain::posix, code, description);
}

} // namespace harbory
