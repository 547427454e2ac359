#include "data/ConfiguracaoImplantacao.h"

#include <cstdlib>
#include <stdexcept>

#include <fstream>
#include <map>

#include <QDir>
#include <QFileInfo>
#include <QString>

#include "platform/rtl/PrivateFiles.h"
#include "platform/rtl/Strings.h"

namespace {

std::string ambiente(const char* nome) {
    const char* v = std::getenv(nome);
    return v ? std::string(v) : std::string();
}

QString arquivoConfiguracao() {
    if (const char* v = std::getenv("TALVO_SETTINGS"); v && *v) return QString::fromLocal8Bit(v);
    QString base = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    if (base.isEmpty()) base = QDir::homePath() + "/.config";
    for (const QString& candidato : {base + "/talvo/recebimento_gado.ini", QString("/etc/talvo/recebimento_gado.ini")})
        if (QFileInfo(candidato).isFile()) return candidato;
    return {};
}

// The keys of one section of an INI file, values taken as written (blanks around them
// dropped): a password may hold any character, commas and quotes included.
std::map<std::string, std::string> secaoIni(const std::string& arquivo, const std::string& secao) {
    std::map<std::string, std::string> valores;
    std::ifstream in(arquivo);
    std::string linha;
    bool dentro = false;
    while (std::getline(in, linha)) {
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        const std::string t = rtl::Trim(linha);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t.front() == '[' && t.back() == ']') {
            dentro = rtl::SameText(rtl::Trim(t.substr(1, t.size() - 2)), secao);
            continue;
        }
        const auto igual = t.find('=');
        if (!dentro || igual == std::string::npos) continue;
        valores[rtl::LowerCase(rtl::Trim(t.substr(0, igual)))] = rtl::Trim(t.substr(igual + 1));
    }
    return valores;
}

// The file decides which server, account and certificate authorities the module trusts: it
// is used only when it is the user's or root's and no one else can change it or its folder,
// and, when it keeps passwords, no one outside its group can read it.
void exigeArquivoConfiavel(const std::string& arquivo, bool guardaSenhas) {
    const std::string problema = rtl::trustProblem(arquivo, guardaSenhas);
    if (problema.empty()) return;
    throw std::runtime_error("O arquivo de configuração " + arquivo + " não foi usado. " + problema +
                             " Depois abra o programa novamente.");
}

} // namespace

TConfiguracaoImplantacao LeConfiguracaoImplantacao() {
    TConfiguracaoImplantacao c;
    const QString arquivo = arquivoConfiguracao();
    if (!arquivo.isEmpty() && QFileInfo(arquivo).isFile()) {
        c.arquivo = arquivo.toLocal8Bit().toStdString();
        auto valores = secaoIni(c.arquivo, "database");
        c.servidor = valores["server_name"];
        c.usuario = valores["user_name"];
        c.senha = valores["password"];
        c.senhaPapel = valores["role_password"];
        c.arquivoCA = secaoIni(c.arquivo, "http")["ca_file"];
        exigeArquivoConfiavel(c.arquivo, !c.senha.empty() || !c.senhaPapel.empty());
    }
    auto sobrepoe = [](std::string& campo, const char* variavel) {
        if (std::getenv(variavel)) campo = ambiente(variavel);
    };
    sobrepoe(c.servidor, "TALVO_SERVER_NAME");
    sobrepoe(c.usuario, "TALVO_USER_NAME");
    sobrepoe(c.senha, "TALVO_PASSWORD");
    sobrepoe(c.senhaPapel, "TALVO_ROLE_PASSWORD");
    sobrepoe(c.arquivoCA, "TALVO_CA_FILE");
    return c;
}

const TConfiguracaoImplantacao& ConfiguracaoImplantacao() {
    static const TConfiguracaoImplantacao c = LeConfiguracaoImplantacao();
    return c;
}
