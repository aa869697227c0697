// The picture loader: a byte stream of 8-bit characters and ANSI control
// sequences turned into the cells of a screen image.
//
// Positions are kept as plain ints and brought into the image after every
// move (columns 1..80, rows 1..50), so no cell write can leave the image
// whatever the file holds. Parameters are still read as 8-bit values, as the
// files were drawn for.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "c_types.hpp"
#include "files.hpp"
#include "int_parse.hpp"
#include "kcrt.hpp"
#include "plakardo.hpp"
#include "run_error.hpp"

namespace PLAKARDO {

using c_types::TConsoleImageRec;

// ---- Word splitters -------------------------------------------------------

std::uint8_t StrWordCount(const ShortString& Str, char Ch) {
    const int n = Str.size();
    if (n == 0) return 0;
    int count = 0;
    if (Ch == ' ') {
        // Leading blanks are skipped; each later run of blanks counts once,
        // a trailing run included.
        int i = 0;
        while (i < n && Str[i] == ' ') ++i;
        if (i == n) return 0;
        count = 1;
        while (i < n) {
            if (Str[i] == ' ') {
                ++count;
                while (i < n && Str[i] == ' ') ++i;
            } else {
                ++i;
            }
        }
    } else {
        count = 1;
        for (int i = 0; i < n; ++i)
            if (Str[i] == Ch) ++count;
    }
    return static_cast<std::uint8_t>(count & 0xFF);
}

ShortString StrWordGet(std::uint8_t Num, const ShortString& Str, char Ch) {
    const int n = Str.size();
    int i = 0;
    if (Ch == ' ')
        while (i < n && Str[i] == ' ') ++i;
    if (Str.Pos(Ch, i + 1) == 0) return Ch == ' ' ? Str.Copy(i + 1, n) : Str;
    int want = Num == 0 ? 1 : Num;
    // Skip want - 1 separators (a run of blanks being one).
    for (int w = 1; w < want; ++w) {
        while (i < n && Str[i] != Ch) ++i;
        if (i == n) return ShortString();
        if (Ch == ' ')
            while (i < n && Str[i] == ' ') ++i;
        else
            ++i;
    }
    int start = i;
    while (i < n && Str[i] != Ch) ++i;
    return Str.Copy(start + 1, i - start);
}

namespace {

// PC colour of each ANSI colour number.
constexpr std::int32_t AnsiColors[8] = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr int kCols = 80;
constexpr int kRows = 50;

// The loader is built for size (-Os); its few per-byte helpers are inlined
// by hand, since a call per byte would halve its speed.
#define TESSAR_INLINE [[gnu::always_inline]] inline

TESSAR_INLINE int ClampX(int x) { return x < 1 ? 1 : (x > kCols ? kCols : x); }
TESSAR_INLINE int ClampY(int y) { return y < 1 ? 1 : (y > kRows ? kRows : y); }

// The bytes of `t` up to its first ";" (all of it when it has none).
TESSAR_INLINE std::string_view FirstWord(std::string_view t) {
    std::size_t i = 0;
    while (i < t.size() && t[i] != ';') ++i;
    return std::string_view(t.data(), i);
}

[[gnu::noinline]] bool ReadNumSlow(std::string_view t, std::int32_t& v) {
    return platform::ParseInt32(ShortString(t), &v);
}

// The number a parameter text spells; false (with 0) when it is empty or
// malformed. Plain short decimals, nearly every parameter of a real file, are
// read here; everything else goes through the full reader.
TESSAR_INLINE bool ReadNum(std::string_view t, std::int32_t& v) {
    if (t.empty()) {
        v = 0;
        return false;
    }
    if (t.size() <= 9) {
        std::int32_t r = 0;
        std::size_t i = 0;
        for (; i < t.size(); ++i) {
            unsigned d = static_cast<unsigned char>(t[i]) - '0';
            if (d > 9) break;
            r = r * 10 + static_cast<std::int32_t>(d);
        }
        if (i == t.size()) {
            v = r;
            return true;
        }
    }
    return ReadNumSlow(t, v);
}

// A parameter reduced to 8 bits, `dflt` for an empty or malformed text.
TESSAR_INLINE int Param(std::string_view t, int dflt) {
    std::int32_t v;
    if (!ReadNum(t, v)) return dflt;
    return static_cast<int>(static_cast<std::uint32_t>(v) & 0xFF);
}
// A parameter reduced to 8 bits, 0 for an empty or malformed text.
TESSAR_INLINE int Param0(std::string_view t) { return Param(t, 0); }

// The state of one load and its inner operations. The bytes come from
// [p, end); Refill (when set) supplies the next block.
class TLoader {
public:
    explicit TLoader(TConsoleImageRec& img) : Img(img) {}

