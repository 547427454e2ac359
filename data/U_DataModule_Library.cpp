/*
 * Builds the data module and prepares the connections it opens by itself. The constructor selects
 * language 1, gives Database1 its parameter list and after-connect handler, and then loads the
 * grid translations. When Database1 opens its own connection, control passes through
 * Database1AfterConnect to PreparaConexaoPropria, which takes on the role first and then sets the
 * session's formats and company through stored procedures. The grid localizer parses its INI file
 * into local containers and replaces its state only once the requested section is known to exist.
 */
#include "data/U_DataModule_Library.h"

#include <unistd.h>

#include <climits>
#include <fstream>

#include "data/ConfiguracaoImplantacao.h"
#include "platform/db/Params.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/Strings.h"

QPointer<TDataModule_Library> DataModule_Library;

// ---- grid localizer ----------------------------------------------------------------------------

bool TLocalizadorGrade::Carrega(const std::string& arquivo, int idioma) {
    std::ifstream in(arquivo, std::ios::binary);
    if (!in) return false;
    std::vector<std::string> idiomas;
    std::map<std::string, std::string> textos;
    std::string linha;
    // Stays -1 until the first header, so key lines above it belong to no language.
    int secao = -1;
    bool primeira = true;
    while (std::getline(in, linha)) {
        // A byte order mark left in place would hide a header on the first line and shift the
        // numbers of the later sections.
        if (primeira && linha.rfind("\xEF\xBB\xBF", 0) == 0) linha.erase(0, 3);
        primeira = false;
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        const std::string t = rtl::Trim(linha);
        if (t.empty() || t[0] == ';') continue;
        if (t.front() == '[' && t.back() == ']') {
            idiomas.push_back(rtl::Trim(t.substr(1, t.size() - 2)));
            secao = static_cast<int>(idiomas.size()) - 1;
            continue;
        }
        const auto igual = t.find('=');
        if (secao != idioma || igual == std::string::npos) continue;
        // Only the first "=" splits, so "a=b=c" gives id "a" and text "b=c"; a repeated id keeps
        // its last text.
        textos[rtl::Trim(t.substr(0, igual))] = rtl::Trim(t.substr(igual + 1));
    }
    // The object is still untouched here, so a failed load keeps the earlier texts. Number 1 needs
    // at least two headers in the file.
    if (idioma < 0 || idioma >= static_cast<int>(idiomas.size())) return false;
    idiomas_ = std::move(idiomas);
    textos_ = std::move(textos);
    idioma_ = idioma;
    return true;
}

std::string TLocalizadorGrade::Traduz(const std::string& id, const std::string& padrao) const {
    if (!ativo_) return padrao;
    auto it = textos_.find(id);
    return it == textos_.end() || it->second.empty() ? padrao : it->second;
}

// ---- data module -------------------------------------------------------------------------------

std::vector<std::string> ParametrosIniciaisDatabase1() {
    // A refused settings file throws here, and so also out of the data module's constructor.
    const TConfiguracaoImplantacao& c = ConfiguracaoImplantacao();
    return {
        "SERVER NAME=" + c.servidor,
        "NET PROTOCOL=TNS",
        "OPEN MODE=READ/WRITE",
        "SCHEMA CACHE SIZE=8",
        "LANGDRIVER=BLLT1PT0",
        "SQLQRYMODE=SERVER",
        "SQLPASSTHRU MODE=SHARED AUTOCOMMIT",
        "SCHEMA CACHE TIME=-1",
        "MAX ROWS=-1",
        "BATCH COUNT=200",
        "ENABLE SCHEMA CACHE=FALSE",
        "SCHEMA CACHE DIR=",
        "ENABLE BCD=FALSE",
        "ENABLE INTEGERS=FALSE",
        "LIST SYNONYMS=NONE",
        "ROWSET SIZE=20",
        "BLOBS TO CACHE=6144",
        "BLOB SIZE=8192",
        "USER NAME=" + c.usuario,
        "PASSWORD=" + c.senha,
        "DEFAULT COMPANY=1",
    };
}

void AtivaPapelTalvoUser(db::Database& banco) {
    // The database keeps only a salted hash of the role password: talvo.set_role refuses a
    // wrong one (and a user outside the role); only then is the role taken on.
    db::Params p;
    p.add("senha").setAsString(ConfiguracaoImplantacao().senhaPapel);
    banco.execSQL("CALL talvo.set_role('TALVO_USER', :senha)", &p);
    banco.execSQL("SET ROLE talvo_user");
}

TDataModule_Library::TDataModule_Library(QObject* owner) : QObject(owner) {
    setObjectName("DataModule_Library");
    siLangDispatcher_Main.setActiveLanguage(1);
    Database1.setParams(ParametrosIniciaisDatabase1());
    Database1.afterConnect = [this](db::Database& banco) { Database1AfterConnect(banco); };
    DataModuleCreate();
}

TDataModule_Library::~TDataModule_Library() {
    // The host's connection stays open: an attached connection is only let go.
    Database1.close();
}

std::string TDataModule_Library::PastaPrograma() {
    char caminho[PATH_MAX + 1] = {};
    // readlink adds no terminator; the length it returns delimits the path.
    const ssize_t n = readlink("/proc/self/exe", caminho, PATH_MAX);
    if (n <= 0) return {};
    std::string s(caminho, static_cast<size_t>(n));
    const auto barra = s.rfind('/');
    return barra == std::string::npos ? std::string() : s.substr(0, barra);
}

void TDataModule_Library::DataModuleCreate() {
    const std::string arquivo = PastaPrograma() + "/traducaodevexpress.ini";
    // Number 1 is the second section. Without it the localizer stays inactive and Traduz hands
    // back the default texts.
    if (cxLocalizer.Carrega(arquivo, 1)) cxLocalizer.DefineAtivo(true);
}

void TDataModule_Library::Database1AfterConnect(db::Database& banco) { PreparaConexaoPropria(banco); }

void PreparaConexaoPropria(db::Database& banco) {
    AtivaPapelTalvoUser(banco);
    banco.execSQL("CALL talvo.set_nls_parameters()");
    double empresa = 1;
    // Set again so that the fallback does not depend on what a failed conversion left in the
    // variable.
    if (!rtl::TryStrToFloatAny(rtl::Trim(banco.paramValue("DEFAULT COMPANY")), empresa)) empresa = 1;
    db::Params p;
    p.add("empresa").setAsFloat(empresa);
    banco.execSQL("CALL talvo.pkg_talvo__set_empresa(:empresa)", &p);
}

void TDataModule_Library::SetEmpresa(double codigoEmpresa) {
    db::Params p;
    p.add("empresa").setAsFloat(codigoEmpresa);
    Database1.execSQL("CALL talvo.pkg_talvo__set_empresa(:empresa)", &p);
}
