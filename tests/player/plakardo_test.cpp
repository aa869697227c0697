// The program block and the command interpreter, through the recording port:
// the usage text byte for byte, the first-argument rules, the words, the RE
// prefix, the waits each word makes and the screen it leaves.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "clock.hpp"
#include "kfileio.hpp"
#include "player_support.hpp"
#include "process.hpp"
#include "temp_dir.hpp"

namespace {

using namespace player_test;
using c_types::TConsoleImageRec;

// Start-up: ESC "(U" ESC "[0m", then the clear.
const std::string kStart = "\x1b(U\x1b[0m\x1b[2J\x1b[1;1H";

// A picture file of 2000 cells: every cell in its own attribute and letter.
std::string PictureBytes(int seed) {
    // The file is one run of 2000 coloured cells with no line breaks, so the loader has to wrap
    // after column 80 to put cell 81 at row 2, column 1.
    TConsoleImageRec img = Pattern(seed);
    std::string out;
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) {
            // Each cell gets a sequence that begins with 0, which resets the colours first;
            // without it, bold from a bright cell would carry over to the next dim one.
            Cell c = CellOf(img, x, y);
            // Maps the screen's colour order to the ANSI one by swapping bits 0 and 2. Attribute
            // 0x1E, for example, has foreground 14: bit 3 adds "1;", 14 & 7 = 6 gives ansi[6] = 3,
            // and background 1 gives 4, so the sequence is ESC "[0;1;33;44m".
            static const int ansi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
            // Blink cannot be drawn by a file; bright and colours can.
            out += "\x1b[0;" + std::string(c.attr & 8 ? "1;" : "") + "3" + std::to_string(ansi[c.attr & 7]) +
                   ";4" + std::to_string(ansi[(c.attr >> 4) & 7]) + "m";
            out += static_cast<char>(c.ch);
        }
    return out;
}

// What that file loads as.
TConsoleImageRec PictureImage(int seed) {
    // Must use the same seed as the matching PictureBytes call, since both start from the same
    // pattern.
    TConsoleImageRec img = Pattern(seed);
    for (int y = 1; y <= 50; ++y)
        for (int x = 1; x <= 80; ++x) {
            Cell c = CellOf(img, x, y);
            // Drops bit 7, the blink bit, because PictureBytes has no way to write it into the
            // file.
            c.attr &= 0x7F;
            // The file fills 25 rows, so rows 26 to 50 must still hold the initial blanks of
            // attribute 0.
            SetCell(img, x, y, y <= 25 ? c : Cell{0, ' '});
        }
    std::memset(&img.WhereX, 0, 7);
    return img;
}

// Runs the program block over a command line, in a directory of its own that
// holds the pictures a.ans and b.ans.
class ProgramTest : public ::testing::Test {
protected:
    platform::RecordingPort port;
    // Declared after the port it refers to, so it is destroyed before it. The clock and its guard
    // below need the same order.
    platform::ScopedPort guard{port};
    platform::FixedClock clock{{}, 1700000000};
    platform::ScopedClock clock_guard{clock};
    test_support::TempDir dir{"tessar_run_"};
    std::string old_cwd;
    std::vector<std::string> args;
    // Holds pointers into the strings of `args`. Both are members so that the pointers outlive
    // Run; the usage test still asks for ParamStr(0) afterwards.
    std::vector<char*> argv;

    void SetUp() override {
        char buf[4096];
        old_cwd = ::getcwd(buf, sizeof buf) ? buf : "/";
        // From here on, relative names in Write, mkdir and the command lines all mean files in the
        // temporary directory.
        ASSERT_EQ(::chdir(dir.path().c_str()), 0);
        Write("a.ans", PictureBytes(1));
        Write("b.ans", PictureBytes(2));
    }
    void TearDown() override {
        // Leaves the temporary directory before the `dir` member is destroyed, which happens after
        // TearDown.
        ASSERT_EQ(::chdir(old_cwd.c_str()), 0);
        // These globals outlive the fixture, so they are cleared here, as are the arguments, which
        // point into this object.
        kcrt::Screen = nullptr;
        kcrt::Keyboard = nullptr;
        platform::SetArgs(0, nullptr);
    }

