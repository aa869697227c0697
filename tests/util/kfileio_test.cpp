#include "kfileio.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "files.hpp"
#include "process.hpp"
#include "term_port.hpp"

namespace {

using kfileio::FileExist;
using kfileio::JustFile;
using kfileio::JustFileExt;

struct PathCase {
    const char* in;
    const char* file;
    const char* ext;
};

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
    void SetUp() override {
        char tmpl[] = "/tmp/tessar-kfileio-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::string cmd = "rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    ShortString P(const std::string& name) const { return ShortString(dir_ + "/" + name); }
    void Touch(const std::string& name) const {
        FILE* f = std::fopen((dir_ + "/" + name).c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
    std::string dir_;
};

TEST_F(FileExistTest, FilesLinksAndDirectories) {
    Touch("plain");
    ASSERT_EQ(chmod((dir_ + "/plain").c_str(), 0), 0);  // permissions do not matter
    ASSERT_EQ(symlink("plain", (dir_ + "/link").c_str()), 0);
    ASSERT_EQ(symlink("gone", (dir_ + "/broken").c_str()), 0);
    ASSERT_EQ(mkdir((dir_ + "/sub").c_str(), 0755), 0);
    ASSERT_EQ(symlink("sub", (dir_ + "/dirlink").c_str()), 0);

    EXPECT_TRUE(FileExist(P("plain")));
    EXPECT_TRUE(FileExist(P("link")));
    EXPECT_FALSE(FileExist(P("broken")));
    EXPECT_FALSE(FileExist(P("sub")));
    EXPECT_FALSE(FileExist(P("dirlink")));
    EXPECT_FALSE(FileExist(P("missing")));
    EXPECT_FALSE(FileExist(P("plain/below")));
    EXPECT_FALSE(FileExist(ShortString()));
    EXPECT_TRUE(FileExist("/dev/null"_ss));  // a device counts
}

TEST_F(FileExistTest, PathWithByteZeroIsNotShortened) {
    Touch("pic");
    ShortString with_zero = P("pic");
    with_zero += std::string_view("\0x", 2);
    EXPECT_FALSE(FileExist(with_zero));
}

// ---- Shared fixture -------------------------------------------------------

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

ShortString SS(const std::string& s) { return ShortString(std::string_view(s)); }

// A fresh temporary directory, no pending code, the start-up file mode and
// IOCode 0 for every test.
class KFileIO : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tessar-kfileio-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        Reset();
    }
    void TearDown() override {
        Reset();
        std::string cmd = "chmod -R u+rwx '" + dir_ + "' && rm -rf '" + dir_ + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    static void Reset() {
        platform::IOResult();
        platform::FileMode = 2;
        kfileio::IOCode = 0;
    }
    std::string P(const std::string& name) const { return dir_ + "/" + name; }
    ShortString S(const std::string& name) const { return SS(P(name)); }

    std::string dir_;
};

// Runs `check` where permission bits refuse access: as is for an ordinary
// user, in a forked child that drops to uid 65534 when running as root. The
// child reports by its exit status, so `check` returns whether it held and
// prints what went wrong.
void WithoutRoot(const std::string& dir, const std::function<bool()>& check) {
    if (geteuid() != 0) {
        EXPECT_TRUE(check());
        return;
    }
    ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
    std::fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the check failed in the child; 3: dropping root failed";
}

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
    int tries;
    int waits;
    bool result;
    int io_code;
};

TEST(KFileIORetry, LoopRetriesOnlyAccessDenied) {
    const RetryCase cases[] = {
        {"refused twice, then success", {5, 5, 0}, 3, 2, true, 0},
        {"refused every time", {5}, 20, 20, false, 5},
        {"file not found", {2}, 1, 0, false, 2},
        {"refused, then another failure", {5, 3}, 2, 1, false, 3},
        {"success", {0}, 1, 0, true, 0},
    };
    for (const RetryCase& c : cases) {
        platform::RecordingPort port;
        platform::ScopedPort scoped(port);
        int tries = 0;
        auto once = [&] {
            int i = std::min<int>(tries, static_cast<int>(c.codes.size()) - 1);
            ++tries;
            return c.codes[static_cast<std::size_t>(i)];
        };
        kfileio::IOCode = -1;
        EXPECT_EQ(kfileio::detail::Retry(once), c.result) << c.name;
        EXPECT_EQ(tries, c.tries) << c.name;
        EXPECT_EQ(port.Sleeps(), std::vector<int>(static_cast<std::size_t>(c.waits), 100)) << c.name;
        EXPECT_EQ(port.Now(), 100 * c.waits) << c.name;
        EXPECT_EQ(kfileio::IOCode, c.io_code) << c.name;
    }
}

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

TEST(KFileIORetry, ModeConstants) {
    EXPECT_EQ(kfileio::fmRWDN, 66);
    EXPECT_EQ(kfileio::fmRWDR, 50);
    EXPECT_EQ(kfileio::fmRWDW, 34);
}

TEST_F(KFileIO, WrappersOnRealFiles) {
    platform::RecordingPort port;
    platform::ScopedPort scoped(port);
    platform::File f;

    f.Assign(S("missing"));
    EXPECT_FALSE(kfileio::IOReset(f, 1, kfileio::fmReadWrite));
    EXPECT_EQ(kfileio::IOCode, 2);
    EXPECT_FALSE(kfileio::IOSeek(f, 0));
    EXPECT_EQ(kfileio::IOCode, 103);

    WriteFile(P("data"), "0123456789ab");
    f.Assign(S("data"));
    ASSERT_TRUE(kfileio::IOReset(f, 4, kfileio::fmRWDN));
    EXPECT_EQ(platform::FileMode, kfileio::fmRWDN);  // the mode stays set
    char rec[4];
    ASSERT_TRUE(kfileio::IORead(f, rec));
    EXPECT_EQ(std::string(rec, 4), "0123");
    char block[40];
    std::int32_t res = -1;
    EXPECT_TRUE(kfileio::IOBlockRead(f, block, 10, res));  // 2 of 10 remain
    EXPECT_EQ(res, 2);
    EXPECT_TRUE(kfileio::IOBlockRead(f, block, 10, res));
    EXPECT_EQ(res, 0);
    EXPECT_FALSE(kfileio::IORead(f, rec));
    EXPECT_EQ(kfileio::IOCode, 100);

    EXPECT_FALSE(kfileio::IOSeek(f, -1));
    EXPECT_NE(kfileio::IOCode, 0);
    EXPECT_NE(kfileio::IOCode, 5);
    EXPECT_TRUE(kfileio::IOSeek(f, 10));  // beyond the end
    EXPECT_TRUE(kfileio::IOSeek(f, 1));
    ASSERT_TRUE(kfileio::IOWrite(f, "WXYZ"));
    ASSERT_TRUE(kfileio::IOBlockWrite(f, "abcdefgh", 2, res));
    EXPECT_EQ(res, 2);
    f.Close();
    EXPECT_EQ(platform::IOResult(), 0);
    EXPECT_EQ(ReadAll(P("data")), "0123WXYZabcdefgh");
    EXPECT_TRUE(port.Sleeps().empty());  // nothing here was refused
}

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
    EXPECT_TRUE(kfileio::IOBlockRead(f, buf, 8, res));
    EXPECT_EQ(std::string(buf, static_cast<std::size_t>(res)), "new");
    f.Close();
    EXPECT_EQ(ReadAll(P("old")), "new");
}

