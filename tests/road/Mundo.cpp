/*
 * Runs the demo world on an X display of its own and drives it with xdotool keys and clicks,
 * checking windows, screen colours, database values and recorded requests. inicia must come first:
 * it starts Xvfb, openbox and demo-world in that order, waits for the first window, then opens the
 * database connection that valor uses. Most waits go through espera, which polls a condition and
 * gives up early once the world process ends. Failures leave as a Falha exception, after the start
 * mostly through falha, which adds the current step and a picture. Logs, pictures and recordings
 * lie in the variant's folder, pasta_.
 */
#include "tests/road/Mundo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <fstream>

#include "tests/support/TestDb.h"

namespace estrada {

namespace {

const std::string kRaiz = TALVO_SOURCE_DIR;
const std::string kBuild = TALVO_BUILD_DIR;

QStringList lista(const std::vector<std::string>& v) {
    QStringList l;
    for (const auto& s : v) l << QString::fromStdString(s);
    return l;
}

// A port of 127.0.0.1 nobody listens on now.
int portaLivre() {
    // Port 0 lets the system choose. The listener closes on return, so the world can bind the
    // number, but nothing reserves it in between.
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0)) throw Falha("no free port on 127.0.0.1");
    return s.serverPort();
}

// A display number no X server of this machine holds.
int displayLivre() {
    // Either file marks a number as taken. The result is only a candidate: inicia proves it by
    // starting Xvfb on it.
    for (int n = 70; n < 200; ++n)
        if (!QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)) &&
            !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)))
            return n;
    throw Falha("no free X display number");
}

std::string limpa(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

} // namespace

Mundo::Mundo(Opcoes o) : o_(std::move(o)) {
    pasta_ = kBuild + "/road/" + o_.variante;
    // The folder goes before anything is written, so logs and pictures found after a run belong to
    // that run. Making cache also makes pasta_ itself.
    QDir(QString::fromStdString(pasta_)).removeRecursively();
    QDir().mkpath(QString::fromStdString(pasta_ + "/cache"));
    QDir().mkpath(QString::fromStdString(pasta_ + "/runtime"));
    ::chmod((pasta_ + "/cache").c_str(), 0700);
    ::chmod((pasta_ + "/runtime").c_str(), 0700);
    gravacoes_ = pasta_ + "/recebido";
    tickets_ = pasta_ + "/tickets.prn";
    db_ = "talvo_road_" + o_.variante;
    // A hyphen would force quotes around the name in SQL: the variant "a-b" gives talvo_road_a_b.
    for (char& c : db_)
        if (c == '-') c = '_';
}

Mundo::~Mundo() {
    // Our database session closes first, then the processes end in the reverse order of their
    // start. Xvfb must be last, because the window manager and the world are its clients and would
    // lose their display. Each process gets 10 seconds to end by itself before it is killed.
    if (pg_) PQfinish(pg_);
    auto para = [](QProcess& p) {
        if (p.state() == QProcess::NotRunning) return;
        p.terminate();
        if (!p.waitForFinished(10000)) {
            p.kill();
            p.waitForFinished(3000);
        }
    };
    if (webhook_) para(*webhook_);
    para(mundo_);
    para(wm_);
    para(xvfb_);
}

// Runs one program to its end on our display and returns its standard output only. A program that
// cannot be started throws Falha just like one that overruns its time. A non-zero exit does not
// throw: it is reported through status, with -1 for a crash, and a caller that passes no status
// ignores it.
std::string Mundo::roda(const std::string& programa, const std::vector<std::string>& args, int* status, int segundos) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", QString::fromStdString(display_));
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString(programa), lista(args));
    if (!p.waitForFinished(segundos * 1000)) {
        p.kill();
        p.waitForFinished();
        throw Falha(programa + " did not end");
    }
    if (status) *status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput().toStdString();
}

std::string Mundo::xdotool(const std::vector<std::string>& args, int* status) { return roda("xdotool", args, status); }

