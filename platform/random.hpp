// Pseudo-random numbers. The initial seed is fixed, so the draws repeat from
// one run to the next until Randomize reseeds from the clock.
#pragma once

#include <cstdint>

namespace platform {

// A whole number from 0 to n - 1, drawn uniformly; 0 when n <= 0.
int Random(int n);
// Reseeds from the clock's Unix time in whole seconds.
void Randomize();
// Sets the seed (tests and Randomize).
void RandSeed(std::uint32_t seed);
std::uint32_t RandSeedValue();

}  // namespace platform
