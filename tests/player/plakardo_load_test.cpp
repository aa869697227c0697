// The picture loader: bytes in, cells and final position out; the SAUCE rule;
// file handling; the real pictures.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "files.hpp"
#include "player_support.hpp"

namespace {

using namespace player_test;
using c_types::TConsoleImageRec;

// Cells the tests fill an image with before a load, to see what it wrote.
constexpr Cell kBefore{0x5A, '.'};
// Appended to a case's bytes; where it lands is the final position.
constexpr std::uint8_t kMarker = 0xFE;

TConsoleImageRec Filled() {
    TConsoleImageRec img;
    for (int y = 1; y <= 50; ++y)
        for (int x = 1; x <= 80; ++x) SetCell(img, x, y, kBefore);
    std::memset(&img.WhereX, 0xA5, 7);
    return img;
}

class LoaderTest : public ConsoleTest {
protected:
    TConsoleImageRec Load(std::string_view bytes) {
        TempFile f(bytes);
        TConsoleImageRec img = Filled();
        PLAKARDO::LoadAnsi(f.name(), img);
        return img;
    }
};

struct Placed {
    int x, y;
    Cell cell;
};

struct LoadCase {
    const char* name;
    std::string bytes;
    std::vector<Placed> cells;  // cells that must hold these values
    int end_x, end_y;           // where the next character goes (0: not checked)
    int written;                // number of cells that differ from kBefore (-1: not checked)
};

std::string Esc(std::string_view s) { return "\x1b" + std::string(s); }
std::string Rep(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }
// Moves to column x, row y (x, y inside the image).
std::string At(int x, int y) { return Esc("[" + std::to_string(y) + ";" + std::to_string(x) + "H"); }
// Lines "01", "02", ... up to n, each ended by CR LF.
std::string Lines(int n) {
    std::string out;
    for (int i = 1; i <= n; ++i)
        out += std::string(1, static_cast<char>('0' + i / 10)) + static_cast<char>('0' + i % 10) + "\r\n";
    return out;
}

std::vector<LoadCase> Cases() {
    const Cell A{7, 'A'}, B{7, 'B'};
    const Cell blank7{7, ' '};
    return {
        {"empty file", "", {}, 1, 1, 0},
        {"two characters", "AB", {{1, 1, A}, {2, 1, B}}, 3, 1, 2},
        {"CR is skipped", "A\rB", {{1, 1, A}, {2, 1, B}}, 3, 1, 2},
        {"CR LF breaks the line", "A\r\nB", {{1, 1, A}, {1, 2, B}}, 2, 2, 2},
        {"LF alone breaks the line", "AB\nC", {{1, 2, {7, 'C'}}}, 2, 2, 3},
        {"LF on row 25 goes on to row 26", At(5, 25) + "\nX", {{1, 26, {7, 'X'}}}, 2, 26, 1},
        {"LF below row 25 goes to the next row", At(5, 30) + "\nX", {{1, 31, {7, 'X'}}}, 2, 31, 1},
        {"LF on row 50 stays there", At(5, 50) + "\nX", {{1, 50, {7, 'X'}}}, 2, 50, 1},
        {"full row then CR LF leaves an empty row", Rep('x', 80) + "\r\nY", {{1, 3, {7, 'Y'}}}, 2, 3, 81},
        {"81st character wraps", Rep('x', 80) + "Z", {{80, 1, {7, 'x'}}, {1, 2, {7, 'Z'}}}, 2, 2, 81},
        {"2001st character on row 26",
         Rep('x', 2000) + "Y",
         {{1, 25, {7, 'x'}}, {80, 25, {7, 'x'}}, {1, 26, {7, 'Y'}}},
         2,
         26,
         2001},
        {"4001st character over row 50",
         Rep('x', 4000) + "Y",
         {{80, 49, {7, 'x'}}, {1, 50, {7, 'Y'}}, {80, 50, {7, 'x'}}},
         2,
         50,
         3999},
        {"wrap below row 25 goes to the next row", At(80, 30) + "AB", {{80, 30, A}, {1, 31, B}}, 2, 31, 2},
        {"wrap on row 50 stays on row 50", At(80, 50) + "AB", {{80, 50, A}, {1, 50, B}}, 2, 50, 2},
        {"lines past row 50 land on row 50",
         Lines(60),
         {{1, 1, {7, '0'}},
          {2, 1, {7, '1'}},
          {1, 25, {7, '2'}},
          {2, 25, {7, '5'}},
          {1, 49, {7, '4'}},
          {2, 49, {7, '9'}},
          {1, 50, {7, '6'}},
          {2, 50, {7, '0'}},
          {3, 50, kBefore}},
         0,
         0,
         100},
        {"control bytes are cells",
         std::string("\t\b\a\x1a\0", 5),
         {{1, 1, {7, 9}}, {2, 1, {7, 8}}, {3, 1, {7, 7}}, {4, 1, {7, 26}}, {5, 1, {7, 0}}},
         6,
         1,
         5},

        // Colours.
        {"bold red", Esc("[1;31m") + "X", {{1, 1, {12, 'X'}}}, 2, 1, 1},
        {"red then bold", Esc("[31;1m") + "X", {{1, 1, {12, 'X'}}}, 2, 1, 1},
        {"brightness survives a colour", Esc("[1m") + Esc("[34m") + "X", {{1, 1, {9, 'X'}}}, 0, 0, 1},
        {"reset, bold, yellow on black", Esc("[0;1;33;40m") + "X", {{1, 1, {14, 'X'}}}, 0, 0, 1},
        {"background blue", Esc("[44m") + "X", {{1, 1, {0x17, 'X'}}}, 0, 0, 1},
        {"reverse", Esc("[1;33;44m") + Esc("[7m") + "X", {{1, 1, {0x61, 'X'}}}, 0, 0, 1},
        {"blink code ignored", Esc("[5m") + "X", {{1, 1, {7, 'X'}}}, 0, 0, 1},
        {"empty SGR resets", Esc("[31m") + Esc("[m") + "X", {{1, 1, {7, 'X'}}}, 0, 0, 1},
        {"conceal gives 0", Esc("[8m") + "X", {{1, 1, {0, 'X'}}}, 0, 0, 1},
        {"codes are 8-bit", Esc("[286m") + "X", {{1, 1, {0, 'X'}}}, 0, 0, 1},
        {"24-bit colour read word by word", Esc("[1;38;2;10;20;30m") + "X", {{1, 1, {8, 'X'}}}, 0, 0, 1},
        {"sign before a colour", Esc("[+31m") + "X", {{1, 1, {4, 'X'}}}, 0, 0, 1},
        {"hexadecimal colour", Esc("[$22m") + "X", {{1, 1, {1, 'X'}}}, 0, 0, 1},
        {"background keeps the foreground",
         Esc("[1;33;44m") + Esc("[7m") + Esc("[41m") + "X",
         {{1, 1, {0x41, 'X'}}},
         0,
         0,
         1},
        {"ESC inside a body is a body byte", Esc("[1\x1b;31m") + "X", {{1, 1, {4, 'X'}}}, 2, 1, 1},
        {"LF inside a body is a body byte", At(5, 3) + Esc("[\nC"), {}, 6, 3, 0},

        // Cursor moves.
        {"right by default 1", Esc("[C") + "X", {{2, 1, {7, 'X'}}}, 3, 1, 1},
        {"right by 0 stays", Esc("[0C") + "X", {{1, 1, {7, 'X'}}}, 2, 1, 1},
        {"right by 3", Esc("[3C"), {}, 4, 1, 0},
        {"G without parameter keeps the column", "ABCD" + Esc("[G"), {}, 5, 1, 4},
        {"G to column 30", Esc("[30G"), {}, 30, 1, 0},
        {"row only: column 1", "ABC" + Esc("[5H"), {}, 1, 5, 3},
        {"row only with f", "ABC" + Esc("[7f"), {}, 1, 7, 3},
        {"row and column", Esc("[5;10H"), {}, 10, 5, 0},
        {"row and column with f", Esc("[5;10f"), {}, 10, 5, 0},
        {"home", At(30, 10) + Esc("[H"), {}, 1, 1, 0},
        {"d sets the row", "ABC" + Esc("[10d"), {}, 4, 10, 3},
        {"E goes down to column 1", At(20, 3) + Esc("[2E"), {}, 1, 5, 0},
        {"F goes up to column 1", At(20, 8) + Esc("[2F"), {}, 1, 6, 0},
        {"A and B", At(4, 10) + Esc("[3A") + Esc("[B"), {}, 4, 8, 0},
        {"D", At(10, 2) + Esc("[4D"), {}, 6, 2, 0},
        {"ten-digit number read in full", Esc("[0000000003C"), {}, 4, 1, 0},
        {"number past 32 bits keeps its low bits", Esc("[4294967298C"), {}, 3, 1, 0},
        {"number past 64 bits is malformed", Esc("[99999999999999999999C"), {}, 2, 1, 0},
        {"whole text with a separator is no number", Esc("[3;C"), {}, 2, 1, 0},
        {"byte 0 ends the whole text's number", Esc(std::string("[5\0;9C", 6)), {}, 6, 1, 0},
        {"rows below 25 are used as computed", At(1, 40) + "Q", {{1, 40, {7, 'Q'}}}, 2, 40, 1},

        // Positions outside the image are brought into it.
        {"up past the top stops at row 1", At(5, 3) + Esc("[10A"), {}, 5, 1, 0},
        {"left past column 1 stops there", At(5, 3) + Esc("[9D"), {}, 1, 3, 0},
        {"right past column 80 stops there", Esc("[200C"), {}, 80, 1, 0},
        {"down past row 50 stops there", Esc("[100B"), {}, 1, 50, 0},
        {"negative move is 8-bit, then clamped", Esc("[-1C"), {}, 80, 1, 0},
        {"G 300 is G 44", Esc("[300G"), {}, 44, 1, 0},
        {"G 0 is column 1", At(9, 9) + Esc("[0G"), {}, 1, 9, 0},
        {"d 0 is row 1", At(9, 9) + Esc("[0d"), {}, 9, 1, 0},
        {"far position clamped", Esc("[60;90H"), {}, 80, 50, 0},
        {"empty row is row 1", Esc("[;5H"), {}, 5, 1, 0},
        {"empty column is column 1", Esc("[5;H"), {}, 1, 5, 0},

        // Erasing and repeating.
        {"K blanks to the end and wraps",
         At(10, 3) + Esc("[K"),
         {{9, 3, kBefore}, {10, 3, blank7}, {80, 3, blank7}},
         1,
         4,
         71},
        {"K on row 25 goes on to row 26", At(10, 25) + Esc("[K"), {{80, 25, blank7}}, 1, 26, 71},
        {"K on row 50 stays on row 50", At(10, 50) + Esc("[K"), {{80, 50, blank7}}, 1, 50, 71},
        {"1K blanks as many as the column",
         At(10, 3) + Esc("[1K"),
         {{10, 3, blank7}, {19, 3, blank7}, {21, 3, kBefore}},
         20,
         3,
         10},
        {"2K blanks to the end, column 1",
         At(10, 3) + Esc("[2K"),
         {{9, 3, kBefore}, {10, 3, blank7}, {80, 3, blank7}},
         1,
         3,
         71},
        {"3K does nothing", At(10, 3) + Esc("[3K"), {}, 10, 3, 0},
        {"K then CR LF skips a row", Esc("[K") + "\r\nX", {{1, 3, {7, 'X'}}}, 2, 3, 81},
        {"erase uses the colour",
         Esc("[44m") + Esc("[2X"),
         {{1, 1, {0x17, ' '}}, {2, 1, {0x17, ' '}}},
         3,
         1,
         2},
        {"b repeats the last character", "A" + Esc("[3b"), {{1, 1, A}, {4, 1, A}}, 5, 1, 4},
        {"blanks do not change the last character",
         "A" + Esc("[2X") + Esc("[b"),
         {{1, 1, A}, {2, 1, blank7}, {3, 1, blank7}, {4, 1, A}},
         5,
         1,
         4},
        {"LF does not change the last character", "A\n" + Esc("[b"), {{1, 2, A}}, 2, 2, 2},
        {"b before any character repeats a blank", Esc("[3b"), {{1, 1, blank7}, {3, 1, blank7}}, 4, 1, 3},
        {"@ writes blanks",
         At(5, 1) + Esc("[2@"),
         {{4, 1, kBefore}, {5, 1, blank7}, {6, 1, blank7}},
         7,
         1,
         2},

        // Saved position.
        {"s and u", At(12, 4) + Esc("[s") + At(40, 20) + "Z" + Esc("[u"), {}, 12, 4, 1},
        {"u without s goes home", At(12, 4) + Esc("[u"), {}, 1, 1, 0},

        // Sequence grammar.
        {"introducer is not checked", Esc("7C"), {}, 2, 1, 0},
        {"unknown final ends the sequence",
         At(1, 5) + Esc("[?7h") + "ABC",
         {{1, 5, A}, {3, 5, {7, 'C'}}},
         4,
         5,
         3},
        {"other finals have no effect",
         Esc("[1;24r") + Esc("[5n") + Esc("[2t") + "X",
         {{1, 1, {7, 'X'}}},
         2,
         1,
         1},
        {"255-byte body without a final", Esc("[" + Rep('1', 255)) + "Z", {{1, 1, {7, 'Z'}}}, 2, 1, 1},
        {"254 bytes and a final", Esc("[" + Rep('0', 253) + "3C"), {}, 4, 1, 0},
        {"many separators", Esc("[" + Rep(';', 200) + "31m") + "X", {{1, 1, {4, 'X'}}}, 2, 1, 1},
    };
}

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class LoaderCases : public LoaderTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LoaderCases, CellsAndPosition) {
    const LoadCase& c = GetParam();
    std::string bytes = c.bytes;
    if (c.end_x) {
        // The marker goes where the next character would: reset the colour
        // first so it is found by its byte alone.
        bytes += static_cast<char>(kMarker);
    }
    TConsoleImageRec img = Load(bytes);
    for (const Placed& p : c.cells)
        EXPECT_EQ(CellOf(img, p.x, p.y), p.cell) << "cell (" << p.x << "," << p.y << ")";
    int written = 0;
    int mx = 0, my = 0;
    for (int y = 1; y <= 50; ++y)
        for (int x = 1; x <= 80; ++x) {
            Cell cell = CellOf(img, x, y);
            if (cell.ch == kMarker) {
                EXPECT_EQ(mx, 0) << "marker twice";
                mx = x;
                my = y;
            } else if (!(cell == kBefore)) {
                ++written;
            }
        }
    if (c.end_x) {
        EXPECT_EQ(mx, c.end_x);
        EXPECT_EQ(my, c.end_y);
    }
    if (c.written >= 0) {
        EXPECT_EQ(written, c.written);
    }
    // The seven bytes after the cells are never written.
    for (int i = 0; i < 7; ++i) EXPECT_EQ((&img.WhereX)[i], 0xA5);
    // The same bytes far from the end of the data (CRs after them change
    // nothing) are read the same way.
    TConsoleImageRec padded = Load(bytes + Rep('\r', 300));
    EXPECT_EQ(std::memcmp(&img, &padded, sizeof img), 0) << "followed by 300 CRs";
}

