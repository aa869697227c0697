// A hash of a fuzz input, from which a fuzzer derives the choices it makes
// about that input (how to grow it, how to split it), so that each input is
// always run the same way.
#pragma once

#include <cstdint>
#include <string_view>

namespace fuzz_support {

inline std::uint64_t InputHash(std::string_view d) {
    std::uint64_t h = 1469598103934665603ULL;
    for (char c : d) h = (h ^ static_cast<std::uint8_t>(c)) * 1099511628211ULL;
    return (h ^ d.size()) * 0x9E3779B97F4A7C15ULL;
}

}  // namespace fuzz_support