    const std::uint8_t* p = nullptr;
    const std::uint8_t* end = nullptr;
    bool (*Refill)(void* ctx, const std::uint8_t*& p, const std::uint8_t*& end) = nullptr;
    void* RefillCtx = nullptr;

    void Run();
    int EndX() const { return FWhereX; }
    int EndY() const { return FWhereY; }

private:
    TConsoleImageRec& Img;
    int FWhereX = 1;
    int FWhereY = 1;
    std::uint8_t FTextAttr = 7;
    int SaveX = 1;
    int SaveY = 1;
    char LastCh = ' ';

    TESSAR_INLINE bool Next(std::uint8_t& b) {
        if (p == end && !(Refill && Refill(RefillCtx, p, end))) return false;
        b = *p++;
        return true;
    }

    // Primitives.
    TESSAR_INLINE void FWrite(char ch) {
        c_types::TCharInfo& cell = Img.Data[FWhereY - 1][FWhereX - 1];
        cell.Attributes = FTextAttr;
        cell.UnicodeChar = ch;
        if (++FWhereX > kCols) NewLine();
    }
    // Column 1 of the next row. Rows past the shown ones are kept, so a tall
    // picture's first rows stay as drawn; the last row takes all the rest.
    TESSAR_INLINE void NewLine() {
        FWhereX = 1;
        if (++FWhereY > kRows) FWhereY = kRows;
    }
    void FGotoXY(int XX, int YY) {
        FWhereX = ClampX(XX);
        FWhereY = ClampY(YY);
    }
    void ClrEOL() {
        for (int x = FWhereX; x <= kCols; ++x) {
            c_types::TCharInfo& cell = Img.Data[FWhereY - 1][x - 1];
            cell.Attributes = FTextAttr;
            cell.UnicodeChar = ' ';
        }
    }
    void FTextColor(std::int32_t CL) {
        FTextAttr = static_cast<std::uint8_t>((FTextAttr & 0xF0) | (CL & 0x0F));
    }
    void FTextBackground(std::int32_t CL) {
        FTextAttr = static_cast<std::uint8_t>(((FTextAttr & 0x0F) | (CL * 16)) & 0xFF);
    }
    void Blanks(int n) {
        for (int i = 0; i < n; ++i) FWrite(' ');
    }

    // One control sequence; false when the picture ended inside it.
    bool DoEsc();

