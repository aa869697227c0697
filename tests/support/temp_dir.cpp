/*
 * Makes uniquely named directories and removes them again, and moves whole files in and out as raw
 * bytes. The destructor first gives the owner's rights back throughout the tree, since a directory
 * without write or search permission would stop remove_all.
 */
#include "temp_dir.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace test_support {

namespace fs = std::filesystem;

namespace {

// Gives the owner every right on `dir` and the directories below it (links
// are not followed), so that nothing a test locked stops the removal.
void OpenUp(const fs::path& dir) {
    std::error_code ec;
    // Before the listing, because a directory without read permission cannot be iterated.
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // An error code of its own: an entry that cannot be examined must not end the loop over
        // its siblings.
        std::error_code type_ec;
        if (it->symlink_status(type_ec).type() == fs::file_type::directory) OpenUp(it->path());
    }
}

}  // namespace

TempDir::TempDir(const std::string& prefix) {
    std::string templ = ::testing::TempDir() + prefix + "XXXXXX";
    std::vector<char> buf(templ.begin(), templ.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data()) == nullptr) throw std::runtime_error("cannot make a directory like " + templ);
    path_ = buf.data();
}

TempDir::~TempDir() {
    OpenUp(path_);
    std::error_code ec;
    fs::remove_all(path_, ec);
    if (ec) ADD_FAILURE() << "cannot remove " << path_ << ": " << ec.message();
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

}  // namespace test_support
