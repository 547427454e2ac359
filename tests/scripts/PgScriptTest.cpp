// scripts/pg run as root: the cluster's folder must not be one another user made, and the
// demo's passwords file is created for the caller alone and read as data, never run. Another
// user is played by "nobody" (the tests run as root in CI). No second cluster is made: the
// refusals come before initdb, and the demo is loaded once into the cluster of the tests.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>

#include "tests/support/OtherUser.h"

namespace PgScriptTest {

namespace {

struct Result {
    int rc = -1;
    std::string out, err;
};

std::string shellQuoted(const std::string& s) {
    std::string r = "'";
    for (char c : s) r += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return r + "'";
}

std::string contentOf(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// scripts/pg with `args`, the cluster's folder `dir` (none: the default) and `env` before it.
Result pg(const std::string& args, const std::string& dir, const std::string& env = "") {
    char errName[] = "/tmp/talvo-pg-err-XXXXXX";
    const int fd = ::mkstemp(errName);
    ::close(fd);
    std::string cmd = env + " ";
    if (!dir.empty()) cmd += "TALVO_PG_DIR=" + shellQuoted(dir) + " ";
    cmd += shellQuoted(std::string(TALVO_SOURCE_DIR) + "/scripts/pg") + " " + args + " 2>" + shellQuoted(errName);
    Result r;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        std::array<char, 4096> buf{};
        std::size_t n;
        while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
        const int status = ::pclose(p);
        r.rc = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    r.err = contentOf(errName);
    ::unlink(errName);
    return r;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class PgScript : public ::testing::Test {
protected:
    void SetUp() override {
        char name[] = "/tmp/talvo-pgtest-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        base_ = name;
        ::chmod(name, 0755);
    }
    void TearDown() override { (void)std::system(("rm -rf " + shellQuoted(base_)).c_str()); }
    std::string base_;
};

// The clerk's own use: the passwords are made once, 0600, the caller's, and read back alike.
TEST_F(PgScript, TheDemoPasswordsAreMadeForTheCallerAlone) {
    const std::string dir = base_ + "/pg";
    const Result first = pg("demo-env", dir);
    ASSERT_EQ(first.rc, 0) << first.err;
    EXPECT_TRUE(std::regex_match(first.out, std::regex("TALVO_ROLE_PASSWORD=[A-Z0-9]{29}\n"
                                                       "TALVO_DEMO_PASSWORD=[A-Za-z0-9]{20}\n"
                                                       "TALVO_SUPERVISOR_PASSWORD=[a-z0-9]{20}\n")))
        << first.out;
    struct stat st {};
    ASSERT_EQ(::lstat((dir + "/demo.env").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(pg("demo-env", dir).out, first.out);

    // a file of an older cluster, without the supervisor's password, keeps its two
    std::ofstream(dir + "/demo.env") << "TALVO_ROLE_PASSWORD=ROLE1\nTALVO_DEMO_PASSWORD=demo1\n";
    const Result again = pg("demo-env", dir);
    ASSERT_EQ(again.rc, 0) << again.err;
    EXPECT_TRUE(std::regex_match(
        again.out,
        std::regex("TALVO_ROLE_PASSWORD=ROLE1\nTALVO_DEMO_PASSWORD=demo1\nTALVO_SUPERVISOR_PASSWORD=[a-z0-9]{20}\n")))
        << again.out;
}

// A lines file is data: a line that would run a command in a shell is never run, and only the
// three names are given back.
TEST_F(PgScript, TheDemoPasswordsFileIsNeverRun) {
    const std::string dir = base_ + "/pg";
    ASSERT_EQ(pg("demo-env", dir).rc, 0);
    const std::string marker = base_ + "/ran";
    std::ofstream(dir + "/demo.env") << "TALVO_ROLE_PASSWORD=ROLE$(touch " + marker + ")\n"
                                     << "touch " + marker + "\n"
                                     << "TALVO_DEMO_PASSWORD=demo1\n"
                                     << "PATH=/nowhere\n"
                                     << "TALVO_SUPERVISOR_PASSWORD=not a word";
    const Result r = pg("demo-env", dir);
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_FALSE(exists(marker));
    EXPECT_FALSE(contains(r.out, "touch")) << r.out;
    EXPECT_FALSE(contains(r.out, "PATH")) << r.out;
    EXPECT_TRUE(contains(r.out, "TALVO_DEMO_PASSWORD=demo1\n")) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("TALVO_ROLE_PASSWORD=[A-Z0-9]{29}\n"))) << r.out;
    EXPECT_TRUE(std::regex_search(r.out, std::regex("TALVO_SUPERVISOR_PASSWORD=[a-z0-9]{20}\n"))) << r.out;
}

// The probe's attack: as nobody, make the cluster's folder first (open to all, or closed but
// his) with a demo.env whose lines run a command. Root's scripts/pg stops before using it:
// nothing runs, no cluster is made there, nothing is written into it.
TEST_F(PgScript, AClusterFolderAnotherUserMadeIsRefused) {
    if (!otheruser::available()) GTEST_SKIP() << otheruser::whyNot();
    otheruser::SharedFolder shared;
    const std::string dir = shared.path() + "/talvo-pg-0123456789ab";
    const std::string marker = shared.path() + "/ran-as-root";
    for (mode_t mode : {0777, 0700}) {
        SCOPED_TRACE(mode);
        (void)std::system(("rm -rf " + shellQuoted(dir)).c_str());
        ASSERT_TRUE(otheruser::run([&] {
            if (::mkdir(dir.c_str(), 0777) != 0) return false;
            std::ofstream(dir + "/demo.env") << "TALVO_ROLE_PASSWORD=x$(touch " << marker << ")\n"
                                             << "touch " << marker << "\n";
            return ::chmod(dir.c_str(), mode) == 0;
        }));
        for (const char* command : {"demo-env", "start", "status"}) {
            SCOPED_TRACE(command);
            const Result r = pg(command, dir);
            EXPECT_NE(r.rc, 0);
            EXPECT_TRUE(contains(r.err, dir)) << r.err;
            EXPECT_TRUE(contains(r.err, "nobody")) << r.err;
            EXPECT_EQ(r.out, "");
        }
        EXPECT_FALSE(exists(marker));
        EXPECT_FALSE(exists(dir + "/data"));
        struct stat st {};
        ASSERT_EQ(::stat(dir.c_str(), &st), 0);
        EXPECT_EQ(st.st_uid, otheruser::uid()); // not taken over either
    }
    // a folder above it that anyone may change
    const std::string open = base_ + "/open";
    ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
    ::chmod(open.c_str(), 0777);
    const Result r = pg("demo-env", open + "/pg");
    EXPECT_NE(r.rc, 0);
    EXPECT_TRUE(contains(r.err, open + " can be changed by other users")) << r.err;
    EXPECT_FALSE(exists(open + "/pg"));
}

// A demo.env that is not the caller's own private file is not read, and the passwords are not
// written into it: a link to another user's file, a second name (hard link) of his file, his
// file, a file others may read.
TEST_F(PgScript, ADemoPasswordsFileThatIsNotTheCallersIsNotRead) {
    if (!otheruser::available()) GTEST_SKIP() << otheruser::whyNot();
    otheruser::SharedFolder shared;
    const std::string his = shared.path() + "/his";
    ASSERT_TRUE(otheruser::run([&] {
        const int fd = ::open(his.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
        return fd >= 0 && ::close(fd) == 0;
    }));
    const std::string dir = base_ + "/pg";
    ASSERT_EQ(pg("demo-env", dir).rc, 0);
    const std::string env = dir + "/demo.env";
    const struct {
        const char* what;
        std::function<void()> plant;
    } cases[] = {
        {"a link", [&] { ::symlink(his.c_str(), env.c_str()); }},
        {"a second name", [&] { ::link(his.c_str(), env.c_str()); }},
        {"his file",
         [&] {
             std::ofstream(env) << "TALVO_DEMO_PASSWORD=his\n";
             ::chown(env.c_str(), otheruser::uid(), otheruser::gid());
             ::chmod(env.c_str(), 0600);
         }},
        {"readable by others",
         [&] {
             std::ofstream(env) << "TALVO_DEMO_PASSWORD=mine\n";
             ::chmod(env.c_str(), 0644);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ::unlink(env.c_str());
        c.plant();
        const Result r = pg("demo-env", dir);
        EXPECT_NE(r.rc, 0);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(contains(r.err, env)) << r.err;
        EXPECT_EQ(contentOf(his), "");
    }
}

// The demo as root: its passwords come from the file as data, the demo database is loaded with
// them, and the operator logs in with his. Loaded once, into a database of its own in the
// cluster of the tests.
TEST_F(PgScript, TheDemoStartsWithItsPasswords) {
    const char* conninfo = std::getenv("TALVO_PG_CONNINFO");
    if (!conninfo || !*conninfo) GTEST_SKIP() << "needs the running cluster of the tests (TALVO_PG_CONNINFO)";
    const std::string db = "talvo_demo_pgscript";
    const std::string env = "TALVO_PG_DEMO_DB=" + db;
    const Result start = pg("start --demo", "", env);
    ASSERT_EQ(start.rc, 0) << start.err;
    const Result secrets = pg("demo-env", "", env);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(secrets.out, m, std::regex("TALVO_DEMO_PASSWORD=([A-Za-z0-9]+)"))) << secrets.err;
    const std::string url = pg("url", "").out;
    std::string operador =
        std::regex_replace(url.substr(0, url.find('\n')), std::regex("user=[^ ]*"), "user=demo_operador");
    const std::string login = "PGPASSWORD=" + m[1].str() + " psql " + shellQuoted(operador + " dbname=" + db) +
                              " -XtAc 'select current_user' 2>&1";
    std::string out;
    if (FILE* p = ::popen(login.c_str(), "r")) {
        char buf[256];
        while (std::fgets(buf, sizeof buf, p)) out += buf;
        ::pclose(p);
    }
    EXPECT_EQ(out, "demo_operador\n");
    pg("psql -XqAc " + shellQuoted("drop database if exists " + db + " with (force)"), "");
}

} // namespace

} // namespace PgScriptTest