INSTANTIATE_TEST_SUITE_P(Bytes, LoaderCases, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<LoadCase>& info) {
                             std::string n;
                             for (const char* p = info.param.name; *p; ++p)
                                 n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return n;
                         });

TEST_F(LoaderTest, LoadsOverWhatTheImageHeld) {
    TempFile first(Rep('a', 160));
    TempFile second("B");
    TConsoleImageRec img = Filled();
    PLAKARDO::LoadAnsi(first.name(), img);
    PLAKARDO::LoadAnsi(second.name(), img);
    EXPECT_EQ(CellOf(img, 1, 1), (Cell{7, 'B'}));
    EXPECT_EQ(CellOf(img, 2, 1), (Cell{7, 'a'}));
    EXPECT_EQ(CellOf(img, 80, 2), (Cell{7, 'a'}));
    EXPECT_EQ(CellOf(img, 1, 3), kBefore);
}

TEST_F(LoaderTest, EachLoadStartsAfresh) {
    // Colour, position, saved position and last character do not carry over.
    TempFile first(Esc("[1;31m") + At(30, 10) + Esc("[s") + "Q");
    TempFile second(Esc("[u") + Esc("[b"));
    TConsoleImageRec img = Filled();
    PLAKARDO::LoadAnsi(first.name(), img);
    PLAKARDO::LoadAnsi(second.name(), img);
    EXPECT_EQ(CellOf(img, 1, 1), (Cell{7, ' '}));
}

