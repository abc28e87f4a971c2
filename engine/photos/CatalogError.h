// A catalog file that cannot be used: unreadable, not JSON, or not a catalog. what() names the
// file and the problem in one line, with the line and column where the JSON parser gives them.
//
// Immutable; any thread may read it.
#pragma once

#include <stdexcept>
#include <string>

namespace harbory {

class CatalogError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace harbory
