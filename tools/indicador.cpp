// indicador: a weighing indicator on this computer, for tests, the demo and the bench.
//
//   indicador --pty                    prints "pty /dev/pts/N": point a COM name at it in the
//                                      workstation settings file ([SerialPorts] COM4=/dev/pts/N)
//   indicador --tcp 4001               prints "tcp 127.0.0.1:4001" (0: any free port)
//
// Options set the start: --formato status|lider|prt2, --peso, --tara, --decimais, --taxa
// (frames per second), --movimento, --ruido (bytes before each frame), --dividir (frames in
// pieces), --juntar (frames per write), --desconectar-a-cada (seconds; TCP clients dropped).
// Commands on stdin change it while running; "ajuda" lists them.
#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>
#include <QtCore/QSocketNotifier>
#include <QtCore/QTimer>

#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/devices/IndicatorSimulator.h"

namespace {

const char* const AJUDA = "comandos:\n"
                          "  peso <kg>          weight shown by the indicator\n"
                          "  tara <kg>          tare (formato status)\n"
                          "  estavel            weight stable\n"
                          "  movimento          weight in motion (it drifts)\n"
                          "  ruido <n>          n noise bytes before each frame\n"
                          "  dividir on|off     frames sent in pieces\n"
                          "  juntar <n>         n frames in each write\n"
                          "  taxa <n>           frames per second\n"
                          "  formato <f>        status | lider | prt2\n"
                          "  enviar <texto>     sends the text as is (\\r \\n \\xNN understood)\n"
                          "  quadro             sends one frame now\n"
                          "  desconectar        drops the TCP clients\n"
                          "  meio               sends half a frame and drops the TCP clients\n"
                          "  parar | iniciar    continuous sending off / on\n"
                          "  sair\n";

QByteArray unescape(const std::string& s) {
    QByteArray out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            char c = s[++i];
            if (c == 'r')
                out.append('\r');
            else if (c == 'n')
                out.append('\n');
            else if (c == 'x' && i + 2 < s.size() + 1) {
                // std::stoi throws when no hex digit follows the x, and comando() catches that, so
                // a line with a bad escape sends nothing at all. A single digit at the end of the
                // text is accepted.
                out.append(static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16)));
                i += 2;
            } else
                out.append(c);
        } else {
            out.append(s[i]);
        }
    }
    return out;
}

