// An optional text that takes one pointer's room when absent: for texts most objects never have
// (a note on a damaged original), held by objects a library makes by the hundred thousand.
// Copies copy the text.
//
// A value type; any thread may read one.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace harbory {

class OptionalText {
public:
    OptionalText() = default;
    OptionalText(std::nullopt_t) {}
    OptionalText(std::string text) : text_(std::make_unique<const std::string>(std::move(text))) {}
    OptionalText(const char* text) : OptionalText(std::string(text)) {}
    OptionalText(std::optional<std::string> text) {
        if (text) {
            text_ = std::make_unique<const std::string>(*std::move(text));
        }
    }
    OptionalText(const OptionalText& other)
        : text_(other.text_ ? std::make_unique<const std::string>(*other.text_) : nullptr) {}
    OptionalText(OptionalText&&) noexcept = default;
    OptionalText& operator=(const OptionalText& other) {
        if (this != &other) {
            OptionalText copy(other);
            text_ = std::move(copy.text_);
        }
        return *this;
    }
    OptionalText& operator=(OptionalText&&) noexcept = default;
    ~OptionalText() = default;

    bool has_value() const { return text_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    // Only when has_value().
    const std::string& operator*() const { return *text_; }
    const std::string* operator->() const { return text_.get(); }
    // As a std::optional, for records that keep one.
    operator std::optional<std::string>() const {
        return text_ ? std::optional<std::string>(*text_) : std::nullopt;
    }

    bool operator==(const OptionalText& other) const {
        return has_value() == other.has_value() && (!text_ || *text_ == *other.text_);
    }

private:
    std::unique_ptr<const std::string> text_;
};

} // namespace harbory
