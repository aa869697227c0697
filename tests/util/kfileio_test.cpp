#include "kfileio.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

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

}  // namespace
