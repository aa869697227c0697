// Speed of the picture loader: the large real picture of tests/art and a
// generated 8 MB picture, each read from its file and from memory.
//
// The art directory is taken from TESSAR_ART_DIR in the environment, else the
// project's tests/art.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "c_output.hpp"
#include "c_types.hpp"
#include "kcrt.hpp"
#include "plakardo.hpp"
#include "term_port.hpp"

namespace {

// A terminal that takes every byte (an ESC "[2J" in a picture clears it).
void Console() {
    // The statics are built on the first call and stay for the rest of the process. The port must
    // be in place before the screen is made, because the TOutput constructor already sets raw mode
    // and clears the screen through platform::Port().
    static platform::NullPort port;
    static platform::ScopedPort scoped(port);
    if (!kcrt::Screen) kcrt::Screen = new c_output::TOutput(true);
}

std::string ArtDir() {
    if (const char* env = std::getenv("TESSAR_ART_DIR")) return env;
    return TESSAR_ART_DIR;
}

// Gives an empty string when the file cannot be opened; LoadFile takes that as its sign of
// failure.
std::string ReadAll(const std::string& path) {
    std::string data;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) data.append(buf, n);
        std::fclose(f);
    }
    return data;
}

// A picture like the large real ones: rows placed by cursor moves, runs of
// blocks and text in changing colours, saved and restored positions.
std::string Generated(std::size_t size) {
    std::string out;
    std::uint32_t s = 7;
    auto next = [&](int n) {
        // The multiplication wraps modulo 2^32 and only the upper 16 bits are used, as the low
        // bits of such a generator repeat quickly. From the seed 7 the first step leaves 52332 in
        // the upper half, so next(25) would give 7. The fixed seed makes every call produce the
        // same bytes.
        s = s * 1103515245u + 12345u;
        return static_cast<int>((s >> 16) % static_cast<std::uint32_t>(n));
    };
    // The size is tested only between rows, so the result may run past the target by part of a row
    // but is never shorter.
    while (out.size() < size) {
        out += "\x1b[" + std::to_string(next(25) + 1) + ";" + std::to_string(next(40) + 1) + "H";
        for (int run = 0; run < 6; ++run) {
            out += "\x1b[" + std::string(next(2) ? "1;" : "0;") + std::to_string(30 + next(8)) + ";" +
                   std::to_string(40 + next(8)) + "m";
            int len = next(12) + 1;
            // About two characters in three are 0xD8 to 0xDB, the others lower-case letters.
            for (int i = 0; i < len; ++i) out += static_cast<char>(next(3) ? 0xDB - next(4) : 'a' + next(26));
            if (next(4) == 0) out += "\x1b[" + std::to_string(next(5) + 1) + "C";
        }
        // The move up two rows is undone by the restore, so only the parser's work grows.
        if (next(8) == 0) out += "\x1b[s\x1b[2A\x1b[u";
        out += "\r\n";
    }
    return out;
}

// Owns a temporary file for its lifetime. The path stays empty when the file cannot be created,
// and LoadFile then skips the benchmark.
class PictureFile {
public:
    explicit PictureFile(const std::string& bytes) {
        // mkstemp writes the chosen name over the X's, so this must be a writable array.
        char name[] = "/tmp/tessar_bench_XXXXXX";
        int fd = ::mkstemp(name);
        if (fd >= 0) {
            std::size_t done = 0;
            while (done < bytes.size()) {
                // A write may take fewer bytes than asked, so the loop goes on from what was
                // accepted.
                ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
                if (n <= 0) break;
                done += static_cast<std::size_t>(n);
            }
            ::close(fd);
            path = name;
        }
    }
    ~PictureFile() {
        if (!path.empty()) ::unlink(path.c_str());
    }
    std::string path;
};

void LoadFile(benchmark::State& state, const std::string& path) {
    Console();
    // Read outside the timed loop, to prove the file readable and to learn its size for the
    // throughput figure.
    const std::string data = ReadAll(path);
    if (data.empty()) {
        state.SkipWithError(("cannot read " + path).c_str());
        return;
    }
    const ShortString name{std::string_view(path)};
    static c_types::TConsoleImageRec img;
    for (auto _ : state) {
        PLAKARDO::LoadAnsi(name, img);
        benchmark::DoNotOptimize(img);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(data.size()));
}

void LoadMemory(benchmark::State& state, const std::string& data) {
    Console();
    static c_types::TConsoleImageRec img;
    for (auto _ : state) {
        PLAKARDO::LoadAnsiData(data, img);
        benchmark::DoNotOptimize(img);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(data.size()));
}

void BM_LoadAnsi_JDBUTT(benchmark::State& state) { LoadFile(state, ArtDir() + "/pablodraw/JD-BUTT.ans"); }
BENCHMARK(BM_LoadAnsi_JDBUTT)->Unit(benchmark::kMillisecond);

void BM_LoadAnsiData_JDBUTT(benchmark::State& state) {
    LoadMemory(state, ReadAll(ArtDir() + "/pablodraw/JD-BUTT.ans"));
}
BENCHMARK(BM_LoadAnsiData_JDBUTT)->Unit(benchmark::kMillisecond);

void BM_LoadAnsi_Generated8MB(benchmark::State& state) {
    // The library may call this function several times while it settles the iteration count; being
    // static, the file is generated once and removed at exit.
    static PictureFile file(Generated(8u << 20));
    LoadFile(state, file.path);
}
BENCHMARK(BM_LoadAnsi_Generated8MB)->Unit(benchmark::kMillisecond);

void BM_LoadAnsiData_Generated8MB(benchmark::State& state) { LoadMemory(state, Generated(8u << 20)); }
BENCHMARK(BM_LoadAnsiData_Generated8MB)->Unit(benchmark::kMillisecond);

}  // namespace