TEST_F(LoaderTest, EraseDisplayClearsTheTerminalNotTheImage) {
    struct {
        const char* seq;
        bool clears;
    } cases[] = {{"[2J", true}, {"[2;5J", true}, {"[J", false}, {"[0J", false}, {"[258J", false}};
    for (const auto& c : cases) {
        port.ClearOutput();
        TConsoleImageRec img = Load("AB" + Esc(c.seq) + "C");
        EXPECT_EQ(port.Output().find("\x1b[2J") != std::string::npos, c.clears) << c.seq;
        EXPECT_EQ(CellOf(img, 1, 1), (Cell{7, 'A'})) << c.seq;
        EXPECT_EQ(CellOf(img, 3, 1), (Cell{7, 'C'})) << c.seq;
    }
}

// A file that ends inside a control sequence ends the picture there: what was
// stored stays and the program goes on.
TEST_F(LoaderTest, FileEndingInsideASequenceEndsThePicture) {
    for (std::string tail :
         {std::string("\x1b"), std::string("\x1b["), std::string("\x1b[1;3"), Esc("[" + Rep('1', 100))}) {
        TConsoleImageRec img = Load(Esc("[31m") + "AB" + tail);
        EXPECT_EQ(CellOf(img, 1, 1), (Cell{4, 'A'}));
        EXPECT_EQ(CellOf(img, 2, 1), (Cell{4, 'B'}));
        EXPECT_EQ(CellOf(img, 3, 1), kBefore);
    }
}

