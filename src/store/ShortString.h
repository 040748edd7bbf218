#pragma once
// A text field of fixed maximal width: Windows-1252 bytes, cut to the width
// whenever a value is put in, so a record field can never outgrow its column.
#include <cstddef>
#include <string>
#include <string_view>

namespace mirvalo {

template <std::size_t N> class ShortString {
public:
    static constexpr std::size_t kCapacity = N;

    ShortString() = default;
    ShortString(std::string_view s) { assign(s); }                     // NOLINT(google-explicit-constructor)
    ShortString(const char* s) { assign(std::string_view(s)); }        // NOLINT(google-explicit-constructor)
    ShortString(const std::string& s) { assign(std::string_view(s)); } // NOLINT(google-explicit-constructor)

    ShortString& operator=(std::string_view s) {
        assign(s);
        return *this;
    }
    ShortString& operator=(const char* s) {
        assign(std::string_view(s));
        return *this;
    }
    ShortString& operator=(const std::string& s) {
        assign(std::string_view(s));
        return *this;
    }

    void assign(std::string_view s) { s_.assign(s.substr(0, N)); }

    const std::string& str() const { return s_; }
    operator const std::string&() const { return s_; } // NOLINT(google-explicit-constructor)
    operator std::string_view() const { return s_; }   // NOLINT(google-explicit-constructor)
    const char* c_str() const { return s_.c_str(); }
    std::size_t size() const { return s_.size(); }
    std::size_t length() const { return s_.size(); }
    bool empty() const { return s_.empty(); }
    char operator[](std::size_t i) const { return s_[i]; }
    void clear() { s_.clear(); }

    friend bool operator==(const ShortString& a, const ShortString& b) { return a.s_ == b.s_; }
    friend bool operator==(const ShortString& a, std::string_view b) { return a.s_ == b; }
    friend bool operator==(const ShortString& a, const char* b) { return a.s_ == std::string_view(b); }

private:
    std::string s_;
};

} // namespace mirvalo
