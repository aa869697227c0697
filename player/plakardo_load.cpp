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

using c_types::kImageCols;
using c_types::kImageRows;

// The per-byte and per-sequence helpers are inlined by hand: a call for each
// would halve the loader's speed, and builds for size would not inline them.
#define TESSAR_INLINE [[gnu::always_inline]] inline

TESSAR_INLINE int ClampX(int x) { return x < 1 ? 1 : (x > kImageCols ? kImageCols : x); }
TESSAR_INLINE int ClampY(int y) { return y < 1 ? 1 : (y > kImageRows ? kImageRows : y); }
TESSAR_INLINE int Low8(std::int32_t v) { return static_cast<int>(static_cast<std::uint32_t>(v) & 0xFF); }

// The bytes that end a run of plain characters: LF, CR and ESC.
TESSAR_INLINE bool EndsRun(std::uint8_t b) {
    constexpr std::uint32_t kMask = (1u << 10) | (1u << 13) | (1u << 27);
    return b <= 27 && ((kMask >> b) & 1) != 0;
}

// A byte that ends a sequence's body.
TESSAR_INLINE bool IsFinal(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }

// The number a text spells; false (with 0) when it is empty or malformed.
bool ReadNum(std::string_view t, std::int32_t& v) { return platform::ParseInt32(ShortString(t), &v); }

// The numbers of one sequence's parameter text, its words being cut at ";".
struct TParams {
    // Set by the reading of each sequence.
    int Count;               // words: one more than the ";" of the text
    std::int32_t Word[256];  // each word's number, 0 when empty or malformed
    bool FirstValid;         // word 1 is a number
    bool WholeValid;         // the whole text is a number (with a ";" in it)
    std::int32_t Whole;

    // Word 1 reduced to 8 bits, `dflt` when it is no number.
    TESSAR_INLINE int First(int dflt) const { return FirstValid ? Low8(Word[0]) : dflt; }
    // The whole text reduced to 8 bits, `dflt` when it is no number.
    TESSAR_INLINE int All(int dflt) const {
        if (Count == 1) return First(dflt);
        return WholeValid ? Low8(Whole) : dflt;
    }