// ---- SAUCE -----------------------------------------------------------------

std::string SauceRecord(int comments) {
    std::string r = "SAUCE00";
    r += std::string(35, ' ');  // title
    r += "tessar test        x";
    r += std::string(20, ' ');
    r += "20240101";
    r += std::string(4, '\0');
    r += std::string("\x01\x01\x50\x00\x19\x00\x00\x00\x00\x00", 10);
    r += static_cast<char>(comments);
    r += '\0';
    r += std::string(22, '\0');
    EXPECT_EQ(r.size(), 128u);
    return r;
}

std::string CommentBlock(int lines) {
    std::string b = "COMNT";
    for (int i = 0; i < lines; ++i) b += Rep(static_cast<char>('k' + i), 64);
    return b;
}

// The number of cells a load writes; every one must be a picture byte.
int Written(const TConsoleImageRec& img) {
    int n = 0;
    for (int y = 1; y <= 50; ++y)
        for (int x = 1; x <= 80; ++x)
            if (!(CellOf(img, x, y) == kBefore)) ++n;
    return n;
}

TEST_F(LoaderTest, SauceRecordIsNotPartOfThePicture) {
    struct {
        const char* name;
        std::string bytes;
        int cells;
    } cases[] = {
        {"record", "ABC\x1a" + SauceRecord(0), 3},
        {"record and comments", "ABC\x1a" + CommentBlock(2) + SauceRecord(2), 3},
        {"padding of 26 and 0", std::string("ABC\0\x1a\0\x1a\x1a", 8) + SauceRecord(0), 3},
        {"no byte 26 before it", "ABC" + SauceRecord(0), 3},
        {"record alone", SauceRecord(0), 0},
        {"padding alone", std::string("\x1a\0\0", 3) + SauceRecord(0), 0},
        {"comment block at the very start", CommentBlock(1) + SauceRecord(1), 0},
        // A count of 0 announces no block, whatever the five bytes before say.
        {"COMNT before a count of 0", "ABC\x1a" + CommentBlock(0) + SauceRecord(0), 3 + 1 + 5},
        // The count says 2 lines but no "COMNT" stands there: only the record goes.
        {"comment count without a block", "ABC\x1a" + Rep('z', 133) + SauceRecord(2), 3 + 1 + 133},
        // More comment lines than the file can hold.
        {"comment count too large", "ABC\x1a" + SauceRecord(255), 3},
        // A block of one line where the record announces two: the block stays.
        {"comment block of the wrong size", "ABC\x1a" + CommentBlock(1) + SauceRecord(2), 3 + 1 + 5 + 64},
        // Not at the very end: the whole file is the picture.
        {"record not at the end", "ABC\x1a" + SauceRecord(0) + "D", 4 + 128 + 1},
        {"wrong version", "ABC\x1a" + std::string("SAUCE01") + SauceRecord(0).substr(7), 4 + 128},
        // The picture ends where the record's padding begins, also inside a sequence.
        {"sequence cut by the record", "AB" + Esc("[1;3") + "\x1a" + SauceRecord(0), 2},
        {"byte 26 without a record",
         "AB\x1a"
         "C",
         4},
    };
    for (const auto& c : cases) {
        TConsoleImageRec img = Load(c.bytes);
        int cells = Written(img);
        // Past 4000 cells the wrap rewrites row 50; none of the cases gets there.
        EXPECT_EQ(cells, c.cells) << c.name;
        if (c.cells >= 3) {
            EXPECT_EQ(CellOf(img, 1, 1), (Cell{7, 'A'})) << c.name;
        }
    }
}

