// A PCG32 generator (64-bit linear congruential state, permuted 32-bit
// output): small, fast and statistically sound, and the same on every target.
#include "random.hpp"

#include "clock.hpp"

namespace platform {

namespace {

constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
constexpr std::uint64_t kIncrement = 1442695040888963407ULL;  // odd: full period
constexpr std::uint32_t kInitialSeed = 0;

constexpr std::uint64_t Step(std::uint64_t s) { return s * kMultiplier + kIncrement; }

constexpr std::uint64_t StateFromSeed(std::uint32_t seed) { return Step(Step(0) + seed); }

std::uint64_t g_state = StateFromSeed(kInitialSeed);
std::uint32_t g_seed = kInitialSeed;

std::uint32_t Next() {
    std::uint64_t old = g_state;
    g_state = Step(old);
    std::uint32_t xorshifted = static_cast<std::uint32_t>(((old >> 18) ^ old) >> 27);
    std::uint32_t rot = static_cast<std::uint32_t>(old >> 59);
    return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
}

}  // namespace

int Random(int n) {
    if (n <= 0) return 0;
    std::uint32_t range = static_cast<std::uint32_t>(n);
    // Draws below 2^32 mod n would favour the low values; they are redrawn.
    std::uint32_t threshold = static_cast<std::uint32_t>(0u - range) % range;
    for (;;) {
        std::uint32_t r = Next();
        if (r >= threshold) return static_cast<int>(r % range);
    }
}

void Randomize() { RandSeed(static_cast<std::uint32_t>(ClockUnixSeconds())); }

void RandSeed(std::uint32_t seed) {
    g_seed = seed;
    g_state = StateFromSeed(seed);
}

std::uint32_t RandSeedValue() { return g_seed; }

}  // namespace platform
