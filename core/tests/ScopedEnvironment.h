// Sets or unsets one environment variable for the life of the object and restores the previous
// state, so tests of folder lookups never reach the real home folder.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

namespace harbory::test {

class ScopedEnvironment {
public:
    // A value of none unsets the variable.
    ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            previous_ = old;
        }
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        if (previous_) {
            setenv(name_.c_str(), previous_->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

} // namespace harbory::test