    // The finals' operations, each on its parameter text.
    void InsertSpaces(std::string_view S) { Blanks(Param(FirstWord(S), 1)); }
    void CursorUp(std::string_view S) { FGotoXY(FWhereX, FWhereY - Param(S, 1)); }
    void CursorDown(std::string_view S) { FGotoXY(FWhereX, FWhereY + Param(S, 1)); }
    void CursorRight(std::string_view S) { FGotoXY(FWhereX + Param(S, 1), FWhereY); }
    void CursorLeft(std::string_view S) { FGotoXY(FWhereX - Param(S, 1), FWhereY); }
    void LinesDown(std::string_view S) { FGotoXY(1, FWhereY + Param(S, 1)); }
    void LinesUp(std::string_view S) { FGotoXY(1, FWhereY - Param(S, 1)); }
    void GotoCol(std::string_view S) { FGotoXY(Param(S, FWhereX), FWhereY); }
    void CursorMove(std::string_view S) {
        const std::size_t semi = FirstWord(S).size();
        if (semi == S.size()) {
            // A single parameter is the row; a missing one is 1.
            FGotoXY(1, Param(S, 1));
            return;
        }
        std::string_view rest(S.data() + semi + 1, S.size() - semi - 1);
        FGotoXY(Param0(FirstWord(rest)), Param0(std::string_view(S.data(), semi)));
    }
    void ClearLine(std::string_view S) {
        switch (Param0(FirstWord(S))) {
            case 0:
                Blanks(kCols - FWhereX + 1);
                break;
            case 1:
                Blanks(FWhereX);
                break;
            case 2:
                ClrEOL();
                FWhereX = 1;
                break;
            default:
                break;
        }
    }
    void EraseChars(std::string_view S) { Blanks(Param(FirstWord(S), 1)); }
    void RepeatLastChar(std::string_view S) {
        int n = Param(FirstWord(S), 1);
        for (int i = 0; i < n; ++i) FWrite(LastCh);
    }
    void GotoLine(std::string_view S) { FGotoXY(FWhereX, Param(FirstWord(S), 1)); }
    void AnsiColoring(std::string_view S);
};

void TLoader::Run() {
    std::uint8_t b;
    while (Next(b)) {
        if (b == 13) continue;
        if (b == 27) {
            if (!DoEsc()) return;
            continue;
        }
        if (b == 10) {
            NewLine();  // a line break: no cell, LastCh unchanged
            continue;
        }
        FWrite(static_cast<char>(b));
        LastCh = static_cast<char>(b);
    }
}

bool TLoader::DoEsc() {
    std::uint8_t b;
    if (!Next(b)) return false;  // the introducer, whatever it is
    char body[255];
    int len = 0;
    for (;;) {
        if (p == end && !(Refill && Refill(RefillCtx, p, end))) return false;
        // Scan what the block holds, up to the body's limit.
        const std::uint8_t* stop = end - p > 255 - len ? p + (255 - len) : end;
        while (p < stop) {
            b = *p++;
            body[len++] = static_cast<char>(b);
            if (b >= 0x40 && b <= 0x7E) goto ended;
        }
        if (len == 255) return true;  // 255 bytes without a final: no effect
    }
ended:
    const char C = body[len - 1];
    const std::string_view S(body, static_cast<std::size_t>(len - 1));
    switch (C) {
        case '@':
            InsertSpaces(S);
            break;
        case 'A':
            CursorUp(S);
            break;
        case 'B':
            CursorDown(S);
            break;
        case 'C':
            CursorRight(S);
            break;
        case 'D':
            CursorLeft(S);
            break;
        case 'E':
            LinesDown(S);
            break;
        case 'F':
            LinesUp(S);
            break;
        case 'G':
            GotoCol(S);
            break;
        case 'H':
        case 'f':
            CursorMove(S);
            break;
        case 'J': {
            // The whole value, not reduced: only 2 clears, and it clears the
            // terminal, not the image.
            std::int32_t v = 0;
            ReadNum(FirstWord(S), v);
            if (v == 2) kcrt::ClrScr();
            break;
        }
        case 'K':
            ClearLine(S);
            break;
        case 'X':
            EraseChars(S);
            break;
        case 'b':
            RepeatLastChar(S);
            break;
        case 'd':
            GotoLine(S);
            break;
        case 'm':
            AnsiColoring(S);
            break;
        case 's':
            SaveX = FWhereX;
            SaveY = FWhereY;
            break;
        case 'u':
            FWhereX = SaveX;
            FWhereY = SaveY;
            break;
        default:
            break;  // another final: no effect
    }
    return true;
}

// Every word of S in order: one more than its ";" (an empty S is one word).
void TLoader::AnsiColoring(std::string_view S) {
    for (std::size_t from = 0;;) {
        const std::string_view word = FirstWord(std::string_view(S.data() + from, S.size() - from));
        const int W = Param0(word);
        if (W == 0) {
            FTextAttr = 7;
        } else if (W == 1) {
            FTextAttr = static_cast<std::uint8_t>(FTextAttr | 8);
        } else if (W == 7) {
            FTextAttr = static_cast<std::uint8_t>(((FTextAttr & 0x70) >> 4) + ((FTextAttr & 7) << 4));
        } else if (W == 8) {
            FTextAttr = 0;
        } else if (W >= 30 && W <= 37) {
            std::int32_t bright = (FTextAttr & 0x0F) >= 8 ? 8 : 0;
            FTextColor((AnsiColors[W - 30] & 0xFF) + bright);
        } else if (W >= 40 && W <= 47) {
            FTextBackground(AnsiColors[W - 40] & 0xFF);
        }
        from += word.size();
        if (from == S.size()) return;
        ++from;  // past the ";"
    }
}

// ---- Where the picture ends -----------------------------------------------

// The picture is the first PictureEnd bytes of a file of n bytes: all of it,
// unless it ends with a SAUCE record, which is dropped together with its
// comment block and the run of bytes 26 and 0 before them. At(off) gives the
// byte at offset off (0 <= off < n).
template <class ByteAt>
std::int64_t PictureEnd(std::int64_t n, ByteAt&& At) {
    if (n < 128) return n;
    const std::int64_t rec = n - 128;
    static constexpr char kSauce[] = "SAUCE00";
    for (int i = 0; i < 7; ++i)
        if (At(rec + i) != static_cast<std::uint8_t>(kSauce[i])) return n;
    std::int64_t e = rec;
    const int c = At(rec + 104);
    const std::int64_t block = 5 + 64 * static_cast<std::int64_t>(c);
    if (c > 0 && e >= block) {
        static constexpr char kComnt[] = "COMNT";
        bool comment = true;
        for (int i = 0; i < 5 && comment; ++i)
            comment = At(e - block + i) == static_cast<std::uint8_t>(kComnt[i]);
        if (comment) e -= block;
    }
    while (e > 0) {
        std::uint8_t b = At(e - 1);
        if (b != 26 && b != 0) break;
        --e;
    }
    return e;
}

// ---- The picture file -----------------------------------------------------

// A picture file read in blocks: one read call per block, never per byte.
// The first block read is the file's end (where a SAUCE record would be); a
// file that fits in one block is never read twice. A pipe, FIFO or device
// has no size to look at the end of: it is read whole first, up to a limit,
// since a device such as /dev/zero never ends.
class TPictureFile {
public:
    static constexpr std::int32_t kBlock = 16384;
    static constexpr std::int32_t kMaxStream = 64 << 20;

