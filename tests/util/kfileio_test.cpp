/*
 * Tests path helpers, retrying file wrappers, directory and file operations and a buffered record
 * file, mostly against real files in a temporary directory. Three pieces of state outlive a call
 * and link the tests: the platform's pending error code, which platform::IOResult() reads and
 * clears, platform::FileMode, and kfileio::IOCode. The KFileIO fixture resets all three before and
 * after its tests, and the fixtures for directories and for the buffered file build on it. Cases
 * that need a refused open run in a forked child when the tests run as root. The buffered file is
 * first checked by fixed cases and at the end by random steps compared with a string model.
 */
#include "kfileio.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "files.hpp"
#include "process.hpp"
#include "temp_dir.hpp"
#include "term_port.hpp"

namespace {

using kfileio::FileExist;
using kfileio::JustFile;
using kfileio::JustFileExt;

// One row: the input path, the text JustFile must return and the text JustFileExt must return.
struct PathCase {
    const char* in;
    const char* file;
    const char* ext;
};

// JustFile takes '/' and '\' alike as separators, so "a/b\c" gives "c". JustFileExt looks for the
// last dot in the whole text: "pics.old/a" has it before "old", which makes "old/a" the extension.
// A name ending in a dot has an empty extension, and the letter case is kept.
TEST(KFileIOBasics, JustFileAndExt) {
    const PathCase cases[] = {
        {"a/b\\c", "c", ""},
        {"dir/", "", ""},
        {"a.ans", "a.ans", "ans"},
        {"", "", ""},
        {"/usr/bin/", "", ""},
        {"./play", "play", "/play"},  // the dot of a directory part counts for the extension
        {"pics.old/a", "a", "old/a"},
        {"a.b.ans", "a.b.ans", "ans"},
        {"name.", "name.", ""},
        {"noext", "noext", ""},
        {".hidden", ".hidden", "hidden"},
        {"PIC.ANS", "PIC.ANS", "ANS"},
        {"x\\y.inf", "y.inf", "inf"},
    };
    for (const PathCase& c : cases) {
        ShortString in{std::string_view(c.in)};
        EXPECT_EQ(JustFile(in), std::string_view(c.file)) << c.in;
        EXPECT_EQ(JustFileExt(in), std::string_view(c.ext)) << c.in;
    }
}

class FileExistTest : public ::testing::Test {
protected:
    // Returns a ShortString here; the KFileIO fixture further down has a P that returns
    // std::string and uses S for the ShortString form.
    ShortString P(const std::string& name) const { return ShortString(dir_.Path(name)); }
    void Touch(const std::string& name) const {
        FILE* f = std::fopen(dir_.Path(name).c_str(), "w");
        // In a helper, ASSERT_NE leaves only Touch and not the calling test. It still keeps a null
        // pointer away from fclose.
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    test_support::TempDir dir_{"tessar-kfileio-"};
};

TEST_F(FileExistTest, FilesLinksAndDirectories) {
    Touch("plain");
    ASSERT_EQ(chmod(dir_.Path("plain").c_str(), 0), 0);  // permissions do not matter
    // The link target is relative, so the system resolves it from the directory holding the link,
    // whatever the current directory is.
    ASSERT_EQ(symlink("plain", dir_.Path("link").c_str()), 0);
    ASSERT_EQ(symlink("gone", dir_.Path("broken").c_str()), 0);
    ASSERT_EQ(mkdir(dir_.Path("sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("sub", dir_.Path("dirlink").c_str()), 0);

    EXPECT_TRUE(FileExist(P("plain")));
    EXPECT_TRUE(FileExist(P("link")));
    EXPECT_FALSE(FileExist(P("broken")));
    EXPECT_FALSE(FileExist(P("sub")));
    // Links are followed before the type is judged: a link to a file counts as the file, a link to
    // a directory counts as a directory, and a dangling link as nothing.
    EXPECT_FALSE(FileExist(P("dirlink")));
    EXPECT_FALSE(FileExist(P("missing")));
    // A path that leads through a regular file must answer false like any other name that does not
    // exist.
    EXPECT_FALSE(FileExist(P("plain/below")));
    EXPECT_FALSE(FileExist(ShortString()));
    EXPECT_TRUE(FileExist("/dev/null"_ss));  // a device counts
}

// A ShortString may hold a zero byte, while a C string ends there. Passed on as a C string,
// "pic\0x" would name the existing file "pic" and be found.
TEST_F(FileExistTest, PathWithByteZeroIsNotShortened) {
    Touch("pic");
    ShortString with_zero = P("pic");
    // The explicit length of 2 matters: a string_view built from the bare literal would stop at
    // the leading zero and append nothing.
    with_zero += std::string_view("\0x", 2);
    EXPECT_FALSE(FileExist(with_zero));
}

// ---- Shared fixture -------------------------------------------------------

using test_support::ReadAll;
using test_support::WriteFile;

ShortString SS(const std::string& s) { return ShortString(std::string_view(s)); }

// A fresh temporary directory, no pending code, the start-up file mode and
// IOCode 0 for every test.
class KFileIO : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // These values are process-wide, so what one test leaves would change the next. Running this
    // before the test also covers tests that do not use the fixture but set IOCode, such as the
    // retry loop test.
    static void Reset() {
        // Called only for its side effect: reading the pending code clears it.
        platform::IOResult();
        platform::FileMode = 2;
        kfileio::IOCode = 0;
    }
    std::string P(const std::string& name) const { return dir_.Path(name); }
    ShortString S(const std::string& name) const { return SS(P(name)); }

    test_support::TempDir dir_{"tessar-kfileio-"};
};

// Runs `check` where permission bits refuse access: as is for an ordinary
// user, in a forked child that drops to uid 65534 when running as root. The
// child reports by its exit status, so `check` returns whether it held and
// prints what went wrong.
void WithoutRoot(const std::string& dir, const std::function<bool()>& check) {
    // Root passes permission checks that would refuse an ordinary user, so only a non-root process
    // can run the check in place.
    if (geteuid() != 0) {
        EXPECT_TRUE(check());
        return;
    }
    // After the switch to uid 65534 the child no longer owns the directory; the open mode still
    // lets it reach and create files there.
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    // Empties the stdio buffers before the fork, so that the child does not inherit pending output
    // that could be printed twice.
    std::fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The group has to go first: once setuid has given up root, the process may no longer
        // change its group.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        // _exit skips destructors and exit handlers, so the child neither cleans up the parent's
        // fixture objects nor carries on with the remaining tests.
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // WEXITSTATUS has a meaning only for a normal exit; a child killed by a signal must fail here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the check failed in the child; 3: dropping root failed";
}

// Replaces EXPECT inside WithoutRoot checks. A failure recorded by the test library in the child
// would be lost with the child's memory, so this prints to stderr and returns false, which becomes
// exit status 1. It can therefore be used only in a function or lambda returning bool.
#define CHILD_CHECK(cond)                                                           \
    do {                                                                            \
        if (!(cond)) {                                                              \
            std::fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
            return false;                                                           \
        }                                                                           \
    } while (0)

// ---- Retrying file operations -------------------------------------------

struct RetryCase {
    const char* name;
    std::vector<int> codes;  // code of each try; the last repeats
    // Expected number of calls to the operation.
    int tries;
    // Expected number of 100 ms sleeps. It equals tries when the loop gives up on code 5, and is
    // one less when the last try ends with another code.
    int waits;
    bool result;
    int io_code;
};

// Only code 5 is tried again. With {5, 5, 0} the operation runs three times with two sleeps and
// the clock stands at 200. With {5} it runs 20 times and a sleep follows the last refusal too,
// which gives 20 sleeps. With {5, 3} the 3 ends the loop at the second try.
TEST(KFileIORetry, LoopRetriesOnlyAccessDenied) {
    const RetryCase cases[] = {
        {"refused twice, then success", {5, 5, 0}, 3, 2, true, 0},
        {"refused every time", {5}, 20, 20, false, 5},
        {"file not found", {2}, 1, 0, false, 2},
        {"refused, then another failure", {5, 3}, 2, 1, false, 3},
        {"success", {0}, 1, 0, true, 0},
    };
    for (const RetryCase& c : cases) {
        // A new port for each case starts with an empty sleep list and a clock at 0, so the counts
        // below belong to this case alone.
        platform::RecordingPort port;
        platform::ScopedPort scoped(port);
        int tries = 0;
        auto once = [&] {
            // Clamps the index to the last code. For {5, 3}, tries 0 and 1 pick 5 and 3; for {5},
            // every try picks index 0.
            int i = std::min<int>(tries, static_cast<int>(c.codes.size()) - 1);
            ++tries;
            return c.codes[static_cast<std::size_t>(i)];
        };
        // A value that no case expects, so the success cases pass only if Retry really stores 0.
        kfileio::IOCode = -1;
        EXPECT_EQ(kfileio::detail::Retry(once), c.result) << c.name;
        EXPECT_EQ(tries, c.tries) << c.name;
        // Parentheses build a vector of `waits` elements that are each 100; with 0 waits it is
        // empty.
        EXPECT_EQ(port.Sleeps(), std::vector<int>(static_cast<std::size_t>(c.waits), 100)) << c.name;
        EXPECT_EQ(port.Now(), 100 * c.waits) << c.name;
        EXPECT_EQ(kfileio::IOCode, c.io_code) << c.name;
    }
}

// A wait of 0 must not reach the port at all, and 65535 must arrive as one sleep instead of being
// split or cut short. The port's clock adds the waits up.
TEST(KFileIORetry, WaitMS) {
    platform::RecordingPort port;
    platform::ScopedPort scoped(port);
    kfileio::WaitMS(0);
    EXPECT_TRUE(port.Sleeps().empty());
    kfileio::WaitMS(250);
    kfileio::WaitMS(65535);
    EXPECT_EQ(port.Sleeps(), (std::vector<int>{250, 65535}));
    EXPECT_EQ(port.Now(), 250 + 65535);
}

// Pins the numeric values, because the open wrappers store the mode they are given in
// platform::FileMode, where other code can read it.
TEST(KFileIORetry, ModeConstants) {
    EXPECT_EQ(kfileio::fmRWDN, 66);
    EXPECT_EQ(kfileio::fmRWDR, 50);
    EXPECT_EQ(kfileio::fmRWDW, 34);
}

// Walks one File through the wrappers. The record size of 4 set at the open decides what the
// counts and positions mean: the 12 bytes are 3 records, seek positions are record numbers and the
// block calls count records.
TEST_F(KFileIO, WrappersOnRealFiles) {
    platform::RecordingPort port;
    platform::ScopedPort scoped(port);
    platform::File f;

    f.Assign(S("missing"));
    EXPECT_FALSE(kfileio::IOReset(f, 1, kfileio::fmReadWrite));
    EXPECT_EQ(kfileio::IOCode, 2);
    // The failed open left f closed, so the seek has nothing to work on and reports 103 in place
    // of the earlier 2.
    EXPECT_FALSE(kfileio::IOSeek(f, 0));
    EXPECT_EQ(kfileio::IOCode, 103);

    WriteFile(P("data"), "0123456789ab");
    f.Assign(S("data"));
    ASSERT_TRUE(kfileio::IOReset(f, 4, kfileio::fmRWDN));
    EXPECT_EQ(platform::FileMode, kfileio::fmRWDN);  // the mode stays set
    char rec[4];
    ASSERT_TRUE(kfileio::IORead(f, rec));
    EXPECT_EQ(std::string(rec, 4), "0123");
    // Room for the 10 records of 4 bytes requested below, although only 2 are left to read.
    char block[40];
    std::int32_t res = -1;
    EXPECT_TRUE(kfileio::IOBlockRead(f, block, 10, res));  // 2 of 10 remain
    EXPECT_EQ(res, 2);
    // A block read at the end of the file succeeds with a count of 0, so a caller finds the end by
    // the count and not by the result.
    EXPECT_TRUE(kfileio::IOBlockRead(f, block, 10, res));
    EXPECT_EQ(res, 0);
    // IORead has no count to report a short read with, so at the end of the file it fails with
    // code 100.
    EXPECT_FALSE(kfileio::IORead(f, rec));
    EXPECT_EQ(kfileio::IOCode, 100);

    EXPECT_FALSE(kfileio::IOSeek(f, -1));
    EXPECT_NE(kfileio::IOCode, 0);
    // Code 5 is the one the wrappers retry; any other code makes the bad seek fail at once,
    // without a sleep.
    EXPECT_NE(kfileio::IOCode, 5);
    EXPECT_TRUE(kfileio::IOSeek(f, 10));  // beyond the end
    // Record 1 starts at byte 4. The next write fills bytes 4 to 7 and the block of 2 records
    // fills bytes 8 to 15, so the file grows from 12 to 16 bytes.
    EXPECT_TRUE(kfileio::IOSeek(f, 1));
    // The literal also holds a closing zero, but the record size of 4 limits what is written; the
    // comparison of the whole file at the end confirms it.
    ASSERT_TRUE(kfileio::IOWrite(f, "WXYZ"));
    ASSERT_TRUE(kfileio::IOBlockWrite(f, "abcdefgh", 2, res));
    EXPECT_EQ(res, 2);
    f.Close();
    EXPECT_EQ(platform::IOResult(), 0);
    EXPECT_EQ(ReadAll(P("data")), "0123WXYZabcdefgh");
    EXPECT_TRUE(port.Sleeps().empty());  // nothing here was refused
}

// The mode given to IOReWrite is stored in FileMode but does not restrict the file: after
// fmReadOnly both the write and the read back work.
TEST_F(KFileIO, ReWriteTruncatesAndOpensReadWriteWhateverTheMode) {
    WriteFile(P("old"), "old contents");
    platform::File f;
    f.Assign(S("old"));
    ASSERT_TRUE(kfileio::IOReWrite(f, 1, kfileio::fmReadOnly));
    EXPECT_EQ(platform::FileMode, kfileio::fmReadOnly);
    std::int32_t res = 0;
    EXPECT_TRUE(kfileio::IOBlockWrite(f, "new", 3, res));
    EXPECT_TRUE(kfileio::IOSeek(f, 0));
    char buf[8];
    // Asks for 8 bytes where only 3 exist; res becomes 3 and cuts the buffer to the valid part.
    EXPECT_TRUE(kfileio::IOBlockRead(f, buf, 8, res));
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(res)), "new");
    f.Close();
    EXPECT_EQ(ReadAll(P("old")), "new");
}

// A code left unread by an earlier platform call is charged to the next wrapper, even when that
// wrapper's own operation is fine.
TEST_F(KFileIO, WrapperTakesOverAPendingCode) {
    platform::RecordingPort port;
    platform::ScopedPort scoped(port);
    WriteFile(P("f"), "x");
    platform::File f;
    f.Assign(S("f"));
    ASSERT_TRUE(kfileio::IOReset(f, 1, kfileio::fmReadOnly));

    platform::Erase(S("missing"));  // leaves 2 unread
    // Seeking to 0 in an open file would work by itself; it fails here because of the 2 left by
    // Erase, and 2 is not retried.
    EXPECT_FALSE(kfileio::IOSeek(f, 0));
    EXPECT_EQ(kfileio::IOCode, 2);
    EXPECT_TRUE(port.Sleeps().empty());
    EXPECT_EQ(platform::IOResult(), 0);  // taken over, nothing left pending

    platform::MkDir(SS(dir_.path()));    // exists: leaves 5 unread
    // The first try picks up the pending 5, the loop sleeps 100 ms, and the second try sees only
    // the seek's own success.
    EXPECT_TRUE(kfileio::IOSeek(f, 0));  // the 5 is retried like its own
    EXPECT_EQ(kfileio::IOCode, 0);
    EXPECT_EQ(port.Sleeps(), std::vector<int>{100});
}

TEST_F(KFileIO, RefusedOpenIsTriedTwentyTimes) {
    WriteFile(P("ro"), "read only");
    ASSERT_EQ(chmod(P("ro").c_str(), 0444), 0);
    const ShortString ro = S("ro");
    WithoutRoot(dir_.path(), [&] {
        platform::RecordingPort port;
        platform::ScopedPort scoped(port);
        platform::File f;
        f.Assign(ro);
        // Mode 0444 denies the write access that fmRWDN asks for. The recording port takes the 20
        // sleeps, so the refusal can be checked by its log.
        CHILD_CHECK(!kfileio::IOReset(f, 1, kfileio::fmRWDN));
        CHILD_CHECK(kfileio::IOCode == 5);
        CHILD_CHECK(port.Sleeps() == std::vector<int>(20, 100));
        // The same File object opens after the refusals once the mode asks for reading only.
        CHILD_CHECK(kfileio::IOReset(f, 1, kfileio::fmReadOnly));
        return true;
    });
}

// ---- Path texts -----------------------------------------------------------

struct TextCase {
    const char* in;
    const char* out;
};

// The separator stays at the end of the path. The table fixes a difference between the two
// separators: "a/b\c" gives "a/b\", while "a\b", which has no '/', gives an empty path.
TEST(KFileIOPaths, JustPath) {
    const TextCase cases[] = {
        {"a/b/c.txt", "a/b/"}, {"a/b\\c", "a/b\\"},        {"a\\b", ""}, {"readme", ""},
        {"/readme", "/"},      {"/usr/bin/", "/usr/bin/"}, {"", ""},
    };
    for (const TextCase& c : cases) EXPECT_EQ(kfileio::JustPath(SS(c.in)), std::string_view(c.out)) << c.in;
}

// The directories stay in the result, and only the last component is searched for a dot. That
// differs from JustFileExt, for which the dot in a directory name counts. A name that starts with
// its only dot leaves nothing: ".profile" gives "".
TEST(KFileIOPaths, JustFileNameTakesTheDotOfTheLastComponentOnly) {
    const TextCase cases[] = {
        {"a.b.c", "a.b"},
        {"a.tar.gz", "a.tar"},
        {".profile", ""},
        {"readme", "readme"},
        {"dir.d/file", "dir.d/file"},  // the directory's dot is no extension
        {"dir.d\\file", "dir.d\\file"},
        {"dir.d/file.txt", "dir.d/file"},
        {"dir/.profile", "dir/"},
        {"", ""},
    };
    for (const TextCase& c : cases) {
        EXPECT_EQ(kfileio::JustFileName(SS(c.in)), std::string_view(c.out)) << c.in;
    }
}

// The new extension is passed without a dot. The last dot of the last component is the cutting
// point, so "a.b.c" becomes "a.b.x"; without one a dot is added, and "name." does not get a
// second.
TEST(KFileIOPaths, FileNewExt) {
    const struct {
        const char* fn;
        const char* ext;
        const char* out;
    } cases[] = {
        {"a.txt", "bak", "a.bak"},
        {"a", "bak", "a.bak"},
        {"", "bak", ".bak"},
        {"archive", "zip", "archive.zip"},
        {"a.b.c", "x", "a.b.x"},
        {"name.", "x", "name.x"},
        {"dir.d/file", "bak", "dir.d/file.bak"},  // not the sibling "dir.bak"
        {"dir.d\\file", "bak", "dir.d\\file.bak"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kfileio::FileNewExt(SS(c.fn), SS(c.ext)), std::string_view(c.out)) << c.fn;
    }
}

// DirSlash adds a '/' only where none ends the text. DirLast removes the last component with or
// without a trailing slash, so "/a/b/c/" and "/a/b/c" both give "/a/b/"; where nothing remains the
// answer is "/" and not an empty text.
TEST(KFileIOPaths, DirSlashAndDirLast) {
    const TextCase slash[] = {{"", "/"}, {"/tmp/", "/tmp/"}, {"/tmp", "/tmp/"}, {"a", "a/"}};
    for (const TextCase& c : slash) EXPECT_EQ(kfileio::DirSlash(SS(c.in)), std::string_view(c.out)) << c.in;
    // A ShortString holds at most 255 characters, so a full one comes back unchanged and without
    // the slash. Callers cannot rely on the slash at that length.
    const std::string full(255, 'x');
    EXPECT_EQ(kfileio::DirSlash(SS(full)), std::string_view(full));  // no room

    const TextCase last[] = {{"/a/b/c/", "/a/b/"}, {"/a/b/c", "/a/b/"}, {"/a/", "/"},
                             {"abc", "/"},         {"/", "/"},          {"", "/"}};
    for (const TextCase& c : last) EXPECT_EQ(kfileio::DirLast(SS(c.in)), std::string_view(c.out)) << c.in;
}

// These rules are not those of a shell. '*' does not run across a dot, so "*.txt" rejects
// "a.b.txt", yet "*.*" accepts "abc". A closing '*' needs at least one character: "a*" accepts
// "abc" but not "a". A closing '?' takes all that is left: "a?" accepts "abcd", while "a?c" does
// not.
TEST(KFileIOPaths, WildMatchTable) {
    const struct {
        const char* wild;
        const char* name;
        bool result;
        bool ignore_case;
    } cases[] = {
        {"*", "readme", true, false},       {"*", ".profile", false, false}, {"*.txt", "a.txt", true, false},
        {"*.txt", "a.b.txt", false, false}, {"*.txt", "txt", true, false},   {"*.TXT", "a.txt", false, false},
        {"*.TXT", "a.txt", true, true},     {"*.t?t", "a.txt", true, false}, {"*.*", "abc", true, false},
        {"*.", "a.", false, false},         {"*abc", "xabc", false, false},  {"a*", "abc", true, false},
        {"a*", "a", false, false},          {"?", "abc", true, false},       {"a?", "abcd", true, false},
        {"a?c", "abc", true, false},        {"a?c", "abcd", false, false},   {"abc", "abc", true, false},
        {"abc", "abcd", false, false},      {"", "abc", false, false},       {"abc", "", false, false},
        {"ABC", "abc", true, true},         {"a*", "a.b", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kfileio::WildMatch(SS(c.wild), SS(c.name), c.ignore_case), c.result)
            << "'" << c.wild << "' '" << c.name << "' ignore case " << c.ignore_case;
    }
}

// ---- Directories ----------------------------------------------------------

// Restores the current directory a test changes.
class KFileIODirs : public KFileIO {
protected:
    void SetUp() override {
        KFileIO::SetUp();
        saved_ = platform::GetDir();
    }
    // Goes back to the saved directory before the fixture destroys its temporary directory, then
    // drops any code that ChDir may have left before the base class resets the rest.
    void TearDown() override {
        platform::ChDir(saved_);
        platform::IOResult();
        KFileIO::TearDown();
    }
    ShortString saved_;
};

// Trailing slashes do not matter and links are followed, but a plain file or an empty name is no
// directory.
TEST_F(KFileIODirs, DirExists) {
    ASSERT_EQ(mkdir(P("sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("sub", P("link").c_str()), 0);
    WriteFile(P("plain"), "x");
    EXPECT_FALSE(kfileio::DirExists(ShortString()));
    EXPECT_TRUE(kfileio::DirExists("/"_ss));
    EXPECT_TRUE(kfileio::DirExists(SS(dir_.path() + "///")));
    EXPECT_TRUE(kfileio::DirExists(S("sub")));
    EXPECT_TRUE(kfileio::DirExists(S("link")));
    EXPECT_FALSE(kfileio::DirExists(S("plain")));
    EXPECT_FALSE(kfileio::DirExists(S("missing")));
}

TEST_F(KFileIODirs, DirCreateMakesTheWholeChain) {
    EXPECT_TRUE(kfileio::DirCreate(S("a/b/c")));
    EXPECT_TRUE(kfileio::DirExists(S("a/b/c")));
    EXPECT_TRUE(kfileio::DirCreate(S("a/b/c/")));    // exists already
    EXPECT_TRUE(kfileio::DirCreate(ShortString()));  // tests '/'
    EXPECT_EQ(platform::IOResult(), 0);

    // Moves into "a" so that the relative path below must end up in a/x/y, which the next check
    // looks for by its absolute name.
    ASSERT_TRUE(kfileio::DirChange(S("a")));
    EXPECT_TRUE(kfileio::DirCreate("x/y"_ss));  // relative
    EXPECT_TRUE(kfileio::DirExists(S("a/x/y")));

    WriteFile(P("file"), "x");
    // A plain file stands where the chain needs a directory, so the creation must fail and must
    // also clear the code it caused.
    EXPECT_FALSE(kfileio::DirCreate(S("file/sub")));
    EXPECT_EQ(platform::IOResult(), 0);  // nothing left pending
}

TEST_F(KFileIODirs, DirChange) {
    ASSERT_TRUE(kfileio::DirChange(SS(dir_.path() + "//")));
    // Written by a relative name and looked up by the absolute one, so the check passes only if
    // the current directory really changed.
    WriteFile("here", "x");
    EXPECT_TRUE(kfileio::FileExist(S("here")));
    EXPECT_FALSE(kfileio::DirChange(S("missing")));
    EXPECT_EQ(platform::IOResult(), 0);
    // An empty name leads to the root directory instead of failing or staying in place.
    ASSERT_TRUE(kfileio::DirChange(ShortString()));
    EXPECT_EQ(platform::GetDir(), "/"_ss);
}

// Fills a directory with one entry of each kind. The second argument names a file to spare and is
// compared without regard to case, so "keep.me" protects "Keep.ME". Hidden files and the contents
// of subdirectories stay as well.
TEST_F(KFileIODirs, DirCleanKeepsExemptHiddenAndDirectories) {
    ASSERT_EQ(mkdir(P("d").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(P("d/sub").c_str(), 0755), 0);
    for (const char* name : {"d/one", "d/two.txt", "d/Keep.ME", "d/.hidden", "d/sub/inner", "d/ro"}) {
        WriteFile(P(name), "x");
    }
    ASSERT_EQ(chmod(P("d/ro").c_str(), 0444), 0);  // deleted too: the directory allows it
    kfileio::DirClean(S("d/"), "keep.me"_ss);
    EXPECT_FALSE(kfileio::FileExist(S("d/one")));
    EXPECT_FALSE(kfileio::FileExist(S("d/two.txt")));
    EXPECT_FALSE(kfileio::FileExist(S("d/ro")));
    EXPECT_TRUE(kfileio::FileExist(S("d/Keep.ME")));
    EXPECT_TRUE(kfileio::FileExist(S("d/.hidden")));
    EXPECT_TRUE(kfileio::FileExist(S("d/sub/inner")));
    EXPECT_EQ(platform::IOResult(), 0);
}

TEST_F(KFileIODirs, DirCleanRefusesAPathWithoutTrailingSlash) {
    ASSERT_EQ(mkdir(P("sub").c_str(), 0755), 0);
    WriteFile(P("sub/inside"), "x");
    WriteFile(P("subf"), "x");     // listed by the mask "sub*" ...
    WriteFile(P("subsubf"), "x");  // ... whose name glued to "sub" is this sibling
    kfileio::DirClean(S("sub"), ShortString());
    EXPECT_TRUE(kfileio::FileExist(S("subf")));
    EXPECT_TRUE(kfileio::FileExist(S("subsubf")));
    EXPECT_TRUE(kfileio::FileExist(S("sub/inside")));

    // Moves into the directory that holds subf, so that a clean with an empty path would delete
    // that file and be noticed.
    ASSERT_TRUE(kfileio::DirChange(SS(dir_.path())));
    kfileio::DirClean(ShortString(), ShortString());  // would clean the current directory
    EXPECT_TRUE(kfileio::FileExist(S("subf")));
}

// Unlike DirClean, the count includes hidden files: a, .hidden and ro make 3, while sub is left
// out. A missing directory also gives 0, so the result does not tell it from an empty one.
TEST_F(KFileIODirs, DirFilesCountsEveryEntryButDirectories) {
    ASSERT_EQ(mkdir(P("d").c_str(), 0755), 0);
    EXPECT_EQ(kfileio::DirFiles(S("d/")), 0);  // "." and ".." are directories
    ASSERT_EQ(mkdir(P("d/sub").c_str(), 0755), 0);
    for (const char* name : {"d/a", "d/.hidden", "d/ro"}) WriteFile(P(name), "x");
    ASSERT_EQ(chmod(P("d/ro").c_str(), 0444), 0);
    EXPECT_EQ(kfileio::DirFiles(S("d/")), 3);
    EXPECT_EQ(kfileio::DirFiles(S("missing/")), 0);
}

// The last component is matched without regard to case and returned in the spelling found on disk,
// for files and directories alike. Without a match the name comes back as given, so a caller has
// to test for existence separately.
TEST_F(KFileIODirs, FileFindWithoutRegardToCase) {
    ASSERT_EQ(mkdir(P("DIR").c_str(), 0755), 0);
    ASSERT_EQ(mkdir(P("DIR/SubDir").c_str(), 0755), 0);
    WriteFile(P("DIR/README"), "x");
    EXPECT_EQ(kfileio::FileFind(S("DIR/ReadMe")), std::string_view(P("DIR/README")));
    EXPECT_EQ(kfileio::FileFind(S("DIR/subdir")), std::string_view(P("DIR/SubDir")));
    EXPECT_EQ(kfileio::FileFind(S("DIR/nothing")), std::string_view(P("DIR/nothing")));
    ASSERT_TRUE(kfileio::DirChange(S("DIR")));
    // A name without a directory comes back without one.
    EXPECT_EQ(kfileio::FileFind("readme"_ss), "README"_ss);  // the current directory
}

// ---- Files ----------------------------------------------------------------

TEST_F(KFileIO, FileByteSize) {
    // A missing file gives 0, the same answer as an empty file.
    EXPECT_EQ(kfileio::FileByteSize(S("missing")), 0);
    WriteFile(P("five"), "12345");
    EXPECT_EQ(kfileio::FileByteSize(S("five")), 5);
    EXPECT_EQ(kfileio::FileByteSize(S("fi*")), 5);  // the first match of a mask
}

TEST_F(KFileIO, FileByteSizeOfThreeGiB) {
    // 3 GiB is 3221225472, more than the 2147483647 a signed 32-bit number can hold, so the size
    // must stay 64 bits wide throughout. The LL makes the shift itself 64 bits wide too.
    const std::int64_t size = 3LL << 30;  // sparse: takes no space
    WriteFile(P("big"), "");
    ASSERT_EQ(truncate(P("big").c_str(), static_cast<off_t>(size)), 0);
    EXPECT_EQ(kfileio::FileByteSize(S("big")), size);
}

TEST_F(KFileIO, FileCopy) {
    std::string data;
    // Since 7 is odd, i * 7 runs through all 256 byte values, zeros and line ends included, so a
    // copy that treated the data as text would show.
    for (int i = 0; i < 10000; ++i) data += static_cast<char>(i * 7);
    WriteFile(P("src"), data);
    WriteFile(P("dst"), std::string(20000, 'x'));  // truncated first
    EXPECT_TRUE(kfileio::FileCopy(S("src"), S("dst")));
    EXPECT_EQ(ReadAll(P("dst")), data);
    // FileCopy leaves its own open mode behind in FileMode; a caller that needs another mode has
    // to set it again.
    EXPECT_EQ(platform::FileMode, kfileio::fmRWDN);

    WriteFile(P("empty"), "");
    EXPECT_TRUE(kfileio::FileCopy(S("empty"), S("copy")));
    EXPECT_TRUE(kfileio::FileExist(S("copy")));
    EXPECT_EQ(ReadAll(P("copy")), "");

    EXPECT_FALSE(kfileio::FileCopy(S("missing"), S("copy2")));
    // A copy that fails for want of a source must not leave an empty target behind.
    EXPECT_FALSE(kfileio::FileExist(S("copy2")));
    EXPECT_FALSE(kfileio::FileCopy(S("src"), S("nodir/copy")));
    EXPECT_EQ(platform::IOResult(), 0);
}

// The target is truncated when it is opened, so copying a file onto itself would destroy the
// contents before they are read. The copy must notice this beforehand and answer false.
TEST_F(KFileIO, FileCopyOntoItselfIsRefused) {
    WriteFile(P("same"), "precious");
    EXPECT_FALSE(kfileio::FileCopy(S("same"), S("same")));
    EXPECT_EQ(ReadAll(P("same")), "precious");
    EXPECT_EQ(platform::FileMode, kfileio::fmRWDN);  // a refused copy leaves the mode as a done one
    // Other names for the same file: a hard link, a symbolic link, a detour.
    ASSERT_EQ(link(P("same").c_str(), P("hard").c_str()), 0);
    ASSERT_EQ(symlink("same", P("soft").c_str()), 0);
    // Comparing the names as text is not enough, since each of these differs from "same" and still
    // reaches the same file. Both directions are tried, so each name serves as source and as
    // target.
    for (const char* other : {"hard", "soft", "./same"}) {
        EXPECT_FALSE(kfileio::FileCopy(S("same"), S(other))) << other;
        EXPECT_FALSE(kfileio::FileCopy(S(other), S("same"))) << other;
        EXPECT_EQ(ReadAll(P("same")), "precious") << other;
    }
}

TEST_F(KFileIO, FileCopyOfAReadOnlySource) {
    WriteFile(P("ro"), "only read");
    ASSERT_EQ(chmod(P("ro").c_str(), 0444), 0);
    const ShortString ro = S("ro"), copy = S("copy");
    const std::string copy_path = P("copy");
    WithoutRoot(dir_.path(), [&] {
        // The source permits no writing, so this succeeds only if it is opened for reading alone.
        // Root would be let through either way, hence WithoutRoot.
        CHILD_CHECK(kfileio::FileCopy(ro, copy));
        CHILD_CHECK(ReadAll(copy_path) == "only read");
        CHILD_CHECK(platform::FileMode == kfileio::fmRWDN);
        return true;
    });
}

TEST_F(KFileIO, FileCopyErrorsAnswerFalse) {
    WriteFile(P("src"), "data");
    EXPECT_FALSE(kfileio::FileCopy(S("src"), "/dev/full"_ss));  // every write fails
    EXPECT_EQ(platform::IOResult(), 0);
    EXPECT_FALSE(kfileio::FileCopy("/proc/self/mem"_ss, S("dst")));  // reading offset 0 fails
    EXPECT_TRUE(kfileio::FileExist(S("dst")));                       // the copy got as far as its first read
    EXPECT_EQ(platform::IOResult(), 0);
    // A failed copy, on the writing or the reading side, leaves the source as it was.
    EXPECT_EQ(ReadAll(P("src")), "data");
}

TEST_F(KFileIO, FileRenameInOneStep) {
    WriteFile(P("a"), "A");
    WriteFile(P("b"), "B");
    EXPECT_TRUE(kfileio::FileRename(S("a"), S("b")));  // replaces b
    EXPECT_FALSE(kfileio::FileExist(S("a")));
    EXPECT_EQ(ReadAll(P("b")), "A");

    EXPECT_TRUE(kfileio::FileRename(S("b"), S("b")));  // equal names keep the file
    EXPECT_EQ(ReadAll(P("b")), "A");

    EXPECT_FALSE(kfileio::FileRename(S("missing"), S("b")));  // a failed rename keeps the target
    EXPECT_EQ(ReadAll(P("b")), "A");
    EXPECT_EQ(platform::IOResult(), 0);
}

TEST_F(KFileIO, FileEraseAndCreateFile) {
    WriteFile(P("f"), "x");
    ASSERT_EQ(mkdir(P("d").c_str(), 0755), 0);
    EXPECT_TRUE(kfileio::FileErase(S("f")));
    EXPECT_FALSE(kfileio::FileExist(S("f")));
    EXPECT_FALSE(kfileio::FileErase(S("f")));
    // FileErase is for files only; a directory, even an empty one, is refused.
    EXPECT_FALSE(kfileio::FileErase(S("d")));

    EXPECT_TRUE(kfileio::CreateFile(S("new")));
    EXPECT_TRUE(kfileio::FileExist(S("new")));
    WriteFile(P("full"), "contents");
    // An existing file is emptied and not kept, so CreateFile is no harmless way to make sure that
    // a file exists.
    EXPECT_TRUE(kfileio::CreateFile(S("full")));
    EXPECT_EQ(ReadAll(P("full")), "");
    EXPECT_FALSE(kfileio::CreateFile(S("nodir/new")));
    EXPECT_FALSE(kfileio::CreateFile(S("d")));
    EXPECT_EQ(platform::IOResult(), 0);
}

// A free name is returned as it is. Otherwise a number goes in front of the extension and counts
// up from 1: with a.txt and a1.txt taken, the answer is a2.txt. A name without an extension gains
// a closing dot, so "a" leads to "a1.", then "a2.".
TEST_F(KFileIO, UniqueFileName) {
    EXPECT_EQ(kfileio::UniqueFileName(S("a.txt")), std::string_view(P("a.txt")));
    WriteFile(P("a.txt"), "");
    WriteFile(P("a1.txt"), "");
    EXPECT_EQ(kfileio::UniqueFileName(S("a.txt")), std::string_view(P("a2.txt")));
    WriteFile(P("a"), "");
    WriteFile(P("a1."), "");
    EXPECT_EQ(kfileio::UniqueFileName(S("a")), std::string_view(P("a2.")));
    ASSERT_EQ(mkdir(P("a3.").c_str(), 0755), 0);  // a directory counts as free
    WriteFile(P("a2."), "");
    EXPECT_EQ(kfileio::UniqueFileName(S("a")), std::string_view(P("a3.")));
}

TEST_F(KFileIO, UniqueFileNameKeepsTheDirectory) {
    ASSERT_EQ(mkdir(P("dir.d").c_str(), 0755), 0);
    WriteFile(P("dir.d/file"), "");
    // The number goes after "file" and not in front of the dot in "dir.d", so the result stays in
    // the same directory.
    EXPECT_EQ(kfileio::UniqueFileName(S("dir.d/file")), std::string_view(P("dir.d/file1.")));
}

TEST_F(KFileIO, UniqueFileNameNearTheLengthLimit) {
    // 253 characters: "1." to "9." still fit, "10." does not.
    const std::string name = P(std::string(253 - dir_.path().size() - 1, 'n'));
    // With 253 characters, adding "9." gives exactly 255, the most a ShortString holds, while
    // "10." would need 256.
    ASSERT_EQ(name.size(), 253u);
    WriteFile(name, "");
    // Takes the numbers 1 to 8, so that 9 is the last one that still fits.
    for (int i = 1; i <= 8; ++i) WriteFile(name + std::to_string(i) + ".", "");
    EXPECT_EQ(kfileio::UniqueFileName(SS(name)), std::string_view(name + "9."));
    WriteFile(name + "9.", "");
    // An empty text reports that no name was found; a cut-off name could belong to an existing
    // file.
    EXPECT_EQ(kfileio::UniqueFileName(SS(name)), ""_ss);  // no free name fits

    const std::string longest = P(std::string(255 - dir_.path().size() - 1, 'm'));
    WriteFile(longest, "");
    // At 255 characters not even "1." fits, so the first number already fails.
    EXPECT_EQ(kfileio::UniqueFileName(SS(longest)), ""_ss);
}

TEST(KFileIOApp, NameAndPathOfTheRunningProgram) {
    const ShortString self = platform::ParamStr(0);
    ASSERT_FALSE(self.empty());
    EXPECT_TRUE(kfileio::FileExist(self));
    EXPECT_EQ(kfileio::AppPath() + kfileio::JustFile(self), self);
    EXPECT_EQ(kfileio::AppPath().back(), '/');
    EXPECT_EQ(kfileio::AppName(), kfileio::JustFileName(self));
    // Pos counts from 1, so this says that AppName starts with AppPath; AppName drops only the
    // extension.
    EXPECT_EQ(kfileio::AppName().Pos(kfileio::AppPath()), 1);  // the directories stay
}

// ---- Buffered record file -------------------------------------------------

using kfileio::TFileBuffer;

class FileBuffer : public KFileIO {
protected:
    // Opens `name` holding `bytes` with fmOpen.
    void OpenWith(TFileBuffer& fb, const std::string& name, const std::string& bytes, std::int32_t rs = 1) {
        // Writes the file anew, so whatever an earlier step left under this name does not matter.
        WriteFile(P(name), bytes);
        ASSERT_TRUE(fb.OpenStream(S(name), rs, kfileio::fmOpen, kfileio::fmReadWrite));
    }
    std::string Read(TFileBuffer& fb, int n) {
        std::string out(static_cast<std::size_t>(n), '\0');
        // Starts at -1 to give ReadBlock a value to overwrite; the max below keeps a negative
        // count from becoming a huge size in resize.
        std::int32_t count = -1;
        fb.ReadBlock(out.data(), n, count);
        out.resize(static_cast<std::size_t>(std::max(count, 0)));
        return out;
    }
};

// Goes through the open types in turn: fmOpen needs an existing file, fmOpenCreate makes a missing
// one, fmOpenAppend starts at the end, and fmCreate empties what is there. A failed open leaves
// the object closed and without a buffer.
TEST_F(FileBuffer, OpenTypes) {
    TFileBuffer fb(16);
    EXPECT_FALSE(fb.OpenStream(S("missing"), 1, kfileio::fmOpen, kfileio::fmReadWrite));
    EXPECT_EQ(kfileio::IOCode, 2);
    EXPECT_FALSE(fb.IsOpened);
    EXPECT_EQ(fb.Buffer, nullptr);

    ASSERT_TRUE(fb.OpenStream(S("created"), 1, kfileio::fmOpenCreate, kfileio::fmReadWrite));
    EXPECT_TRUE(kfileio::FileExist(S("created")));
    EXPECT_TRUE(fb.Eof());
    fb.CloseStream();

    WriteFile(P("hundred"), std::string(100, 'h'));
    ASSERT_TRUE(fb.OpenStream(S("hundred"), 1, kfileio::fmOpenAppend, kfileio::fmReadWrite));
    EXPECT_EQ(fb.FilePosRaw(), 100);
    EXPECT_TRUE(fb.Eof());
    fb.WriteBlock("0123456789", 10);
    fb.CloseStream();
    EXPECT_EQ(ReadAll(P("hundred")), std::string(100, 'h') + "0123456789");

    ASSERT_TRUE(fb.OpenStream(S("hundred"), 1, kfileio::fmCreate, kfileio::fmReadWrite));
    fb.CloseStream();
    EXPECT_EQ(ReadAll(P("hundred")), "");
    EXPECT_EQ(platform::IOResult(), 0);
}

TEST_F(FileBuffer, OpenCreateNeverTruncatesAnExistingFileItCannotOpen) {
    WriteFile(P("locked"), "keep me");
    ASSERT_EQ(chmod(P("locked").c_str(), 0), 0);
    const ShortString locked = S("locked");
    const std::string path = P("locked");
    WithoutRoot(dir_.path(), [&] {
        platform::RecordingPort port;  // the refused opens wait on its clock
        platform::ScopedPort scoped(port);
        // These are the two types that may create a file. They may do so only when the file is
        // missing, never because an open was refused.
        for (auto type : {kfileio::fmOpenCreate, kfileio::fmOpenAppend}) {
            TFileBuffer fb(8);
            CHILD_CHECK(!fb.OpenStream(locked, 1, type, kfileio::fmReadWrite));
            CHILD_CHECK(kfileio::IOCode == 5);
            CHILD_CHECK(!fb.IsOpened);
        }
        return true;
    });
    // Gives the owner read access again, without which the contents could not be compared when the
    // tests run as an ordinary user.
    ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    EXPECT_EQ(ReadAll(path), "keep me");
}

// An earlier failure's code still unread makes the open fail on a file that
// could be opened; creating it instead would empty it.
TEST_F(FileBuffer, OpenCreateNeverTruncatesAnExistingFileAfterAnUnreadFailure) {
    WriteFile(P("data"), "keep me");
    for (auto type : {kfileio::fmOpenCreate, kfileio::fmOpenAppend}) {
        platform::File missing;
        missing.Assign(S("missing"));
        missing.Reset(1);  // leaves code 2 pending
        TFileBuffer fb(8);
        // The pending 2 looks like "file not found" for data, although data exists. The open must
        // report it and must not fall back to creating the file.
        EXPECT_FALSE(fb.OpenStream(S("data"), 1, type, kfileio::fmReadWrite));
        EXPECT_EQ(kfileio::IOCode, 2);
        EXPECT_FALSE(fb.IsOpened);
        EXPECT_EQ(ReadAll(P("data")), "keep me");
        EXPECT_EQ(platform::IOResult(), 0);
    }
}

TEST_F(FileBuffer, ReadsAndPositions) {
    std::string data;
    for (int i = 0; i < 100; ++i) data += static_cast<char>('A' + i % 26);
    TFileBuffer fb(16);
    OpenWith(fb, "f", data);
    fb.SeekRaw(95);
    EXPECT_EQ(Read(fb, 10), data.substr(95));  // 5 of 10
    EXPECT_TRUE(fb.Eof());
    EXPECT_EQ(fb.ReadChar(), '\0');  // at the end: 0, the position stays
    EXPECT_EQ(fb.FilePosRaw(), 100);

    fb.SeekRaw(0);
    EXPECT_EQ(Read(fb, 40), data.substr(0, 16));  // at most one buffer
    EXPECT_EQ(fb.FilePosRaw(), 16);

    // A seek inside the window moves only the position.
    fb.SeekRaw(20);
    // Keeps the bounds of the loaded window, so that the checks after the second seek can show
    // that nothing was loaded again.
    const std::int32_t start = fb.BufStart, read = fb.BufRead;
    fb.SeekRaw(25);
    EXPECT_EQ(fb.BufStart, start);
    EXPECT_EQ(fb.BufRead, read);
    EXPECT_EQ(fb.FilePosRaw(), 25);
    EXPECT_EQ(fb.ReadChar(), data[25]);

    // Eof is false while bytes of the window are left, even when the last
    // fill reached the end.
    fb.SeekRaw(90);
    // From 90 only 10 bytes are left, fewer than the 16 of the buffer, so the fill reaches the end
    // of the file. BufEOF speaks of the fill, Eof of the position.
    EXPECT_TRUE(fb.BufEOF);
    EXPECT_FALSE(fb.Eof());
    EXPECT_EQ(fb.FileSizeRaw(), 100);
}

// Raw positions count bytes and record positions count units of 4. Byte 10 lies in record 10 / 4 =
// 2, and record 3 starts at byte 12. The first write covers bytes 16 to 19 and keeps 5 records;
// the second goes past the old end and makes 6.
TEST_F(FileBuffer, RecordOperations) {
    TFileBuffer fb(8);
    OpenWith(fb, "f", "0123456789abcdefghij", 4);
    fb.SeekRaw(10);
    EXPECT_EQ(fb.FilePosRecord(), 2);
    fb.SeekRecord(3);
    EXPECT_EQ(fb.FilePosRaw(), 12);
    char rec[4];
    fb.ReadRecord(rec);
    EXPECT_EQ(std::string(rec, 4), "cdef");
    fb.WriteRecord("WXYZ");
    EXPECT_EQ(fb.FileSizeRecord(), 5);
    fb.WriteRecord("1234");
    EXPECT_EQ(fb.FileSizeRaw(), 24);
    EXPECT_EQ(fb.FileSizeRecord(), 6);
    fb.CloseStream();
    EXPECT_EQ(ReadAll(P("f")), "0123456789abcdefWXYZ1234");
}

// With a buffer of 4, "xyz" written at 2 covers bytes 2 to 4 and so crosses a window border. The
// read must then deliver byte 5, 'F', from the file and not an old byte of the window, and "Q"
// must land on byte 6.
TEST_F(FileBuffer, ReadAfterAWriteAcrossTheBufferEndIsNotStale) {
    TFileBuffer fb(4);
    OpenWith(fb, "f", "ABCDEFGHIJ");
    fb.SeekRaw(2);
    fb.WriteBlock("xyz", 3);
    EXPECT_EQ(fb.ReadChar(), 'F');
    fb.WriteBlock("Q", 1);
    fb.CloseStream();
    EXPECT_EQ(ReadAll(P("f")), "ABxyzFQHIJ");
}

// A write has no limit of one buffer, unlike ReadBlock: 13 bytes through a buffer of 4 all arrive.
// They start at 1 and end at position 14, which is also the new size.
TEST_F(FileBuffer, WriteLongerThanTheBufferGoesInPieces) {
    TFileBuffer fb(4);
    OpenWith(fb, "f", "0123456789");
    fb.SeekRaw(1);
    fb.WriteBlock("abcdefghijklm", 13);
    EXPECT_EQ(fb.FilePosRaw(), 14);
    EXPECT_TRUE(fb.Eof());
    fb.SeekRaw(0);
    EXPECT_EQ(Read(fb, 3), "0ab");
    fb.CloseStream();
    EXPECT_EQ(ReadAll(P("f")), "0abcdefghijklm");
}

TEST_F(FileBuffer, SizesOfZeroOrLessDoNothing) {
    TFileBuffer fb(4);
    OpenWith(fb, "f", "0123456789");
    fb.SeekRaw(2);
    char buf[4] = {'-', '-', '-', '-'};
    // Starts at 7 so that the 0 expected below must have been stored by ReadBlock.
    std::int32_t count = 7;
    fb.ReadBlock(buf, -3, count);
    EXPECT_EQ(count, 0);
    fb.ReadBlock(buf, 0, count);
    EXPECT_EQ(count, 0);
    fb.WriteBlock("xy", -2);
    fb.WriteBlock("xy", 0);
    EXPECT_EQ(fb.FilePosRaw(), 2);
    fb.WriteBlock("W", 1);
    fb.SeekRaw(-1);  // refused; nothing moves
    EXPECT_NE(kfileio::IOCode, 0);
    // The position was 2, the written "W" moved it to 3, and the refused seek left it there.
    EXPECT_EQ(fb.FilePosRaw(), 3);
    fb.CloseStream();
    EXPECT_EQ(ReadAll(P("f")), "01W3456789");
}

// The constructor takes any buffer size; OpenStream is where a size of 0, a negative one or one
// above MaxFileBufferSize is refused.
TEST_F(FileBuffer, BadSizesAreRefusedAtOpen) {
    WriteFile(P("f"), "data");
    for (std::int32_t size : {0, -1, kfileio::MaxFileBufferSize + 1}) {
        TFileBuffer fb(size);
        EXPECT_FALSE(fb.OpenStream(S("f"), 1, kfileio::fmOpen, kfileio::fmReadWrite)) << size;
        EXPECT_FALSE(fb.IsOpened);
        EXPECT_EQ(fb.Buffer, nullptr);
    }
    TFileBuffer fb(kfileio::MaxFileBufferSize);
    for (std::int32_t rs : {0, -4}) {
        EXPECT_FALSE(fb.OpenStream(S("f"), rs, kfileio::fmOpen, kfileio::fmReadWrite)) << rs;
        // FilePosRecord and FileSizeRecord divide by RecSize, so a 0 kept from the refused call
        // would make the next two lines divide by zero.
        EXPECT_EQ(fb.RecSize, 1);  // no record size of 0 left behind
        EXPECT_EQ(fb.FilePosRecord(), 0);
        EXPECT_EQ(fb.FileSizeRecord(), 0);
    }
    // The earlier refusals do not spoil the object; a valid record size opens it, and 4 bytes make
    // 2 records.
    ASSERT_TRUE(fb.OpenStream(S("f"), 2, kfileio::fmOpen, kfileio::fmReadWrite));
    EXPECT_EQ(fb.FileSizeRecord(), 2);
    EXPECT_EQ(ReadAll(P("f")), "data");
}

// Checks a stream that was never opened and then one that was closed again. In both states reads
// give nothing, writes are dropped, sizes are 0 and no error code is left pending.
TEST_F(FileBuffer, ClosedObjectDoesNothing) {
    TFileBuffer fb(8);
    char buf[8] = {};
    std::int32_t count = 5;
    EXPECT_EQ(fb.ReadChar(), '\0');
    fb.ReadBlock(buf, 8, count);
    EXPECT_EQ(count, 0);
    fb.WriteBlock("abc", 3);
    fb.SeekRaw(3);
    fb.FillBuffer();
    fb.FlushBuffer();
    EXPECT_EQ(fb.FilePosRaw(), 0);
    EXPECT_EQ(fb.FileSizeRaw(), 0);
    EXPECT_TRUE(fb.Eof());
    fb.CloseStream();

    OpenWith(fb, "f", "abc");
    fb.CloseStream();
    EXPECT_EQ(fb.ReadChar(), '\0');
    fb.WriteBlock("xyz", 3);
    EXPECT_EQ(fb.FileSizeRaw(), 0);
    EXPECT_EQ(ReadAll(P("f")), "abc");
    EXPECT_EQ(platform::IOResult(), 0);
}

TEST_F(FileBuffer, FailedFlushIsLeftInIOCodeNotPending) {
    WriteFile(P("f"), "abc");
    TFileBuffer fb(8);
    ASSERT_TRUE(fb.OpenStream(S("f"), 1, kfileio::fmOpen, kfileio::fmReadOnly));
    fb.WriteBlock("xyz", 3);
    // Cleared after the write, which only has to fill the buffer. A code seen after the close must
    // therefore come from writing the buffer out.
    kfileio::IOCode = 0;
    fb.CloseStream();  // the file may not be written
    EXPECT_NE(kfileio::IOCode, 0);
    EXPECT_EQ(platform::IOResult(), 0);
    EXPECT_EQ(ReadAll(P("f")), "abc");
}

TEST_F(FileBuffer, FileOfTwoGiBOrMoreIsRefused) {
    WriteFile(P("big"), "");
    ASSERT_EQ(truncate(P("big").c_str(), static_cast<off_t>(3LL << 30)), 0);
    TFileBuffer fb(16);
    EXPECT_FALSE(fb.OpenStream(S("big"), 1, kfileio::fmOpenAppend, kfileio::fmReadWrite));
    // The record file keeps its positions in 32 bits, as BufStart shows, and 3 GiB lies beyond
    // 2147483647. The open must fail with this code instead of working with a wrapped position.
    EXPECT_EQ(kfileio::IOCode, EOVERFLOW);
    EXPECT_FALSE(fb.IsOpened);
    EXPECT_EQ(platform::IOResult(), 0);
}

// Random reads, writes and seeks against a plain string holding what the
// file should hold: every read, position, size and end test must agree, and
// so must the file after the close.
void RunAgainstModel(const std::string& path, std::int32_t buf_size, unsigned seed) {
    // The seed fixes the sequence of steps, so a failure can be repeated from the buffer size and
    // seed in its message.
    std::mt19937 rng(seed);
    auto rnd = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::string model;
    // The file spans about three buffers so that windows have to be replaced. For a size of 1 the
    // limit is 13 bytes; for 4096 it would be 12298 and is cut to 12000.
    const int max_len = std::min(3 * buf_size + 10, 12000);
    for (int n = rnd(0, max_len); n > 0; --n) model += static_cast<char>(rnd(0, 255));
    WriteFile(path, model);
    const ShortString name = SS(path);
    const std::int32_t rs = rnd(1, 5);

    TFileBuffer fb(buf_size);
    ASSERT_TRUE(fb.OpenStream(name, rs, kfileio::fmOpen, kfileio::fmReadWrite));
    std::int64_t pos = 0;
    // Above two buffers, so that writes have to be split and reads ask for more than they may get.
    const int max_block = 2 * buf_size + 3;
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE("buffer " + std::to_string(buf_size) + " seed " + std::to_string(seed) + " step " +
                     std::to_string(step));
        const std::int64_t size = static_cast<std::int64_t>(model.size());
        switch (rnd(0, 9)) {
            case 0:
            case 1: {
                char want = pos < size ? model[static_cast<std::size_t>(pos)] : '\0';
                ASSERT_EQ(fb.ReadChar(), want);
                // At or past the end ReadChar gives a zero and does not move.
                if (pos < size) ++pos;
                break;
            }
            case 2:
            case 3: {
                int n = rnd(-2, max_block);
                std::string got(static_cast<std::size_t>(std::max(n, 0)), '\0');
                std::int32_t count = -1;
                fb.ReadBlock(got.data(), n, count);
                std::int64_t avail = std::max<std::int64_t>(size - pos, 0);
                // The smallest of request, buffer and rest of the file wins: with n = 10, a buffer
                // of 4 and 7 bytes left, 4 are expected. Zero and negative requests give 0.
                std::int64_t want = n <= 0 ? 0 : std::min<std::int64_t>({n, buf_size, avail});
                ASSERT_EQ(count, want);
                // After a seek pos may lie past the end, and substr throws for a start beyond the
                // size; the min keeps the start valid when nothing is expected.
                ASSERT_EQ(got.substr(0, static_cast<std::size_t>(count)),
                          model.substr(static_cast<std::size_t>(std::min(pos, size)),
                                       static_cast<std::size_t>(want)));
                pos += want;
                break;
            }
            case 4:
            case 5: {
                int n = rnd(-2, max_block);
                std::string bytes;
                for (int i = 0; i < n; ++i) bytes += static_cast<char>(rnd(0, 255));
                fb.WriteBlock(bytes.data(), n);
                if (n > 0) {
                    // Writing past the end fills the gap with zeros. With 5 bytes in the file and
                    // the position at 8, bytes 5 to 7 become zero before the new data follows.
                    if (pos > size) model.resize(static_cast<std::size_t>(pos), '\0');
                    // Overwrites what exists and lets the rest extend the string. With 10 bytes, a
                    // position of 8 and 4 new bytes, 2 are replaced by 4 and the size becomes 12.
                    model.replace(
                        static_cast<std::size_t>(pos),
                        std::min<std::size_t>(bytes.size(), model.size() - static_cast<std::size_t>(pos)),
                        bytes);
                    pos += n;
                }
                break;
            }
            case 6: {
                // Allows targets up to buf_size + 3 past the end, which leads to the reads at no
                // data and the writes over a gap handled above.
                int to = rnd(0, static_cast<int>(size) + buf_size + 3);
                if (rnd(0, 3) == 0) {
                    fb.SeekRecord(to / rs);
                    // The division drops the remainder: with to = 11 and rs = 4, the seek goes to
                    // record 2 and the position is 8.
                    pos = static_cast<std::int64_t>(to / rs) * rs;
                } else {
                    fb.SeekRaw(to);
                    pos = to;
                }
                break;
            }
            case 7:
                // Past the end counts as the end, so this compares with >= and not with ==.
                ASSERT_EQ(fb.Eof(), pos >= size);
                ASSERT_EQ(fb.FilePosRaw(), pos);
                ASSERT_EQ(fb.FilePosRecord(), pos / rs);
                break;
            case 8:
                ASSERT_EQ(fb.FileSizeRaw(), size);
                // A partial record at the end is not counted: 11 bytes with rs = 4 are 2 records.
                ASSERT_EQ(fb.FileSizeRecord(), size / rs);
                break;
            case 9:
                // Comes up in about one step of 50. Closing writes out what is still buffered, so
                // the file on disk can be compared in the middle of a run; the reopened stream
                // starts at 0 again.
                if (rnd(0, 4) == 0) {  // the file holds everything written so far
                    fb.CloseStream();
                    ASSERT_EQ(ReadAll(path), model);
                    ASSERT_TRUE(fb.OpenStream(name, rs, kfileio::fmOpen, kfileio::fmReadWrite));
                    pos = 0;
                }
                break;
        }
    }
    fb.CloseStream();
    ASSERT_EQ(ReadAll(path), model) << "buffer " << buf_size << " seed " << seed;
    // None of the steps, seeks past the end and empty requests included, may have left an error
    // behind.
    ASSERT_EQ(kfileio::IOCode, 0);
    ASSERT_EQ(platform::IOResult(), 0);
}

TEST_F(FileBuffer, AgreesWithAPlainFileModel) {
    // Tiny sizes make nearly every step cross a window border, and 4096 covers large windows. Each
    // size runs with 40 seeds of 300 steps.
    for (std::int32_t buf_size : {1, 3, 4, 7, 4096}) {
        for (unsigned seed = 1; seed <= 40; ++seed) {
            // An ASSERT inside RunAgainstModel leaves only that function; the wrapper turns it
            // into an end of the whole test, so the loops do not go on after the first mismatch.
            ASSERT_NO_FATAL_FAILURE(RunAgainstModel(P("model"), buf_size, seed));
        }
    }
}

}  // namespace
