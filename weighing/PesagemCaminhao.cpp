/*
 * Brings truck weights into the weighing dataset by three routes: a weight button, a typed value
 * and a copy of a general weighing. The button route first settles the weight, from the file or
 * the scale, puts a negative one to the operator, and writes fields only after that, so an abort
 * on the way leaves the dataset as it was. The typed route works the other way round: the value
 * already sits in the dataset, and a refusal puts the old one back. The import route picks an id,
 * reads that row and copies its values without recomputing them.
 */
#include "weighing/PesagemCaminhao.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

#include <filesystem>
#include <system_error>

#include "data/BancoDados.h"
#include "data/U_TALVO.h"
#include "framework/C_PesquisaGlobal5.h"
#include "platform/db/Errors.h"
#include "platform/db/Query.h"
#include "platform/rtl/Format.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Form.h"
#include "weighing/LeitorBalanca.h"
#include "weighing/SqlPesagemCaminhao.h"

using namespace sql::PesagemCaminhao;

namespace {

// The pointers refer to string literals, so a returned copy stays valid for the whole run.
struct CamposPeso {
    const char* peso;
    const char* data;
    const char* horario;
};

CamposPeso campos(TPesoCaminhao qual) {
    if (qual == TPesoCaminhao::Bruto) return {"Peso Bruto", "Data Peso Bruto", "Horário Peso Bruto"};
    return {"Tara", "Data Tara", "Horário Tara"};
}

// Strips spaces and tabs at both ends; text made only of them gives an empty string. For "  320 "
// the first kept index is 2 and the last 4, so the length is 4 - 2 + 1 = 3.
std::string aparado(const std::string& s) {
    const auto a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t") - a + 1);
}

} // namespace

// ---- the weight file -----------------------------------------------------------------------------

TLeituraArquivoBalanca LeArquivoBalanca(const std::string& caminho) {
    // The result starts as Ausente, so the early return below needs no assignment.
    TLeituraArquivoBalanca r;
    const QString nome = QString::fromStdString(caminho);
    if (caminho.empty() || !QFileInfo::exists(nome)) return r; // Ausente
    QFile f(nome);
    if (!f.open(QIODevice::ReadOnly)) {
        r.situacao = TSituacaoArquivoBalanca::Ilegivel;
        return r;
    }
    QByteArray linha = f.readLine();
    // An empty result from readLine means either the end of the file or a failed read; only the
    // error state tells them apart.
    if (linha.isEmpty() && f.error() != QFileDevice::NoError) {
        r.situacao = TSituacaoArquivoBalanca::Ilegivel;
        return r;
    }
    while (!linha.isEmpty() && (linha.endsWith('\n') || linha.endsWith('\r'))) linha.chop(1);
    // Only the first line counts: a file that begins with a line break is Vazio even if a weight
    // follows further down.
    if (linha.isEmpty()) {
        r.situacao = TSituacaoArquivoBalanca::Vazio;
        return r;
    }
    // the weight stands at characters 4 to 9; a shorter line gives what it has
    r.trecho = linha.size() > 3 ? linha.mid(3, 6).toStdString() : std::string();
    // The blanks stay in trecho, so the message can show the field exactly as found; only the copy
    // to convert is trimmed. A short line "PB:032" yields "032" and reads as 32, while "PB:"
    // yields nothing and ends as NaoNumerico.
    const std::string numero = aparado(r.trecho);
    if (numero.empty() || !rtl::TryStrToFloat(numero, r.peso)) {
        // A failed reading reports 0, whatever the conversion attempt left in the field.
        r.peso = 0;
        r.situacao = TSituacaoArquivoBalanca::NaoNumerico;
        return r;
    }
    r.situacao = TSituacaoArquivoBalanca::Lido;
    return r;
}

std::string MensagemArquivoBalanca(const TLeituraArquivoBalanca& leitura, const std::string& caminho) {
    switch (leitura.situacao) {
    case TSituacaoArquivoBalanca::Lido: return {};
    case TSituacaoArquivoBalanca::Ausente: return "Problemas com a balança! Verifique ou tente novamente!";
    case TSituacaoArquivoBalanca::Vazio:
        return "O arquivo de peso da balança está vazio (" + caminho + "). Verifique ou tente novamente!";
    case TSituacaoArquivoBalanca::Ilegivel:
        return "Não foi possível ler o arquivo de peso da balança (" + caminho + "). Verifique ou tente novamente!";
    case TSituacaoArquivoBalanca::NaoNumerico:
        return "O arquivo de peso da balança não traz um peso nas posições 4 a 9 (\"" + leitura.trecho + "\" em " +
               caminho + "). Verifique ou tente novamente!";
    }
    return {};
}

// ---- weighing --------------------------------------------------------------------------------------

