// ShortString: the text value every unit works in. A length byte and 255
// bytes of storage, no heap, trivially copyable. Every assignment, append and
// insert cuts at 255 bytes, so "a longer result keeps its first 255 bytes"
// holds everywhere by construction. Byte 0 is ordinary data.
//
// Positions in the helpers named like the classic text routines (Pos, Copy,
// Delete, Insert) are 1-based, 0 meaning "not found"; operator[] is 0-based.
#pragma once

#include <cassert>
#include <compare>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

class ShortString {
public:
    static constexpr int kMax = 255;

    constexpr ShortString() = default;
    explicit ShortString(std::string_view s) { Assign(s); }
    // One character repeated: handy for one-byte texts ("a" built from a char).
    explicit ShortString(char c) : len_(1) { data_[0] = c; }

    int size() const { return len_; }
    bool empty() const { return len_ == 0; }
    const char* data() const { return data_; }
    char* data() { return data_; }
    std::string_view view() const { return {data_, len_}; }
    explicit operator std::string_view() const { return view(); }
    std::string str() const { return std::string(data_, len_); }

    // 0-based access; storage is always 255 bytes, so any index below kMax
    // stays inside the object even past the current length.
    char operator[](int i) const {
        assert(i >= 0 && i < kMax);
        return data_[i];
    }
    char& operator[](int i) {
        assert(i >= 0 && i < kMax);
        return data_[i];
    }
    // The byte as unsigned value, 0-based.
    std::uint8_t Byte(int i) const { return static_cast<std::uint8_t>((*this)[i]); }
    char front() const { return data_[0]; }
    char back() const { return len_ ? data_[len_ - 1] : '\0'; }

    void Assign(std::string_view s) {
        len_ = static_cast<std::uint8_t>(s.size() > kMax ? kMax : s.size());
        if (len_) std::memmove(data_, s.data(), len_);
    }
    void clear() { len_ = 0; }
    // New bytes (when growing) are zero.
    void SetLength(int n) {
        if (n < 0) n = 0;
        if (n > kMax) n = kMax;
        if (n > len_) std::memset(data_ + len_, 0, static_cast<std::size_t>(n - len_));
        len_ = static_cast<std::uint8_t>(n);
    }

    ShortString& Append(char c) {
        if (len_ < kMax) data_[len_++] = c;
        return *this;
    }
    ShortString& Append(std::string_view s) {
        std::size_t room = static_cast<std::size_t>(kMax - len_);
        std::size_t n = s.size() < room ? s.size() : room;
        if (n) std::memmove(data_ + len_, s.data(), n);
        len_ = static_cast<std::uint8_t>(len_ + n);
        return *this;
    }
    ShortString& Append(const ShortString& s) { return Append(s.view()); }
    ShortString& operator+=(char c) { return Append(c); }
    ShortString& operator+=(std::string_view s) { return Append(s); }
    ShortString& operator+=(const ShortString& s) { return Append(s.view()); }

    // 1-based position of the first occurrence of `sub` at or after `from`;
    // 0 when absent or when `sub` is empty.
    int Pos(std::string_view sub, int from = 1) const {
        if (sub.empty() || from < 1 || from > len_) return 0;
        std::size_t at = view().find(sub, static_cast<std::size_t>(from - 1));
        return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
    }
    int Pos(const ShortString& sub, int from = 1) const { return Pos(sub.view(), from); }
    int Pos(char c, int from = 1) const { return Pos(std::string_view(&c, 1), from); }

    // Up to `count` bytes from 1-based `index`; an index below 1 counts as 1,
    // one past the end (or a count <= 0) gives the empty text.
    ShortString Copy(int index, int count) const {
        if (index < 1) index = 1;
        ShortString r;
        if (index > len_ || count <= 0) return r;
        int avail = len_ - index + 1;
        r.Assign(
            std::string_view(data_ + index - 1, static_cast<std::size_t>(count < avail ? count : avail)));
        return r;
    }
    // Removes up to `count` bytes from 1-based `index`; out of range does nothing.
    void Delete(int index, int count) {
        if (index < 1 || index > len_ || count <= 0) return;
        int avail = len_ - index + 1;
        if (count > avail) count = avail;
        std::memmove(data_ + index - 1, data_ + index - 1 + count,
                     static_cast<std::size_t>(len_ - (index - 1) - count));
        len_ = static_cast<std::uint8_t>(len_ - count);
    }
    // Inserts `s` before 1-based `index` (below 1 counts as 1, past the end
    // appends); the result is cut at 255, losing bytes from its end.
    void Insert(std::string_view s, int index) {
        if (s.empty()) return;
        if (index < 1) index = 1;
        if (index > len_ + 1) index = len_ + 1;
        char buf[2 * kMax];
        std::size_t head = static_cast<std::size_t>(index - 1);
        std::memcpy(buf, data_, head);
        std::size_t n = s.size() < kMax ? s.size() : kMax;
        std::memcpy(buf + head, s.data(), n);
        std::memcpy(buf + head + n, data_ + head, len_ - head);
        Assign(std::string_view(buf, head + n + (len_ - head)));
    }
    void Insert(const ShortString& s, int index) { Insert(s.view(), index); }

    friend bool operator==(const ShortString& a, const ShortString& b) { return a.view() == b.view(); }
    friend bool operator==(const ShortString& a, std::string_view b) { return a.view() == b; }
    // Byte order: bytes compare as unsigned values, a prefix sorts first.
    friend std::strong_ordering operator<=>(const ShortString& a, const ShortString& b) {
        int n = a.len_ < b.len_ ? a.len_ : b.len_;
        int c = n ? std::memcmp(a.data_, b.data_, static_cast<std::size_t>(n)) : 0;
        if (c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
        return a.len_ <=> b.len_;
    }

    friend ShortString operator+(ShortString a, const ShortString& b) { return a.Append(b.view()); }
    friend ShortString operator+(ShortString a, std::string_view b) { return a.Append(b); }
    friend ShortString operator+(ShortString a, char c) { return a.Append(c); }
    friend ShortString operator+(char c, const ShortString& b) {
        ShortString r(c);
        return r.Append(b.view());
    }

private:
    std::uint8_t len_ = 0;
    char data_[kMax] = {};
};

static_assert(sizeof(ShortString) == 256);

inline ShortString operator""_ss(const char* s, std::size_t n) { return ShortString(std::string_view(s, n)); }