    explicit TPictureFile(const ShortString& name) {
        F.Assign(name);
        // Pictures are only read: open them read-only whatever the
        // process-wide mode says, and leave that mode as it was. The open
        // does not wait for a FIFO's writer.
        F.ResetWith(1, 0);
        platform::CheckIO();
        Regular = F.IsRegular();
        platform::CheckIO();
        if (!Regular) return;
        Size = F.FileSize();
        platform::CheckIO();
    }

    bool Regular = false;

    // All a stream holds, up to its end of data or kMaxStream bytes.
    std::vector<std::uint8_t> ReadStream() {
        std::vector<std::uint8_t> data;
        std::size_t len = 0;
        for (std::size_t want = kBlock; len < kMaxStream;
             want = std::min<std::size_t>(2 * want, kMaxStream)) {
            data.resize(want);
            std::int32_t got = 0;
            F.BlockRead(data.data() + len, static_cast<std::int32_t>(want - len), &got);
            platform::CheckIO();
            len += static_cast<std::size_t>(got);
            if (len < want) break;  // end of data
        }
        data.resize(len);
        return data;
    }

    void Close() {
        F.Close();
        platform::CheckIO();
    }

    std::int64_t Size = 0;

    std::uint8_t At(std::int64_t off) {
        if (off < WinStart || off >= WinStart + WinLen) LoadWindow(off);
        if (off >= WinStart + WinLen) return 0;  // the file shrank meanwhile
        return Buf[off - WinStart];
    }