// The condition is tried before any other check, so one that already holds succeeds even if the
// world has ended. It may run many times and must bear repetition. The time limit is looked at
// between tries, so a slow condition can stretch the wait beyond segundos.
void Mundo::espera(const std::function<bool()>& pronto, int segundos, const std::string& oque) {
    QElapsedTimer t;
    t.start();
    while (!pronto()) {
        if (mundo_.state() != QProcess::NotRunning) mundo_.waitForFinished(0); // notices an end
        // The world's end is a failure only while a step is under way. The empty step covers the
        // time before demo-world starts, and in the step "Sair" the world is expected to end.
        if (mundo_.state() == QProcess::NotRunning && !passo_.empty() && passo_ != "Sair") {
            std::ifstream log(pasta_ + "/mundo.log");
            const std::string texto((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
            falha("the world ended while waiting for " + oque +
                  "; mundo.log: " + texto.substr(texto.size() > 2000 ? texto.size() - 2000 : 0));
        }
        if (t.elapsed() > segundos * 1000) falha("waited " + std::to_string(segundos) + " s for " + oque);
        QThread::msleep(100);
    }
}

void Mundo::inicia() {
    passo_ = "";
    // The X server and its window manager.
    // A display of its own: the X server's lock file must name our Xvfb (another program starting
    // one at the same moment takes the number first, and ours ends: the next number is tried).
    for (int n = displayLivre(), tentativas = 0;; n = displayLivre(), ++tentativas) {
        // Ten starts are allowed; the check stops the eleventh. Each round asks displayLivre
        // again, which passes over a number taken meanwhile.
        if (tentativas == 10) throw Falha("no X display of its own could be started");
        display_ = ":" + std::to_string(n);
        xvfb_.setProcessChannelMode(QProcess::MergedChannels);
        xvfb_.setStandardOutputFile(QString::fromStdString(pasta_ + "/xvfb.log"));
        xvfb_.start("Xvfb", {QString::fromStdString(display_), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        if (!xvfb_.waitForStarted(5000)) throw Falha("Xvfb does not start (scripts/install-deps installs it)");
        const QString trava = QStringLiteral("/tmp/.X%1-lock").arg(n);
        QElapsedTimer t;
        t.start();
        bool nosso = false;
        while (!nosso && xvfb_.state() != QProcess::NotRunning && t.elapsed() < 15000) {
            QFile f(trava);
            int st = 1;
            // The lock file holds the server's process id padded with blanks, hence the trim. Only
            // when it is our Xvfb's id does xdpyinfo test that the server answers; otherwise st
            // stays 1 and the loop goes on.
            if (f.open(QIODevice::ReadOnly) && f.readAll().trimmed().toLongLong() == xvfb_.processId())
                roda("xdpyinfo", {}, &st);
            nosso = st == 0;
            if (!nosso) {
                QThread::msleep(100);
                xvfb_.waitForFinished(0); // notices an Xvfb that gave up
            }
        }
        if (nosso) break;
        // An Xvfb that ended lost its number, so another is tried. One still running after 15
        // seconds without an answer is a real failure.
        if (xvfb_.state() != QProcess::NotRunning) throw Falha("Xvfb " + display_ + " does not answer");
    }
    // HOME and the configuration folder point into pasta_, so the user's own openbox settings do
    // not change how windows are placed. The world inherits the same values through env below.
    QProcessEnvironment xenv = QProcessEnvironment::systemEnvironment();
    xenv.insert("DISPLAY", QString::fromStdString(display_));
    xenv.insert("HOME", QString::fromStdString(pasta_));
    xenv.insert("XDG_CONFIG_HOME", QString::fromStdString(pasta_ + "/config"));
    wm_.setProcessEnvironment(xenv);
    wm_.setProcessChannelMode(QProcess::MergedChannels);
    wm_.setStandardOutputFile(QString::fromStdString(pasta_ + "/openbox.log"));
    wm_.start("openbox", {});
    if (!wm_.waitForStarted(5000)) throw Falha("openbox does not start (scripts/install-deps installs it)");

    // The supervisor's password, as a clerk has it (the demo's passwords beside the cluster).
    for (const QString& linha : QString::fromStdString(roda(kRaiz + "/scripts/pg", {"demo-env"})).split('\n'))
        if (linha.startsWith("TALVO_SUPERVISOR_PASSWORD="))
            senhaSupervisor_ = linha.mid(int(sizeof "TALVO_SUPERVISOR_PASSWORD=") - 1).toStdString();

    // The demo's world, on ports of its own.
    portaBalanca_ = portaLivre();
    portaServico_ = portaLivre();
    portaWebhook_ = portaLivre();
    QProcessEnvironment env = xenv;
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("XDG_CACHE_HOME", QString::fromStdString(pasta_ + "/cache"));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(pasta_ + "/runtime"));
    env.insert("TALVO_BUILD_DIR", QString::fromStdString(kBuild));
    // A connection string from the caller's environment must not reach the world, which is told
    // its database by --db.
    env.remove("TALVO_PG_CONNINFO");
    mundo_.setProcessEnvironment(env);
    mundo_.setProcessChannelMode(QProcess::MergedChannels);
    mundo_.setStandardOutputFile(QString::fromStdString(pasta_ + "/mundo.log"));
    mundo_.start(QString::fromStdString(kRaiz + "/scripts/demo-world"),
                 lista({"--run", pasta_, "--record", gravacoes_, "--db", db_, "--ports",
                        std::to_string(portaBalanca_) + "," + std::to_string(portaServico_) + "," +
                            std::to_string(portaWebhook_)}));
    if (!mundo_.waitForStarted(5000)) throw Falha("scripts/demo-world does not start");
    // From here on espera reports an early end of the world, so this must be set before the wait
    // for the first window.
    passo_ = "start";
    janela("Recebimento do Gado", 120);

    pg_ = PQconnectdb((testdb::clusterConninfo() + " dbname=" + db_).c_str());
    if (PQstatus(pg_) != CONNECTION_OK)
        falha(std::string("no connection to the database copy: ") + PQerrorMessage(pg_));
}

int Mundo::esperaFim(int segundos) {
    if (!mundo_.waitForFinished(segundos * 1000)) falha("the host did not end");
    return mundo_.exitStatus() == QProcess::NormalExit ? mundo_.exitCode() : -1;
}

void Mundo::passo(const std::string& nome) {
    // The picture is taken when the next step begins, so it shows how the previous step left the
    // screen and bears that step's name. A last step with no passo after it gets no picture here.
    if (!passo_.empty()) foto(passo_);
    passo_ = nome;
    std::printf("[ road %s ] %s\n", o_.variante.c_str(), nome.c_str());
    std::fflush(stdout);
}

void Mundo::foto(const std::string& nome) {
    char prefixo[16];
    std::snprintf(prefixo, sizeof prefixo, "%02d-", ++nPasso_);
    std::string arquivo;
    // With the counter at 4, the name "Peso 2" gives 05-Peso_2.png. The cast is needed because
    // isalnum is undefined for negative char values, which bytes of accented letters can be.
    for (char c : nome) arquivo += (std::isalnum(static_cast<unsigned char>(c)) || c == '-') ? c : '_';
    roda("import", {"-window", "root", pasta_ + "/" + prefixo + arquivo + ".png"});
}

// Does not return: it always ends in an exception, and callers rely on that by going on without a
// return of their own.
void Mundo::falha(const std::string& porque) {
    const std::string nome = "FALHA-" + passo_;
    std::string arquivo;
    for (char c : nome) arquivo += (std::isalnum(static_cast<unsigned char>(c)) || c == '-') ? c : '_';
    try {
        // A picture that cannot be taken must not replace the real reason, so its Falha is
        // dropped.
        roda("import", {"-window", "root", pasta_ + "/" + arquivo + ".png"});
    } catch (const Falha&) {
    }
    throw Falha("step \"" + passo_ + "\": " + porque + " (picture: " + pasta_ + "/" + arquivo + ".png)");
}

std::vector<std::string> Mundo::janelas(const std::string& titulo) {
    // The title as a whole, every character taken literally.
    std::string re = "^";
    // The name search takes a regular expression: "Peso (kg)" becomes ^Peso \(kg\)$, so a longer
    // title that merely contains it does not match.
    for (char c : titulo) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) re += '\\';
        re += c;
    }
    re += "$";
    int st = 0;
    // xdotool's status is not looked at, because a search that finds nothing also exits with an
    // error; the list is then simply empty.
    const std::string saida = xdotool({"search", "--onlyvisible", "--name", re}, &st);
    std::vector<std::string> ids;
    for (const QString& l : QString::fromStdString(saida).split('\n', Qt::SkipEmptyParts))
        ids.push_back(l.toStdString());
    return ids;
}

bool Mundo::existe(const std::string& titulo) { return !janelas(titulo).empty(); }

std::string Mundo::janela(const std::string& titulo, int segundos) {
    std::string id;
    espera(
        [&] {
            auto v = janelas(titulo);
            if (v.empty()) return false;
            // If several windows share the title, the last one listed is taken.
            id = v.back();
            return true;
        },
        segundos, "the window \"" + titulo + "\"");
    return id;
}

void Mundo::semJanela(const std::string& titulo, int segundos) {
    espera([&] { return janelas(titulo).empty(); }, segundos, "the window \"" + titulo + "\" to close");
}

std::string Mundo::tituloAtivo() {
    int st = 0;
    // The two commands are chained: the first picks the focused window, the second prints its
    // name. A failure gives an empty string, and trailing blanks are cut, so a title to compare
    // must not end in one.
    std::string s = limpa(xdotool({"getwindowfocus", "getwindowname"}, &st));
    return st == 0 ? s : std::string();
}

void Mundo::focoEm(const std::string& titulo, int segundos) {
    // Both waits get the full time, so this can take up to twice segundos.
    janela(titulo, segundos);
    espera([&] { return tituloAtivo() == titulo; }, segundos, "the keyboard in the window \"" + titulo + "\"");
}

// Returns the title of the first focused window other than janela, which is a title here and not
// an id. An empty title, as when the focus is moving, is passed over. Running out of time returns
// an empty string instead of failing, so the caller must check.
std::string Mundo::mensagem(const std::string& janela, int segundos) {
    QElapsedTimer t;
    t.start();
    do {
        const std::string ativo = tituloAtivo();
        if (!ativo.empty() && ativo != janela) return ativo;
        QThread::msleep(100);
    } while (t.elapsed() < segundos * 1000);
    return {};
}

// The keys go to whichever window has the focus, so focoEm belongs before this when the target
// matters. The same holds for digita.
void Mundo::teclas(const std::vector<std::string>& ts) {
    std::vector<std::string> args{"key", "--delay", "60"};
    args.insert(args.end(), ts.begin(), ts.end());
    int st = 0;
    xdotool(args, &st);
    if (st != 0) falha("xdotool could not press the keys");
}

void Mundo::digita(const std::string& texto) {
    int st = 0;
    xdotool({"type", "--delay", "40", texto}, &st);
    if (st != 0) falha("xdotool could not type \"" + texto + "\"");
}

// janela is a window id, as janela() returns it, and x and y count from the client area's corner.
void Mundo::clica(const std::string& janela, int x, int y, bool duplo) {
    int st = 0;
    // A window just shown may still be placed by the window manager: clicked once it stands still.
    std::string antes = xdotool({"getwindowgeometry", janela}, &st), agora;
    espera(
        [&] {
            // Two equal readings at least 150 ms apart count as standing still. The whole text is
            // compared, so a change of size restarts the wait too.
            QThread::msleep(150);
            agora = xdotool({"getwindowgeometry", janela}, &st);
            const bool parado = agora == antes;
            antes = agora;
            return parado;
        },
        10, "the window to stand still");
    // The client area's place on the screen (xdotool's own --window offset counts the frame of the
    // window manager in).
    int x0 = 0, y0 = 0;
    for (const QString& l :
         QString::fromStdString(xdotool({"getwindowgeometry", "--shell", janela}, &st)).split('\n')) {
        if (l.startsWith("X=")) x0 = l.mid(2).toInt();
        if (l.startsWith("Y=")) y0 = l.mid(2).toInt();
    }
    // With X=100 and Y=200, the point 10,20 is clicked at 110,220. --sync holds the click back
    // until the pointer has arrived. st now carries the status of this call alone.
    xdotool({"mousemove", "--sync", std::to_string(x0 + x), std::to_string(y0 + y), "click", "--repeat",
             duplo ? "2" : "1", "1"},
            &st);
    if (st != 0) falha("xdotool could not click");
}

std::string Mundo::textoMensagem() {
    // The clipboard is emptied first; otherwise text copied earlier would pass for this message's.
    // The message window must have the focus to receive ctrl+c.
    roda("xclip", {"-selection", "clipboard", "-i", "/dev/null"});
    tecla("ctrl+c");
    std::string texto;
    espera(
        [&] {
            int st = 0;
            texto = roda("xclip", {"-selection", "clipboard", "-o"}, &st);
            return st == 0 && !texto.empty();
        },
        5, "the message's text on the clipboard");
    return texto;
}

void Mundo::indicador(const std::vector<std::string>& comandos) {
    // The pipe the world reads the indicator's commands from.
    const std::string fifo = pasta_ + "/indicador";
    // O_NONBLOCK makes the open fail at once when no reader has the pipe open, where a plain open
    // would hang.
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) falha("the indicator's pipe " + fifo + " cannot be opened");
    std::string linha;
    for (const auto& c : comandos) linha += c + "\n";
    // All commands go in one write, a line each; a partial write counts as failure.
    const bool ok = ::write(fd, linha.data(), linha.size()) == ssize_t(linha.size());
    ::close(fd);
    if (!ok) falha("the indicator did not take \"" + linha + "\"");
}

