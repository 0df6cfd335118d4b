#pragma once
// Reads a fuzzer's bytes as a sequence of choices; past the end every read gives zeros, so
// any input is a whole run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <string>
#include <vector>

namespace fuzz {

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return at_ >= size_; }
    size_t left() const { return size_ - at_; }
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    bool flag() { return byte() & 1; }
    uint16_t word() { return uint16_t(byte() | byte() << 8); }
    uint32_t dword() { return uint32_t(word()) | uint32_t(word()) << 16; }
    // A value from 0 to count - 1.
    int below(int count) { return count > 0 ? int(word() % unsigned(count)) : 0; }
    double real()
    {
        uint64_t bits = uint64_t(dword()) | uint64_t(dword()) << 32;
        double value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    // Up to max bytes, as many as the next byte says.
    std::vector<uint8_t> bytes(size_t max)
    {
        size_t n = std::min<size_t>(byte(), max);
        n = std::min(n, left());
        std::vector<uint8_t> out(data_ + at_, data_ + at_ + n);
        at_ += n;
        return out;
    }
    std::string text(size_t max)
    {
        const std::vector<uint8_t> b = bytes(max);
        return std::string(b.begin(), b.end());
    }
    // Everything not read yet.
    std::string rest()
    {
        std::string out(reinterpret_cast<const char*>(data_ + at_), left());
        at_ = size_;
        return out;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// A finding the sanitizers cannot see (a wrong result): the fuzzer reports it as a crash.
[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "fuzz check failed: %s\n", what);
    __builtin_trap();
}

inline void check(bool ok, const char* what)
{
    if (!ok)
        fail(what);
}

} // namespace fuzz