    void Write(const std::string& name, const std::string& bytes) {
        FILE* f = std::fopen(name.c_str(), "wb");
        // A fatal assertion in a helper returns from the helper alone; the calling test is marked
        // failed but continues.
        ASSERT_NE(f, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }

    int Run(std::vector<std::string> a) {
        args = std::move(a);
        // Argument 0 goes in before any pointer is taken: inserting moves the strings, which would
        // leave earlier pointers dangling.
        args.insert(args.begin(), "tessar");
        argv.clear();
        for (std::string& s : args) argv.push_back(s.data());
        argv.push_back(nullptr);
        // The count comes from `args`, so it leaves out the null pointer that ends `argv`.
        platform::SetArgs(static_cast<int>(args.size()), argv.data());
        return PLAKARDO::Main();
    }

    // Replays everything written since the last ClearOutput. After several runs it still shows the
    // last one, because each run starts with a clear.
    Terminal Screen() const { return Replay(port.Output()); }
    // The waits, in milliseconds, in order.
    const std::vector<int>& Waits() const { return port.Sleeps(); }
};

// ---- Usage text ------------------------------------------------------------

TEST_F(ProgramTest, UsageTextByteForByte) {
    EXPECT_EQ(Run({}), 0);
    const std::string name = kfileio::JustFile(platform::ParamStr(0)).str();
    // An empty name would let the comparison below pass with the program name absent from the
    // usage line.
    ASSERT_FALSE(name.empty());
    const std::vector<std::string> lines = {
        " Usage:",
        "   " + name + " <file1> [command1] [command2] ...",
        "",
        "   Commands:",
        "          DE: delay 200ms       LD: delay 500ms   RExxx: slow by xxx ms",
        "       PAUSE: wait for key   FIRST: show 1st img   LAST: show 2nd img",
        "",
        "   Clear effects:",
        "     cls clsquarters clshorlines clsvertlines dotsclear",
        "",
        "   Effects:",
        "     dotspaint overright overleft overup overdown slideup slidedown",
        "     slideleft curtainclose curtainopen baropen barclose vlines matrix",
        "",
        " Examples:",
        "  ./tessar a.ans b.ans first ld ld overright",
        "  ./tessar a.ans b.ans first de matrix matrix",
        "  ./tessar a.ans first b.ans ld re20 clshorlines dotspaint",
        "",
    };
    // The byte counts of the table, lines 4 to 22.
    const std::vector<std::size_t> lengths = {
        7, 3 + name.size() + 34, 0, 12, 71, 69, 0, 17, 55, 0, 11, 67, 70, 0, 10, 44, 45, 58, 0};
    ASSERT_EQ(lines.size(), lengths.size());
    // Checks the table above against independent counts, so a slip in the expected text shows up
    // as such. For the second line, 3 blanks plus the name plus 34 bytes of argument text.
    for (std::size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].size(), lengths[i]) << "line " << i + 4;

    const std::string banner = "   T E S S A R I N D O util. v0.5  ";
    const std::string second_half = " /  display ansi images with effects";
    EXPECT_EQ(banner.size(), 35u);
    EXPECT_EQ(second_half.size(), 36u);
    std::string want = kStart;
    want += "\x1b[30m\x1b[0;1m";  // colour 15, in two steps
    want += "\r\n" + banner;
    want += "\x1b[0;30m\x1b[0;1;30m";  // colour 8
    want += second_half + "\r\n";
    const std::string output = port.Output();
    ASSERT_EQ(output.substr(0, want.size()), want);
    // Line 3: this project's own line, in colour 8, then colour 7 for the rest.
    std::size_t line3_end = output.find("\r\n", want.size());
    ASSERT_NE(line3_end, std::string::npos);
    EXPECT_GT(line3_end, want.size() + 10);
    std::string rest = "\x1b[0;30m\x1b[0m";
    for (const std::string& l : lines) rest += l + "\r\n";
    EXPECT_EQ(output.substr(line3_end + 2), rest);
}

// ---- First argument --------------------------------------------------------

