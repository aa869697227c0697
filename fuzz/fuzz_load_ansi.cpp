// The picture loader over arbitrary bytes: no crash, no write outside the
// cells (the sanitizers), and, checked here because a write that stays inside
// the record is invisible to them, the seven trailing bytes left alone and
// the writing position inside the image.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "c_types.hpp"
#include "plakardo.hpp"
#include "quiet_console.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz_support::QuietConsole();
    static c_types::TConsoleImageRec img;
    std::memset(&img, 0, sizeof img);
    constexpr std::uint8_t kMark = 0xA5;
    std::memset(&img.WhereX, kMark, 7);
    int x = 0;
    int y = 0;
    PLAKARDO::LoadAnsiData(std::string_view(reinterpret_cast<const char*>(data), size), img, &x, &y);
    if (x < 1 || x > c_types::kImageCols || y < 1 || y > c_types::kImageRows) std::abort();
    const std::uint8_t* tail = &img.WhereX;
    for (int i = 0; i < 7; ++i)
        if (tail[i] != kMark) std::abort();
    return 0;
}
