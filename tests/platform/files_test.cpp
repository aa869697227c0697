/*
 * Exercises record-based file access, path operations, directory listings and line files against
 * real files in a temporary directory. Operations report failure through one pending code shared
 * by the process: the first failure stays, later operations do nothing, and IOResult both returns
 * the code and clears it. The tests therefore read IOResult after each step whose outcome matters,
 * or leave it unread on purpose. FileMode is global as well and picks the access that Reset asks
 * for. Cases that could hang, end the process or need their own mounts run in a child, which
 * answers through its exit status.
 */
#include "files.hpp"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "run_error.hpp"
#include "temp_dir.hpp"

namespace {

namespace fs = std::filesystem;
using platform::File;
using platform::IOResult;

using test_support::ReadAll;
using test_support::WriteFile;

ShortString SS(const std::string& s) { return ShortString(std::string_view(s)); }

// Every test works in a fresh temporary directory with no pending code and
// the start-up file mode.
class Files : public ::testing::Test {
protected:
    // The pending code and FileMode belong to the process, not to a File. A code left by an
    // earlier test would turn the first Reset or Rewrite here into a no-op, so it is read away
    // before the body runs.
    void SetUp() override {
        IOResult();
        platform::FileMode = 2;
    }
    // Repeated after the body because a failed ASSERT can leave early with a code pending or
    // FileMode changed, and tests outside this fixture run in the same process.
    void TearDown() override {
        IOResult();
        platform::FileMode = 2;
    }
    std::string P(const std::string& name) const { return dir_.Path(name); }