rtl::TDateTime MomentoPesagemCaminhao(const TOrigemPesoCaminhao& origem) {
    // The order of these tests is the precedence. A configured file skips both and takes the
    // server's clock, even if a reading time is set; for a scale weight, the reading's own time
    // wins over the "TOLEDO" rule, which matches the name exactly.
    if (origem.arquivoBalancao.isNull() && origem.momentoLeitura) return *origem.momentoLeitura;
    if (origem.arquivoBalancao.isNull() && origem.balanca == "TOLEDO") return origem.dataAbertura;
    return DataHoraServidor();
}

// Works out the moment afresh at each call, so two calls can straddle a minute when the server's
// clock is the source. LerPesoCaminhao therefore formats the moment it already holds.
std::string HorarioPesagemCaminhao(const TOrigemPesoCaminhao& origem) {
    return rtl::FormatDateTime("hh:nn", MomentoPesagemCaminhao(origem));
}

void CalculaPesoLiquido(db::Query& pesagem) {
    pesagem.fieldByName("Peso Líquido")
        .setAsFloat(pesagem.fieldByName("Peso Bruto").asFloat() - pesagem.fieldByName("Tara").asFloat());
}

bool ConfirmaPesoNegativo(TPesoCaminhao qual, double peso) {
    // Zero passes without a question. Below, anything but an explicit Yes counts as a refusal.
    if (!(peso < 0)) return true;
    const std::string valor = rtl::FormatFloat("#,##0.##", peso);
    const std::string texto = qual == TPesoCaminhao::Bruto
                                  ? "O Peso Bruto é negativo (" + valor + " kg). Deseja gravá-lo assim mesmo?"
                                  : "A Tara é negativa (" + valor + " kg). Deseja gravá-la assim mesmo?";
    return ui::messageBox(texto, "Atenção", ui::Icon::Question, ui::mbYesNo, ui::mbNo) == ui::mrYes;
}

void VerificaPesoNegativoDigitado(db::Query& pesagem, TPesoCaminhao qual, double& aceito) {
    db::Field& f = pesagem.fieldByName(campos(qual).peso);
    const double peso = f.asFloat();
    // The comparison with aceito is exact: once -50 has been confirmed, leaving the edit with -50
    // is silent, but -60 asks again. The caller has to keep aceito alive between calls for this to
    // work.
    if (f.isNull() || !(peso < 0) || peso == aceito) return;
    if (ConfirmaPesoNegativo(qual, peso)) {
        aceito = peso;
        return;
    }
    // The net weight may already reflect the rejected value, so it is computed again after the old
    // weight is back. Abort comes last because it ends the action.
    f.setValue(f.oldValue());
    CalculaPesoLiquido(pesagem);
    db::Abort();
}

void LerPesoCaminhao(db::Query& pesagem, TPesoCaminhao qual, ui::DateTimeEdit* editData,
                     const std::string& mensagemSemData, const TOrigemPesoCaminhao& origemDoForm) {
    // A working copy: the scale reading below replaces the weight and time here without touching
    // the form's own record.
    TOrigemPesoCaminhao origem = origemDoForm;
    // A missing edit is treated like an edit without a date.
    const std::optional<rtl::TDateTime> data = editData ? editData->dateTime() : std::nullopt;
    if (!data) {
        ui::showMessage(mensagemSemData);
        if (editData) editData->SetFocus();
        db::Abort();
    }
    const CamposPeso c = campos(qual);
    if (origem.arquivoBalancao.isNull() && origem.leitor && origem.leitor->LeBalanca()) {
        // what is on the scale now, stable, and when it was read
        const TLeituraBalanca l = origem.leitor->PesoEstavelAtual();
        // Weight and time are taken from the same reading, so they cannot belong to different
        // moments. Without a reader that reads a scale, the number supplied by the form is used
        // instead.
        origem.numero = l.peso;
        origem.momentoLeitura = origem.leitor->MomentoLeitura(l);
    }
    double peso = origem.numero;
    std::string arquivo;
    if (!origem.arquivoBalancao.isNull()) {
        arquivo = origem.arquivoBalancao.toString();
        const TLeituraArquivoBalanca leitura = LeArquivoBalanca(arquivo);
        if (leitura.situacao != TSituacaoArquivoBalanca::Lido) {
            ui::messageDlg(MensagemArquivoBalanca(leitura, arquivo), ui::Icon::Warning, ui::mbOK);
            db::Abort();
        }
        peso = leitura.peso;
    }
    if (!ConfirmaPesoNegativo(qual, peso)) db::Abort();
    // The weighing keeps the day of the date edit and the time of the reading, the one its
    // time text shows: the tickets print that time from the stored date.
    const rtl::TDateTime momento = MomentoPesagemCaminhao(origem);
    // Every check that can abort is behind this point; moving a write above them could leave a
    // half-recorded weighing.
    pesagem.fieldByName(c.peso).setAsFloat(peso);
    // Adds the time as a fraction of a day to the chosen day: Monday in the edit and a reading at
    // noon store Monday + 0.5. The reading's own day is not used.
    pesagem.fieldByName(c.data).setAsDateTime(data->datePart() + momento.timePart().value());
    pesagem.fieldByName(c.horario).setAsString(rtl::FormatDateTime("hh:nn", momento));
    CalculaPesoLiquido(pesagem);
    pesagem.fieldByName("Balanceiro").setAsString(RetornaUsuario());
    // the file's weight is in the weighing: the next weight needs a new file
    if (!arquivo.empty()) {
        // The error_code overload reports failure without throwing, so a file that cannot be
        // deleted does not interrupt a weighing already in the dataset.
        std::error_code ec;
        std::filesystem::remove(arquivo, ec);
    }
}