TEST_F(ProgramTest, FirstArgumentRules) {
    ASSERT_EQ(::mkdir("pics", 0755), 0);
    // Both .inf files hold a valid picture, so it is the name that gets them refused, whatever its
    // case. "noext" shows that a name needs no extension.
    Write("x.inf", PictureBytes(1));
    Write("X.Inf", PictureBytes(1));
    Write("noext", PictureBytes(1));
    struct {
        const char* first;
        bool runs;
    } cases[] = {
        {"missing.ans", false}, {"pics", false}, {"x.inf", false},
        {"X.Inf", false},       {"noext", true}, {"a.ans", true},
    };
    for (const auto& c : cases) {
        port.ClearOutput();
        std::size_t waits = Waits().size();
        // A refused first argument still returns 0; the difference shows in the waits and the
        // output.
        EXPECT_EQ(Run({c.first, "first", "ld"}), 0);
        if (c.runs) {
            // The one extra wait comes from "ld", as "first" paints without waiting.
            EXPECT_EQ(Waits().size(), waits + 1) << c.first;
            EXPECT_GT(port.Output().size(), kStart.size()) << c.first;
        } else {
            // Nothing beyond the cleared screen; no word is carried out.
            EXPECT_EQ(Waits().size(), waits) << c.first;
            EXPECT_EQ(port.Output(), kStart) << c.first;
        }
    }
}

TEST_F(ProgramTest, FirstArgumentIsNeverAWord) {
    Write("first", PictureBytes(1));
    EXPECT_EQ(Run({"first", "ld"}), 0);
    // Loaded, not painted.
    EXPECT_EQ(port.Output(), kStart);
    EXPECT_EQ(Waits(), std::vector<int>{500});
    port.ClearOutput();
    // The second "first" is a later argument and therefore a word, although a file of that name
    // exists. It paints the first picture.
    EXPECT_EQ(Run({"first", "first"}), 0);
    EXPECT_TRUE(Screen().Shows(PictureImage(1)));
}

// ---- Words -----------------------------------------------------------------

TEST_F(ProgramTest, FirstAndLastPaintThePictures) {
    EXPECT_EQ(Run({"a.ans", "b.ans", "first"}), 0);
    EXPECT_TRUE(Screen().Shows(PictureImage(1)));
    EXPECT_EQ(Run({"a.ans", "b.ans", "last"}), 0);
    EXPECT_TRUE(Screen().Shows(PictureImage(2)));
}

// Rows 1..25 all blanks of attribute 0: what a picture never loaded paints.
void ExpectBlankScreen(const Terminal& m) {
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) ASSERT_EQ(m.At(x, y), (Cell{0, ' '})) << x << "," << y;
}

TEST_F(ProgramTest, LastBeforeAnySecondPicturePaintsBlanks) {
    EXPECT_EQ(Run({"a.ans", "last"}), 0);
    ExpectBlankScreen(Screen());
}

// Both pictures start as blanks of attribute 0, their seven trailing bytes 0:
// a cell the first picture skips with a move still takes its column.
TEST_F(ProgramTest, PicturesStartAsBlanksOfAttributeZero) {
    // "A" lands in column 1 and leaves the cursor in column 2; moving 5 right gives column 7 for
    // "B". Columns 2 to 6 must keep attribute 0, not take the 7 of the text around them.
    Write("skip.ans", "A\x1b[5CB");
    EXPECT_EQ(Run({"skip.ans", "first"}), 0);
    Terminal m = Screen();
    for (int y = 1; y <= 25; ++y)
        for (int x = 1; x <= 80; ++x) {
            const Cell want = y == 1 && x == 1   ? Cell{7, 'A'}
                              : y == 1 && x == 7 ? Cell{7, 'B'}
                                                 : Cell{0, ' '};
            ASSERT_EQ(m.At(x, y), want) << x << "," << y;
        }
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ((&PLAKARDO::SImg.WhereX)[i], 0) << i;
        EXPECT_EQ((&PLAKARDO::EImg.WhereX)[i], 0) << i;
    }
}

TEST_F(ProgramTest, LaterFileNamedLikeAWordIsLoadedThenRun) {
    Write("last", PictureBytes(2));
    // No other argument supplies a second picture, so this screen proves that the file was loaded
    // before the word ran; otherwise "last" would paint blanks.
    EXPECT_EQ(Run({"a.ans", "last"}), 0);
    EXPECT_TRUE(Screen().Shows(PictureImage(2)));
}

