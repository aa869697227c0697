// Files and directories of the tests: a fresh temporary directory that goes
// again with all it holds, and a file's bytes read or written whole.
#pragma once

#include <string>

namespace test_support {

// A new directory below the test temporary directory, named after `prefix`
// (e.g. "tessar_files_"). It is removed with everything in it when the
// object goes, whatever permissions a test left on the way; a removal that
// fails is a test failure. One that cannot be made throws, which ends the
// test (a fixture included) before it can write anywhere else.
class TempDir {
public:
    explicit TempDir(const std::string& prefix);
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    // `name` below the directory.
    std::string Path(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// The whole file; empty when it cannot be read.
std::string ReadAll(const std::string& path);
// Creates or truncates the file and writes `bytes` to it.
void WriteFile(const std::string& path, const std::string& bytes);

}  // namespace test_support