std::string Mundo::valor(const std::string& sql) {
    PGresult* r = PQexec(pg_, sql.c_str());
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        const std::string erro = PQerrorMessage(pg_);
        PQclear(r);
        // falha throws, so the result is cleared before it.
        falha("query failed: " + sql + ": " + erro);
    }
    // No row, NULL and an empty text all come back as "". The value is copied because its memory
    // belongs to r.
    std::string v = PQntuples(r) > 0 && !PQgetisnull(r, 0, 0) ? PQgetvalue(r, 0, 0) : "";
    PQclear(r);
    return v;
}

void Mundo::esperaValor(const std::string& sql, const std::string& esperado, int segundos) {
    std::string ultimo;
    espera(
        [&] {
            // A query that fails ends the wait at once through valor; only a different value is
            // tried again.
            ultimo = valor(sql);
            return ultimo == esperado;
        },
        segundos, "\"" + sql + "\" to give \"" + esperado + "\"");
}

void Mundo::paraWebhook() {
    std::ifstream f(pasta_ + "/webhook.pid");
    long pid = 0;
    // kill treats 0 and negative numbers as process groups and 1 is the init process, so such ids
    // are refused.
    if (!(f >> pid) || pid <= 1) falha("the webhook stub's pid is not known");
    // A stub this world started: ended by its own id.
    if (::kill(pid_t(pid), SIGTERM) != 0) falha("the webhook stub could not be stopped");
    espera(
        [&] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, quint16(portaWebhook_));
            // The signal only asks the stub to end; the port is closed once a connection no longer
            // succeeds. voltaWebhook needs that port free.
            return !s.waitForConnected(300);
        },
        10, "the webhook's port to close");
}

