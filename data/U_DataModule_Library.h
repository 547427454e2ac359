#pragma once
// The shared data module: the one database component every dataset of the module runs on
// ("Data_Base"), the language dispatcher of the browse and detail forms, and the localizer
// of the grids' own texts.
#include <QtCore/QPointer>
#include <QObject>

#include <map>
#include <string>
#include <vector>

#include "data/BancoDados.h"
#include "platform/db/Database.h"
#include "platform/ui/Translation.h"

// The grids' own texts (menus, filter and customisation dialogs) in the workstation's
// language, read from the optional file "traducaodevexpress.ini" beside the host program.
// The file holds one section per language; the second one is used.
class TLocalizadorGrade {
public:
    // Loads the file and selects its language number `idioma` (0 = first section). False when
    // the file cannot be read or has no such language; the localizer then stays as it was.
    bool Carrega(const std::string& arquivo, int idioma);
    bool Ativo() const { return ativo_; }
    void DefineAtivo(bool ativo) { ativo_ = ativo; }
    const std::vector<std::string>& Idiomas() const { return idiomas_; }
    int IdiomaSelecionado() const { return idioma_; }
    // The translation of a text id; `padrao` when inactive or the file does not have it.
    std::string Traduz(const std::string& id, const std::string& padrao) const;

private:
    std::vector<std::string> idiomas_;
    std::map<std::string, std::string> textos_;
    int idioma_ = -1;
    bool ativo_ = false;
};

class TDataModule_Library : public QObject {
public:
    explicit TDataModule_Library(QObject* owner = nullptr);
    ~TDataModule_Library() override;

    // The dispatcher the browse and detail forms' text tables are bound to; Portuguese at
    // creation.
    ui::LangDispatcher& siLangDispatcher_Main = ui::LangDispatcher::instance();
    db::Database Database1{kNomeBanco};
    TLocalizadorGrade cxLocalizer;

    // The language of the framework forms' texts: 1 Portuguese, 2 Spanish, 3 English. Any
    // other number selects Portuguese.
    void DefineIdioma(int idioma) { siLangDispatcher_Main.setActiveLanguage(idioma); }
    int Idioma() const { return siLangDispatcher_Main.activeLanguage(); }

    // Makes a company the session's current company.
    void SetEmpresa(double codigoEmpresa);

    // Creation handler: activates the localizer when its translation file is beside the host
    // program.
    void DataModuleCreate();
    // Runs when Database1 opens a connection of its own (never when the host's connection is
    // attached): enables the role TALVO_USER, sets the session's formats and the company of
    // DEFAULT COMPANY (1 when missing or not a number).
    void Database1AfterConnect(db::Database& banco);

    // The folder of the running program ("/opt/talvo/bin").
    static std::string PastaPrograma();
};

// Non-owning: clears itself when the window goes.
extern QPointer<TDataModule_Library> DataModule_Library;

// The parameter list Database1 holds at creation: the account and server come from the
// installation's settings, the other lines are fixed.
std::vector<std::string> ParametrosIniciaisDatabase1();
// Enables the role TALVO_USER on a connection of the module's own with the installation's
// role password (also used by the webhook's own connection).
void AtivaPapelTalvoUser(db::Database& banco);
// What every connection the module opens by itself runs right after connecting: the role
// TALVO_USER, the session's formats, and the company of DEFAULT COMPANY (1 when missing or not
// a number).
void PreparaConexaoPropria(db::Database& banco);
