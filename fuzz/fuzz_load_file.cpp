// The picture loader's file path against the loader over memory: the fuzz
// bytes go to a file, which LoadAnsi reads in blocks of 16 KB; LoadAnsiData
// reads the same bytes from memory. Both images must be the same, byte for
// byte, from the same start (cells neither writes keep what they held).
//
// Most inputs are far shorter than a block, so the file is grown to about one
// block, in one of three ways chosen by the input itself, for the block edge to
// fall anywhere in a picture: the bytes after a run of CRs (which the loader
// passes over) of a length that puts the edge anywhere from a few hundred
// bytes before the fuzz bytes to a few hundred after them; the bytes repeated;
// or one of its bytes repeated in place (long parameters, long runs of the
// bytes 26 and 0 before a SAUCE record). Some files are the bytes alone.
//
// A file that cannot be read would end the process with the run-time error
// report; the file here is always readable, so a report is a fault.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "c_types.hpp"
#include "input_hash.hpp"
#include "plakardo.hpp"
#include "quiet_console.hpp"
#include "short_string.hpp"

namespace {

constexpr std::size_t kBlock = 16384;
constexpr std::size_t kAround = 300;  // how far the file's length strays from one block

std::string* path = nullptr;
int fd = -1;

void RemoveFile() {
    if (path) ::unlink(path->c_str());
}

void SetUpOnce() {
    static bool done = false;
    if (done) return;
    done = true;
    fuzz_support::QuietConsole();

    const char* dir = std::getenv("TMPDIR");
    std::string name = std::string(dir && *dir ? dir : "/tmp") + "/tessar_fuzz_load_XXXXXX";
    fd = ::mkstemp(name.data());
    if (fd < 0 || name.size() > 255) {
        std::perror("fuzz_load_file: no temporary file");
        std::abort();
    }
    path = new std::string(name);
    std::atexit(RemoveFile);
}

void WriteFile(std::string_view bytes) {
    if (::ftruncate(fd, 0) != 0) std::abort();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n <= 0) {
            std::perror("fuzz_load_file: write");
            std::abort();
        }
        done += static_cast<std::size_t>(n);
    }
}

std::string FileBytes(std::string_view in) {
    const std::uint64_t h = fuzz_support::InputHash(in);
    const std::size_t length = kBlock - kAround + (h >> 8) % (2 * kAround + 1);
    std::string file;
    switch (h % 4) {
        case 0: {
            // The edge lands at offset `edge` - kAround of the fuzz bytes,
            // from kAround CRs before them to kAround bytes past their end.
            const std::size_t edge = (h >> 24) % (in.size() + 2 * kAround + 1);
            file.assign(edge < kBlock + kAround ? kBlock + kAround - edge : 0, '\r');
            file += in;
            break;
        }
        case 1:
            if (in.empty()) break;
            while (file.size() < length) file += in;
            if (in.size() < length) file.resize(length);
            break;
        case 2: {
            file = in;
            if (in.empty() || in.size() >= length) break;
            const std::size_t at = (h >> 24) % in.size();
            file.insert(at, length - in.size(), in[at]);
            break;
        }
        default:
            file = in;
            break;
    }
    return file;
}

void Fill(c_types::TConsoleImageRec& img) {
    auto* b = reinterpret_cast<std::uint8_t*>(&img);
    for (std::size_t i = 0; i < sizeof img; ++i) b[i] = static_cast<std::uint8_t>(i * 7 + 0x5A);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SetUpOnce();
    const std::string file = FileBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    WriteFile(file);

    static c_types::TConsoleImageRec from_file;
    static c_types::TConsoleImageRec from_memory;
    Fill(from_file);
    Fill(from_memory);
    PLAKARDO::LoadAnsi(ShortString(std::string_view(*path)), from_file);
    int x = 0;
    int y = 0;
    PLAKARDO::LoadAnsiData(file, from_memory, &x, &y);
    if (x < 1 || x > c_types::kImageCols || y < 1 || y > c_types::kImageRows) std::abort();

    if (std::memcmp(&from_file, &from_memory, sizeof from_file) != 0) {
        const auto* a = reinterpret_cast<const std::uint8_t*>(&from_file);
        const auto* b = reinterpret_cast<const std::uint8_t*>(&from_memory);
        std::size_t i = 0;
        while (a[i] == b[i]) ++i;
        std::fprintf(stderr,
                     "fuzz_load_file: a file of %zu bytes loads otherwise than from memory: byte %zu "
                     "of the image is %u, from memory %u\n",
                     file.size(), i, a[i], b[i]);
        std::abort();
    }
    return 0;
}
