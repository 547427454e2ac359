// The suite's host program as the module expects it: it logs in to the database itself,
// leaves its connection parameters in TALVO.TALVO_SESSION, hands the open connection to the
// module and opens the reception screen.
#include <dlfcn.h>
#include <libpq-fe.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "host/ScreenTour.h"
#include "module/ModuleApi.h"

namespace {

struct Options {
    std::string conninfo;
    std::string modulePath;
    std::string screenshotDir;
    std::string language = "1";
    std::string company;
    bool modal = false;
    bool noScreen = false;
};

void usage() {
    std::fprintf(stderr, "usage: talvo_host [--conninfo STR] [--module PATH] [--modal] [--language N]\n"
                         "                  [--company N] [--screenshot DIR] [--no-screen]\n"
                         "Connection settings come from --conninfo or the usual PGHOST, PGPORT,\n"
                         "PGDATABASE, PGUSER and PGPASSWORD variables. With TALVO_ROLE_PASSWORD set,\n"
                         "the session enables the suite's role with it before anything else.\n");
}

bool parseArgs(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto next = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        if (a == "--conninfo") {
            if (!next(o.conninfo)) return false;
        } else if (a == "--module") {
            if (!next(o.modulePath)) return false;
        } else if (a == "--screenshot") {
            if (!next(o.screenshotDir)) return false;
        } else if (a == "--language") {
            if (!next(o.language)) return false;
        } else if (a == "--company") {
            if (!next(o.company)) return false;
        } else if (a == "--modal")
            o.modal = true;
        else if (a == "--no-screen")
            o.noScreen = true;
        else if (a == "-h" || a == "--help") {
            usage();
            std::exit(0);
        } else
            return false;
    }
    return true;
}

std::string defaultModulePath(const char* argv0) {
    QFileInfo self(QString::fromLocal8Bit(argv0));
    QDir dir = self.absoluteDir();
    for (const QString& candidate :
         {dir.filePath("librecebimento_gado.so"), dir.filePath("../librecebimento_gado.so")}) {
        if (QFileInfo::exists(candidate)) return QFileInfo(candidate).absoluteFilePath().toStdString();
    }
    return dir.filePath("../librecebimento_gado.so").toStdString();
}

// Executes one statement; returns an empty string on success or the server's message.
std::string exec(PGconn* c, const char* sql, const std::vector<std::string>& params = {}) {
    std::vector<const char*> values;
    for (const auto& p : params) values.push_back(p.c_str());
    PGresult* r = PQexecParams(c, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
    std::string err;
    auto st = PQresultStatus(r);
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) err = PQresultErrorMessage(r);
    PQclear(r);
    return err;
}

// One value of a libpq connection string: in single quotes, quotes and backslashes escaped.
std::string conninfoValue(const std::string& v) {
    std::string out = "'";
    for (char ch : v) {
        if (ch == '\'' || ch == '\\') out += '\\';
        out += ch;
    }
    return out + "'";
}

// Where the host's connection went, as a connection string (host, port, database) that a
// second connection of the module can be opened with. A socket folder is a host as well.
std::string serverName(PGconn* c) {
    std::string out;
    auto add = [&](const char* key, const char* value) {
        if (!value || !*value) return;
        if (!out.empty()) out += ' ';
        out += std::string(key) + "=" + conninfoValue(value);
    };
    add("host", PQhost(c));
    add("port", PQport(c));
    add("dbname", PQdb(c));
    return out;
}

// The suite's logins have no rights of their own: like every workstation, the host enables
// the role with its password and takes it on. The password comes from the environment (never
// the command line, which every user of the machine can read).
std::string enableRole(PGconn* c) {
    const char* senha = std::getenv("TALVO_ROLE_PASSWORD");
    if (!senha) return {};
    std::string err = exec(c, "call talvo.set_role('TALVO_USER', $1)", {senha});
    if (err.empty()) err = exec(c, "set role talvo_user");
    return err;
}

// The suite's host makes the session's company current before the module runs: the screens
// put its production lines first (talvo.pkg_talvo__get_empresa). --company chooses it;
// otherwise the company the login already has, else company 1.
std::string setCompany(PGconn* c, Options& o) {
    if (o.company.empty()) {
        PGresult* r = PQexec(c, "select coalesce(current_setting('talvo.empresa', true), '')");
        if (PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1) o.company = PQgetvalue(r, 0, 0);
        PQclear(r);
        if (o.company.empty()) o.company = "1";
    }
    return exec(c, "call talvo.pkg_talvo__set_empresa($1::double precision)", {o.company});
}

