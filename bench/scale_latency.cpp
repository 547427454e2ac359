// Time from the first byte of a frame leaving the indicator to the weighing window's live
// label showing its weight, with TempoEspera 0, over a pseudo-terminal and over TCP on
// 127.0.0.1. The indicator is the simulator, in this process, on the same event loop as the
// window (as a separate program it would only add the scheduler's wake-up).
//
//   bench_scale_latency [frames]        (QT_QPA_PLATFORM=offscreen)
//
// For each transport it prints the median and the 99th percentile, in microseconds, of:
//   bytes in   the frame's bytes reached the port object (the transport alone: the baseline)
//   label      the label's text was set by the reader (parsers, formatting, colours)
//   painted    the label's next paint after that
// and the ratio of label to bytes in (medians).
#include <QtCore/QElapsedTimer>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/devices/ClientSocket.h"
#include "platform/devices/IndicatorSimulator.h"
#include "platform/devices/SerialPort.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ScriptedDialogs.h"
#include "weighing/LeitorBalanca.h"
#include "weighing/Rotinas.h"

namespace {

std::int64_t agora() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

class PinturaFiltro : public QObject {
public:
    std::int64_t ultima = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ultima = agora();
        return false;
    }
};

struct Medidas {
    std::vector<double> bytes, label, pintura;
};

double percentil(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    std::size_t i = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

TParametrizacaoPeriferico parametros() {
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.Balanca = "TOLEDO";
    p.TipoRotinaBalanca = "T";
    p.CaracterInicio = 2;
    p.CaracterFim = 13;
    p.PosicoesInicioEstab = 1;
    p.CaracterEstab = "E";
    p.PosicoesInicioPeso = 2;
    p.TamanhoString = 6;
    p.MascaraStringPeso = "#,##0";
    p.BitsSegundos = 9600;
    p.BitsDados = 8;
    p.BitsParada = 1;
    p.TempoEspera = 0;
    return p;
}

Medidas medir(QApplication& app, devices::IndicatorSimulator& sim, const TParametrizacaoPeriferico& p, int quadros) {
    QWidget janela;
    auto* label = new ui::Label(&janela, "0");
    auto* v = new QVBoxLayout(&janela);
    v->addWidget(label);
    janela.resize(300, 80);
    janela.show();
    PinturaFiltro pintura;
    label->installEventFilter(&pintura);
    TLeitorBalanca leitor(&janela);
    leitor.setLabelPeso(label);
    leitor.FormShow(p, rtl::Variant());
    std::int64_t tBytes = 0, tLabel = 0;
    QObject::connect(leitor.ComPortBalanca, &devices::SerialPort::received, [&] {
        if (!tBytes) tBytes = agora();
    });
    // the probe must run before the reader's own handler: put it first, then hand the text on
    // exactly as the reader does
    QObject::disconnect(leitor.ssClientBalanca, &devices::ClientSocket::received, &leitor, nullptr);
    QObject::connect(leitor.ssClientBalanca, &devices::ClientSocket::received, [&] {
        if (!tBytes) tBytes = agora();
    });
    QObject::connect(leitor.ssClientBalanca, &devices::ClientSocket::received, &leitor,
                     [&](const QByteArray& b) { leitor.ReceberStringBalanca(b.toStdString()); });
    QObject::connect(&leitor, &TLeitorBalanca::leitura, [&] { tLabel = agora(); });
    if (p.balancaComunicacao == "I") {
        QElapsedTimer t;
        t.start();
        while ((sim.clientCount() == 0 || !leitor.ssClientBalanca->active()) && t.elapsed() < 5000)
            app.processEvents(QEventLoop::AllEvents, 10);
    }
    Medidas m;
    for (int i = 0; i < quadros + 50; ++i) {
        sim.reading().weight = 1250 + (i % 7) * 10; // the label changes every frame
        tBytes = tLabel = 0;
        pintura.ultima = 0;
        const std::int64_t t0 = sim.sendFrame();
        QElapsedTimer prazo;
        prazo.start();
        while ((tLabel == 0 || pintura.ultima < tLabel) && prazo.elapsed() < 2000)
            app.processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents, 50);
        if (i < 50 || tLabel == 0) continue; // warm-up
        m.bytes.push_back((tBytes - t0) / 1000.0);
        m.label.push_back((tLabel - t0) / 1000.0);
        m.pintura.push_back((pintura.ultima - t0) / 1000.0);
    }
    leitor.FormClose();
    return m;
}

void relatar(const char* nome, const Medidas& m, int quadros) {
    std::printf("%s: %zu of %d frames shown\n", nome, m.label.size(), quadros);
    std::printf("  %-9s median %8.1f us   p99 %8.1f us\n", "bytes in", percentil(m.bytes, 0.5),
                percentil(m.bytes, 0.99));
    std::printf("  %-9s median %8.1f us   p99 %8.1f us\n", "label", percentil(m.label, 0.5), percentil(m.label, 0.99));
    std::printf("  %-9s median %8.1f us   p99 %8.1f us\n", "painted", percentil(m.pintura, 0.5),
                percentil(m.pintura, 0.99));
    std::printf("ratio %s label/bytes-in = %.2f\n", nome,
                percentil(m.label, 0.5) / std::max(0.001, percentil(m.bytes, 0.5)));
}

} // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const int quadros = argc > 1 ? std::max(10, std::atoi(argv[1])) : 2000;
    QTemporaryDir pasta;
    setenv("XDG_CACHE_HOME", pasta.path().toUtf8().constData(), 1);
    ui::ScriptedDialogs dialogos;
    dialogos.setFailureHook([](const std::string& o) { std::fprintf(stderr, "unexpected dialog: %s\n", o.c_str()); });

    {
        devices::IndicatorSimulator sim;
        sim.reading().stable = false; // a stable weight clears the line: keep every frame
        if (!sim.listenPty() || !devices::mapPort("COM4", sim.ptyPath(), ArquivoEstacao())) return 1;
        TParametrizacaoPeriferico p = parametros();
        p.balancaComunicacao = "S";
        p.PortaComunicacao = "COM4";
        relatar("pty", medir(app, sim, p, quadros), quadros);
    }
    {
        devices::IndicatorSimulator sim;
        sim.reading().stable = false;
        if (!sim.listenTcp()) return 1;
        TParametrizacaoPeriferico p = parametros();
        p.balancaComunicacao = "I";
        p.balancaIP = "127.0.0.1";
        p.balancaIpPorta = sim.tcpPort();
        relatar("tcp", medir(app, sim, p, quadros), quadros);
    }
    return 0;
}
