#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "console_fixture.hpp"
#include "files.hpp"
#include "kcrt.hpp"
#include "process.hpp"
#include "pty.hpp"
#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

using test_support::ReadAll;
using test_support::WriteFile;

using test_support::S;

std::string Bytes(const kcrt::TConTheme& th) {
    return std::string(reinterpret_cast<const char*>(&th), sizeof th);
}

// A fresh directory per test; the process-wide file mode and the command
// line put back afterwards.
class FilesTest : public ::testing::Test {
protected:
    void SetUp() override { kcrt::Initialize(); }
    void TearDown() override {
        platform::FileMode = 2;
        platform::SetArgs(0, nullptr);
        EXPECT_EQ(platform::IOResult(), 0) << "a file routine left its result code behind";
    }

    std::string Path(const std::string& name) const { return dir.Path(name); }

    test_support::TempDir dir{"tessar_kcrt_files_"};
};

// ------------------------------------------------------------------ themes

// 06 7F 01 78 7F 78 01 08 1F 00 00 07 08 07 B3 05 19 4F 0F 70 1B 71 7F 1F 1F 17
const unsigned char kDefaultTheme[] = {0x06, 0x7F, 0x01, 0x78, 0x7F, 0x78, 0x01, 0x08, 0x1F,
                                       0x00, 0x00, 0x07, 0x08, 0x07, 0xB3, 0x05, 0x19, 0x4F,
                                       0x0F, 0x70, 0x1B, 0x71, 0x7F, 0x1F, 0x1F, 0x17};
const std::string kDefaultThemeBytes(reinterpret_cast<const char*>(kDefaultTheme), sizeof kDefaultTheme);

TEST_F(FilesTest, SaveWritesTheDefaultsAsTheir26BytesAndLoadGivesThemBack) {
    ASSERT_EQ(kDefaultThemeBytes.size(), 26u);
    ASSERT_TRUE(kcrt::SaveTheme(kcrt::Theme, S(Path("t.thm"))));
    EXPECT_EQ(ReadAll(Path("t.thm")), kDefaultThemeBytes);

    kcrt::TConTheme loaded;
    std::memset(&loaded, 0xA5, sizeof loaded);
    ASSERT_TRUE(kcrt::LoadTheme(loaded, S(Path("t.thm"))));
    EXPECT_EQ(Bytes(loaded), Bytes(kcrt::Theme));
}

TEST_F(FilesTest, SaveTruncatesALongerFile) {
    WriteFile(Path("t.thm"), std::string(100, 'z'));
    ASSERT_TRUE(kcrt::SaveTheme(kcrt::Theme, S(Path("t.thm"))));
    EXPECT_EQ(ReadAll(Path("t.thm")), kDefaultThemeBytes);
}

TEST_F(FilesTest, SaveThatCannotCreateOrWriteAnswersFalse) {
    EXPECT_FALSE(kcrt::SaveTheme(kcrt::Theme, S(Path("missing/t.thm"))));
    EXPECT_FALSE(kcrt::SaveTheme(kcrt::Theme, S(dir.path())));
    if (fs::exists("/dev/full")) {
        EXPECT_FALSE(kcrt::SaveTheme(kcrt::Theme, "/dev/full"_ss));
    }
}

TEST_F(FilesTest, LoadReadsTheFirst26Bytes) {
    std::string bytes;
    for (int i = 0; i < 30; ++i) bytes += static_cast<char>(i + 1);
    WriteFile(Path("t.thm"), bytes);
    kcrt::TConTheme th{};
    ASSERT_TRUE(kcrt::LoadTheme(th, S(Path("t.thm"))));
    EXPECT_EQ(Bytes(th), bytes.substr(0, 26));
    // Whatever byte a Boolean field holds is taken as it is.
    EXPECT_EQ(th.Box3D, 3);
}

TEST_F(FilesTest, LoadThatFailsLeavesTheThemeAlone) {
    WriteFile(Path("short.thm"), std::string(10, 'x'));
    WriteFile(Path("empty.thm"), "");
    fs::create_directory(Path("dir.thm"));
    for (const char* name : {"missing.thm", "short.thm", "empty.thm", "dir.thm", "no/such/dir.thm"}) {
        kcrt::TConTheme th;
        std::memset(&th, 0x5A, sizeof th);
        EXPECT_FALSE(kcrt::LoadTheme(th, S(Path(name)))) << name;
        EXPECT_EQ(Bytes(th), std::string(26, '\x5A')) << name;
        EXPECT_EQ(platform::IOResult(), 0) << name;
    }
}

TEST_F(FilesTest, LoadOpensForReadingWhateverTheFileMode) {
    ASSERT_TRUE(kcrt::SaveTheme(kcrt::Theme, S(Path("t.thm"))));
    ASSERT_EQ(::chmod(Path("t.thm").c_str(), 0444), 0);
    for (std::uint8_t mode : {0, 1, 2, 0x42}) {
        platform::FileMode = mode;
        kcrt::TConTheme th{};
        EXPECT_TRUE(kcrt::LoadTheme(th, S(Path("t.thm")))) << int{mode};
        EXPECT_EQ(Bytes(th), kDefaultThemeBytes);
        EXPECT_EQ(platform::FileMode, mode);
    }
}

