// The user's private folder, files written there, and the trust given to files that decide
// what the program does. Another user is played by "nobody" (the tests run as root in CI).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "platform/rtl/PrivateFiles.h"
#include "tests/support/OtherUser.h"

namespace PrivateFilesTest {

namespace {

std::string contentOf(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeText(const std::string& path, const std::string& text, mode_t mode) {
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
}

mode_t modeOf(const std::string& path) {
    struct stat st {};
    ::lstat(path.c_str(), &st);
    return st.st_mode & 07777;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A cache folder of the test's own (XDG_CACHE_HOME) under a fresh folder of /tmp; the old
// setting comes back at the end.
class PrivateFiles : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/talvo-private-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        base_ = name;
        if (const char* c = std::getenv("XDG_CACHE_HOME")) before_ = c, had_ = true;
        ::setenv("XDG_CACHE_HOME", (base_ + "/cache").c_str(), 1);
    }
    void TearDown() override {
        had_ ? ::setenv("XDG_CACHE_HOME", before_.c_str(), 1) : ::unsetenv("XDG_CACHE_HOME");
        (void)std::system(("rm -rf '" + base_ + "'").c_str());
    }
    std::string folder() const { return base_ + "/cache/MORVANTA"; }

    std::string base_, before_;
    bool had_ = false;
};

TEST_F(PrivateFiles, TheUserFolderIsMadePrivateInTheCacheFolder) {
    const std::string f = rtl::userFolder();
    EXPECT_EQ(f, folder() + "/");
    EXPECT_EQ(rtl::userFolderPath(), f);
    EXPECT_EQ(modeOf(folder()), 0700u);
    EXPECT_EQ(modeOf(base_ + "/cache"), 0700u); // the missing folder above as well
    EXPECT_EQ(rtl::userFolder(), f);            // and used again as it is
    EXPECT_EQ(rtl::privateFolderProblem(folder()), "");

    // without XDG_CACHE_HOME: the cache folder of the home folder
    const char* home = std::getenv("HOME");
    const std::string homeBefore = home ? home : "";
    ::unsetenv("XDG_CACHE_HOME");
    ::setenv("HOME", base_.c_str(), 1);
    EXPECT_EQ(rtl::userFolderPath(), base_ + "/.cache/MORVANTA/");
    home ? ::setenv("HOME", homeBefore.c_str(), 1) : ::unsetenv("HOME");
}

// What the user may have left there himself: each refused with a message that names the
// folder and says how to put it right.
TEST_F(PrivateFiles, AFolderThatIsNotPrivateIsRefused) {
    ASSERT_EQ(::mkdir((base_ + "/cache").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((base_ + "/elsewhere").c_str(), 0700), 0);
    const struct {
        const char* what;
        std::function<void()> make;
        const char* fix;
    } cases[] = {
        {"open to the group and others", [&] { ::mkdir(folder().c_str(), 0755); }, "chmod 700"},
        {"open to others", [&] { ::mkdir(folder().c_str(), 0701); }, "chmod 700"},
        {"a link to a folder", [&] { ::symlink((base_ + "/elsewhere").c_str(), folder().c_str()); }, "rm "},
        {"a file", [&] { writeText(folder(), "", 0600); }, "rm "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        (void)std::system(("rm -rf '" + folder() + "'").c_str());
        c.make();
        ::chmod(folder().c_str(), modeOf(folder())); // as made, whatever the umask
        try {
            rtl::userFolder();
            ADD_FAILURE() << "used";
        } catch (const rtl::UnsafePathError& e) {
            EXPECT_EQ(e.path(), folder());
            EXPECT_TRUE(contains(e.what(), folder())) << e.what();
            EXPECT_TRUE(contains(e.what(), c.fix)) << e.what();
        }
    }
    (void)std::system(("rm -rf '" + folder() + "'").c_str());
    ::chmod((base_ + "/cache").c_str(), 0777); // a folder above it that anyone may change
    EXPECT_THROW(rtl::userFolder(), rtl::UnsafePathError);
    ::chmod((base_ + "/cache").c_str(), 01777); // sticky, as /tmp: no one takes another's entry
    EXPECT_NO_THROW(rtl::userFolder());
}

// Another user made the folder before the clerk did, in a cache folder they share: open to
// all, or closed but his. Neither is used, and nothing is written into it.
TEST_F(PrivateFiles, AFolderAnotherUserMadeIsRefused) {
    if (!otheruser::available()) GTEST_SKIP() << otheruser::whyNot();
    otheruser::SharedFolder shared;
    ::setenv("XDG_CACHE_HOME", shared.path().c_str(), 1);
    const std::string dir = shared.path() + "/MORVANTA";
    for (mode_t mode : {0777, 0700}) {
        SCOPED_TRACE(rtl::modeText(mode));
        (void)std::system(("rm -rf '" + dir + "'").c_str());
        ASSERT_TRUE(otheruser::run([&] { return ::mkdir(dir.c_str(), mode) == 0; }));
        try {
            rtl::userFolder();
            ADD_FAILURE() << "used";
        } catch (const rtl::UnsafePathError& e) {
            EXPECT_TRUE(contains(e.what(), dir)) << e.what();
            EXPECT_TRUE(contains(e.what(), "nobody")) << e.what();
        }
        EXPECT_THROW(rtl::writePrivateFile(dir + "/cartao.png", "x"), rtl::UnsafePathError);
        struct stat st {};
        EXPECT_NE(::lstat((dir + "/cartao.png").c_str(), &st), 0);
    }
    // a link the other user planted under the folder's name, to a folder of his
    (void)std::system(("rm -rf '" + dir + "'").c_str());
    ASSERT_TRUE(otheruser::run([&] {
        return ::mkdir((shared.path() + "/his").c_str(), 0777) == 0 &&
               ::symlink((shared.path() + "/his").c_str(), dir.c_str()) == 0;
    }));
    EXPECT_THROW(rtl::userFolder(), rtl::UnsafePathError);
}

TEST_F(PrivateFiles, FilesAreWrittenForTheUserAloneAndNeverThroughALink) {
    const std::string dir = rtl::userFolder();
    const std::string card = dir + "cartao_1.png";
    const std::string victim = base_ + "/clerk_notes.txt";
    writeText(victim, "the clerk's own notes", 0644);

    ASSERT_EQ(::symlink(victim.c_str(), card.c_str()), 0);
    rtl::writePrivateFile(card, "PNG bytes");
    EXPECT_EQ(contentOf(victim), "the clerk's own notes");
    EXPECT_EQ(contentOf(card), "PNG bytes");
    struct stat st {};
    ASSERT_EQ(::lstat(card.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    rtl::writePrivateFile(card, "new card"); // written again: replaced whole
    EXPECT_EQ(contentOf(card), "new card");
    EXPECT_EQ(modeOf(card), 0600u);

    // the files a library writes (settings): made 0600 first, links refused
    const std::string ini = dir + "PORT.INI";
    std::string why;
    ASSERT_TRUE(rtl::preparePrivateFile(ini, &why)) << why;
    EXPECT_EQ(modeOf(ini), 0600u);
    ::chmod(ini.c_str(), 0644);
    ASSERT_TRUE(rtl::preparePrivateFile(ini));
    EXPECT_EQ(modeOf(ini), 0600u);
    const std::string linked = dir + "PRINTERS.INI";
    ASSERT_EQ(::symlink(victim.c_str(), linked.c_str()), 0);
    EXPECT_FALSE(rtl::preparePrivateFile(linked, &why));
    EXPECT_TRUE(contains(why, linked)) << why;
    const std::string twoNames = dir + "ESTACAO.INI";
    ASSERT_EQ(::link(victim.c_str(), twoNames.c_str()), 0);
    EXPECT_FALSE(rtl::preparePrivateFile(twoNames));
    EXPECT_EQ(contentOf(victim), "the clerk's own notes");
    EXPECT_EQ(modeOf(victim), 0644u);

    // a file outside a private folder is not written
    EXPECT_THROW(rtl::writePrivateFile(base_ + "/../talvo-not-private.png", "x"), rtl::UnsafePathError);
}

// A file that decides what the program does: read only when no one else could have written it.
TEST_F(PrivateFiles, TrustOnlyFilesNoOneElseCanChange) {
    const std::string own = base_ + "/own";
    ASSERT_EQ(::mkdir(own.c_str(), 0755), 0);
    const std::string f = own + "/settings.ini";
    const struct {
        mode_t file, folder;
        bool secret, trusted;
        const char* says;
    } cases[] = {
        {0600, 0755, true, true, ""},
        {0640, 0700, true, true, ""}, // the owner's group may read a password
        {0644, 0755, false, true, ""},
        {0644, 0755, true, false, "lido por outros"},
        {0604, 0755, true, false, "lido por outros"},
        {0620, 0755, false, false, "alterado por outros"},
        {0666, 0755, false, false, "alterado por outros"},
        {0602, 0700, false, false, "alterado por outros"},
        {0600, 0777, true, false, "chmod go-w"},
        {0600, 0775, false, false, "chmod go-w"},
        {0600, 01777, false, false, "chmod go-w"}, // its own folder: not even when sticky
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(rtl::modeText(c.file) + " in " + rtl::modeText(c.folder) + (c.secret ? " secret" : ""));
        writeText(f, "[x]\n", c.file);
        ::chmod(own.c_str(), c.folder);
        const std::string problem = rtl::trustProblem(f, c.secret);
        EXPECT_EQ(problem.empty(), c.trusted) << problem;
        if (!c.trusted) {
            EXPECT_TRUE(contains(problem, f)) << problem;
            EXPECT_TRUE(contains(problem, c.says)) << problem;
            EXPECT_TRUE(contains(problem, "chmod")) << problem;
        }
    }
    ::chmod(own.c_str(), 0755);
    ::chmod(f.c_str(), 0600);
    EXPECT_TRUE(contains(rtl::trustProblem(own + "/missing.ini"), "não existe"));
    EXPECT_FALSE(rtl::trustProblem(own).empty()); // a folder is no settings file
    // a link is followed only where every folder is sound
    ASSERT_EQ(::symlink(f.c_str(), (base_ + "/link.ini").c_str()), 0);
    EXPECT_EQ(rtl::trustProblem(base_ + "/link.ini"), "");
    ::chmod(own.c_str(), 0777);
    EXPECT_FALSE(rtl::trustProblem(base_ + "/link.ini").empty());
}

TEST_F(PrivateFiles, TrustNoFileOfAnotherUser) {
    if (!otheruser::available()) GTEST_SKIP() << otheruser::whyNot();
    otheruser::SharedFolder shared;
    const std::string his = shared.path() + "/his.ini";
    const std::string folder = shared.path() + "/hisfolder";
    ASSERT_TRUE(otheruser::run([&] {
        const int fd = ::open(his.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0640);
        return fd >= 0 && ::close(fd) == 0 && ::mkdir(folder.c_str(), 0755) == 0;
    }));
    ::chmod(shared.path().c_str(), 0755); // even in a folder no one else may change
    const std::string problem = rtl::trustProblem(his);
    EXPECT_TRUE(contains(problem, "nobody")) << problem;
    EXPECT_TRUE(contains(problem, "0640")) << problem;

    // a file of root's inside a folder of another user's: he can swap it
    const std::string mine = folder + "/x.ini";
    ::chmod(folder.c_str(), 0777);
    writeText(mine, "[x]\n", 0600);
    ::chmod(folder.c_str(), 0755);
    EXPECT_TRUE(contains(rtl::trustProblem(mine), "nobody")) << rtl::trustProblem(mine);
}

} // namespace

} // namespace PrivateFilesTest
