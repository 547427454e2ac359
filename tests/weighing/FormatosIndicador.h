#pragma once
// The indicator formats a station meets, each with the parameters a technician sets for it, on
// a pseudo-terminal and on TCP: the rows of the tests that check that a weight on record is the
// weight that stood on the scale, whatever the line does to the frames.
#include <QtTest/QTest>

#include <string>
#include <vector>

#include "platform/devices/IndicatorSimulator.h"
#include "platform/devices/SerialPort.h"
#include "weighing/LeitorBalanca.h"
#include "weighing/Rotinas.h"

namespace formatos {

struct Formato {
    const char* nome;
    devices::FrameFormat formato;
    // the parameters of the station for it, bar the port
    TParametrizacaoPeriferico (*parametros)();
};

inline TParametrizacaoPeriferico base() {
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.BitsSegundos = 9600;
    p.BitsDados = 8;
    p.BitsParada = 1;
    p.MascaraStringPeso = "#,##0";
    p.detectar_porta_serial = 0;
    return p;
}

// STX, status, weight, tare, CR: the model routine, positions counted from the start character.
inline TParametrizacaoPeriferico status() {
    TParametrizacaoPeriferico p = base();
    p.Balanca = "TOLEDO";
    p.TipoRotinaBalanca = "T";
    p.CaracterInicio = 2;
    p.CaracterFim = 13;
    p.PosicoesInicioEstab = 1;
    p.PosicoesInicioPeso = 2;
    p.TamanhoString = 6;
    p.CaracterEstab = "E";
    p.UtilizaEstabilizacaoBalancao = 1;
    return p;
}

// STX, status, seven digits, ETX: the generic routine, positions counted from the frame's first
// character.
inline TParametrizacaoPeriferico lider() {
    TParametrizacaoPeriferico p = base();
    p.TipoRotinaBalanca = "G";
    p.CaracterInicio = 2;
    p.CaracterFim = 3;
    p.PosicoesInicioEstab = 2;
    p.PosicoesInicioPeso = 3;
    p.TamanhoString = 7;
    p.CaracterEstab = "E";
    p.UtilizaEstabilizacaoBalanca = 1;
    return p;
}

// "[01250]" stable, "[U01250]" moving: the generic routine's capture protocol 2.
inline TParametrizacaoPeriferico colchetes() {
    TParametrizacaoPeriferico p = base();
    p.TipoRotinaBalanca = "G";
    p.protocoloCapturaPeso = 2;
    p.CaracterInicio = '[';
    p.CaracterFim = ']';
    p.UtilizaEstabilizacaoBalanca = 1;
    p.QuantidadeVerificacaoPeso = 0;
    return p;
}

inline const std::vector<Formato>& todos() {
    static const std::vector<Formato> f{{"status", devices::FrameFormat::Status, status},
                                        {"lider", devices::FrameFormat::Lider, lider},
                                        {"prt2", devices::FrameFormat::Bracketed, colchetes}};
    return f;
}

struct Caso {
    Formato formato;
    bool tcp;
    std::string nome() const { return std::string(formato.nome) + (tcp ? " tcp" : " pty"); }
};

// Every format on a pseudo-terminal and on TCP.
inline std::vector<Caso> casos() {
    std::vector<Caso> c;
    for (const Formato& f : todos())
        for (bool tcp : {false, true}) c.push_back({f, tcp});
    return c;
}

// The simulator as a hard line treats it: each frame in pieces, noise before each, two frames
// in one write, and the weight drifting while it moves; the station's parameters pointed at it
// (the pseudo-terminal behind the COM name `com`, or its TCP port).
inline TParametrizacaoPeriferico liga(devices::IndicatorSimulator& sim, const Caso& c, const std::string& com,
                                      unsigned semente) {
    sim.stop();
    sim.setFormat(c.formato.formato);
    sim.setSplit(true);
    sim.setNoise(3);
    sim.setFramesPerWrite(2);
    sim.setDrift(40);
    sim.setSeed(semente);
    sim.setRate(25);
    sim.reading().weight = 0;
    sim.reading().stable = true;
    TParametrizacaoPeriferico p = c.formato.parametros();
    if (c.tcp) {
        if (sim.tcpPort() == 0) sim.listenTcp();
        p.balancaComunicacao = "I";
        p.balancaIP = "127.0.0.1";
        p.balancaIpPorta = sim.tcpPort();
    } else {
        p.balancaComunicacao = "S";
        p.PortaComunicacao = com;
    }
    return p;
}

// The weight moves on the scale (a truck driving on) until the reader has seen it move.
inline bool movimento(devices::IndicatorSimulator& sim, const TLeitorBalanca& leitor, double peso) {
    sim.reading().weight = peso;
    sim.reading().stable = false;
    if (!sim.running()) sim.start();
    return QTest::qWaitFor(
        [&] {
            return leitor.UltimaLeitura().existe && !leitor.UltimaLeitura().estavel && leitor.UltimaLeitura().peso != 0;
        },
        10000);
}

// The weight settles at `peso` until the reader holds it as a current stable reading.
inline bool assenta(devices::IndicatorSimulator& sim, const TLeitorBalanca& leitor, double peso) {
    sim.reading().weight = peso;
    sim.reading().stable = true;
    if (!sim.running()) sim.start();
    return QTest::qWaitFor([&] { return leitor.LeituraAtualEstavel() && leitor.UltimaLeitura().peso == peso; }, 10000);
}

} // namespace formatos
