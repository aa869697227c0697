// Cost of painting a whole screen image, with the terminal replaced by a
// port that only counts what it is given.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "c_output.hpp"
#include "c_types.hpp"
#include "kcrt.hpp"
#include "plakardo.hpp"
#include "term_port.hpp"

namespace {

class CountingPort final : public platform::NullPort {
public:
    long Write(const void* buf, std::size_t n) override {
        bytes += n;
        ++writes;
        return NullPort::Write(buf, n);
    }

    std::uint64_t bytes = 0;
    std::uint64_t writes = 0;
};

// Every cell changes the attribute, between the two attributes whose
// changes need the longest sequences (blink and bright set, then left).
c_types::TConsoleImageRec WorstCase() {
    c_types::TConsoleImageRec img{};
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 80; ++x)
            img.Data[y][x] = {static_cast<std::uint8_t>((y * 80 + x) % 2 ? 0x9E : 0x1E),
                              static_cast<char>('A' + x % 26)};
    return img;
}

// A small fixed generator so every run paints the same images.
struct Lcg {
    std::uint32_t s = 12345;
    int Next(int n) {
        s = s * 1103515245u + 12345u;
        return static_cast<int>((s >> 16) % static_cast<std::uint32_t>(n));
    }
};

// Every cell a new attribute drawn from all 256.
c_types::TConsoleImageRec RandomAttributes() {
    c_types::TConsoleImageRec img{};
    Lcg rng;
    int prev = -1;
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 80; ++x) {
            int a;
            do a = rng.Next(256);
            while (a == prev);
            prev = a;
            img.Data[y][x] = {static_cast<std::uint8_t>(a), static_cast<char>(0xB0 + rng.Next(4))};
        }
    return img;
}

// A synthetic stand-in for a drawn picture: runs of 4 to 12 cells in one
// attribute, mostly the usual text-mode colours without blink, block and
// shade characters mixed with text.
c_types::TConsoleImageRec Picture() {
    static const char kChars[] = "\xdb\xdb\xb2\xb1\xb0  \xdc\xdf\xdd\xde.:oO#";
    c_types::TConsoleImageRec img{};
    Lcg rng;
    int run = 0;
    std::uint8_t attr = 7;
    for (int y = 0; y < 25; ++y)
        for (int x = 0; x < 80; ++x) {
            if (run == 0) {
                run = 4 + rng.Next(9);
                int fg = rng.Next(16);
                int bg = rng.Next(4) == 0 ? rng.Next(8) : 0;
                attr = static_cast<std::uint8_t>(bg * 16 + fg);
            }
            --run;
            img.Data[y][x] = {attr, kChars[rng.Next(static_cast<int>(sizeof kChars) - 1)]};
        }
    return img;
}

void Repaint(benchmark::State& state, const c_types::TConsoleImageRec& img) {
    CountingPort port;
    platform::ScopedPort scope(port);
    c_output::TOutput* scr = new c_output::TOutput(true);
    scr->PutScreenImage(img);  // settle the attribute the repaints start from
    port.bytes = 0;
    port.writes = 0;
    for (auto _ : state) scr->PutScreenImage(img);
    state.counters["bytes_per_repaint"] =
        benchmark::Counter(static_cast<double>(port.bytes), benchmark::Counter::kAvgIterations);
    state.counters["writes_per_repaint"] =
        benchmark::Counter(static_cast<double>(port.writes), benchmark::Counter::kAvgIterations);
    delete scr;
}

// A drawn picture of tests/art, loaded as the player loads it.
c_types::TConsoleImageRec RealPicture(const char* name) {
    const char* env = std::getenv("TESSAR_ART_DIR");
    std::string dir = env ? env : TESSAR_ART_DIR;
    platform::NullPort port;
    platform::ScopedPort scope(port);
    c_output::TOutput* scr = new c_output::TOutput(true);
    kcrt::Screen = scr;  // an ESC "[2J" in the file clears through the facade
    c_types::TConsoleImageRec img{};
    PLAKARDO::LoadAnsi(ShortString(dir + "/" + name), img);
    kcrt::Screen = nullptr;
    delete scr;
    return img;
}

void BM_PutScreenImage_WorstCase(benchmark::State& state) { Repaint(state, WorstCase()); }
void BM_PutScreenImage_RealPicture(benchmark::State& state) {
    Repaint(state, RealPicture("pablodraw/us-pablo.ans"));
}
void BM_PutScreenImage_RandomAttributes(benchmark::State& state) { Repaint(state, RandomAttributes()); }
void BM_PutScreenImage_Picture(benchmark::State& state) { Repaint(state, Picture()); }

BENCHMARK(BM_PutScreenImage_WorstCase);
BENCHMARK(BM_PutScreenImage_RandomAttributes);
BENCHMARK(BM_PutScreenImage_Picture);
BENCHMARK(BM_PutScreenImage_RealPicture);

}  // namespace
