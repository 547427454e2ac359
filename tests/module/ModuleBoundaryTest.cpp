// The chain the host relies on: a database cloned from the template, a connection, the
// module library loaded with its three exports and nothing else of ours visible.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include "module/ModuleApi.h"
#include "tests/support/TestDb.h"

namespace ModuleBoundaryTest {

namespace {

std::string run(const std::string& cmd) {
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, p)) out.append(buf, n);
    pclose(p);
    return out;
}

TEST(ModuleBoundary, DatabaseClonedFromTemplateAcceptsStatements) {
    PGconn* c = testdb::conn();
    ASSERT_EQ(PQstatus(c), CONNECTION_OK);
    EXPECT_EQ(testdb::scalar(c, "select current_database() like 'test_%'"), "t");
    testdb::exec(c, "create temporary table t (n int)");
}

TEST(ModuleBoundary, LibraryLoadsAndResolvesItsThreeExports) {
    void* lib = dlopen(testpaths::modulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* name : {"DBSync", "Ex_F_RecebimentoGado", "LibExit"}) EXPECT_NE(dlsym(lib, name), nullptr) << name;
    EXPECT_EQ(dlsym(lib, "ProximoSequencial"), nullptr);
    dlclose(lib);
}

TEST(ModuleBoundary, LibraryExportsNoOtherSymbolOfOurs) {
    std::string out = run("nm -D --defined-only '" + testpaths::modulePath() + "'");
    ASSERT_FALSE(out.empty());
    std::set<std::string> exported;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string addr, type, name;
        fields >> addr >> type >> name;
        if (name.empty()) continue;
        // The dynamic table may list a library's own symbols bound locally (the type information
        // of a template the code instantiates): no other object can reach those. A global one,
        // unique ones among them ('u'), is an export.
        if (type.size() == 1 && std::string_view("bdrt").find(type[0]) != std::string_view::npos) continue;
        exported.insert(name);
    }
    EXPECT_EQ(exported, (std::set<std::string>{"DBSync", "Ex_F_RecebimentoGado", "LibExit"}));
}

TEST(ModuleBoundary, HostReportsAMissingLibrary) {
    std::string cmd = "'" + testpaths::hostPath() + "' --module /nonexistent/lib.so --conninfo '" + testdb::conninfo() +
                      "' 2>&1; echo rc=$?";
    std::string out = run("QT_QPA_PLATFORM=offscreen " + cmd);
    EXPECT_NE(out.find("cannot load the module"), std::string::npos) << out;
    EXPECT_EQ(out.find("rc=0"), std::string::npos) << out;
}

TEST(ModuleBoundary, HostReportsAnUnreachableDatabaseAndABadLogin) {
    for (const std::string& conninfo : {std::string("host=/nonexistent port=1 dbname=x connect_timeout=2"),
                                        testdb::clusterConninfo() + " user=nosuchuser password=x dbname=postgres"}) {
        std::string out = run("QT_QPA_PLATFORM=offscreen '" + testpaths::hostPath() + "' --conninfo '" + conninfo +
                              "' 2>&1; echo rc=$?");
        EXPECT_NE(out.find("cannot connect to the database"), std::string::npos) << out;
        EXPECT_NE(out.find("rc=3"), std::string::npos) << out;
    }
}

} // namespace

} // namespace ModuleBoundaryTest