TEST_F(LoaderTest, MemoryAndFileLoadsAgree) {
    std::string bytes =
        Esc("[1;33;44m") + "hello" + At(70, 20) + Rep('#', 30) + "\x1a" + CommentBlock(1) + SauceRecord(1);
    TConsoleImageRec from_file = Load(bytes);
    TConsoleImageRec from_memory = Filled();
    PLAKARDO::LoadAnsiData(bytes, from_memory);
    EXPECT_EQ(std::memcmp(&from_file, &from_memory, sizeof from_file), 0);
}

// Large files whose record, comment block and padding lie across read blocks:
// the file is cut where the bytes in memory are.
TEST_F(LoaderTest, SauceOfALargeFileIsFoundAcrossBlocks) {
    for (int body : {16000, 16384, 40000})
        for (int pad : {0, 9000, 40000})
            for (int comments : {0, 1, 255}) {
                SCOPED_TRACE(std::to_string(body) + " " + std::to_string(pad) + " " +
                             std::to_string(comments));
                std::string bytes;
                for (int i = 0; i < body; ++i) bytes += static_cast<char>('a' + i % 26);
                for (int i = 0; i < pad; ++i) bytes += i % 3 ? '\x1a' : '\0';
                if (comments) bytes += CommentBlock(comments);
                bytes += SauceRecord(comments);
                TConsoleImageRec from_file = Load(bytes);
                TConsoleImageRec from_memory = Filled();
                PLAKARDO::LoadAnsiData(bytes, from_memory);
                EXPECT_EQ(std::memcmp(&from_file, &from_memory, sizeof from_file), 0);
                // The body's last letter is the last cell written (on row 50).
                EXPECT_EQ(CellOf(from_file, (body - 1) % 80 + 1, 50),
                          (Cell{7, static_cast<std::uint8_t>('a' + (body - 1) % 26)}));
            }
}

// A picture larger than one read block: blocks join without losing a byte,
// also when a control sequence straddles two of them.
// About 100 KB of moves, colours and characters, ending with "!" at (80,50).
std::string LargePicture() {
    std::string bytes;
    int k = 0;
    while (bytes.size() < 100000) {
        bytes += Esc("[" + std::to_string(k % 25 + 1) + ";" + std::to_string(k % 80 + 1) + "H");
        bytes += Esc("[0;" + std::to_string(30 + k % 8) + "m");
        bytes += static_cast<char>('a' + k % 26);
        ++k;
    }
    return bytes + Esc("[m") + At(80, 50) + "!";
}

TEST_F(LoaderTest, LargeFileIsReadWhole) {
    const std::string bytes = LargePicture();
    TConsoleImageRec from_file = Load(bytes);
    TConsoleImageRec from_memory = Filled();
    PLAKARDO::LoadAnsiData(bytes, from_memory);
    EXPECT_EQ(std::memcmp(&from_file, &from_memory, sizeof from_file), 0);
    EXPECT_EQ(CellOf(from_file, 80, 50), (Cell{7, '!'}));
}

// The 255-byte body limit counts the bytes of both blocks a sequence spans.
TEST_F(LoaderTest, BodyLimitHoldsAcrossReadBlocks) {
    // 255 bytes without a final, "Z", a body of 254 bytes ending in its
    // final (three columns right), "Y": 516 bytes.
    const std::string tail = Esc("[" + Rep('1', 255)) + "Z" + Esc("[" + Rep('0', 253) + "3C") + "Y";
    // `before` of them stand in the first block; CRs before them write no
    // cell and leave the position alone.
    for (int before : {1, 2, 3, 130, 256, 257, 258, 259, 260, 400, 514, 515}) {
        SCOPED_TRACE(before);
        const std::string bytes = Rep('\r', 16384 - before) + tail;
        TConsoleImageRec img = Load(bytes);
        EXPECT_EQ(CellOf(img, 1, 1), (Cell{7, 'Z'}));
        EXPECT_EQ(CellOf(img, 5, 1), (Cell{7, 'Y'}));
        EXPECT_EQ(Written(img), 2);
    }
}

// The number of read calls this thread has made, from the kernel's count.
bool ReadCalls(long& n) {
    FILE* f = std::fopen("/proc/thread-self/io", "r");
    if (f == nullptr) return false;
    char line[128];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f)) found = std::sscanf(line, "syscr: %ld", &n) == 1;
    std::fclose(f);
    return found;
}