TEST_F(ProgramTest, WordsMatchInAnyCase) {
    for (const char* w : {"overright", "OverRight", "OVERRIGHT"}) {
        std::size_t before = Waits().size();
        EXPECT_EQ(Run({"a.ans", "b.ans", w}), 0);
        // One wait for each of the 80 columns shows that the effect ran in full, not just that the
        // final picture is right.
        EXPECT_EQ(Waits().size() - before, 80u) << w;
        EXPECT_TRUE(Screen().Shows(PictureImage(2))) << w;
    }
    port.ClearOutput();
    std::size_t before = Waits().size();
    // A word has to match whole: inner blanks, halves of a word and extra letters at either end
    // all do nothing, and raise no error.
    EXPECT_EQ(Run({"a.ans", "b.ans", "over right", "over", "right", "firstx", "ffirst"}), 0);
    EXPECT_EQ(Waits().size(), before);
    EXPECT_EQ(port.Output(), kStart);
}

TEST_F(ProgramTest, MissingLaterFileIsStillAWord) {
    EXPECT_EQ(Run({"a.ans", "nothing.ans", "first", "gone", "ld"}), 0);
    EXPECT_EQ(Waits(), std::vector<int>{500});
    EXPECT_TRUE(Screen().Shows(PictureImage(1)));
}

TEST_F(ProgramTest, LaterDirectoryIsNotLoadedButIsAWord) {
    ASSERT_EQ(::mkdir("last", 0755), 0);
    // If the directory had counted as a picture, the one loaded from b.ans would no longer be what
    // "last" paints.
    EXPECT_EQ(Run({"a.ans", "b.ans", "last"}), 0);
    EXPECT_TRUE(Screen().Shows(PictureImage(2)));
}

// An argument longer than 255 bytes names no picture, even when its first
// 255 bytes name one.
TEST_F(ProgramTest, OverlongArgumentNamesNoPicture) {
    const std::string name = std::string(251, 'b') + ".ans";
    ASSERT_EQ(name.size(), 255u);
    Write(name, PictureBytes(2));
    // Cutting this 271-byte argument at 255 would give exactly the name of the file just written,
    // so a loader that cut it would find a picture.
    const std::string arg = name + "-sixteen-more-by";
    ASSERT_EQ(arg.size(), 271u);
    // As a later argument: not loaded, so the second picture stays blank.
    EXPECT_EQ(Run({"a.ans", arg, "last"}), 0);
    ExpectBlankScreen(Screen());
    // The name cut at 255 bytes is still a picture.
    EXPECT_EQ(Run({"a.ans", name, "last"}), 0);
    EXPECT_TRUE(Screen().Shows(PictureImage(2)));
    // As the first argument: nothing runs.
    port.ClearOutput();
    const std::size_t waits = Waits().size();
    EXPECT_EQ(Run({arg, "first", "ld"}), 0);
    EXPECT_EQ(port.Output(), kStart);
    EXPECT_EQ(Waits().size(), waits);
}

// As a word, a long argument is its first 255 bytes: here a step delay of 0.
TEST_F(ProgramTest, OverlongArgumentIsAWordCutAt255Bytes) {
    // "re" and 253 zeros fill the 255 bytes, so the nines fall away and the number is 0. Uncut it
    // would read 99999999999, which does not fit 32 bits.
    EXPECT_EQ(Run({"a.ans", "re" + std::string(253, '0') + "99999999999"}), 0);
    EXPECT_EQ(PLAKARDO::Retrace, 0);
}