void Mundo::voltaWebhook() {
    // The same stub on the same port, recording into a folder of its own (its numbers start again).
    QDir().mkpath(QString::fromStdString(gravacoes_ + "/webhook-2"));
    webhook_ = std::make_unique<QProcess>();
    webhook_->setProcessChannelMode(QProcess::MergedChannels);
    webhook_->setStandardOutputFile(QString::fromStdString(pasta_ + "/webhook-2.log"));
    // This stub is our own child, not the world's, so the destructor ends it.
    webhook_->start(QString::fromStdString(kBuild + "/tools/webhook_stub"),
                    lista({"--port", std::to_string(portaWebhook_), "--record", gravacoes_ + "/webhook-2"}));
    if (!webhook_->waitForStarted(5000)) falha("the webhook stub does not start again");
    espera(
        [&] {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, quint16(portaWebhook_));
            // A started process may not be listening yet, so a successful connection is what
            // counts.
            return s.waitForConnected(300);
        },
        10, "the webhook's port to open");
}

} // namespace estrada

namespace estrada {

void Mundo::esperaCor(const std::string& titulo, int x, int y, int w, int h, const std::string& cor, int segundos) {
    const std::string id = janela(titulo);
    espera(
        [&] {
            // The position is read anew at each try, since the window may still move.
            int st = 0;
            int x0 = 0, y0 = 0;
            for (const QString& l :
                 QString::fromStdString(xdotool({"getwindowgeometry", "--shell", id}, &st)).split('\n')) {
                if (l.startsWith("X=")) x0 = l.mid(2).toInt();
                if (l.startsWith("Y=")) y0 = l.mid(2).toInt();
            }
            const std::string recorte = pasta_ + "/.recorte.png";
            // The crop is cut from the whole screen, so anything covering the window counts as
            // well. A 20 by 10 area at 115,230 is written 20x10+115+230.
            roda("import", {"-window", "root", "-crop",
                            std::to_string(w) + "x" + std::to_string(h) + "+" + std::to_string(x0 + x) + "+" +
                                std::to_string(y0 + y),
                            "+repage", recorte});
            const std::string cores = roda("convert", {recorte, "-unique-colors", "txt:-"}, &st);
            // convert lists each colour of the crop once, so a single pixel is enough. cor is
            // sought as plain text and must be spelled as that listing spells it, case included.
            return st == 0 && cores.find(cor) != std::string::npos;
        },
        segundos, "the colour " + cor + " in the window \"" + titulo + "\"");
}

} // namespace estrada