// A FIFO does not hold the open up: without a writer the load answers False
// at once (an alarm turns an open that waits into a failure, not a hang);
// bytes a writer left in it are read as from a file.
TEST_F(FilesTest, LoadFromAFifoDoesNotWaitForAWriter) {
    const std::string fifo = Path("t.fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EXIT(
        {
            ::alarm(20);
            kcrt::TConTheme th{};
            _exit(!kcrt::LoadTheme(th, S(fifo)) && platform::IOResult() == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");

    // A reader that never reads keeps the written bytes in the FIFO after the
    // writer has gone.
    const int keep = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(keep, 0);
    const int w = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(w, 0);
    ASSERT_EQ(::write(w, kDefaultThemeBytes.data(), kDefaultThemeBytes.size()),
              static_cast<ssize_t>(kDefaultThemeBytes.size()));
    ::close(w);
    kcrt::TConTheme th{};
    EXPECT_TRUE(kcrt::LoadTheme(th, S(fifo)));
    EXPECT_EQ(Bytes(th), kDefaultThemeBytes);
    ::close(keep);
}

// ------------------------------------------------------------- AppendText

TEST_F(FilesTest, AppendCreatesAMissingFile) {
    kcrt::AppendText(S(Path("log.txt")), "first"_ss);
    EXPECT_EQ(ReadAll(Path("log.txt")), "first\n");
}

TEST_F(FilesTest, AppendAddsToAnExistingFile) {
    WriteFile(Path("log.txt"), "a\n");
    kcrt::AppendText(S(Path("log.txt")), "b"_ss);
    kcrt::AppendText(S(Path("log.txt")), ShortString());
    EXPECT_EQ(ReadAll(Path("log.txt")), "a\nb\n\n");
}

TEST_F(FilesTest, AppendThatFailsLeavesThingsAloneAndGoesOn) {
    // No directory to create the file in; a directory in place of the file.
    kcrt::AppendText(S(Path("missing/log.txt")), "x"_ss);
    EXPECT_FALSE(fs::exists(Path("missing")));
    fs::create_directory(Path("sub"));
    kcrt::AppendText(S(Path("sub")), "x"_ss);
    EXPECT_TRUE(fs::is_directory(Path("sub")));
    EXPECT_TRUE(fs::is_empty(Path("sub")));
    // Later file work is not held up by a code left behind.
    kcrt::AppendText(S(Path("log.txt")), "y"_ss);
    EXPECT_EQ(ReadAll(Path("log.txt")), "y\n");
}

// ---------------------------------------------------------- FirstFileParam

// Holds a command line for platform::SetArgs.
class Args {
public:
    explicit Args(std::vector<std::string> params) : text_(std::move(params)) {
        text_.insert(text_.begin(), "tessar");
        for (std::string& s : text_) ptrs_.push_back(s.data());
        ptrs_.push_back(nullptr);
        platform::SetArgs(static_cast<int>(text_.size()), ptrs_.data());
    }

private:
    std::vector<std::string> text_;
    std::vector<char*> ptrs_;
};

TEST_F(FilesTest, FirstFileParamFindsTheFirstOpenableFromInd) {
    WriteFile(Path("present"), "p");
    WriteFile(Path("other"), "o");
    fs::create_directory(Path("dir"));
    Args args({Path("missing"), Path("dir"), Path("present"), Path("other")});
    EXPECT_EQ(kcrt::FirstFileParam(1), 3);
    EXPECT_EQ(kcrt::FirstFileParam(3), 3);
    // The last parameter is examined also when the search starts there.
    EXPECT_EQ(kcrt::FirstFileParam(4), 4);
    EXPECT_EQ(kcrt::FirstFileParam(5), 0);
    EXPECT_EQ(kcrt::FirstFileParam(255), 0);
}

TEST_F(FilesTest, FirstFileParamWithNoneToFind) {
    {
        Args args({});
        EXPECT_EQ(kcrt::FirstFileParam(0), 0);
        EXPECT_EQ(kcrt::FirstFileParam(1), 0);
    }
    Args args({Path("missing"), "", Path("missing/too")});
    EXPECT_EQ(kcrt::FirstFileParam(1), 0);
}

TEST_F(FilesTest, FirstFileParamTakesItsAccessFromTheFileMode) {
    WriteFile(Path("present"), "p");
    ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
    Args args({Path("fifo"), Path("present")});
    // A FIFO without a writer: an open for reading would wait for one, and
    // one for writing alone finds no reader. The probe answers at once.
    ::alarm(20);  // a probe that blocks ends the test instead of hanging it
    platform::FileMode = 0;
    EXPECT_EQ(kcrt::FirstFileParam(1), 1);
    platform::FileMode = 2;
    EXPECT_EQ(kcrt::FirstFileParam(1), 1);
    platform::FileMode = 1;
    EXPECT_EQ(kcrt::FirstFileParam(1), 2);
    ::alarm(0);
    EXPECT_EQ(platform::IOResult(), 0);
}

TEST_F(FilesTest, FirstFileParamTakesNoControllingTerminal) {
    // Opening a terminal without O_NOCTTY from a session leader that has none
    // would make it the controlling one; the probe never does.
    test_support::Pty pty;
    if (pty.master < 0) GTEST_SKIP() << "no pseudo-terminals here";
    ASSERT_TRUE(pty.ok());
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A new session: no controlling terminal.
        if (::setsid() < 0) ::_exit(2);
        Args args({pty.slave_name});
        if (kcrt::FirstFileParam(1) != 1) ::_exit(3);
        // Still none: opening /dev/tty fails.
        ::_exit(::open("/dev/tty", O_RDWR) < 0 ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
