// The commissioning hints: what the bytes of an indicator show when the station's parameters
// read nothing, and the options to try; following the first hint, every frame gives its weight.
// In-process on the simulator's three formats, and the monitor program itself: started with no
// parameters, its first hint applied on a second run.
#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>

#include <string>
#include <vector>

#include "platform/devices/IndicatorSimulator.h"
#include "platform/devices/PacketSplitter.h"
#include "weighing/DiagnosticoBalanca.h"

namespace DiagnosticoBalancaTest {

namespace {

// The monitor started with no frame parameters (--sem-banco).
TParametrizacaoPeriferico semParametros() {
    // The start and end codes and the positions are left at their defaults; the tests rely on no
    // frame reading in this state.
    TParametrizacaoPeriferico p;
    p.Parametrizado = true;
    p.TipoRotinaBalanca = "G";
    p.balancaComunicacao = "I";
    // Stability starts switched on, which lets the options test below see it go to 0.
    p.UtilizaEstabilizacaoBalanca = 1;
    p.MascaraStringPeso = "#,##0";
    return p;
}

// The model routine with a model it reads, and nothing else set.
TParametrizacaoPeriferico modeloSemParametros() {
    // Built on the G parameters so that only routine and model differ; a different hint for the
    // same frames then comes from those two fields.
    TParametrizacaoPeriferico p = semParametros();
    p.TipoRotinaBalanca = "T";
    p.Balanca = "TOLEDO";
    return p;
}

// `pesos` runs parallel to the frames inside `bytes`: `le` compares the n-th frame cut with the
// n-th weight, so both must grow together.
struct Amostra {
    std::string bytes;
    std::vector<double> pesos; // of each frame, in order
};

// A truck driving on: the weight moving for a while, then settled; noise before each frame.
Amostra amostra(devices::FrameFormat f) {
    Amostra a;
    // The noise holds none of the start or end codes expected in the hints (2, 3, 13, 91, 93), so
    // it never opens or closes a frame. The empty entry gives a frame that follows the previous
    // one directly.
    const char* const ruidos[] = {"ab", "#", "", "x*", "q"};
    // All eight values differ, and none is 18460, so a frame lost or added while the weight moves
    // shifts the comparison and shows up as a wrong weight.
    const double movendo[] = {18420, 18447, 18431, 18466, 18452, 18489, 18470, 18455};
    int i = 0;
    auto envia = [&](double peso, bool estavel) {
        devices::IndicatorReading r;
        r.weight = peso;
        r.stable = estavel;
        // The noise cycles by frame: the first stable frame has i = 8, and 8 % 5 = 3 puts "x*"
        // before it.
        a.bytes += ruidos[i++ % 5] + devices::indicatorFrame(f, r);
        a.pesos.push_back(peso);
    };
    for (double p : movendo) envia(p, false);
    // Eight moving frames and six settled ones make 14. The stable ones must come last, because
    // `le` reports the stability of the final frame.
    for (int k = 0; k < 6; ++k) envia(18460, true);
    return a;
}

// `pesosCertos` starts true and stays so when no frame is cut, so it means something only together
// with the two counts.
struct Resultado {
    int quadros = 0, lidos = 0;
    bool pesosCertos = true;
    bool estavelNoFim = false;
};

// The bytes cut by the parameters' codes and read frame by frame, as a weighing form reads them.
Resultado le(const Amostra& a, const TParametrizacaoPeriferico& p) {
    devices::PacketSplitter cortador;
    // A code of 0 means no delimiter and has to become an empty string; converting it directly
    // would give a one-byte string holding NUL, a real character to look for.
    cortador.setDelimiters(p.CaracterInicio ? std::string(1, static_cast<char>(p.CaracterInicio)) : "",
                           p.CaracterFim ? std::string(1, static_cast<char>(p.CaracterFim)) : "");
    // One reader serves the whole sample, as frames of one continuous weighing; a new one per
    // frame would lose anything it keeps between them.
    TLeitorQuadrosBalanca leitor(p);
    Resultado r;
    std::size_t i = 0;
    for (const std::string& q : cortador.feed(a.bytes)) {
        const TQuadroBalanca l = leitor.ler(q);
        ++r.quadros;
        if (l.leu) ++r.lidos;
        // The bounds test comes before the index, so a frame too many counts as wrong instead of
        // reading past the list. Exact comparison works because the weights are whole numbers,
        // which a double holds exactly.
        if (!l.leu || i >= a.pesos.size() || l.peso != a.pesos[i]) r.pesosCertos = false;
        r.estavelNoFim = l.estavel;
        ++i;
    }
    return r;
}

// Each case goes through the same steps: nothing reads at first, the diagnosis gives a hint, the
// hint is applied to a copy, and the same bytes are read again.
TEST(DiagnosticoBalanca, FollowingTheFirstHintEveryFrameGivesItsWeight) {
    struct Caso {
        const char* nome;
        devices::FrameFormat formato;
        TParametrizacaoPeriferico (*parametros)();
        std::vector<std::string> opcoes; // the hint expected
        std::vector<std::string> visto;  // texts the observations hold
    };
    // Options are compared whole and in order, observations only as fragments. The status frame
    // gives weight position 3 and stability 2 under routine G, but 2 and 1 under the TOLEDO model,
    // although the observation still says position 2: the options follow the routine's own
    // counting.
    const Caso casos[] = {
        {"status, rotina G",
         devices::FrameFormat::Status,
         semParametros,
         {"--rotina", "G", "--inicio", "2", "--fim", "13", "--pos-peso", "3", "--tam-peso", "6", "--pos-estab", "2",
          "--estab", "E", "--verificacoes", "0"},
         {"<STX> (2)", "<CR> (13)", "posição 3 do quadro, 6 caracteres", "(a tara?)", "posição 2 muda com o movimento",
          "parado ele é 'E'"}},
        {"lider, rotina G",
         devices::FrameFormat::Lider,
         semParametros,
         {"--rotina", "G", "--inicio", "2", "--fim", "3", "--pos-peso", "3", "--tam-peso", "7", "--pos-estab", "2",
          "--estab", "E", "--verificacoes", "0"},
         {"Início provável: <STX> (2); fim provável: <ETX> (3)", "posição 3 do quadro, 7 caracteres"}},
        {"prt2, rotina G",
         devices::FrameFormat::Bracketed,
         semParametros,
         {"--rotina", "G", "--protocolo", "2", "--inicio", "91", "--fim", "93", "--verificacoes", "0"},
         {"<CR> (13)", "<LF> (10)", "'U' antes dos dígitos"}},
        {"status, modelo TOLEDO",
         devices::FrameFormat::Status,
         modeloSemParametros,
         {"--inicio", "2", "--fim", "13", "--pos-peso", "2", "--tam-peso", "6", "--pos-estab", "1", "--estab", "E",
          "--verificacoes", "0"},
         {"posição 2 muda com o movimento"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const Amostra a = amostra(c.formato);
        const TParametrizacaoPeriferico antes = c.parametros();
        const Resultado semDica = le(a, antes);
        EXPECT_EQ(semDica.lidos, 0) << "no frame reads without the codes and positions";

        const TDiagnosticoBalanca d = DiagnosticarBalanca(a.bytes, antes);
        std::string tudo;
        for (const std::string& o : d.observacoes) tudo += o + "\n";
        for (const std::string& v : c.visto) EXPECT_NE(tudo.find(v), std::string::npos) << v << " in\n" << tudo;
        // Must stop here when there is no hint, since the next lines index the first one. ASSERT
        // leaves the whole test, so the remaining cases do not run either.
        ASSERT_FALSE(d.sugestoes.empty()) << tudo;
        EXPECT_EQ(d.sugestoes[0].opcoes, c.opcoes) << TextoOpcoesBalanca(d.sugestoes[0].opcoes);

        // the hint applied as the monitor applies its options
        TParametrizacaoPeriferico depois = antes;
        std::string erro;
        ASSERT_TRUE(AplicarOpcoesBalanca(d.sugestoes[0].opcoes, depois, &erro)) << erro;
        const Resultado r = le(a, depois);
        // Compared with the number of frames sent, 14; without this, frames the splitter dropped
        // would go unnoticed when the rest all read.
        EXPECT_EQ(r.quadros, static_cast<int>(a.pesos.size()));
        EXPECT_EQ(r.lidos, r.quadros) << "every frame gives a weight";
        EXPECT_TRUE(r.pesosCertos) << "each its own weight";
        EXPECT_TRUE(r.estavelNoFim) << "and the settled weight is stable";
    }
}

TEST(DiagnosticoBalanca, BytesWithoutFramesAndOptionsThatCannotBeApplied) {
    const TParametrizacaoPeriferico p = semParametros();
    EXPECT_TRUE(DiagnosticarBalanca("", p).sugestoes.empty());
    const TDiagnosticoBalanca ruido = DiagnosticarBalanca("abcdefghijklmnopqrstuvwxyz0123456789", p);
    EXPECT_TRUE(ruido.sugestoes.empty());
    ASSERT_FALSE(ruido.observacoes.empty());
    EXPECT_NE(ruido.observacoes.back().find("Nenhum caractere marca"), std::string::npos);
    // 300 bytes of value 240, then two STX, so the capture does hold a possible start code while
    // nearly all of it is above 127.
    std::string lixo(300, '\xF0');
    lixo += "\x02\x02";
    bool velocidade = false;
    // Binding the loop to a data member keeps the whole temporary diagnosis alive until the loop
    // ends.
    for (const std::string& o : DiagnosticarBalanca(lixo, p).observacoes)
        velocidade |= o.find("BITS_SEGUNDOS") != std::string::npos;
    EXPECT_TRUE(velocidade) << "bytes above 127 point at the line's settings";

    TParametrizacaoPeriferico q = p;
    std::string erro;
    EXPECT_FALSE(AplicarOpcoesBalanca({"--inicio", "dois"}, q, &erro));
    EXPECT_EQ(erro, "--inicio: \"dois\" não é número");
    EXPECT_FALSE(AplicarOpcoesBalanca({"--fim"}, q, &erro));
    EXPECT_FALSE(AplicarOpcoesBalanca({"--cor", "azul"}, q, &erro));
    ASSERT_TRUE(AplicarOpcoesBalanca({"--modelo", "lider", "--verificacoes", "2", "--estab", "E"}, q));
    EXPECT_EQ(q.Balanca, "LIDER");
    // None of the three options names this field, yet it goes from the 1 set in `semParametros` to
    // 0: applying options also adjusts the stability setting.
    EXPECT_EQ(q.UtilizaEstabilizacaoBalanca, 0);
    EXPECT_EQ(q.QuantidadeVerificacaoPeso, 2);
    EXPECT_EQ(TextoOpcoesBalanca({"--estab", "E", "--porta", "a b"}), "--estab E --porta 'a b'");
}

// ---- the monitor program -----------------------------------------------------------------------

std::string monitor() { return (QCoreApplication::applicationDirPath() + "/../tools/balanca-monitor").toStdString(); }

// Runs the monitor with no display; its standard output, or "" after a failure.
std::string roda(const QStringList& args, int* codigo = nullptr) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removing the platform choice too keeps the monitor from inheriting one set for the test run,
    // so it has to manage without a display by itself.
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    env.remove("QT_QPA_PLATFORM");
    p.setProcessEnvironment(env);
    p.start(QString::fromStdString(monitor()), args);
    // Also false when the program cannot start. `codigo` then keeps its earlier value, and it is
    // the empty text that fails the callers' searches.
    if (!p.waitForFinished(60000)) {
        p.kill();
        // Waits for the killed process to end, so that the QProcess is not destroyed while it
        // still runs.
        p.waitForFinished();
        ADD_FAILURE() << "the monitor did not finish";
        return {};
    }
    if (codigo) *codigo = p.exitCode();
    // Standard error is appended after all of the standard output, so the order in the text is not
    // the order in time.
    return p.readAllStandardOutput().toStdString() + p.readAllStandardError().toStdString();
}

TEST(BalancaMonitor, HelpWithoutADisplayAndTheFirstHintOnASecondRun) {
    if (!QFileInfo::exists(QString::fromStdString(monitor()))) GTEST_SKIP() << "balanca-monitor not built";
    int codigo = -1;
    const std::string ajuda = roda({"--help"}, &codigo);
    EXPECT_EQ(codigo, 0) << ajuda;
    EXPECT_NE(ajuda.find("--relatorio"), std::string::npos) << ajuda;

    for (const char* formato : {"status", "lider", "prt2"}) {
        SCOPED_TRACE(formato);
        const QStringList simulado{"--sem-banco", "--simular", formato, "--ruido", "2", "--relatorio", "24"};
        const std::string primeiro = roda(simulado, &codigo);
        ASSERT_EQ(codigo, 0) << primeiro;
        const auto o = primeiro.find("opcoes: ");
        ASSERT_NE(o, std::string::npos) << primeiro;
        EXPECT_NE(primeiro.find("Início provável"), std::string::npos) << primeiro;
        // Takes the rest of the line after the 8 characters of "opcoes: ". With "opcoes: --rotina
        // G" at 0 the newline is at 18, and 18 - 0 - 8 = 10 characters remain.
        const std::string dica = primeiro.substr(o + 8, primeiro.find('\n', o) - o - 8);
        QStringList comDica = simulado;
        // Splitting at spaces relies on hint values without spaces; a value quoted as 'a b' would
        // come apart into two arguments.
        comDica += QString::fromStdString(dica).split(' ', Qt::SkipEmptyParts);
        const std::string segundo = roda(comDica, &codigo);
        ASSERT_EQ(codigo, 0) << segundo;
        // "recepcoes N, bytes N, quadros Q, com peso Q"
        const auto q = segundo.find("quadros "), l = segundo.find("com peso ");
        ASSERT_TRUE(q != std::string::npos && l != std::string::npos) << segundo;
        // The offsets skip the labels, 8 and 9 characters long, and stoi stops at the first
        // character that is not a digit, such as the comma.
        const int quadros = std::stoi(segundo.substr(q + 8)), lidos = std::stoi(segundo.substr(l + 9));
        // Keeps the equality below from passing on 0 frames and 0 weights.
        EXPECT_GT(quadros, 10) << segundo;
        EXPECT_EQ(lidos, quadros) << "with the hint every frame gives its weight:\n" << segundo << "\nhint: " << dica;
        // Once the parameters read the frames, the report is expected to offer no further hint.
        EXPECT_EQ(segundo.find("opcoes: "), std::string::npos) << segundo;
    }
}

} // namespace

} // namespace DiagnosticoBalancaTest
