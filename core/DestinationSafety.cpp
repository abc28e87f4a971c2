#include "core/DestinationSafety.h"

namespace harbory::DestinationSafety {

bool hasUserVisibleFiles(const std::filesystem::path& at) {
    std::error_code error;
    std::filesystem::directory_iterator it(at, error);
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!name.empty() && name.front() != '.') {
            return true;
        }
    }
    return false;
}

} // namespace harbory::DestinationSafety