// Each word: the waits it makes at RE20 and what it leaves on the screen.
TEST_F(ProgramTest, EveryWordWaitsAndPaints) {
    // kNone is no output after the start-up bytes; kBars is the second picture with row 25 of the
    // first. kBlank and kCleared both mean 2000 spaces, but kBlank also requires attribute 0 in
    // the top left cell. For kMixed the screen is not checked, just the waits.
    enum End { kNone, kFirst, kSecond, kBars, kBlank, kCleared, kMixed };
    struct {
        const char* word;
        int waits;
        // "de" and "ld" keep their own lengths whatever RE says, and "matrix" waits 2 ms at RE20,
        // not 20.
        int each;  // each wait's length
        End end;
    } cases[] = {
        {"de", 1, 200, kNone},
        {"ld", 1, 500, kNone},
        {"first", 0, 0, kFirst},
        {"last", 0, 0, kSecond},
        {"cls", 0, 0, kCleared},
        {"clsquarters", 3, 20, kBlank},
        {"clshorlines", 25, 20, kCleared},
        {"clsvertlines", 2000, 20, kBlank},
        {"dotsclear", 4000, 20, kMixed},
        {"dotspaint", 4000, 20, kMixed},
        {"overright", 80, 20, kSecond},
        {"overleft", 80, 20, kSecond},
        {"overup", 25, 20, kSecond},
        {"overdown", 25, 20, kSecond},
        {"slideup", 25, 20, kSecond},
        {"slidedown", 25, 20, kSecond},
        {"slideleft", 80, 20, kSecond},
        {"curtainclose", 40, 20, kSecond},
        {"curtainopen", 40, 20, kSecond},
        {"baropen", 12, 20, kBars},
        {"barclose", 12, 20, kBars},
        {"vlines", 50, 20, kSecond},
        {"matrix", 800, 2, kCleared},
    };
    const TConsoleImageRec first = PictureImage(1), second = PictureImage(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        port.ClearOutput();
        std::size_t before = Waits().size();
        // "re20" is repeated for each word because every run puts the delay back to 10.
        EXPECT_EQ(Run({"a.ans", "b.ans", "re20", c.word}), 0);
        std::vector<int> waits(Waits().begin() + static_cast<long>(before), Waits().end());
        // Checks number and length together; a word with 0 waits must give an empty list.
        EXPECT_EQ(waits, std::vector<int>(static_cast<std::size_t>(c.waits), c.each));
        Terminal m = Screen();
        switch (c.end) {
            case kNone:
                EXPECT_EQ(port.Output(), kStart);
                break;
            case kFirst:
                EXPECT_TRUE(m.Shows(first));
                break;
            case kSecond:
                EXPECT_TRUE(m.Shows(second));
                break;
            case kBars: {
                TConsoleImageRec want = second;
                // Data counts rows from 0, so index 24 is row 25, which the bar effects leave as
                // it was in the first picture.
                std::memcpy(want.Data[24], first.Data[24], sizeof want.Data[24]);
                EXPECT_TRUE(m.Shows(want));
                break;
            }
            case kBlank:
            case kCleared: {
                int blanks = 0;
                for (int y = 1; y <= 25; ++y)
                    for (int x = 1; x <= 80; ++x) blanks += m.At(x, y).ch == ' ';
                EXPECT_EQ(blanks, 2000);
                if (c.end == kBlank) {
                    EXPECT_EQ(m.At(1, 1).attr, 0);
                }
                break;
            }
            case kMixed:
                break;
        }
    }
}

// ---- The step delay ----------------------------------------------------------

TEST_F(ProgramTest, RePrefixSetsTheStepDelay) {
    Write("red.ans", PictureBytes(2));
    // After "re" the rest must be a number as a whole; a leading blank, a minus sign, "0x" and "$"
    // are accepted. Anything else, such as "20x" or nothing, gives 10. "xre20" lacks the prefix
    // and leaves the delay alone.
    struct {
        const char* arg;
        std::int32_t retrace;
    } cases[] = {
        {"re", 10},      {"re20", 20},       {"RE 20", 20}, {"Re0x10", 16}, {"re0", 0},
        {"rex", 10},     {"re20x", 10},      {"re$1f", 31}, {"re-5", -5},   {"red.ans", 10},
        {"red.ANS", 10}, {"re65536", 65536}, {"RE-1", -1},  {"rE7", 7},     {"xre20", 33},
    };
    for (const auto& c : cases) {
        // Setting 33 first tells the two failures apart: 10 means the argument was taken as RE
        // with a bad number, 33 that it was not taken as RE at all.
        EXPECT_EQ(Run({"a.ans", "re33", c.arg}), 0);
        EXPECT_EQ(PLAKARDO::Retrace, c.retrace) << c.arg;
    }
}

TEST_F(ProgramTest, StepDelayStartsAt10) {
    PLAKARDO::Retrace = 33;  // whatever an earlier run left
    EXPECT_EQ(Run({"a.ans", "b.ans", "overdown"}), 0);
    EXPECT_EQ(Waits(), std::vector<int>(25, 10));
    // The port's time advances by the waits themselves: 25 rows of 10 ms make 250.
    EXPECT_EQ(port.Now(), 250);
}

