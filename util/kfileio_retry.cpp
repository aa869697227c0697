// The retrying file operations: one loop, seven wrappers.
#include "kfileio.hpp"
#include "sleep.hpp"

namespace kfileio {

// Each wrapper packs one platform call and its IOResult into a lambda, which the loop repeats
// while the code is 5 and tries remain. The last code stays here, so a caller that gets false must
// read it before the next operation overwrites it.
std::int32_t IOCode = 0;

void WaitMS(std::uint16_t MS) {
    if (MS > 0) platform::SleepMs(MS);
}

namespace detail {

bool RetryLoop(int (*attempt)(void*), void* context) {
    std::uint16_t count = 0;
    // Starting at 5 lets the first attempt run; a leftover 0 would skip the loop and report
    // success with nothing done.
    IOCode = 5;
    // Only "access denied" is worth another try: a file busy or locked by
    // someone else may come free; every other code is final.
    while (count < IORetries && IOCode == 5) {
        IOCode = attempt(context);
        ++count;
        // The wait also follows the last failed try, so a lasting 5 costs IORetries waits.
        if (IOCode == 5) WaitMS(IOWaitTime);
    }
    return IOCode == 0;
}

}  // namespace detail

bool IOReset(platform::File& F, std::uint16_t RecSize, std::uint8_t Mode) {
    // Set once for all tries and not restored on return.
    platform::FileMode = Mode;
    auto once = [&] {
        F.Reset(RecSize);
        return platform::IOResult();
    };
    return detail::Retry(once);
}

bool IOReWrite(platform::File& F, std::uint16_t RecSize, std::uint8_t Mode) {
    platform::FileMode = Mode;
    auto once = [&] {
        F.Rewrite(RecSize);
        return platform::IOResult();
    };
    return detail::Retry(once);
}

bool IOSeek(platform::File& F, std::int32_t FPos) {
    auto once = [&] {
        F.Seek(FPos);
        return platform::IOResult();
    };
    return detail::Retry(once);
}

bool IOBlockRead(platform::File& F, void* Rec, std::int32_t DSize, std::int32_t& Res) {
    auto once = [&] {
        F.BlockRead(Rec, DSize, &Res);
        return platform::IOResult();
    };
    return detail::Retry(once);
}

bool IOBlockWrite(platform::File& F, const void* Rec, std::int32_t DSize, std::int32_t& Res) {
    auto once = [&] {
        F.BlockWrite(Rec, DSize, &Res);
        return platform::IOResult();
    };
    return detail::Retry(once);
}

bool IORead(platform::File& F, void* Rec) {
    auto once = [&] {
        // No count is passed back here, unlike IOBlockRead, so only the code tells the outcome.
        F.BlockRead(Rec, 1);
        return platform::IOResult();
    };
    return detail::Retry(once);
}

bool IOWrite(platform::File& F, const void* Rec) {
    auto once = [&] {
        F.BlockWrite(Rec, 1);
        return platform::IOResult();
    };
    return detail::Retry(once);
}

}  // namespace kfileio