namespace estrada {

std::vector<Pedido> pedidos(const std::string& pasta) {
    std::vector<Pedido> v;
    // Requests come in the order of their file names compared as text, so 10.txt would precede
    // 2.txt. A missing folder gives an empty result.
    const QStringList nomes = QDir(QString::fromStdString(pasta)).entryList({"*.txt"}, QDir::Files, QDir::Name);
    for (const QString& n : nomes) {
        Pedido p;
        std::ifstream txt(pasta + "/" + n.toStdString());
        std::getline(txt, p.linha);
        if (!p.linha.empty() && p.linha.back() == '\r') p.linha.pop_back();
        // 0001.txt is paired with 0001.body; the copy is needed because replace changes the string
        // in place.
        std::ifstream corpo(pasta + "/" + QString(n).replace(".txt", ".body").toStdString());
        const std::string texto((std::istreambuf_iterator<char>(corpo)), std::istreambuf_iterator<char>());
        // With exceptions off, a body that is missing, empty or not JSON yields a discarded value.
        // It is turned into null, so the request still appears with its first line.
        p.json = nlohmann::json::parse(texto, nullptr, false);
        if (p.json.is_discarded()) p.json = nullptr;
        v.push_back(std::move(p));
    }
    return v;
}

} // namespace estrada
