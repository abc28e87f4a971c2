// The error of generating a library: a file that cannot be written, a clip that is not a
// movie, an output folder that may not be used. what() is the user-readable description.
#pragma once

#include <stdexcept>

namespace harbory::libgen {

class GeneratorError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace harbory::libgen
