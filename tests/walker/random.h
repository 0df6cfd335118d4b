#pragma once
// The walk's one source of choices: a walk is replayed by its seed.
#include <cstdint>
#include <random>

namespace walker {

class Random {
public:
    explicit Random(uint64_t seed) : gen_(seed) {}
    // 0 .. n-1 (0 when n is 0).
    int Below(int n) { return n <= 0 ? 0 : int(std::uniform_int_distribution<int>(0, n - 1)(gen_)); }
    int Between(int low, int high) { return low + Below(high - low + 1); }
    bool Percent(int p) { return Below(100) < p; }

private:
    std::mt19937_64 gen_;
};

} // namespace walker