    // Points the loader at the first `e` bytes.
    void Stream(TLoader& loader, std::int64_t e) {
        if (WinStart == 0 && WinLen >= e) {
            loader.p = Buf;
            loader.end = Buf + e;
            return;
        }
        F.Seek(0);
        platform::CheckIO();
        Remaining = e;
        loader.Refill = &TPictureFile::RefillThunk;
        loader.RefillCtx = this;
    }

private:
    platform::File F;
    std::uint8_t Buf[kBlock];
    std::int64_t WinStart = 0;
    std::int64_t WinLen = 0;
    std::int64_t Remaining = 0;

    // Reads a block around `off`: the file's last block when `off` lies in
    // it, so the record and the bytes it is checked by all come from one
    // read; otherwise half a block either side, for the scan backwards over
    // a long padding.
    void LoadWindow(std::int64_t off) {
        std::int64_t start = off - kBlock / 2;
        if (start > Size - kBlock) start = Size - kBlock;
        if (start < 0) start = 0;
        std::int64_t want = Size - start;
        if (want > kBlock) want = kBlock;
        F.Seek(start);
        platform::CheckIO();
        std::int32_t got = 0;
        F.BlockRead(Buf, static_cast<std::int32_t>(want), &got);
        platform::CheckIO();
        WinStart = start;
        WinLen = got;
    }

    static bool RefillThunk(void* ctx, const std::uint8_t*& p, const std::uint8_t*& end) {
        return static_cast<TPictureFile*>(ctx)->RefillBlock(p, end);
    }
    bool RefillBlock(const std::uint8_t*& p, const std::uint8_t*& end) {
        if (Remaining <= 0) return false;
        const std::int32_t want = Remaining < kBlock ? static_cast<std::int32_t>(Remaining) : kBlock;
        std::int32_t got = 0;
        F.BlockRead(Buf, want, &got);
        platform::CheckIO();
        WinStart = -1;
        WinLen = 0;
        if (got <= 0) {
            Remaining = 0;  // the file shrank meanwhile: the picture ends here
            return false;
        }
        Remaining -= got;
        p = Buf;
        end = Buf + got;
        return true;
    }
};

// Loads the picture held by `n` bytes in memory.
void LoadBytes(TLoader& loader, const std::uint8_t* bytes, std::int64_t n) {
    loader.p = bytes;
    loader.end = bytes + PictureEnd(n, [&](std::int64_t off) { return bytes[off]; });
    loader.Run();
}

}  // namespace

void LoadAnsi(const ShortString& FN, TConsoleImageRec& Img) {
    TPictureFile file(FN);
    TLoader loader(Img);
    if (file.Regular) {
        const std::int64_t e = PictureEnd(file.Size, [&](std::int64_t off) { return file.At(off); });
        if (e > 0) file.Stream(loader, e);
        loader.Run();
    } else {
        const std::vector<std::uint8_t> data = file.ReadStream();
        LoadBytes(loader, data.data(), static_cast<std::int64_t>(data.size()));
    }
    file.Close();
}

void LoadAnsiData(std::string_view Data, TConsoleImageRec& Img, int* EndX, int* EndY) {
    TLoader loader(Img);
    LoadBytes(loader, reinterpret_cast<const std::uint8_t*>(Data.data()),
              static_cast<std::int64_t>(Data.size()));
    if (EndX) *EndX = loader.EndX();
    if (EndY) *EndY = loader.EndY();
}

}  // namespace PLAKARDO