    test_support::TempDir dir_{"tessar_files_"};
};

TEST_F(Files, RewriteWriteReadBack) {
    File f;
    f.Assign(SS(P("a.bin")));
    f.Rewrite(4);
    ASSERT_EQ(IOResult(), 0);
    // Counts and positions are in records of 4 bytes. Three records are 12 bytes, so size and
    // position are both 3 and Eof holds; Seek(1) then moves to byte 4, and reading two records
    // yields the 8 bytes from "e" to "l".
    f.BlockWrite("abcdefghijkl", 3);
    ASSERT_EQ(IOResult(), 0);
    EXPECT_EQ(f.FileSize(), 3);
    EXPECT_EQ(f.FilePos(), 3);
    EXPECT_TRUE(f.Eof());
    f.Seek(1);
    EXPECT_FALSE(f.Eof());
    char buf[8] = {};
    f.BlockRead(buf, 2);
    EXPECT_EQ(IOResult(), 0);
    EXPECT_EQ(std::string(buf, 8), "efghijkl");
    f.Close();
    EXPECT_EQ(IOResult(), 0);
    EXPECT_FALSE(f.IsOpen());
    EXPECT_EQ(ReadAll(P("a.bin")), "abcdefghijkl");
}

TEST_F(Files, RewriteTruncatesAndIgnoresFileMode) {
    WriteFile(P("t"), "old contents");
    // Mode 0 would make Reset open for reading only, so a successful write below shows that
    // Rewrite takes no notice of it.
    platform::FileMode = 0;
    File f;
    f.Assign(SS(P("t")));
    f.Rewrite(1);
    ASSERT_EQ(IOResult(), 0);
    EXPECT_EQ(f.FileSize(), 0);
    f.BlockWrite("x", 1);  // open for writing despite mode 0
    EXPECT_EQ(IOResult(), 0);
    f.Close();
    EXPECT_EQ(ReadAll(P("t")), "x");
}

TEST_F(Files, StickyCodeMakesLaterOperationsDoNothing) {
    File missing;
    missing.Assign(SS(P("missing")));
    missing.Reset(1);  // fails with 2, left unread

    File g;
    g.Assign(SS(P("new")));
    g.Rewrite(1);  // does nothing
    EXPECT_FALSE(g.IsOpen());
    EXPECT_FALSE(fs::exists(P("new")));
    // The file was never opened, so Close has an error of its own to report. IOResult still
    // returns 2 further down because a pending code is not overwritten.
    missing.Close();  // would be 103, but the first code stays
    platform::MkDir(SS(P("sub")));
    EXPECT_FALSE(fs::exists(P("sub")));

    EXPECT_EQ(IOResult(), 2);
    EXPECT_EQ(IOResult(), 0);  // reading cleared it
    // The same File works once the code is cleared: the skipped Rewrite left its assigned name
    // intact.
    g.Rewrite(1);
    EXPECT_EQ(IOResult(), 0);
    EXPECT_TRUE(g.IsOpen());
}

TEST_F(Files, StickyCodeOnOpenFile) {
    WriteFile(P("f"), "abc");
    File f;
    f.Assign(SS(P("f")));
    f.Reset(1);
    ASSERT_EQ(IOResult(), 0);
    File h;
    // Puts a code in place through an unrelated File, to show that it blocks operations on f
    // although f itself is open and healthy.
    h.Close();  // 103, unread
    char buf[3] = {'-', '-', '-'};
    std::int32_t got = 99;
    f.BlockRead(buf, 3, &got);
    EXPECT_EQ(got, 0);
    EXPECT_EQ(std::string(buf, 3), "---");
    // With a code pending the queries give fixed answers, true and 0, without looking at the file.
    // After IOResult clears it, the same FileSize call gives the real 3.
    EXPECT_TRUE(f.Eof());
    EXPECT_EQ(f.FileSize(), 0);
    EXPECT_EQ(IOResult(), 103);
    EXPECT_EQ(f.FilePos(), 0);  // nothing was read
    EXPECT_EQ(f.FileSize(), 3);
}

TEST_F(Files, OpenErrorsMapToCodes) {
    WriteFile(P("plain"), "x");
    fs::create_directory(P("dir"));
    const std::vector<std::pair<std::string, int>> cases = {
        {P("missing"), 2},            // file not found
        {P("nodir/file"), 3},         // a directory on the path is missing
        {P("nodir/deeper/file"), 3},  //
        {P("plain/file"), 5},         // a plain file used as a directory
        {P("dir"), 5},                // a directory opened as a file
        {"", 2},                      // no name at all
    };
    // Both modes must give the same codes. The directory case needs this most: on Linux a
    // read-only open of a directory succeeds, so with mode 0 the 5 cannot simply come from a
    // failed open, while a read-write open is refused by the system.
    for (int mode : {0, 2}) {
        for (const auto& [path, code] : cases) {
            platform::FileMode = static_cast<std::uint8_t>(mode);
            File f;
            f.Assign(SS(path));
            f.Reset(1);
            EXPECT_EQ(IOResult(), code) << path << " mode " << mode;
            EXPECT_FALSE(f.IsOpen()) << path;
        }
    }
    // Creating follows the same mapping (a missing name is simply made).
    for (const auto& [path, code] : cases) {
        // Rewrite would create this file and succeed, so the expected 2 holds for Reset alone.
        if (path == P("missing")) continue;
        File f;
        f.Assign(SS(path));
        f.Rewrite(1);
        EXPECT_EQ(IOResult(), code) << "rewrite " << path;
    }
}

TEST_F(Files, RecordSizeZeroGivesTwoAtOnce) {
    WriteFile(P("f"), "abc");
    File f;
    f.Assign(SS(P("f")));
    f.Reset(0);
    EXPECT_EQ(IOResult(), 2);
    EXPECT_FALSE(f.IsOpen());
    // The size is refused before the file is touched. Opening first would already have emptied it,
    // which the contents check below would show.
    f.Rewrite(0);
    EXPECT_EQ(IOResult(), 2);
    EXPECT_EQ(ReadAll(P("f")), "abc");  // not truncated
}

TEST_F(Files, PathWithByteZeroIsRefusedNotShortened) {
    WriteFile(P("f"), "abc");
    // Cut at the byte 0 this would name the existing file "f".
    ShortString name = SS(P("f"));
    // The explicit length 2 is needed: built from the bare literal, the view would stop at the
    // leading zero byte and add nothing to the name.
    name += std::string_view("\0x", 2);
    File f;
    f.Assign(name);
    f.Reset(1);
    EXPECT_EQ(IOResult(), 2);
    f.Rewrite(1);
    EXPECT_EQ(IOResult(), 2);
    EXPECT_EQ(ReadAll(P("f")), "abc");
    platform::Erase(name);
    EXPECT_EQ(IOResult(), 2);
    EXPECT_TRUE(fs::exists(P("f")));
    EXPECT_FALSE(platform::GetPathInfo(name).exists);
    platform::AppendLine(name, "line"_ss);
    EXPECT_EQ(IOResult(), 2);
    EXPECT_EQ(ReadAll(P("f")), "abc");
}

TEST_F(Files, FileModeLowBitsChooseAccess) {
    WriteFile(P("f"), "abcd");
    // One row per mode value, with the access expected from its two low bits: 64 & 3 is 0 (read),
    // 66 & 3 is 2 (both), 33 & 3 is 1 (write).
    struct Case {
        int mode;
        bool can_read;
        bool can_write;
    };
    // Sharing bits (16..128) are ignored; 3 counts as read and write.
    for (Case c : {Case{0, true, false}, Case{1, false, true}, Case{2, true, true}, Case{3, true, true},
                   Case{64, true, false}, Case{66, true, true}, Case{32 + 1, false, true}}) {
        for (bool explicit_mode : {false, true}) {
            // ResetWith takes the mode it is given and leaves FileMode alone.
            const std::uint8_t process_mode = explicit_mode ? 1 : static_cast<std::uint8_t>(c.mode);
            // In the explicit pass the global mode is write-only, so a read that succeeds under
            // mode 0, 2 or 3 proves that the argument was used and not FileMode.
            platform::FileMode = process_mode;
            File f;
            f.Assign(SS(P("f")));
            if (explicit_mode)
                f.ResetWith(1, static_cast<std::uint8_t>(c.mode));
            else
                f.Reset(1);
            ASSERT_EQ(IOResult(), 0) << c.mode;
            EXPECT_EQ(platform::FileMode, process_mode);
            char b = 0;
            // Each pass needs a byte to read here. That holds because opening with Reset or
            // ResetWith keeps the contents, and the one-byte writes land inside the 4 bytes.
            f.BlockRead(&b, 1);
            EXPECT_EQ(IOResult(), c.can_read ? 0 : 104) << c.mode << " " << explicit_mode;
            f.BlockWrite("z", 1);
            EXPECT_EQ(IOResult(), c.can_write ? 0 : 105) << c.mode << " " << explicit_mode;
            f.Close();
            EXPECT_EQ(IOResult(), 0);
        }
    }
}

// The status flags of this process's descriptor open on `path` (-1: none).
int OpenFlagsOf(const std::string& path) {
    for (const auto& e : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        // The error_code overload keeps a descriptor that vanishes during the scan from throwing;
        // it gives an empty path, which does not match.
        if (fs::read_symlink(e.path(), ec) != fs::path(path)) continue;
        const std::string info = ReadAll("/proc/self/fdinfo/" + e.path().filename().string());
        const std::size_t at = info.find("flags:");
        if (at == std::string::npos) return -1;
        // The kernel prints the flags in octal, hence base 8. The 6 skips the text "flags:", and
        // strtol passes over the blank that follows.
        return static_cast<int>(std::strtol(info.c_str() + at + 6, nullptr, 8));
    }
    return -1;
}

// ResetWith does not wait for a FIFO's writer, and what it opened then reads
// blocking: it reads as empty while no writer is there.
TEST_F(Files, ResetWithOpensAFifoWithoutWaiting) {
    ASSERT_EQ(::mkfifo(P("fifo").c_str(), 0600), 0);
    // Runs in a child so that a blocked open cannot stall the whole run. If the alarm fires,
    // SIGALRM kills the child, which is not an exit with status 0, and the test fails.
    EXPECT_EXIT(
        {
            ::alarm(20);  // an open that waits ends here, not in a hang
            File f;
            f.Assign(SS(P("fifo")));
            f.ResetWith(1, 0);
            const int flags = OpenFlagsOf(P("fifo"));
            char b[4];
            std::int32_t got = -1;
            f.BlockRead(b, 4, &got);
            const bool ok =
                IOResult() == 0 && flags >= 0 && (flags & O_NONBLOCK) == 0 && got == 0 && !f.IsRegular();
            _exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(Files, IsRegularTellsFilesFromStreamsAndDevices) {
    WriteFile(P("plain"), "x");
    ASSERT_EQ(::mkfifo(P("fifo").c_str(), 0600), 0);
    // Reading mode suits all three: the FIFO has no writer, yet the open returns at once, and
    // nothing is written to the device.
    for (auto [path, regular] :
         {std::pair{P("plain"), true}, {P("fifo"), false}, {std::string("/dev/null"), false}}) {
        File f;
        f.Assign(SS(path));
        f.ResetWith(1, 0);
        EXPECT_EQ(f.IsRegular(), regular) << path;
        EXPECT_EQ(IOResult(), 0) << path;
    }
    File closed;
    // A File that is not open answers false, just as a stream does, so the pending 103 is what
    // tells the two apart.
    EXPECT_FALSE(closed.IsRegular());
    EXPECT_EQ(IOResult(), 103);
}

TEST_F(Files, ReadOnlyFileOpensReadOnly) {
    WriteFile(P("ro"), "data");
    ASSERT_EQ(chmod(P("ro").c_str(), 0444), 0);
    // The start-up mode 2 also asks for write access, which the 0444 permissions refuse to an
    // ordinary user.
    platform::FileMode = 0;
    File f;
    f.Assign(SS(P("ro")));
    f.Reset(1);
    ASSERT_EQ(IOResult(), 0);
    char buf[4];
    f.BlockRead(buf, 4);
    EXPECT_EQ(IOResult(), 0);
    EXPECT_EQ(std::string(buf, 4), "data");
}

TEST_F(Files, ReadOnlyFileRefusesReadWriteOpen) {
    // Root passes the permission check, so the open would succeed and the expected 5 would never
    // appear.
    if (geteuid() == 0) GTEST_SKIP() << "running as root: permission bits do not refuse access";
    WriteFile(P("ro"), "data");
    ASSERT_EQ(chmod(P("ro").c_str(), 0444), 0);
    File f;
    f.Assign(SS(P("ro")));
    f.Reset(1);  // FileMode 2
    EXPECT_EQ(IOResult(), 5);
    EXPECT_FALSE(f.IsOpen());
}

// Makes `dir` read-only for this process alone: a private mount namespace
// (inside a user namespace when one may be made) in which the directory is
// bound onto itself read-only. Call in a child. False when the system allows
// none of this.
bool MountReadOnlyHere(const std::string& dir) {
    const uid_t uid = getuid();
    // Both flags go in one call so that the new mount namespace belongs to the new user namespace,
    // where the process holds the rights to mount. If that is refused, a mount namespace alone is
    // tried, which needs those rights already.
    if (unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0) {
        // Keep the owner: files of `uid` stay ours inside.
        const std::string map = std::to_string(uid) + " " + std::to_string(uid) + " 1";
        int fd = open("/proc/self/uid_map", O_WRONLY);
        if (fd < 0) return false;
        // The map line reads inside id, outside id, count: for user 1000 it is "1000 1000 1". The
        // kernel accepts a single write to uid_map, so a short write counts as failure and is not
        // continued.
        bool mapped = write(fd, map.data(), map.size()) == static_cast<ssize_t>(map.size());
        close(fd);
        if (!mapped) return false;
    } else if (unshare(CLONE_NEWNS) != 0) {
        return false;
    }
    // Nothing done below may reach the other namespaces.
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    // The directory must first become a mount point of its own, because the remount below changes
    // the flags of an existing mount. Binding and making read-only are therefore two calls, in
    // this order.
    if (mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
    return mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

TEST_F(Files, ReadWriteOpenOnReadOnlyFileSystemFallsBackToReading) {
    WriteFile(P("f"), "data");
    constexpr int kSkip = 77;
    // Flushes before the fork so that the child does not inherit a copy of buffered output that
    // could be printed twice.
    std::fflush(nullptr);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The child leaves through _exit on every path, so it does not run the fixture's
        // destructor or gtest's reporting, which belong to the parent.
        if (!MountReadOnlyHere(dir_.path())) _exit(kSkip);
        // Confirms that the mount really refuses a read-write open with EROFS. Without that the
        // fallback would not be exercised and a pass would mean nothing, so the test is skipped
        // instead.
        int probe = open(P("f").c_str(), O_RDWR);
        if (probe >= 0 || errno != EROFS) _exit(kSkip);
        // Each failed step exits with its own status.
        for (int mode : {2, 3, 66}) {  // read and write, sharing bits ignored
            platform::FileMode = static_cast<std::uint8_t>(mode);
            File f;
            f.Assign(SS(P("f")));
            f.Reset(1);
            if (IOResult() != 0 || !f.IsOpen()) _exit(10);
            char buf[4] = {};
            f.BlockRead(buf, 4);
            if (IOResult() != 0 || std::string(buf, 4) != "data") _exit(11);
            f.BlockWrite("z", 1);  // it was opened for reading only
            if (IOResult() != 105) _exit(12);
        }
        platform::FileMode = 1;  // write only: refused, no second try
        File w;
        w.Assign(SS(P("f")));
        w.Reset(1);
        if (IOResult() != 5 || w.IsOpen()) _exit(13);
        platform::FileMode = 0;
        w.Rewrite(1);  // creating always wants writing
        if (IOResult() != 5 || w.IsOpen()) _exit(14);
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // A child killed by a signal has no exit status, so this comes before WEXITSTATUS is used.
    // Statuses 10 to 14 name the step that failed.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kSkip) GTEST_SKIP() << "no private read-only mount can be made here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failed step";
    EXPECT_EQ(ReadAll(P("f")), "data");
}

TEST_F(Files, ShortWholeRecordReads) {
    WriteFile(P("f"), "0123456789");  // two records of 4 and a partial one
    File f;
    f.Assign(SS(P("f")));
    f.Reset(4);
    ASSERT_EQ(IOResult(), 0);
    // 10 bytes hold 10 / 4 = 2 whole records; the 2 bytes left over are not counted.
    EXPECT_EQ(f.FileSize(), 2);
    char buf[16];
    std::int32_t got = -1;
    // The buffer has room for the four records asked for. Passing the count pointer moves a
    // shortfall from the pending code into got, so callers that pass it must check got themselves.
    f.BlockRead(buf, 4, &got);  // with a result: fewer is no error
    EXPECT_EQ(IOResult(), 0);
    EXPECT_EQ(got, 2);
    f.Seek(0);
    f.BlockRead(buf, 3);  // without: fewer whole records is 100
    EXPECT_EQ(IOResult(), 100);
    // Record 2 starts at byte 8, where 2 of the 4 bytes needed remain, so the count is 0 and no
    // code is set.
    f.Seek(2);
    f.BlockRead(buf, 1, &got);  // only a partial record left
    EXPECT_EQ(IOResult(), 0);
    EXPECT_EQ(got, 0);
    // Record 10 starts at byte 40, past the 10 bytes present. The move itself succeeds, and the
    // failure shows up at the read that follows.
    f.Seek(10);  // beyond the end is allowed
    EXPECT_EQ(IOResult(), 0);
    f.BlockRead(buf, 1);
    EXPECT_EQ(IOResult(), 100);
}

TEST_F(Files, RefusedWritesGive101) {
    if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
    // Write-only access is enough here, since the test never reads from the device.
    platform::FileMode = 1;
    File f;
    f.Assign("/dev/full"_ss);  // every write fails: the device is full
    f.Reset(4);
    ASSERT_EQ(IOResult(), 0);
    f.BlockWrite("abcd", 1);
    EXPECT_EQ(IOResult(), 101);
    std::int32_t n = -1;
    // Unlike a short read, a failed write is reported even when a count is asked for: the code is
    // 101 and the count is set to 0.
    f.BlockWrite("abcdefgh", 2, &n);  // a failure, not merely fewer records
    EXPECT_EQ(IOResult(), 101);
    EXPECT_EQ(n, 0);
}

TEST_F(Files, OperationsOnClosedFileGive103) {
    File f;
    f.Assign(SS(P("x")));
    char b = 0;
    std::int32_t n = 0;
    // The file has a name but was never opened. Each operation is wrapped in a callable so that
    // the loop can read the code after every single one; otherwise the first 103 would stay
    // pending and hide what the later ones do.
    const std::vector<std::pair<const char*, std::function<void()>>> ops = {
        {"Close", [&] { f.Close(); }},
        {"Seek", [&] { f.Seek(0); }},
        {"FilePos", [&] { f.FilePos(); }},
        {"FileSize", [&] { f.FileSize(); }},
        {"Eof", [&] { EXPECT_TRUE(f.Eof()); }},
        {"BlockRead", [&] { f.BlockRead(&b, 1, &n); }},
        {"BlockWrite", [&] { f.BlockWrite(&b, 1, &n); }},
    };
    for (const auto& [name, op] : ops) {
        op();
        EXPECT_EQ(IOResult(), 103) << name;
    }
}

TEST_F(Files, NegativeSeekFailsAndKeepsPosition) {
    WriteFile(P("f"), "abcdef");
    File f;
    f.Assign(SS(P("f")));
    f.Reset(2);
    f.Seek(2);
    ASSERT_EQ(IOResult(), 0);
    // With records of 2 bytes this asks for byte -2. The refused move must leave the position at
    // record 2, which is byte 4.
    f.Seek(-1);
    int code = IOResult();
    EXPECT_NE(code, 0);
    EXPECT_NE(code, 5);  // not a refusal worth retrying
    EXPECT_EQ(f.FilePos(), 2);
}

TEST_F(Files, SeekBeyondFourGiBInSparseFile) {
    const std::int64_t rec = 4096;
    // 5 GiB / 4096 is 1310720, so record_no is 1310723 and the byte offset 5368721408. An offset
    // cut to 32 bits would land near the start of the file.
    const std::int64_t record_no = (std::int64_t{5} << 30) / rec + 3;  // byte offset above 5 GiB
    {
        File f;
        f.Assign(SS(P("sparse")));
        f.Rewrite(static_cast<int>(rec));
        ASSERT_EQ(IOResult(), 0);
        // Seeking past the end of the empty file and writing one block leaves a hole before it, so
        // the file is huge in length but takes little disk space.
        f.Seek(record_no);
        ASSERT_EQ(IOResult(), 0);
        std::string block(rec, 'q');
        f.BlockWrite(block.data(), 1);
        ASSERT_EQ(IOResult(), 0);
        EXPECT_EQ(f.FileSize(), record_no + 1);
        EXPECT_EQ(f.FilePos(), record_no + 1);
        f.Close();
    }
    struct stat st;
    ASSERT_EQ(stat(P("sparse").c_str(), &st), 0);
    EXPECT_EQ(static_cast<std::int64_t>(st.st_size), (record_no + 1) * rec);

    File g;  // byte records: the same end seen in bytes
    g.Assign(SS(P("sparse")));
    g.Reset(1);
    ASSERT_EQ(IOResult(), 0);
    EXPECT_EQ(g.FileSize(), (record_no + 1) * rec);
    // The last byte of the only block written: record_no * 4096 + 4095. Reading "q" there shows
    // that the record and byte views agree on the offset.
    g.Seek(record_no * rec + rec - 1);
    char last = 0;
    g.BlockRead(&last, 1);
    EXPECT_EQ(IOResult(), 0);
    EXPECT_EQ(last, 'q');
    EXPECT_TRUE(g.Eof());
    EXPECT_TRUE(platform::GetPathInfo(SS(P("sparse"))).size == (record_no + 1) * rec);
}

TEST_F(Files, PathOperationsAndTheirCodes) {
    WriteFile(P("plain"), "x");
    platform::MkDir(SS(P("d")));
    EXPECT_EQ(IOResult(), 0);
    EXPECT_TRUE(fs::is_directory(P("d")));
    platform::MkDir(SS(P("d")));
    EXPECT_EQ(IOResult(), 5);  // exists
    platform::MkDir(SS(P("no/d")));
    EXPECT_EQ(IOResult(), 3);
    // Needs "plain" to be a file still, so it comes before the rename. A file in the middle of a
    // path gives 5, while a missing directory gives 3.
    platform::MkDir(SS(P("plain/d")));
    EXPECT_EQ(IOResult(), 5);

    platform::Rename(SS(P("plain")), SS(P("d/moved")));
    EXPECT_EQ(IOResult(), 0);
    EXPECT_EQ(ReadAll(P("d/moved")), "x");
    platform::Rename(SS(P("plain")), SS(P("again")));
    EXPECT_EQ(IOResult(), 2);
    platform::Rename(SS(P("d/moved")), SS(P("no/where")));
    EXPECT_EQ(IOResult(), 3);

    // The order matters from here on: "d" still holds the moved file, so removal is refused now
    // and works once that file has been erased.
    platform::RmDir(SS(P("d")));
    EXPECT_EQ(IOResult(), 5);  // not empty
    platform::Erase(SS(P("d")));
    EXPECT_EQ(IOResult(), 5);  // a directory
    platform::Erase(SS(P("d/moved")));
    EXPECT_EQ(IOResult(), 0);
    platform::Erase(SS(P("d/moved")));
    EXPECT_EQ(IOResult(), 2);
    platform::RmDir(SS(P("d")));
    EXPECT_EQ(IOResult(), 0);
    EXPECT_FALSE(fs::exists(P("d")));
}

TEST_F(Files, ChDirAndGetDir) {
    ShortString before = platform::GetDir();
    ASSERT_FALSE(before.empty());
    fs::create_directory(P("sub"));
    // The working directory belongs to the whole process, so it is restored before the test ends;
    // otherwise later tests would start inside a directory that is gone.
    platform::ChDir(SS(P("sub")));
    ASSERT_EQ(IOResult(), 0);
    // Compared with the canonical path, because the system reports the directory with links
    // resolved while the temporary path may contain some.
    EXPECT_EQ(platform::GetDir().str(), fs::canonical(P("sub")).string());
    platform::ChDir(SS(P("none")));
    EXPECT_EQ(IOResult(), 2);
    platform::ChDir(before);
    EXPECT_EQ(IOResult(), 0);
    EXPECT_EQ(platform::GetDir(), before);
}

TEST_F(Files, PathInfoFollowsLinks) {
    WriteFile(P("f"), "12345");
    fs::create_directory(P("d"));
    fs::create_symlink(P("f"), P("lf"));
    fs::create_symlink(P("d"), P("ld"));
    fs::create_symlink(P("gone"), P("dangling"));

    platform::PathInfo f = platform::GetPathInfo(SS(P("lf")));
    EXPECT_TRUE(f.exists);
    EXPECT_FALSE(f.is_dir);
    EXPECT_EQ(f.size, 5);
    EXPECT_EQ(f.attr, 0);
    EXPECT_GT(f.mtime, 1000000000);

    platform::PathInfo d = platform::GetPathInfo(SS(P("ld")));
    EXPECT_TRUE(d.exists);
    EXPECT_TRUE(d.is_dir);
    EXPECT_EQ(d.attr, platform::kAttrDirectory);

    // The link itself exists, but the query looks at its target, which does not.
    EXPECT_FALSE(platform::GetPathInfo(SS(P("dangling"))).exists);
    EXPECT_FALSE(platform::GetPathInfo(SS(P("missing"))).exists);
    EXPECT_FALSE(platform::GetPathInfo(""_ss).exists);
    // The leading dot alone marks a name as hidden, so the current directory carries both
    // attributes.
    EXPECT_EQ(platform::GetPathInfo("."_ss).attr, platform::kAttrDirectory | platform::kAttrHidden);
    EXPECT_EQ(IOResult(), 0);  // queries leave no code
}

TEST(MaskMatches, Table) {
    struct Case {
        const char* mask;
        const char* name;
        bool match;
    };
    // "*" stands for a run of characters that may be empty, "?" for exactly one, and letter case
    // counts. In "*.txt" against "a.b.txt" the star must run past the first dot, so a matcher that
    // settles on the first possible fit would wrongly fail.
    const Case cases[] = {
        {"*", "readme", true},
        {"*", ".profile", true},
        {"*", "", true},
        {"*.txt", "a.txt", true},
        {"*.txt", "a.b.txt", true},
        {"*.txt", "txt", false},
        {"*.TXT", "a.txt", false},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"a?c", "abcd", false},
        {"?", "", false},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYbZ", false},
        {"*abc", "xabc", true},
        {"abc", "abc", true},
        {"abc", "abcd", false},
        {"", "", true},
        {"", "a", false},
        {"**x", "x", true},
        {"*?", "", false},
        {"*?", "q", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::MaskMatches(c.mask, c.name), c.match) << c.mask << " / " << c.name;
}

class Listing : public Files {
protected:
    // Collects the names for a full mask, directory part included, though the entries hold bare
    // names. The status check keeps a listing that broke off with an error from passing as a short
    // one, and sorting is needed because directory order is not fixed.
    std::vector<std::string> List(const std::string& mask, std::uint8_t attrs) {
        platform::DirListing l;
        std::vector<std::string> names;
        for (int st = l.First(SS(mask), attrs); st == 0; st = l.Next()) names.push_back(l.Entry().name.str());
        EXPECT_EQ(l.Status(), platform::DirListing::kNoMoreEntries);
        l.Close();
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(Listing, ByMaskAndAttributes) {
    WriteFile(P("a.txt"), "1");
    WriteFile(P("b.txt"), "22");
    WriteFile(P("c.ans"), "333");
    WriteFile(P(".hidden.txt"), "");
    fs::create_directory(P("sub.txt"));
    WriteFile(P("ro.txt"), "");
    ASSERT_EQ(chmod(P("ro.txt").c_str(), 0444), 0);
    using V = std::vector<std::string>;

    // Plain files only, with or without write permission.
    EXPECT_EQ(List(P("*.txt"), 32), (V{"a.txt", "b.txt", "ro.txt"}));
    EXPECT_EQ(List(P("?.txt"), 32), (V{"a.txt", "b.txt"}));
    // Everything, "." and ".." included.
    EXPECT_EQ(List(P("*"), 63),
              (V{".", "..", ".hidden.txt", "a.txt", "b.txt", "c.ans", "ro.txt", "sub.txt"}));
    // The set adds kinds to the plain files instead of selecting them: 16 lets "sub.txt" in beside
    // the files. ".hidden.txt" fits the mask too, but appears only with 63, which admits hidden
    // names.
    EXPECT_EQ(List(P("*.txt"), 16), (V{"a.txt", "b.txt", "ro.txt", "sub.txt"}));
    EXPECT_EQ(List(P("*.none"), 63), V{});
    // A missing directory counts as an empty listing; List would fail here if First ended with
    // another status.
    EXPECT_EQ(List(P("missing/*"), 63), V{});
}

TEST_F(Listing, EntryFieldsAndSingleNameLookup) {
    WriteFile(P("c.ans"), "333");
    ASSERT_EQ(chmod(P("c.ans").c_str(), 0444), 0);
    platform::DirListing l;
    ASSERT_EQ(l.First(SS(P("c.ans")), 63), 0);  // no wildcard: looked up directly
    EXPECT_EQ(l.Entry().name, "c.ans"_ss);
    EXPECT_EQ(l.Entry().size, 3);
    EXPECT_EQ(l.Entry().attr, platform::kAttrReadOnly);
    EXPECT_GT(l.Entry().mtime, 1000000000);
    EXPECT_EQ(l.Next(), platform::DirListing::kNoMoreEntries);
    l.Close();
    // The same listing object is used again after Close, and a missing name ends it at once with
    // the ordinary end status.
    EXPECT_EQ(l.First(SS(P("missing")), 63), platform::DirListing::kNoMoreEntries);
    // A directory named directly is returned only when the set allows it.
    EXPECT_EQ(l.First(SS(dir_.path()), 32), platform::DirListing::kNoMoreEntries);
    EXPECT_EQ(l.First(SS(dir_.path()), 16), 0);
    EXPECT_EQ(l.Entry().attr, platform::kAttrDirectory);
}

TEST_F(Listing, CurrentDirectoryWhenMaskHasNoSlash) {
    WriteFile(P("here.txt"), "");
    ShortString before = platform::GetDir();
    // Makes the bare mask used below refer to the temporary directory.
    platform::ChDir(SS(dir_.path()));
    ASSERT_EQ(IOResult(), 0);
    EXPECT_EQ(List("*.txt", 32), std::vector<std::string>{"here.txt"});
    platform::ChDir(before);
    EXPECT_EQ(IOResult(), 0);
}

TEST_F(Files, AppendLineCreatesAndNeverTruncates) {
    platform::AppendLine(SS(P("log")), "a"_ss);
    EXPECT_EQ(IOResult(), 0);
    EXPECT_EQ(ReadAll(P("log")), "a\n");
    platform::AppendLine(SS(P("log")), "b"_ss);
    EXPECT_EQ(IOResult(), 0);
    EXPECT_EQ(ReadAll(P("log")), "a\nb\n");
    // An empty line still adds its line end, so the file grows by one byte.
    platform::AppendLine(SS(P("log")), ShortString());
    EXPECT_EQ(ReadAll(P("log")), "a\nb\n\n");

    platform::AppendLine(SS(P("no/log")), "x"_ss);
    EXPECT_EQ(IOResult(), 3);
    platform::AppendLine(SS(dir_.path()), "x"_ss);
    EXPECT_EQ(IOResult(), 5);
}

TEST_F(Files, AppendLineRefusedKeepsTheFile) {
    if (geteuid() == 0) GTEST_SKIP() << "running as root: permission bits do not refuse access";
    WriteFile(P("ro"), "keep\n");
    ASSERT_EQ(chmod(P("ro").c_str(), 0444), 0);
    platform::AppendLine(SS(P("ro")), "x"_ss);
    EXPECT_EQ(IOResult(), 5);
    EXPECT_EQ(ReadAll(P("ro")), "keep\n");
}

TEST_F(Files, RewriteLinesReplacesContents) {
    WriteFile(P("t"), "a much longer old text\n");
    const ShortString lines[] = {"one"_ss, ""_ss, "three"_ss};
    // The new text is 11 bytes against 23 before, so anything not truncated would show up after
    // "three". An empty list of lines then leaves an empty file.
    platform::RewriteLines(SS(P("t")), lines);
    EXPECT_EQ(IOResult(), 0);
    EXPECT_EQ(ReadAll(P("t")), "one\n\nthree\n");
    platform::RewriteLines(SS(P("t")), {});
    EXPECT_EQ(ReadAll(P("t")), "");
}

TEST_F(Files, CheckIOPassesWhenNothingIsPending) {
    // CheckIO ends the process when a code is pending, so merely getting past this call is the
    // test.
    platform::CheckIO();
    SUCCEED();
}

TEST_F(Files, CheckedFailureEndsWithRuntimeErrorReport) {
    // The fast style forks at the statement and does not run the test again from the start, so the
    // child shares this fixture's directory and the paths computed here.
    GTEST_FLAG_SET(death_test_style, "fast");
    // The address is printed with two hexadecimal digits per byte of a pointer, so 16 on a 64-bit
    // system.
    const std::string digits = std::to_string(sizeof(void*) * 2);
    const std::string missing = P("missing");
    EXPECT_EXIT(
        {
            File f;
            f.Assign(SS(missing));
            f.Reset(1);
            platform::CheckIO();
        },
        ::testing::ExitedWithCode(2), "^Runtime error 2 at \\$[0-9A-F]{" + digits + "}\n");
    // The first CheckIO must pass, since the open succeeds. The file has 5 bytes and a record
    // needs 26, so the read gets no whole record and leaves 100, which becomes both the reported
    // number and the exit status.
    EXPECT_EXIT(
        {
            WriteFile(missing, "short");
            File f;
            f.Assign(SS(missing));
            f.Reset(26);
            platform::CheckIO();
            char theme[26];
            f.BlockRead(theme, 1);
            platform::CheckIO();
        },
        ::testing::ExitedWithCode(100), "^Runtime error 100 at \\$[0-9A-F]{" + digits + "}\n");
}

}  // namespace