// The session rows the module imports in DBSync: "*BDE*" + parameter name, the value as text
// and a number that orders them. The password is written only when the login used one.
std::string writeSessionRows(PGconn* c, const Options& o) {
    std::vector<std::pair<std::string, std::string>> rows = {
        {"LANGUAGE", o.language},
        {"DEFAULT COMPANY", o.company},
        {"SERVER NAME", serverName(c)},
        {"USER NAME", PQuser(c) ? PQuser(c) : ""},
    };
    if (PQconnectionUsedPassword(c) && PQpass(c)) rows.push_back({"PASSWORD", PQpass(c)});
    int n = 1;
    for (const auto& [name, value] : rows) {
        std::string err = exec(c, "insert into talvo.talvo_session (name, c_value, n_value) values ($1, $2, $3)",
                               {"*BDE*" + name, value, std::to_string(n++)});
        if (!err.empty()) return err;
    }
    return {};
}

bool anyScreenVisible() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (ScreenTour::isScreen(w)) return true;
    return false;
}

// The module runs its non-modal screens under the host's loop and never calls back: the
// host ends its loop when the last of the module's windows has been closed (hidden).
class LastWindowWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* o, QEvent* e) override {
        if ((e->type() == QEvent::Hide || e->type() == QEvent::Close) && o->isWidgetType() &&
            static_cast<QWidget*>(o)->isWindow())
            QTimer::singleShot(0, this, [] {
                if (!anyScreenVisible()) QCoreApplication::quit();
            });
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parseArgs(argc, argv, o)) {
        usage();
        return 2;
    }
    if (!o.screenshotDir.empty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (o.modulePath.empty()) o.modulePath = defaultModulePath(argv[0]);

    PGconn* conn = PQconnectdb(o.conninfo.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        std::fprintf(stderr, "talvo_host: cannot connect to the database: %s", PQerrorMessage(conn));
        PQfinish(conn);
        return 3;
    }
    if (std::string err = enableRole(conn); !err.empty()) {
        std::fprintf(stderr, "talvo_host: cannot enable the suite's role: %s", err.c_str());
        PQfinish(conn);
        return 3;
    }
    if (std::string err = setCompany(conn, o); !err.empty()) {
        std::fprintf(stderr, "talvo_host: cannot make company %s the session's company: %s", o.company.c_str(),
                     err.c_str());
        PQfinish(conn);
        return 3;
    }

    void* lib = dlopen(o.modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        std::fprintf(stderr, "talvo_host: cannot load the module %s: %s\n", o.modulePath.c_str(), dlerror());
        PQfinish(conn);
        return 4;
    }
    auto dbSync = reinterpret_cast<DBSyncFn>(dlsym(lib, "DBSync"));
    auto exRecebimento = reinterpret_cast<ExRecebimentoGadoFn>(dlsym(lib, "Ex_F_RecebimentoGado"));
    auto libExit = reinterpret_cast<LibExitFn>(dlsym(lib, "LibExit"));
    const char* missing = !dbSync ? "DBSync" : !exRecebimento ? "Ex_F_RecebimentoGado" : !libExit ? "LibExit" : nullptr;
    if (missing) {
        std::fprintf(stderr, "talvo_host: the module %s does not export %s\n", o.modulePath.c_str(), missing);
        dlclose(lib);
        PQfinish(conn);
        return 4;
    }

    int status = 0;
    try {
        // The rows are written in a transaction of the host's own connection and committed
        // right after DBSync has consumed them, so no other session ever sees them.
        std::string err = exec(conn, "begin");
        if (err.empty()) err = writeSessionRows(conn, o);
        if (!err.empty()) {
            std::fprintf(stderr, "talvo_host: cannot write the session parameters: %s", err.c_str());
            exec(conn, "rollback");
            status = 5;
        } else {
            dbSync(nullptr, conn, nullptr);
            err = exec(conn, "commit");
            if (!err.empty()) {
                std::fprintf(stderr, "talvo_host: commit after DBSync failed: %s", err.c_str());
                status = 5;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "talvo_host: DBSync failed: %s\n", e.what());
        exec(conn, "rollback");
        status = 6;
    } catch (...) {
        std::fprintf(stderr, "talvo_host: DBSync failed with an unknown error\n");
        exec(conn, "rollback");
        status = 6;
    }

    if (status == 0 && !o.noScreen) {
        try {
            if (o.modal) {
                exRecebimento(nullptr, 1);
            } else {
                // The module's windows hide when closed; the watcher, not Qt, ends the loop.
                app.setQuitOnLastWindowClosed(false);
                exRecebimento(nullptr, 0);
                if (anyScreenVisible()) {
                    LastWindowWatcher watcher;
                    app.installEventFilter(&watcher);
                    std::unique_ptr<ScreenTour> tour;
                    if (!o.screenshotDir.empty())
                        tour = std::make_unique<ScreenTour>(QString::fromStdString(o.screenshotDir), nullptr);
                    status = app.exec();
                    app.removeEventFilter(&watcher);
                } else {
                    std::fprintf(stderr, "talvo_host: the module showed no screen\n");
                }
            }
        } catch (const std::exception& e) {
            std::fprintf(stderr, "talvo_host: the reception screen failed: %s\n", e.what());
            status = 7;
        }
    }

    libExit();
    dlclose(lib);
    PQfinish(conn);
    return status;
}