TEST_F(ProgramTest, ReNamingAFileLoadsItToo) {
    Write("red.ans", PictureBytes(2));
    EXPECT_EQ(Run({"a.ans", "re5", "red.ans", "last"}), 0);
    // "d.ans" is no number, so the argument also resets the 5 set just before to 10, besides
    // loading the picture.
    EXPECT_EQ(PLAKARDO::Retrace, 10);
    EXPECT_TRUE(Screen().Shows(PictureImage(2)));
}

TEST_F(ProgramTest, DelayStaysForLaterWordsAndWrapsAt16Bits) {
    EXPECT_EQ(Run({"a.ans", "b.ans", "re7", "baropen", "overup", "re65536", "overdown", "re-1", "barclose"}),
              0);
    // "baropen" makes 12 waits and "overup" 25, so 37 of 7 ms. Then 65536 keeps its low 16 bits,
    // 0, for the 25 of "overdown", and -1 becomes 65535 for the 12 of "barclose". Waits of 0 are
    // still made.
    std::vector<int> want(37, 7);
    want.insert(want.end(), 25, 0);
    want.insert(want.end(), 12, 65535);
    EXPECT_EQ(Waits(), want);
}

TEST_F(ProgramTest, EveryArgumentIsCarriedOut) {
    // 301 arguments in all, more than a byte can count; the closing "ld" shows that the last one
    // is reached.
    std::vector<std::string> a = {"a.ans"};
    for (int i = 0; i < 299; ++i) a.push_back("de");
    a.push_back("ld");
    EXPECT_EQ(Run(a), 0);
    std::vector<int> want(299, 200);
    want.push_back(500);
    EXPECT_EQ(Waits(), want);
}

// ---- Keys ------------------------------------------------------------------

TEST_F(ProgramTest, PauseWaitsForOneKey) {
    port.AddInput("x", 3000);
    port.AddInput("y", 9000);
    EXPECT_EQ(Run({"a.ans", "pause", "ld"}), 0);
    // The key at 3000 ends the pause and "ld" adds 500. Had the pause also needed the second key,
    // the time would be past 9000.
    EXPECT_EQ(port.Now(), 3000 + 500);
}

TEST_F(ProgramTest, PauseLeavesTheSecondCodeOfAnExtendedKey) {
    // Cursor up: two codes, 0 and 72. The second pause takes the 72 at once,
    // the third waits for the "x".
    port.AddInput("\x1b[A", 1000);
    port.AddInput("x", 8000);
    EXPECT_EQ(Run({"a.ans", "pause", "pause"}), 0);
    // Both pauses end before the "x" arrives, so the one key press at 1000 served them both.
    EXPECT_LT(port.Now(), 8000);
    // The port keeps its time and its pending input between runs, so this pause finds both codes
    // used up and has to wait for the "x".
    EXPECT_EQ(Run({"a.ans", "pause"}), 0);
    EXPECT_GE(port.Now(), 8000);
}

// ---- Failures ----------------------------------------------------------------

TEST_F(ProgramTest, UnreadableLaterPictureEndsWithTheRunTimeError) {
    Write("locked.ans", "x");
    ASSERT_EQ(::chmod("locked.ans", 0000), 0);
    // The child below may switch to another user, who must still be able to enter the directory
    // and find the file; the failure then comes from the file's own mode.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    // Root can read a file of mode 0000, so the child gives up root first, the group before the
    // user, since it could not change the group afterwards. Exit code 99 means that step failed
    // and 0 that the run ended without the error; the test accepts neither. All this happens in a
    // child process, so the test program keeps its own rights.
    EXPECT_EXIT(
        {
            if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(99);
            Run({"a.ans", "ld", "locked.ans", "ld"});
            _exit(0);
        },
        ::testing::ExitedWithCode(5), "Runtime error 5 at \\$");
}

TEST_F(ProgramTest, PictureEndingInsideASequenceIsNoError) {
    // The file stops before the letter that would end the sequence, so the sequence has no effect:
    // "B" keeps attribute 7 and the words after it still run.
    Write("cut.ans", "AB\x1b[1;3");
    EXPECT_EQ(Run({"cut.ans", "first", "ld"}), 0);
    EXPECT_EQ(Waits(), std::vector<int>{500});
    EXPECT_EQ(Screen().At(2, 1), (Cell{7, 'B'}));
}

}  // namespace
