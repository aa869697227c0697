/*
 * Checks how screen images are decoded, captured, changed and painted by comparing them with
 * images built by hand. The console object keeps a copy of the screen in Buffer; tests fill it
 * with a pattern or preset an image, run an operation and compare cells or whole images. The port
 * records what is sent to the terminal, so a test can also demand that an operation sends nothing.
 * Calls count the 80 columns and 50 rows from 1, while Data is indexed from 0 with the row first.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "c_output.hpp"
#include "c_output_linux.hpp"
#include "c_types.hpp"
#include "console_fixture.hpp"
#include "kcrt.hpp"
#include "term_port.hpp"

namespace {

using c_output::TOutput;
using c_types::TCharInfo;
using c_types::TConsoleImageRec;
using Bytes = std::vector<std::uint8_t>;

// Images on the heap, each its own allocation of exactly 8007 bytes, so that
// the address sanitizer sees any write or read past one.
std::unique_ptr<TConsoleImageRec> NewImage(std::uint8_t fill = 0) {
    // The fill covers every byte, also the seven behind the cells (80 * 50 * 2 + 7 = 8007), so
    // whole images can be compared with memcmp. A fill of 0xA5 exposes bytes that an operation
    // should have set but did not.
    auto img = std::make_unique<TConsoleImageRec>();
    std::memset(img.get(), fill, sizeof *img);
    return img;
}

// Takes column and row counted from 1 and does no range check, so callers must stay within 80 by
// 50.
const TCharInfo& At(const TConsoleImageRec& img, int x, int y) { return img.Data[y - 1][x - 1]; }

// This operator lives in the unnamed namespace, where googletest's own templates would not find
// it. Cells are therefore compared as EXPECT_TRUE(a == b), which looks it up here, and not through
// EXPECT_EQ.
bool operator==(const TCharInfo& a, const TCharInfo& b) {
    return a.Attributes == b.Attributes && a.UnicodeChar == b.UnicodeChar;
}

class ImageTest : public test_support::ConsoleFixture {
protected:
    // Every cell of the screen copy different: attribute = row, character
    // from the column.
    void PatternCopy() {
        // Writes into the copy directly, so nothing is painted. The characters run from 33 to 112,
        // so no cell looks blank or zero: column 80 of row 50 holds attribute 50 and 'p'.
        for (int y = 1; y <= 50; ++y)
            for (int x = 1; x <= 80; ++x)
                w->Buffer.Data[y - 1][x - 1] = {static_cast<std::uint8_t>(y), static_cast<char>(32 + x)};
    }
};

// ---------------------------------------------------- compressed stream

struct Cell {
    // Positions count from 1. attr and ch are ints so that the table can hold values such as 219
    // without narrowing; the test casts them.
    int x, y, attr, ch;
};

struct StreamCase {
    const char* name;
    Bytes stream;
    std::vector<Cell> cells;  // every other cell of rows 1..25 stays (0, 0)
};

// Parentheses pick the constructor that takes a count and a value; braces would make a list of two
// bytes.
Bytes Repeat(std::uint8_t b, int n) { return Bytes(static_cast<std::size_t>(n), b); }

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes r;
    for (const Bytes& p : parts) r.insert(r.end(), p.begin(), p.end());
    return r;
}

// Both ends belong to the run: from 1 to 3 gives three cells.
std::vector<Cell> RowOf(int y, int from, int to, int attr, int ch) {
    std::vector<Cell> r;
    for (int x = from; x <= to; ++x) r.push_back({x, y, attr, ch});
    return r;
}

std::vector<Cell> Join(std::vector<Cell> a, const std::vector<Cell>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Drawing starts at row 1, column 1 with attribute 7. In {4, 17, 65} the 4 sets the foreground, 17
// sets background 1, and 65 is drawn as 'A' in 0x14. A run's count byte is one less than its
// length: {25, 2, 88} gives three blanks and puts 'X' in column 4, and {26, 3, 219} draws four
// cells. 24 goes to the start of the next row.
const std::vector<StreamCase> kStreams = {
    {"TwoCharacters", {72, 105}, {{1, 1, 7, 'H'}, {2, 1, 7, 'i'}}},
    {"ForegroundThenBackground", {4, 17, 65}, {{1, 1, 0x14, 'A'}}},
    {"BackgroundSeven", {15, 23, 65}, {{1, 1, 0x7F, 'A'}}},
    {"ForegroundKeepsBackground", {20, 3, 65}, {{1, 1, 0x43, 'A'}}},
    {"BlankRun", {25, 2, 88}, Join(RowOf(1, 1, 3, 7, ' '), {{4, 1, 7, 'X'}})},
    {"CharacterRun", {26, 3, 219}, RowOf(1, 1, 4, 7, 219)},
    {"ControlCharacterByRun", {26, 0, 27}, {{1, 1, 7, 27}}},
    {"NextRow", {65, 24, 66}, {{1, 1, 7, 'A'}, {1, 2, 7, 'B'}}},
    {"IgnoredCode", {30, 65}, {{1, 1, 7, 'A'}}},
    {"ColumnPast80ReachesTheNextRow", Cat({Repeat(65, 81), {24, 66}}),
     Join(RowOf(1, 1, 80, 7, 'A'), {{1, 2, 7, 'B'}})},
    {"Empty", {}, {}},
    // Hostile streams.
    {"BlankRunWithoutCount", {72, 25}, {{1, 1, 7, 'H'}}},
    {"CharacterRunWithoutCount", {72, 26}, {{1, 1, 7, 'H'}}},
    {"CharacterRunWithoutCharacter", {72, 26, 3}, {{1, 1, 7, 'H'}}},
    {"RowsPastTheImage", Cat({Repeat(24, 50), {65}}), {}},
    {"RowCounterDoesNotWrapBackToTheTop", Cat({Repeat(24, 256), {65}}), {}},
    {"LongRunOnRow50", Cat({Repeat(24, 49), {26, 255, 'Z', 26, 255, 'Z', 25, 255, 65}}), {}},
    {"ColumnCounterDoesNotWrapBackToTheStart",
     [] {
         Bytes b;
         // Count 255 draws 256 cells, so after 256 runs a 16-bit column would be back at its
         // start, and the final 65 would put an 'A' over the first 'Z'.
         for (int i = 0; i < 256; ++i) b.insert(b.end(), {26, 255, 'Z'});  // 65536 cells
         b.push_back(65);
         return b;
     }(),
     [] {
         std::vector<Cell> r;
         for (int y = 1; y <= 25; ++y) r = Join(r, RowOf(y, 1, 80, 7, 'Z'));
         return r;
     }()},
};

// The parameter interface is added on its own because TestWithParam would bring in a second Test
// base beside the one from the fixture.
class StreamTable : public ImageTest, public ::testing::WithParamInterface<StreamCase> {};

TEST_P(StreamTable, DecodesAndPaints) {
    const StreamCase& c = GetParam();
    // The stream in an allocation of its own length: reading past it is caught.
    std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[c.stream.size() + (c.stream.empty() ? 1 : 0)]);
    // An empty vector may return a null pointer from data(), which memcpy must not be given even
    // for a length of 0.
    if (!c.stream.empty()) std::memcpy(data.get(), c.stream.data(), c.stream.size());
    // With the pattern in place, a cell of rows 1 to 25 that the paint fails to replace keeps its
    // row number as attribute and cannot pass for zero.
    PatternCopy();

    w->LoadScreenImage(data.get(), static_cast<std::int32_t>(c.stream.size()), 0, 0, 0);

    auto want = NewImage();
    for (const Cell& cell : c.cells) {
        want->Data[cell.y - 1][cell.x - 1] = {static_cast<std::uint8_t>(cell.attr),
                                              static_cast<char>(cell.ch)};
    }
    for (int y = 1; y <= 25; ++y) {
        for (int x = 1; x <= 80; ++x) {
            ASSERT_TRUE(At(w->Buffer, x, y) == At(*want, x, y)) << "cell " << x << ", " << y;
        }
    }
    // Painted: one write per row move and one at the end; rows 26..50 of
    // the copy are not touched.
    EXPECT_EQ(port.Chunks().size(), 26u);
    EXPECT_EQ(At(w->Buffer, 1, 26).Attributes, 26);
    // The cursor is left at the start of the last painted row, not behind its last cell.
    EXPECT_EQ(w->WhereX(), 1);
    EXPECT_EQ(w->WhereY(), 25);
}

INSTANTIATE_TEST_SUITE_P(Streams, StreamTable, ::testing::ValuesIn(kStreams),
                         [](const ::testing::TestParamInfo<StreamCase>& i) {
                             return std::string(i.param.name);
                         });

TEST_F(ImageTest, StreamWidthAndPlaceChangeNothing) {
    const std::uint8_t stream[] = {4, 17, 65, 24, 26, 5, 66};
    w->LoadScreenImage(stream, sizeof stream, 0, 0, 0);
    const std::vector<std::string> first = port.Chunks();
    w->SetTextAttr(7);  // where the first paint started from
    // Sends what the attribute change left pending, so that ClearOutput drops it and the second
    // recording holds the paint alone.
    w->BufFlush();
    port.ClearOutput();
    // Extreme values for the last three arguments must give the same chunks as zeros, so none of
    // them may affect the decoding or the position.
    w->LoadScreenImage(stream, sizeof stream, -5, INT32_MAX, INT32_MIN);
    EXPECT_EQ(port.Chunks(), first);
}

TEST_F(ImageTest, StreamOfNoBytesPaintsZeroCells) {
    const std::uint8_t stream[] = {65};
    // A length of zero or below means no bytes, so the 65 in the array must not be drawn.
    for (std::int32_t len : {0, -1, INT32_MIN}) {
        w->SetTextAttr(7);
        w->BufFlush();
        port.ClearOutput();
        w->LoadScreenImage(stream, len, 0, 0, 0);
        const std::string out = port.Output();
        // Every cell, the byte 0 in attribute 0, goes out as a blank.
        EXPECT_EQ(out.substr(0, 6), "\x1b[1;1H");
        // 6 is the length of the cursor move checked above and 5 that of the colour change; the 80
        // blanks of the first row follow.
        EXPECT_EQ(out.substr(6, 5 + 80), "\x1b[30m" + std::string(80, ' ')) << len;
        EXPECT_EQ(At(w->Buffer, 80, 25).Attributes, 0);
        EXPECT_EQ(w->TextAttr(), 0);
    }
    port.ClearOutput();
    // A null stream counts as empty whatever its length says, and must not be read.
    w->LoadScreenImage(nullptr, 100, 0, 0, 0);
    EXPECT_EQ(At(w->Buffer, 1, 1).UnicodeChar, '\0');
}

TEST_F(ImageTest, StreamLongerThan65535BytesEnds) {
    // A position counter of 16 bits would never pass the length.
    Bytes stream = Cat({{65}, Repeat(27, 69999), {66}});
    w->LoadScreenImage(stream.data(), static_cast<std::int32_t>(stream.size()), 0, 0, 0);
    EXPECT_EQ(At(w->Buffer, 1, 1).UnicodeChar, 'A');
    // The 69999 bytes of 27 draw nothing, so the 'B' at offset 70000 lands right beside the 'A'.
    EXPECT_EQ(At(w->Buffer, 2, 1).UnicodeChar, 'B');
}

// ---------------------------------------------------------- region capture

TEST_F(ImageTest, RegionLandsTopLeftAndTheRestIsZero) {
    PatternCopy();
    auto img = NewImage(0xA5);
    // Both ends are included: columns 11 to 20 of rows 3 and 4 make ten by two cells. The rest of
    // the image, trailing bytes included, must change from 0xA5 to 0.
    w->GetScreenImage(11, 3, 20, 4, *img);
    auto want = NewImage();
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 10; ++x) want->Data[y][x] = At(w->Buffer, 11 + x, 3 + y);
    EXPECT_EQ(std::memcmp(img.get(), want.get(), sizeof *img), 0);
}

TEST_F(ImageTest, EmptyOrReversedRegionIsAllZero) {
    PatternCopy();
    auto zero = NewImage();
    struct Region {
        std::uint8_t x1, y1, x2, y2;
    };
    // From 5 to 4 the width is 0. From 255 to 1 it is -253, which 8-bit unsigned arithmetic would
    // turn into 3, so the sizes must be worked out in a wider signed type.
    for (const Region& r : {Region{5, 3, 4, 3}, Region{5, 3, 5, 2}, Region{255, 255, 1, 1}}) {
        auto img = NewImage(0xA5);
        w->GetScreenImage(r.x1, r.y1, r.x2, r.y2, *img);
        // The braces turn the coordinates into ints, since a uint8_t would be printed as a
        // character.
        EXPECT_EQ(std::memcmp(img.get(), zero.get(), sizeof *img), 0) << int{r.x1} << "," << int{r.y1};
    }
}

TEST_F(ImageTest, RunPast80ContinuesInTheNextRows) {
    PatternCopy();
    auto img = NewImage();
    // Columns 75 to 84 are ten cells: six are left in row 1, and the other four come from columns
    // 1 to 4 of row 2. They stay side by side in the image.
    w->GetScreenImage(75, 1, 84, 1, *img);
    for (int k = 0; k < 6; ++k) EXPECT_TRUE(At(*img, 1 + k, 1) == At(w->Buffer, 75 + k, 1)) << k;
    for (int k = 0; k < 4; ++k) EXPECT_TRUE(At(*img, 7 + k, 1) == At(w->Buffer, 1 + k, 2)) << k;
    EXPECT_EQ(At(*img, 11, 1).Attributes, 0);
}

TEST_F(ImageTest, LargestRegionReadsNothingPastRow50) {
    PatternCopy();
    auto img = NewImage(0xA5);
    w->GetScreenImage(1, 1, 255, 255, *img);
    // Every cell lands on its own place; nothing past the 4000th is read,
    // nothing past the image written, the trailing bytes stay 0.
    EXPECT_EQ(std::memcmp(img->Data, w->Buffer.Data, sizeof img->Data), 0);
    for (std::uint8_t b : {img->WhereX, img->WhereY, img->CursorA, img->X1, img->X2, img->Y1, img->Y2})
        EXPECT_EQ(b, 0);

    // A run from the last row: only its first 80 cells exist.
    img = NewImage(0xA5);
    w->GetScreenImage(1, 50, 160, 50, *img);
    EXPECT_EQ(std::memcmp(img->Data[0], w->Buffer.Data[49], sizeof img->Data[0]), 0);
    EXPECT_EQ(At(*img, 1, 2).Attributes, 0);
}

// ------------------------------------------------------------ cell writes

TEST_F(ImageTest, StringRunsIntoTheNextRow) {
    auto img = NewImage();
    TOutput::ImageWriteXYStr(*img, 79, 1, 0x1E, "abc"_ss);
    EXPECT_TRUE(At(*img, 79, 1) == (TCharInfo{0x1E, 'a'}));
    EXPECT_TRUE(At(*img, 80, 1) == (TCharInfo{0x1E, 'b'}));
    EXPECT_TRUE(At(*img, 1, 2) == (TCharInfo{0x1E, 'c'}));
    auto before = NewImage();
    std::memcpy(before.get(), img.get(), sizeof *img);
    // An empty string must leave every byte alone, so the image is compared with a copy taken just
    // before.
    TOutput::ImageWriteXYStr(*img, 5, 5, 0x1E, ShortString());
    EXPECT_EQ(std::memcmp(before.get(), img.get(), sizeof *img), 0);
}

TEST_F(ImageTest, CellsAreAddressedByTheirNumber) {
    struct Case {
        std::int32_t x, y;
        int cell_x, cell_y;  // 0: dropped
    };
    // The cell number is (y - 1) * 80 + x, and only 1 to 4000 exist. (0, 2) is number 80, the end
    // of row 1; (-79, 51) is 3921, the start of row 50; (81, 50) is 4001 and is dropped. The
    // extreme pairs need more than 32 bits, or the product could wrap onto a real cell.
    const Case cases[] = {
        {1, 1, 1, 1},
        {0, 2, 80, 1},
        {81, 1, 1, 2},
        {80, 50, 80, 50},
        {-79, 51, 1, 50},
        {1, 0, 0, 0},
        {81, 50, 0, 0},
        {1, 51, 0, 0},
        {0, 1, 0, 0},
        {INT32_MAX, INT32_MAX, 0, 0},
        {INT32_MIN, INT32_MIN, 0, 0},
        {INT32_MIN, 1, 0, 0},
        {4000, 1, 80, 50},
        {4001, 1, 0, 0},
    };
    for (const Case& c : cases) {
        auto img = NewImage();
        TOutput::ImageWriteXYChr(*img, c.x, c.y, 0x2A, 'q');
        auto want = NewImage();
        if (c.cell_x != 0) want->Data[c.cell_y - 1][c.cell_x - 1] = {0x2A, 'q'};
        EXPECT_EQ(std::memcmp(img.get(), want.get(), sizeof *img), 0) << c.x << ", " << c.y;
    }
}

TEST_F(ImageTest, StringPastTheLastCellIsDropped) {
    auto img = NewImage();
    TOutput::ImageWriteXYStr(*img, 80, 50, 7, "xyz"_ss);
    // The positions of this string run past the largest int32, so they must not wrap to negative
    // values while it is written.
    TOutput::ImageWriteXYStr(*img, INT32_MAX - 1, 1, 7, "abc"_ss);
    // The string starts at cell -2, so 'a', 'b' and 'c' fall on -2, -1 and 0 and are dropped,
    // while 'd' reaches cell 1.
    TOutput::ImageWriteXYStr(*img, -2, 1, 7, "abcd"_ss);
    auto want = NewImage();
    want->Data[49][79] = {7, 'x'};
    want->Data[0][0] = {7, 'd'};
    EXPECT_EQ(std::memcmp(img.get(), want.get(), sizeof *img), 0);
}

// ------------------------------------------------------ clearing and copies

TEST_F(ImageTest, ImageClearThenClearImage) {
    w->SetTextAttr(0x1F);
    const TConsoleImageRec copy_before = w->Buffer;
    port.ClearOutput();
    auto img = NewImage(0xA5);
    w->ImageClear(*img);
    for (int y = 1; y <= 50; ++y)
        for (int x = 1; x <= 80; ++x) ASSERT_TRUE(At(*img, x, y) == (TCharInfo{0x1F, ' '})) << x << ", " << y;
    // Attribute and blank keep alternating behind the last cell through six of these bytes; the
    // seventh, Y2, has no partner and is 0.
    EXPECT_EQ(img->WhereX, 0x1F);
    EXPECT_EQ(img->WhereY, ' ');
    EXPECT_EQ(img->CursorA, 0x1F);
    EXPECT_EQ(img->X1, ' ');
    EXPECT_EQ(img->X2, 0x1F);
    EXPECT_EQ(img->Y1, ' ');
    EXPECT_EQ(img->Y2, 0);
    EXPECT_EQ(std::memcmp(&copy_before, &w->Buffer, sizeof copy_before), 0);
    EXPECT_TRUE(port.Chunks().empty());

    // Unlike ImageClear, this resets rows 1 to 25 to attribute 7 and leaves the lower rows and the
    // trailing bytes as they were.
    kcrt::ClearImage(*img);
    for (int y = 1; y <= 50; ++y) {
        const TCharInfo want = y <= 25 ? TCharInfo{7, ' '} : TCharInfo{0x1F, ' '};
        for (int x = 1; x <= 80; ++x) ASSERT_TRUE(At(*img, x, y) == want) << x << ", " << y;
    }
    EXPECT_EQ(img->WhereX, 0x1F);
    EXPECT_EQ(img->Y2, 0);
}

TEST_F(ImageTest, CopyImageTakesAllBytes) {
    auto src = NewImage();
    auto* bytes = reinterpret_cast<std::uint8_t*>(src.get());
    // 7 is odd, so the values repeat only after 256 bytes, and a copy shifted by a few bytes would
    // not match.
    for (std::size_t i = 0; i < sizeof *src; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + 1);
    auto dst = NewImage();
    TOutput::CopyImage(*src, *dst);
    EXPECT_EQ(std::memcmp(src.get(), dst.get(), sizeof *src), 0);
}

TEST_F(ImageTest, CopyLineReplacesOneRowInRange) {
    c_types::TConsoleLineRec line;
    for (int x = 0; x < 80; ++x) line[x] = {0x4E, static_cast<char>('0' + x % 10)};
    for (std::uint16_t pos : {std::uint16_t{1}, std::uint16_t{3}, std::uint16_t{50}}) {
        auto img = NewImage();
        TOutput::ImageCopyLine(line, *img, pos);
        auto want = NewImage();
        std::memcpy(want->Data[pos - 1], line, sizeof line);
        EXPECT_EQ(std::memcmp(img.get(), want.get(), sizeof *img), 0) << pos;
    }
    // Row 0 would lie before the array and row 51 would begin at the bytes behind the cells, so
    // these positions must change nothing.
    for (std::uint16_t pos : {std::uint16_t{0}, std::uint16_t{51}, std::uint16_t{65535}}) {
        auto img = NewImage();
        TOutput::ImageCopyLine(line, *img, pos);
        auto zero = NewImage();
        EXPECT_EQ(std::memcmp(img.get(), zero.get(), sizeof *img), 0) << pos;
    }
}

TEST_F(ImageTest, PutScreenLineChangesOnlyTheCopy) {
    auto img = NewImage();
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 80; ++x) img->Data[y][x] = {0x5A, 'r'};
    const TConsoleImageRec before = w->Buffer;
    // Row 3 is stored in Data[2]; the cursor and the current attribute stay as they were, because
    // nothing is painted.
    w->PutScreenLine(*img, 3);
    EXPECT_TRUE(port.Chunks().empty());
    EXPECT_EQ(w->WhereX(), 1);
    EXPECT_EQ(w->TextAttr(), 7);
    // A later full capture returns the new row, though the terminal still
    // shows the old one.
    auto captured = NewImage();
    w->GetScreenImage(*captured);
    EXPECT_EQ(std::memcmp(captured->Data[2], img->Data[2], sizeof img->Data[2]), 0);
    EXPECT_EQ(std::memcmp(captured->Data[1], before.Data[1], sizeof before.Data[1]), 0);

    w->PutScreenLine(*img, 50);
    EXPECT_TRUE(At(w->Buffer, 1, 50) == (TCharInfo{0x5A, 'r'}));
    // Taken after the valid write to row 50, so that the three calls with rows out of range are
    // judged alone.
    const TConsoleImageRec after = w->Buffer;
    w->PutScreenLine(*img, 0);
    w->PutScreenLine(*img, 51);
    w->PutScreenLine(*img, 65535);
    EXPECT_EQ(std::memcmp(&after, &w->Buffer, sizeof after), 0);
}

}  // namespace