    // Any text: each word through the full number reader.
    void Read(std::string_view S) {
        Count = 0;
        WholeValid = false;
        for (std::size_t from = 0;;) {
            std::size_t to = from;
            while (to < S.size() && S[to] != ';') ++to;
            const bool ok = ReadNum(S.substr(from, to - from), Word[Count]);
            if (Count++ == 0) FirstValid = ok;
            if (to == S.size()) break;
            from = to + 1;
        }
        if (Count > 1) WholeValid = ReadNum(S, Whole);
    }
};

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

    TESSAR_INLINE bool NextBlock() { return p != end || (Refill && Refill(RefillCtx, p, end)); }

    // Primitives.
    TESSAR_INLINE void FWrite(char ch) {
        c_types::TCharInfo& cell = Img.Data[FWhereY - 1][FWhereX - 1];
        cell.Attributes = FTextAttr;
        cell.UnicodeChar = ch;
        if (++FWhereX > kImageCols) NewLine();
    }
    // Column 1 of the next row. Rows past the shown ones are kept, so a tall
    // picture's first rows stay as drawn; the last row takes all the rest.
    TESSAR_INLINE void NewLine() {
        FWhereX = 1;
        if (++FWhereY > kImageRows) FWhereY = kImageRows;
    }
    TESSAR_INLINE void FGotoXY(int XX, int YY) {
        FWhereX = ClampX(XX);
        FWhereY = ClampY(YY);
    }
    void ClrEOL() {
        for (int x = FWhereX; x <= kImageCols; ++x) {
            c_types::TCharInfo& cell = Img.Data[FWhereY - 1][x - 1];
            cell.Attributes = FTextAttr;
            cell.UnicodeChar = ' ';
        }
    }
    // The colour primitives, on an attribute kept out of the member while a
    // sequence's words are carried out.
    static std::uint8_t FTextColor(std::uint8_t attr, std::int32_t CL) {
        return static_cast<std::uint8_t>((attr & 0xF0) | (CL & 0x0F));
    }
    static std::uint8_t FTextBackground(std::uint8_t attr, std::int32_t CL) {
        return static_cast<std::uint8_t>(((attr & 0x0F) | (CL * 16)) & 0xFF);
    }
    void Blanks(int n) {
        for (int i = 0; i < n; ++i) FWrite(' ');
    }

    // The plain characters from p on, up to the next LF, CR or ESC or the
    // block's end.
    void StoreRun();
    // One control sequence; false when the picture ended inside it.
    bool DoEsc();
    bool DoEscAcrossBlocks(const std::uint8_t* body, std::size_t len);
    TESSAR_INLINE void Carry(char C, const TParams& S);

    // The finals' operations, each on the numbers of its parameter text.
    void InsertSpaces(const TParams& S) { Blanks(S.First(1)); }
    void CursorUp(const TParams& S) { FGotoXY(FWhereX, FWhereY - S.All(1)); }
    void CursorDown(const TParams& S) { FGotoXY(FWhereX, FWhereY + S.All(1)); }
    void CursorRight(const TParams& S) { FGotoXY(FWhereX + S.All(1), FWhereY); }
    void CursorLeft(const TParams& S) { FGotoXY(FWhereX - S.All(1), FWhereY); }
    void LinesDown(const TParams& S) { FGotoXY(1, FWhereY + S.All(1)); }
    void LinesUp(const TParams& S) { FGotoXY(1, FWhereY - S.All(1)); }
    void GotoCol(const TParams& S) { FGotoXY(S.All(FWhereX), FWhereY); }
    void CursorMove(const TParams& S) {
        if (S.Count == 1) {
            // A single parameter is the row; a missing one is 1.
            FGotoXY(1, S.First(1));
            return;
        }
        FGotoXY(Low8(S.Word[1]), Low8(S.Word[0]));
    }
    void ClearLine(const TParams& S) {
        switch (Low8(S.Word[0])) {
            case 0:
                Blanks(kImageCols - FWhereX + 1);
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
    void EraseChars(const TParams& S) { Blanks(S.First(1)); }
    void RepeatLastChar(const TParams& S) {
        const int n = S.First(1);
        for (int i = 0; i < n; ++i) FWrite(LastCh);
    }
    void GotoLine(const TParams& S) { FGotoXY(FWhereX, S.First(1)); }
    TESSAR_INLINE void AnsiColoring(const TParams& S);
};

void TLoader::Run() {
    while (NextBlock()) {
        if (!EndsRun(*p)) {
            StoreRun();
            if (p == end) continue;
        }
        const std::uint8_t b = *p++;
        if (b == 27) {
            if (!DoEsc()) return;
        } else if (b == 10) {
            NewLine();  // a line break: no cell, LastCh unchanged
        }               // CR: skipped
    }
}

// Row by row, from locals: a cell write may alias any byte, so members kept
// in the loop would be reloaded after every cell.
void TLoader::StoreRun() {
    const std::uint8_t* s = p;
    const std::uint8_t* const e = end;
    const std::uint8_t attr = FTextAttr;
    int x = FWhereX;
    int y = FWhereY;
    for (;;) {
        c_types::TCharInfo* const row = &Img.Data[y - 1][0];
        c_types::TCharInfo* c = row + (x - 1);
        const std::uint8_t* const stop = e - s > kImageCols + 1 - x ? s + (kImageCols + 1 - x) : e;
        while (s != stop && !EndsRun(*s)) *c++ = c_types::TCharInfo{attr, static_cast<char>(*s++)};
        x = static_cast<int>(c - row) + 1;
        if (x > kImageCols) {
            x = 1;
            if (++y > kImageRows) y = kImageRows;
        }
        if (s != stop || s == e) break;
    }
    LastCh = static_cast<char>(s[-1]);
    p = s;
    FWhereX = x;
    FWhereY = y;
}

// A body of digits and ";" only, nearly every one of a real file, has its
// numbers read as it is scanned; any other body is read again by the full
// reader. Far from the block's end the introducer and the longest body are
// known to be there; a body that the block ends before its final is copied
// across.
TESSAR_INLINE bool TLoader::DoEsc() {
    const std::uint8_t* lim;
    if (end - p > 255) {
        ++p;  // the introducer, whatever it is
        lim = p + 255;
    } else {
        if (!NextBlock()) return false;
        ++p;
        if (!NextBlock()) return false;
        lim = end - p > 255 ? p + 255 : end;
    }
    const std::uint8_t* const body = p;
    TParams S;
    std::int32_t* const words = S.Word;  // a local count: the stores could alias a member
    int count = 0;
    bool plain = true;  // only digits and ";", no word above 9 digits
    const std::uint8_t* q = body;
    for (;;) {
        const std::uint8_t* const word = q;
        std::uint32_t v = 0;
        for (unsigned d; q != lim && (d = *q - unsigned{'0'}) <= 9; ++q) v = v * 10 + d;
        words[count++] = static_cast<std::int32_t>(v);
        plain &= q - word <= 9;
        if (q == lim || *q != ';') break;
        ++q;
    }
    if (q != lim && !IsFinal(*q)) {
        plain = false;
        while (q != lim && !IsFinal(*q)) ++q;
    }
    const std::size_t len = static_cast<std::size_t>(q - body);
    if (q == lim) {
        if (len == 255) {
            p = q;
            return true;  // 255 bytes without a final: no effect
        }
        return DoEscAcrossBlocks(body, len);
    }
    p = q + 1;
    if (plain) {
        S.Count = count;
        S.WholeValid = false;                         // a ";" is no digit
        S.FirstValid = unsigned(body[0] - '0') <= 9;  // the final when the text is empty
    } else {
        S.Read(std::string_view(reinterpret_cast<const char*>(body), len));
    }
    Carry(static_cast<char>(*q), S);
    return true;
}

bool TLoader::DoEscAcrossBlocks(const std::uint8_t* body, std::size_t len) {
    char buf[255];
    std::memcpy(buf, body, len);
    p += len;
    for (;;) {
        if (!NextBlock()) return false;
        const std::uint8_t b = *p++;
        if (IsFinal(b)) break;
        buf[len++] = static_cast<char>(b);
        if (len == 255) return true;  // 255 bytes without a final: no effect
    }
    TParams S;
    S.Read(std::string_view(buf, len));
    Carry(static_cast<char>(p[-1]), S);
    return true;
}

TESSAR_INLINE void TLoader::Carry(char C, const TParams& S) {
    if (C == 'm') {  // half of a real file's sequences: tested before the others
        AnsiColoring(S);
        return;
    }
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
        case 'J':
            // The whole value, not reduced: only 2 clears, and it clears the
            // terminal, not the image.
            if (S.Word[0] == 2) kcrt::ClrScr();
            break;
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
}

// Every word in order.
TESSAR_INLINE void TLoader::AnsiColoring(const TParams& S) {
    std::uint8_t a = FTextAttr;
    for (int i = 0; i < S.Count; ++i) {
        const int W = Low8(S.Word[i]);
        if (W >= 30 && W <= 37) {
            const std::int32_t bright = (a & 0x0F) >= 8 ? 8 : 0;
            a = FTextColor(a, (AnsiColors[W - 30] & 0xFF) + bright);
        } else if (W >= 40 && W <= 47) {
            a = FTextBackground(a, AnsiColors[W - 40] & 0xFF);
        } else if (W == 0) {
            a = 7;
        } else if (W == 1) {
            a = static_cast<std::uint8_t>(a | 8);
        } else if (W == 7) {
            a = static_cast<std::uint8_t>(((a & 0x70) >> 4) + ((a & 7) << 4));
        } else if (W == 8) {
            a = 0;
        }
    }
    FTextAttr = a;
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