// Runs one line from stdin, without its newline. The first word picks the branch and the rest is
// read from the same stream. "ajuda" has no branch of its own: like an unknown word, it reaches
// the last else, which prints the list.
void comando(devices::IndicatorSimulator& sim, const std::string& linha) {
    std::istringstream in(linha);
    std::string cmd;
    in >> cmd;
    try {
        if (cmd.empty()) return;
        if (cmd == "peso")
            in >> sim.reading().weight;
        else if (cmd == "tara")
            in >> sim.reading().tare;
        else if (cmd == "estavel")
            sim.reading().stable = true;
        else if (cmd == "movimento")
            sim.reading().stable = false;
        else if (cmd == "ruido") {
            // The starting value stands when the line has no argument, because a read at the end
            // of the stream leaves the variable alone. The same holds for the 1 of "juntar" and
            // the 5 of "taxa".
            int n = 0;
            in >> n;
            sim.setNoise(n);
        } else if (cmd == "dividir") {
            std::string v;
            in >> v;
            // Only the exact word "off" switches splitting off; a bare "dividir" switches it on.
            sim.setSplit(v != "off");
        } else if (cmd == "juntar") {
            int n = 1;
            in >> n;
            sim.setFramesPerWrite(n);
        } else if (cmd == "taxa") {
            double t = 5;
            in >> t;
            sim.setRate(t);
        } else if (cmd == "formato") {
            std::string f;
            in >> f;
            // Left without a value here, so it may be used only after frameFormatFromText() has
            // returned true.
            devices::FrameFormat ff;
            if (devices::frameFormatFromText(f, ff))
                sim.setFormat(ff);
            else
                std::cout << "formato desconhecido: " << f << "\n";
        } else if (cmd == "enviar") {
            std::string resto;
            // Takes the whole rest of the line, inner spaces included; only the blanks before the
            // text are skipped.
            std::getline(in >> std::ws, resto);
            sim.sendRaw(unescape(resto));
        } else if (cmd == "quadro")
            sim.sendFrame();
        else if (cmd == "desconectar")
            sim.dropClients();
        else if (cmd == "meio")
            sim.sendHalfAndDrop();
        else if (cmd == "parar")
            sim.stop();
        else if (cmd == "iniciar")
            sim.start();
        else if (cmd == "sair")
            QCoreApplication::quit();
        else
            std::cout << AJUDA;
    } catch (const std::exception& e) {
        // A bad argument ends here as a message, so the exception does not travel up into the Qt
        // event loop and the simulator goes on running.
        std::cout << "comando inválido: " << e.what() << "\n";
    }
    // When stdout is a pipe it is buffered, and a program driving this one would otherwise wait
    // for the reply.
    std::cout.flush();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("indicador"));
    QCommandLineParser cl;
    cl.setApplicationDescription(
        QStringLiteral("Simulador de indicador de pesagem (pseudo-terminal ou TCP em 127.0.0.1)"));
    cl.addHelpOption();
    cl.addOptions({
        {"pty", "Serve um pseudo-terminal."},
        {"tcp", "Serve TCP em 127.0.0.1 nesta porta (0: qualquer).", "porta"},
        {"formato", "status | lider | prt2", "formato", "status"},
        {"peso", "Peso inicial.", "kg", "0"},
        {"tara", "Tara.", "kg", "0"},
        {"decimais", "Casas decimais implícitas.", "n", "0"},
        {"taxa", "Quadros por segundo.", "n", "5"},
        {"movimento", "Começa com o peso em movimento."},
        {"ruido", "Bytes de ruído antes de cada quadro.", "n", "0"},
        {"dividir", "Envia cada quadro em pedaços."},
        {"juntar", "Quadros em cada envio.", "n", "1"},
        {"desconectar-a-cada", "Derruba os clientes TCP a cada n segundos.", "s", "0"},
    });
    // Handles --help and unknown options itself and ends the process in those cases.
    cl.process(app);
    // At least one of the two is required. Both may be given, and then the same simulator serves
    // the pseudo-terminal and TCP.
    if (!cl.isSet("pty") && !cl.isSet("tcp")) {
        std::cerr << "indicador: --pty ou --tcp <porta>\n";
        return 2;
    }
    // Declared after app, so it is destroyed before the application object.
    devices::IndicatorSimulator sim;
    devices::FrameFormat f;
    if (!devices::frameFormatFromText(cl.value("formato").toStdString(), f)) {
        std::cerr << "indicador: formato desconhecido\n";
        return 2;
    }
    sim.setFormat(f);
    // The Qt conversions return 0 for text that is not a number, so a mistyped value here does not
    // stop the program.
    sim.reading().weight = cl.value("peso").toDouble();
    sim.reading().tare = cl.value("tara").toDouble();
    sim.reading().decimals = cl.value("decimais").toInt();
    sim.reading().stable = !cl.isSet("movimento");
    sim.setRate(cl.value("taxa").toDouble());
    sim.setNoise(cl.value("ruido").toInt());
    sim.setSplit(cl.isSet("dividir"));
    sim.setFramesPerWrite(cl.value("juntar").toInt());
    if (cl.isSet("pty")) {
        if (!sim.listenPty()) {
            std::cerr << "indicador: sem pseudo-terminal\n";
            return 1;
        }
        std::cout << "pty " << sim.ptyPath() << std::endl;
    }
    if (cl.isSet("tcp")) {
        if (!sim.listenTcp(static_cast<quint16>(cl.value("tcp").toUInt()))) {
            std::cerr << "indicador: porta TCP indisponível\n";
            return 1;
        }
        // Prints the port the simulator reports, since with --tcp 0 the number is known only after
        // listening. std::endl flushes, so a script reading the pipe gets it at once.
        std::cout << "tcp 127.0.0.1:" << sim.tcpPort() << std::endl;
    }
    // Lives outside the if because it must still exist while app.exec() runs. It stays idle unless
    // the option is above 0; a value of 5 starts it at 5000 ms.
    QTimer queda;
    if (int s = cl.value("desconectar-a-cada").toInt(); s > 0) {
        QObject::connect(&queda, &QTimer::timeout, &sim, &devices::IndicatorSimulator::dropClients);
        queda.start(s * 1000);
    }
    // Holds input that has no newline yet, since a read may end in the middle of a command.
    std::string pendente;
    QSocketNotifier entrada(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&entrada, &QSocketNotifier::activated, [&] {
        char buf[512];
        ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            // A descriptor at end of file stays readable, so an enabled notifier would fire again
            // and again and keep the processor busy.
            entrada.setEnabled(false); // stdin closed: keep sending until killed
            return;
        }
        pendente.append(buf, static_cast<std::size_t>(n));
        // Runs each complete line in order and keeps the remainder. If "peso 10\nta" arrives
        // first, "peso 10" runs and "ta" waits; a following "ra 2\n" completes "tara 2".
        for (std::size_t e; (e = pendente.find('\n')) != std::string::npos;) {
            std::string linha = pendente.substr(0, e);
            pendente.erase(0, e + 1);
            comando(sim, linha);
        }
    });
    sim.start();
    return app.exec();
}