// The SAUCE probe reads the file's last block once; a file within one block
// is read once in all, a larger one once more per block of its picture.
TEST_F(LoaderTest, SauceProbeReadsTheLastBlockOnce) {
    long a = 0, b = 0;
    if (!ReadCalls(a) || !ReadCalls(b)) GTEST_SKIP() << "the system keeps no read count";
    const long own = b - a;  // what a look at the count costs by itself
    const std::string body = Rep('x', 40000);
    const std::string pad(9000, '\x1a');
    struct {
        const char* name;
        std::string bytes;
        long reads;
    } cases[] = {
        {"no record", Rep('x', 3000), 1},
        {"within one block", Rep('x', 3000) + pad + CommentBlock(3) + SauceRecord(3), 1},
        {"one block exactly", Rep('x', 16384 - 128) + SauceRecord(0), 1},
        {"record and padding in the last block", body + pad + CommentBlock(1) + SauceRecord(1), 1 + 3},
        {"record alone in the last block", body + SauceRecord(0), 1 + 3},
        // Padding longer than a block: the scan backwards needs more.
        {"padding over two blocks", body + Rep('\x1a', 20000) + SauceRecord(0), 1 + 1 + 3},
    };
    for (const auto& c : cases) {
        TempFile f(c.bytes);
        TConsoleImageRec img = Filled();
        long before = 0, after = 0;
        ASSERT_TRUE(ReadCalls(before));
        PLAKARDO::LoadAnsi(f.name(), img);
        ASSERT_TRUE(ReadCalls(after));
        EXPECT_EQ(after - before - own, c.reads) << c.name;
    }
}

// ---- Opening ---------------------------------------------------------------

TEST_F(LoaderTest, OpensForReadingWhateverTheFileMode) {
    TempFile f("AB");
    for (std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{1}, std::uint8_t{2}, std::uint8_t{66}}) {
        platform::FileMode = mode;
        TConsoleImageRec img = Filled();
        PLAKARDO::LoadAnsi(f.name(), img);
        EXPECT_EQ(platform::FileMode, mode);
        EXPECT_EQ(CellOf(img, 2, 1), (Cell{7, 'B'})) << int(mode);
        EXPECT_EQ(platform::IOResult(), 0);
    }
    platform::FileMode = 2;
}

// Root may open anything: the child drops to an ordinary user first.
void BecomeOrdinaryUser() {
    if (::geteuid() == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) _exit(99);
    }
}