// ---- importing a general weighing -------------------------------------------------------------------

std::string sql::PesagemCaminhao::SqlListaPesagensGerais(rtl::TDateTime dataAbate, bool somenteNaoCanceladas) {
    // The date is written from its value with fixed separators, so the literal holds digits and
    // slashes only and reads the same whatever the server's date style.
    const std::string dia = rtl::FormatDateTime("dd/mm/yyyy", dataAbate.datePart(), rtl::FormatSettings::ptBR());
    const std::string literal = "TO_DATE('" + dia + "', 'DD/MM/YYYY')";
    std::string sql;
    for (const std::string& l : SqlPesagensGerais(literal, somenteNaoCanceladas)) {
        if (!sql.empty()) sql += '\n';
        sql += l;
    }
    return sql;
}

rtl::Variant EscolhePesagemGeral(rtl::TDateTime dataAbate, bool somenteNaoCanceladas) {
    const std::string sql = SqlListaPesagensGerais(dataAbate, somenteNaoCanceladas);
    // Uses the shared search dialog when there is one; otherwise a dialog is made for this call
    // with the same arguments.
    if (F_PesquisaGlobal5) return F_PesquisaGlobal5->Open(sql, 1, 1, 3, pgWordSearch, "");
    auto pesquisa = ui::make<TF_PesquisaGlobal5>();
    return pesquisa->Open(sql, 1, 1, 3, pgWordSearch, "");
}

std::optional<TPesagemGeral> LePesagemGeral(const rtl::Variant& idPesagem, bool comUfPlaca) {
    if (idPesagem.isNull()) return std::nullopt;
    db::Query q(kNomeBanco);
    q.sql().setLines(SqlPesagemGeral(comUfPlaca));
    q.paramByName("ID_PESAGEM").setAsFloat(idPesagem.toDouble());
    q.open();
    if (q.isEmpty()) return std::nullopt;
    TPesagemGeral p;
    // The values are kept as variants, so an empty column stays Null and is not turned into a
    // weight of 0.
    p.pesoBruto = q.fieldByName("PESO_BRUTO").value();
    p.dataPesoBruto = q.fieldByName("DATA_PESO_BRUTO").value();
    p.tara = q.fieldByName("TARA").value();
    p.dataTara = q.fieldByName("DATA_TARA").value();
    p.pesoLiquido = q.fieldByName("PESO_LIQUIDO").value();
    p.placa = q.fieldByName("PLACA").value();
    // Read only under the same flag that was given to the statement above, so the two have to
    // change together.
    if (comUfPlaca) p.ufPlaca = q.fieldByName("UF_PLACA").value();
    return p;
}

void CopiaPesagemGeral(db::Query& pesagem, const TPesagemGeral& geral, bool copiaPlaca) {
    pesagem.fieldByName("Peso Bruto").setValue(geral.pesoBruto);
    pesagem.fieldByName("Data Peso Bruto").setValue(geral.dataPesoBruto);
    pesagem.fieldByName("Tara").setValue(geral.tara);
    pesagem.fieldByName("Data Tara").setValue(geral.dataTara);
    // The stored net weight is copied, not derived from the two weights above, so it can differ
    // from their difference if the source row does.
    pesagem.fieldByName("Peso Líquido").setValue(geral.pesoLiquido);
    if (copiaPlaca) pesagem.fieldByName("Placa").setValue(geral.placa);
}

bool ImportaPesagemGeral(db::Query& pesagem, rtl::TDateTime dataAbate) {
    // The first false lists cancelled weighings too; the second skips the plate's state, which the
    // copy does not use. Giving up in the dialog passes a Null id on, which comes back as no
    // weighing.
    const std::optional<TPesagemGeral> p = LePesagemGeral(EscolhePesagemGeral(dataAbate, false), false);
    if (!p) return false;
    CopiaPesagemGeral(pesagem, *p, true);
    return true;
}
