// verifica-estacao: tells the technician installing a gate station whether it is ready to
// weigh, item by item, in the order they are fixed: settings, database and the suite's role,
// clock, scale parameters, the user's folder, the indicator's port and frames (or the weight
// file's folder), the ticket printer, the integration service and the webhook.
//
//   verifica-estacao                       this workstation, as the module would run on it
//   verifica-estacao --estacao BALANCAO01 --empresa 2 --tempo-balanca 10
//   verifica-estacao --json                one JSON document, for a fleet's monitoring
//
// Exit status: 0 when the station is ready for its way of weighing, 1 when an item failed,
// 2 for a wrong option. No display is needed; nothing is changed unless an option says so.
#include <QtCore/QCommandLineParser>
#include <QtCore/QCoreApplication>

#include <cstdio>
#include <iostream>

#include "tools/verifica/VerificaEstacao.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("verifica-estacao"));
    QCommandLineParser cl;
    cl.setApplicationDescription(QStringLiteral(
        "Verifica se esta estação de balança está pronta: banco e papel da suíte, relógio, parâmetros da balança, "
        "pasta do usuário, porta e quadros do indicador (ou a pasta do arquivo de peso), impressora dos tickets, "
        "serviço de integração e webhook. Não altera nada, salvo --criar-pasta e --imprimir. Sai com 0 quando a "
        "estação está pronta, 1 quando algum item falhou."));
    cl.addHelpOption();
    cl.addOptions({
        {"conninfo",
         "Conexão ao banco (padrão: TALVO_PG_CONNINFO, senão server_name, user_name e password das configurações, "
         "senão PGHOST, PGPORT, PGDATABASE, PGUSER). Não ponha a senha aqui: use PGPASSWORD ou as configurações.",
         "texto"},
        {"empresa", "Código da empresa (padrão: a da sessão, senão 1).", "n"},
        {"estacao", "Nome da estação (padrão: ClientName ou o nome deste computador).", "nome"},
        {"tempo-balanca", "Segundos de leitura do indicador.", "s", "5"},
        {"tolerancia-relogio", "Segundos de diferença aceitos entre este relógio e o do servidor.", "s", "120"},
        {"impressora", "Fila, dispositivo ou arquivo a verificar (padrão: a lembrada para os tickets).", "destino"},
        {"imprimir", "Imprime um ticket de teste de uma linha na impressora."},
        {"criar-pasta", "Cria a pasta do usuário (modo 0700) quando ela não existe."},
        {"json", "Escreve o resultado como um documento JSON."},
    });
    cl.process(app);

    verifica::Opcoes o;
    o.conninfo = cl.value("conninfo").toStdString();
    o.estacao = cl.value("estacao").toStdString();
    bool certo = true;
    if (cl.isSet("empresa")) {
        bool n = false;
        o.empresa = cl.value("empresa").toInt(&n);
        certo = certo && n && o.empresa > 0;
    }
    bool n = false;
    const double tempo = cl.value("tempo-balanca").toDouble(&n);
    certo = certo && n && tempo > 0 && tempo <= 600;
    o.tempoBalanca = std::chrono::milliseconds(static_cast<long long>(tempo * 1000));
    const int tolerancia = cl.value("tolerancia-relogio").toInt(&n);
    certo = certo && n && tolerancia >= 0;
    o.toleranciaRelogio = std::chrono::seconds(tolerancia);
    o.impressora = cl.value("impressora").toStdString();
    o.imprimir = cl.isSet("imprimir");
    o.criarPasta = cl.isSet("criar-pasta");
    if (!certo) {
        std::fprintf(stderr, "verifica-estacao: opção inválida (veja --help)\n");
        return 2;
    }

    const verifica::Resultado r = verifica::Verificar(o);
    if (cl.isSet("json"))
        std::cout << r.json() << "\n";
    else
        std::cout << r.texto();
    return r.pronta() ? 0 : 1;
}