TEST_F(LoaderTest, ReadOnlyPictureLoads) {
    OpenDir dir;
    const std::string path = dir.Put("ro.ans", "RO", 0444);
    EXPECT_EXIT(
        {
            BecomeOrdinaryUser();
            TConsoleImageRec img = Filled();
            PLAKARDO::LoadAnsi(ShortString(std::string_view(path)), img);
            _exit(CellOf(img, 2, 1) == (Cell{7, 'O'}) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(LoaderTest, UnreadablePictureEndsWithRunTimeError5) {
    OpenDir dir;
    const std::string path = dir.Put("secret.ans", "XX", 0000);
    EXPECT_EXIT(
        {
            BecomeOrdinaryUser();
            TConsoleImageRec img = Filled();
            PLAKARDO::LoadAnsi(ShortString(std::string_view(path)), img);
            _exit(0);
        },
        ::testing::ExitedWithCode(5), "Runtime error 5 at \\$");
}

TEST_F(LoaderTest, VanishedPictureEndsWithRunTimeError2) {
    std::string path;
    {
        TempFile f("gone");
        path = f.path();
    }
    EXPECT_EXIT(
        {
            TConsoleImageRec img = Filled();
            PLAKARDO::LoadAnsi(ShortString(std::string_view(path)), img);
            _exit(0);
        },
        ::testing::ExitedWithCode(2), "Runtime error 2 at \\$");
}

// ---- Pipes, FIFOs and devices ----------------------------------------------

// Writes all of `bytes` to `fd`; false once the reading end has gone.
bool WriteAllTo(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// A FIFO in a directory of its own.
class Fifo {
public:
    Fifo() : dir_("tessar_fifo_"), path_(dir_.Path("picture.ans")) {
        if (::mkfifo(path_.c_str(), 0600) != 0) ADD_FAILURE() << "cannot make the FIFO " << path_;
    }
    ShortString name() const { return ShortString(std::string_view(path_)); }
    const std::string& path() const { return path_; }

private:
    test_support::TempDir dir_;
    std::string path_;
};

// A writer whose reader has gone gets EPIPE, not a signal that ends the test.
class IgnoreSigpipe {
public:
    IgnoreSigpipe() {
        struct sigaction ign {};
        ign.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ign, &old_);
    }
    ~IgnoreSigpipe() { ::sigaction(SIGPIPE, &old_, nullptr); }

private:
    struct sigaction old_ {};
};

// A writer that is there before the loader opens the FIFO: a reader that
// never reads lets the write end open at once, and keeps every write from
// failing while the loader is not yet reading. The bytes are written by a
// thread, so a picture larger than the FIFO's buffer can pass. The writer
// closes when done: the loader then meets the end of data.
class FifoWriter {
public:
    FifoWriter(const Fifo& fifo, std::string bytes) : bytes_(std::move(bytes)) {
        keep_ = ::open(fifo.path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        write_ = ::open(fifo.path().c_str(), O_WRONLY | O_CLOEXEC);
        EXPECT_GE(keep_, 0);
        EXPECT_GE(write_, 0);
        thread_ = std::thread([this] {
            WriteAllTo(write_, bytes_);
            ::close(write_);
        });
    }
    // Closing the idle reader first makes a writer still blocked (the
    // loader stopped reading) fail and end.
    ~FifoWriter() {
        ::close(keep_);
        thread_.join();
    }

private:
    IgnoreSigpipe ignore_;
    std::string bytes_;
    int keep_ = -1;
    int write_ = -1;
    std::thread thread_;
};

// Without a writer the open does not wait: the picture is empty. Run in a
// child with an alarm, so that an open that waits fails the test instead of
// hanging it.
TEST_F(LoaderTest, FifoWithoutAWriterIsAnEmptyPicture) {
    Fifo fifo;
    EXPECT_EXIT(
        {
            ::alarm(20);
            TConsoleImageRec img = Filled();
            PLAKARDO::LoadAnsi(fifo.name(), img);
            _exit(Written(img) == 0 && platform::IOResult() == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The bytes up to the writer's close are the picture, read past the FIFO's
// buffer size, and a SAUCE record at their end is dropped as from a file.
TEST_F(LoaderTest, FifoWithAWriterLoadsWhatItWrote) {
    const std::string picture = LargePicture();
    const std::string bytes = picture + "\x1a" + CommentBlock(1) + SauceRecord(1);
    ASSERT_GT(bytes.size(), 65536u);
    Fifo fifo;
    TConsoleImageRec img = Filled();
    {
        FifoWriter writer(fifo, bytes);
        PLAKARDO::LoadAnsi(fifo.name(), img);
    }
    EXPECT_EQ(platform::IOResult(), 0);
    TConsoleImageRec from_memory = Filled();
    PLAKARDO::LoadAnsiData(picture, from_memory);
    EXPECT_EQ(std::memcmp(&img, &from_memory, sizeof img), 0);
    EXPECT_EQ(CellOf(img, 80, 50), (Cell{7, '!'}));
}

// Standard input as a pipe, named by /dev/stdin (a child's descriptor 0).
TEST_F(LoaderTest, PipeOnStandardInputLoads) {
    const std::string bytes = Esc("[1;31m") + "pipe" + "\r\n" + Rep('x', 81) + "\x1a" + SauceRecord(0);
    EXPECT_EXIT(
        {
            int fds[2];
            if (::pipe(fds) != 0 || ::dup2(fds[0], 0) < 0) _exit(2);
            ::close(fds[0]);
            if (!WriteAllTo(fds[1], bytes)) _exit(3);  // fits in the pipe's buffer
            ::close(fds[1]);
            TConsoleImageRec img = Filled();
            PLAKARDO::LoadAnsi("/dev/stdin"_ss, img);
            const bool ok = CellOf(img, 1, 1) == (Cell{12, 'p'}) && CellOf(img, 4, 1) == (Cell{12, 'e'}) &&
                            CellOf(img, 1, 3) == (Cell{12, 'x'}) && Written(img) == 4 + 81;
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A device without an end still ends the load (at the stream limit, which
// the test below pins): /dev/zero gives byte-0 characters, so every cell holds
// 0 in attribute 7. In a child with an alarm, so that a load without a limit
// fails the test instead of hanging it.
TEST_F(LoaderTest, EndlessDeviceEnds) {
    EXPECT_EXIT(
        {
            ::alarm(60);
            TConsoleImageRec img = Filled();
            PLAKARDO::LoadAnsi("/dev/zero"_ss, img);
            int zeros = 0;
            for (int y = 1; y <= 50; ++y)
                for (int x = 1; x <= 80; ++x) zeros += CellOf(img, x, y) == (Cell{7, 0});
            _exit(zeros == 80 * 50 && platform::IOResult() == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// Exactly the first 64 MiB of a longer stream: its last byte lands on column
// 64 of row 50 (64 MiB is 64 more than a multiple of 80); none of the bytes
// after it is stored.
TEST_F(LoaderTest, StreamIsCutAfter64MiB) {
    constexpr std::size_t kLimit = 64u << 20;
    std::string bytes(kLimit, 'a');
    bytes[kLimit - 1] = 'z';
    bytes += Rep('B', 1000);
    Fifo fifo;
    TConsoleImageRec img = Filled();
    {
        FifoWriter writer(fifo, std::move(bytes));
        PLAKARDO::LoadAnsi(fifo.name(), img);
    }
    EXPECT_EQ(CellOf(img, 64, 50), (Cell{7, 'z'}));
    EXPECT_EQ(CellOf(img, 65, 50), (Cell{7, 'a'}));
    int bs = 0;
    for (int y = 1; y <= 50; ++y)
        for (int x = 1; x <= 80; ++x) bs += CellOf(img, x, y).ch == 'B';
    EXPECT_EQ(bs, 0);
}

// ---- Real pictures ---------------------------------------------------------

int Occurrences(const std::string& s, const char* needle) {
    int n = 0;
    for (std::size_t at = s.find(needle); at != std::string::npos; at = s.find(needle, at + 1)) ++n;
    return n;
}

std::vector<std::string> ArtFiles() {
    std::vector<std::string> out;
    for (const char* sub : {"ansilove", "moebius", "pablodraw", "icy_tools", "enigma-bbs"}) {
        std::string dir = std::string(TESSAR_ART_DIR) + "/" + sub;
        DIR* d = ::opendir(dir.c_str());
        if (!d) continue;
        while (dirent* e = ::readdir(d)) {
            std::string n = e->d_name;
            std::string ext = n.size() > 4 ? n.substr(n.size() - 4) : "";
            if (ext == ".ans" || ext == ".ANS") out.push_back(dir + "/" + n);
        }
        ::closedir(d);
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(LoaderTest, RealPicturesLoad) {
    std::vector<std::string> files = ArtFiles();
    ASSERT_EQ(files.size(), 31u) << TESSAR_ART_DIR;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        std::string bytes = ReadAll(path);
        TConsoleImageRec img = Filled();
        PLAKARDO::LoadAnsi(ShortString(std::string_view(path)), img);
        for (int i = 0; i < 7; ++i) EXPECT_EQ((&img.WhereX)[i], 0xA5);
        // The record's text is not drawn: "SAUCE00" and "COMNT" appear in the
        // rows no more often than in the bytes before the record (a record
        // inside the picture, as bs-alove.ans holds one, is picture data).
        bool has_sauce = bytes.size() >= 128 && bytes.compare(bytes.size() - 128, 7, "SAUCE00") == 0;
        const std::string body = has_sauce ? bytes.substr(0, bytes.size() - 128) : bytes;
        int sauce_rows = 0, comnt_rows = 0;
        for (int y = 1; y <= 50; ++y) {
            std::string row;
            for (int x = 1; x <= 80; ++x) row += static_cast<char>(CellOf(img, x, y).ch);
            sauce_rows += Occurrences(row, "SAUCE00");
            comnt_rows += Occurrences(row, "COMNT");
        }
        EXPECT_LE(sauce_rows, Occurrences(body, "SAUCE00"));
        if (has_sauce) {
            // The comment block the record announces goes with it.
            const std::size_t lines = static_cast<unsigned char>(bytes[bytes.size() - 24]);
            const std::size_t block = 5 + 64 * lines;
            const bool comment =
                lines > 0 && body.size() >= block && body.compare(body.size() - block, 5, "COMNT") == 0;
            EXPECT_LE(comnt_rows, Occurrences(body, "COMNT") - (comment ? 1 : 0));
        }
        TConsoleImageRec from_memory = Filled();
        PLAKARDO::LoadAnsiData(bytes, from_memory);
        EXPECT_EQ(std::memcmp(&img, &from_memory, sizeof img), 0);
    }
}

// A picture drawn with CR LF line ends keeps its rows: the words of the
// control-characters chart sit at the start of their own rows.
TEST_F(LoaderTest, RealPictureLinesStayInTheirRows) {
    std::string path = std::string(TESSAR_ART_DIR) + "/moebius/controlcharacters.ans";
    TConsoleImageRec img = Filled();
    PLAKARDO::LoadAnsi(ShortString(std::string_view(path)), img);
    // The file begins with a line end: row 1 stays as it was, the title is
    // row 2, an empty line leaves row 3 alone.
    std::string row2;
    for (int x = 1; x <= 80; ++x) row2 += static_cast<char>(CellOf(img, x, 2).ch);
    EXPECT_EQ(row2.substr(0, 20), "  CP437 examples of ");
    EXPECT_EQ(CellOf(img, 1, 1), kBefore);
    EXPECT_EQ(CellOf(img, 1, 3), kBefore);
    EXPECT_EQ(CellOf(img, 7, 4), (Cell{7, '\t'}));  // a tab after a move of 6 is a cell
}

// ---- Word splitters ----------------------------------------------------------

TEST(StrWords, CountAndGet) {
    struct {
        const char* str;
        char ch;
        int count;
        std::vector<const char*> words;  // words 1..count
    } cases[] = {
        {"", ';', 0, {}},
        {"5", ';', 1, {"5"}},
        {"1;31", ';', 2, {"1", "31"}},
        {";", ';', 2, {"", ""}},
        {"1;;3;", ';', 4, {"1", "", "3", ""}},
        {"one two ", ' ', 3, {"one", "two", ""}},
        {"  lead  runs", ' ', 2, {"lead", "runs"}},
        {"   ", ' ', 0, {}},
    };
    for (const auto& c : cases) {
        ShortString s{std::string_view(c.str)};
        EXPECT_EQ(PLAKARDO::StrWordCount(s, c.ch), c.count) << c.str;
        for (int i = 0; i < static_cast<int>(c.words.size()); ++i)
            EXPECT_EQ(PLAKARDO::StrWordGet(static_cast<std::uint8_t>(i + 1), s, c.ch).str(), c.words[i])
                << c.str << " word " << i + 1;
    }
    // Without the separator the text comes back whole, whatever the number.
    EXPECT_EQ(PLAKARDO::StrWordGet(7, "abc"_ss, ';').str(), "abc");
    // Word 0 is word 1; past the last separator the word is empty.
    EXPECT_EQ(PLAKARDO::StrWordGet(0, "a;b"_ss, ';').str(), "a");
    EXPECT_EQ(PLAKARDO::StrWordGet(5, "a;b"_ss, ';').str(), "");
    // The count is 8-bit: 255 separators give 0.
    EXPECT_EQ(PLAKARDO::StrWordCount(ShortString(std::string(255, ';')), ';'), 0);
}

}  // namespace
