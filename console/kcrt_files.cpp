// The facade's file routines: theme files, text-file append, file parameters.
#include <cstdint>

#include "files.hpp"
#include "kcrt.hpp"
#include "process.hpp"

namespace kcrt {

bool LoadTheme(TConTheme& Th, const ShortString& FN) {
    platform::File f;
    f.Assign(FN);
    // Reading is all a theme needs: a file that may only be read loads too.
    f.ResetWith(1, 0);
    if (platform::IOResult() != 0) return false;

    // Read apart, so that a short file leaves the caller's theme as it was.
    TConTheme read{};
    std::int32_t got = 0;
    f.BlockRead(&read, sizeof read, &got);
    const bool whole = platform::IOResult() == 0 && got == static_cast<std::int32_t>(sizeof read);
    f.Close();
    platform::IOResult();  // nothing was written through it: its close loses nothing
    if (!whole) return false;
    Th = read;
    return true;
}

bool SaveTheme(const TConTheme& Th, const ShortString& FN) {
    platform::File f;
    f.Assign(FN);
    f.Rewrite(1);
    if (platform::IOResult() != 0) return false;
    // A failing write or close answers False too; by then the old file has
    // already been truncated and is left empty or short.
    f.BlockWrite(&Th, sizeof Th);
    f.Close();
    return platform::IOResult() == 0;
}

void AppendText(const ShortString& FileName, const ShortString& S) {
    // One open that appends and creates a missing file: an existing file is
    // never truncated, and a failure (no directory, no permission) leaves it
    // as it was. The code is taken here so that it cannot surface at some
    // later, unrelated check.
    platform::AppendLine(FileName, S);
    platform::IOResult();
}

std::uint8_t FirstFileParam(std::uint8_t Ind) {
    const int count = platform::ParamCount();
    if (count == 0 || Ind > count) return 0;
    const int last = count < 255 ? count : 255;
    // The last parameter is examined too, also when the search starts there.
    for (int i = Ind; i <= last; ++i) {
        if (platform::CanOpenFile(platform::ParamStr(i))) return static_cast<std::uint8_t>(i);
    }
    return 0;
}

}  // namespace kcrt