TEST_F(KFileIO, WrapperTakesOverAPendingCode) {
    platform::RecordingPort port;
    platform::ScopedPort scoped(port);
    WriteFile(P("f"), "x");
    platform::File f;
    f.Assign(S("f"));
    ASSERT_TRUE(kfileio::IOReset(f, 1, kfileio::fmReadOnly));

    platform::Erase(S("missing"));  // leaves 2 unread
    EXPECT_FALSE(kfileio::IOSeek(f, 0));
    EXPECT_EQ(kfileio::IOCode, 2);
    EXPECT_TRUE(port.Sleeps().empty());
    EXPECT_EQ(platform::IOResult(), 0);  // taken over, nothing left pending

    platform::MkDir(SS(dir_));           // exists: leaves 5 unread
    EXPECT_TRUE(kfileio::IOSeek(f, 0));  // the 5 is retried like its own
    EXPECT_EQ(kfileio::IOCode, 0);
    EXPECT_EQ(port.Sleeps(), std::vector<int>{100});
}

TEST_F(KFileIO, RefusedOpenIsTriedTwentyTimes) {
    WriteFile(P("ro"), "read only");
    ASSERT_EQ(chmod(P("ro").c_str(), 0444), 0);
    const ShortString ro = S("ro");
    WithoutRoot(dir_, [&] {
        platform::RecordingPort port;
        platform::ScopedPort scoped(port);
        platform::File f;
        f.Assign(ro);
        CHILD_CHECK(!kfileio::IOReset(f, 1, kfileio::fmRWDN));
        CHILD_CHECK(kfileio::IOCode == 5);
        CHILD_CHECK(port.Sleeps() == std::vector<int>(20, 100));
        CHILD_CHECK(kfileio::IOReset(f, 1, kfileio::fmReadOnly));
        return true;
    });
}

}  // namespace
