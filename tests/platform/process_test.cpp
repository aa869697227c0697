/*
 * Checks the program's arguments as SetArgs takes them in and ParamCount, ParamStr and ParamCut
 * give them back. Argument 0 is the exception: it is the resolved path of the running executable,
 * not an entry of argv. To prove that, the last test starts this same program through a symbolic
 * link, and the child writes its argument 0 to a file that the parent compares with its own.
 */
#include "process.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "temp_dir.hpp"

namespace {

TEST(Process, ArgumentsAreCutAt255Bytes) {
    std::string long_arg(300, 'y');
    // Index 254 is the last byte that survives the cut, so a limit one byte too low would lose the
    // L.
    long_arg[254] = 'L';
    std::vector<std::string> args = {"typed-name", "first", long_arg, "", std::string(255, 'z')};
    std::vector<char*> argv;
    // The pointers refer to the strings in args, which must not be resized or destroyed while argv
    // is in use.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    platform::SetArgs(static_cast<int>(args.size()), argv.data());

    EXPECT_EQ(platform::ParamCount(), 4);
    EXPECT_EQ(platform::ParamStr(1).str(), "first");
    EXPECT_EQ(platform::ParamStr(2).str(), long_arg.substr(0, 255));
    EXPECT_EQ(platform::ParamStr(3).str(), "");
    EXPECT_EQ(platform::ParamStr(4).str(), std::string(255, 'z'));
    EXPECT_EQ(platform::ParamStr(5).str(), "");
    EXPECT_EQ(platform::ParamStr(-1).str(), "");
    // Only the argument longer than 255 bytes is marked as cut.
    for (int i = -1; i <= 5; ++i) EXPECT_EQ(platform::ParamCut(i), i == 2) << i;
    // Argument 0 is the program's own path, never the word typed.
    EXPECT_NE(platform::ParamStr(0).str(), "typed-name");

    platform::SetArgs(0, nullptr);
    EXPECT_EQ(platform::ParamCount(), 0);
    EXPECT_EQ(platform::ParamStr(1).str(), "");
}

TEST(Process, ArgumentZeroIsTheAbsolutePathOfThisProgram) {
    std::string self = platform::ParamStr(0).str();
    ASSERT_FALSE(self.empty());
    EXPECT_EQ(self[0], '/');
    EXPECT_EQ(self.substr(self.rfind('/') + 1), "platform_process_test");
    EXPECT_EQ(access(self.c_str(), X_OK), 0);
}

// Run by the test below in a child started through a link to this program.
TEST(Process, ChildWritesItsOwnPath) {
    const char* out = getenv("TESSAR_PROCESS_TEST_OUT");
    if (out == nullptr) return;  // only meaningful in that child
    test_support::WriteFile(out, platform::ParamStr(0).str());
}

TEST(Process, ArgumentZeroResolvesLinks) {
    std::string self = platform::ParamStr(0).str();
    ASSERT_FALSE(self.empty());
    test_support::TempDir dir("tessar_process_");
    std::string link = dir.Path("linked-name");
    std::string out = dir.Path("out");
    ASSERT_EQ(symlink(self.c_str(), link.c_str()), 0);

    std::string emulator = TESSAR_EMULATOR;
    // The filter must match the name of the test above, or the child runs without writing the
    // file.
    std::string filter = "--gtest_filter=Process.ChildWritesItsOwnPath";
    std::vector<char*> argv;
    // An emulator takes the first place and becomes the program execv starts, with the link as its
    // argument.
    if (!emulator.empty()) argv.push_back(emulator.data());
    argv.push_back(link.data());
    argv.push_back(filter.data());
    argv.push_back(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        setenv("TESSAR_PROCESS_TEST_OUT", out.c_str(), 1);
        int quiet = open("/dev/null", O_WRONLY);
        if (quiet >= 0) dup2(quiet, 1);
        execv(argv[0], argv.data());
        // Reached only if execv fails. _exit keeps the child from running the parent's exit
        // handlers, and 127 fails the status check below.
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(test_support::ReadAll(out), self);
}

}  // namespace
