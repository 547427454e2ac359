#pragma once
// Weighing a cattle truck on the plant's weighbridge: what the weight buttons, the weight
// edits and the import of a general weighing do to the reception's weighing dataset (the
// record's Q_Pesagem, with the fields "Peso Bruto", "Data Peso Bruto", "Horário Peso Bruto",
// "Tara", "Data Tara", "Horário Tara", "Peso Líquido", "Balanceiro" and "Placa"). The truck
// weighing form and the arrival entry's weighing page both weigh this way:
//
//   TOrigemPesoCaminhao origem{Leitor->arquivo_balancao, Leitor->Numero, balanca, Data};
//   origem.leitor = Leitor;   // the scale's weight is its current stable reading
//   LerPesoCaminhao(Q_Pesagem, TPesoCaminhao::Tara, AdrockDBDateTimeEdit2, "Preencha a data da Tara!", origem);
//
//   rtl::Variant id = EscolhePesagemGeral(dataAbate, false);
//   if (auto p = LePesagemGeral(id, false)) CopiaPesagemGeral(Q_Pesagem, *p, true);
//
// The dataset is being inserted or edited when these run.
#include <optional>
#include <string>

#include "platform/rtl/TDateTime.h"
#include "platform/rtl/Variant.h"

class TLeitorBalanca;
namespace db {
class Query;
}
namespace ui {
class DateTimeEdit;
}

// The two weights of a truck: loaded (gross) and empty (tare).
enum class TPesoCaminhao { Bruto, Tara };

// Where a weight button takes its weight from, as the form knows it at the click.
struct TOrigemPesoCaminhao {
    // The weight file of the configuration (arquivo_balancao); Null: the weight is the scale's.
    rtl::Variant arquivoBalancao;
    // The scale reader's last stable weight (Numero); 0 before the first one.
    double numero = 0;
    // BALANCA of the company's livestock parameters, as written: "TOLEDO" stamps a scale weight
    // that has no reading time of its own with the time the form was shown rather than the
    // server's clock.
    std::string balanca;
    // When the form was shown (Data).
    rtl::TDateTime dataAbertura;
    // When the reading the weight came from arrived, on the server's clock.
    std::optional<rtl::TDateTime> momentoLeitura = std::nullopt;
    // The form's scale reader. When it reads a scale, the weight and its time are its current
    // stable reading; without one (a scale in motion, or silent) the button stores nothing.
    const TLeitorBalanca* leitor = nullptr;
};

// ---- the weight file -------------------------------------------------------------------

enum class TSituacaoArquivoBalanca { Lido, Ausente, Vazio, Ilegivel, NaoNumerico };

struct TLeituraArquivoBalanca {
    TSituacaoArquivoBalanca situacao = TSituacaoArquivoBalanca::Ausente;
    double peso = 0;    // when Lido
    std::string trecho; // characters 4 to 9 of the first line, as found
};

// The weight the weighbridge's program left in the file: the first line's characters 4 to 9
// ("PB:032000 kg" is 32000). The file is only read.
TLeituraArquivoBalanca LeArquivoBalanca(const std::string& caminho);
// What the operator reads when the file gave no weight.
std::string MensagemArquivoBalanca(const TLeituraArquivoBalanca& leitura, const std::string& caminho);

// ---- weighing ------------------------------------------------------------------------------

// When a weight taken now was read: the reading's own time when the weight comes from a reading
// of the scale; otherwise the server's clock, or the moment the form was shown for a "TOLEDO"
// scale when the weight comes from the scale.
rtl::TDateTime MomentoPesagemCaminhao(const TOrigemPesoCaminhao& origem);
// Its time text ("HH:NN").
std::string HorarioPesagemCaminhao(const TOrigemPesoCaminhao& origem);

// "Peso Líquido" := "Peso Bruto" - "Tara" (an empty weight counts as 0; a tare above the gross
// weight gives a negative net weight).
void CalculaPesoLiquido(db::Query& pesagem);

// A negative gross weight or tare is kept only when the operator answers Yes to the question;
// true then (and for any weight that is not negative).
bool ConfirmaPesoNegativo(TPesoCaminhao qual, double peso);

// Leaving a weight edit: a negative weight typed there is asked about once (`aceito` keeps the
// value the operator confirmed). No puts back the weight stored before, recomputes the net
// weight and ends the action with db::Abort.
void VerificaPesoNegativoDigitado(db::Query& pesagem, TPesoCaminhao qual, double& aceito);

// A weight button. With no date in `editData`: `mensagemSemData`, the focus to that edit, and
// db::Abort. Otherwise the weight (from the file, which is removed once its weight is in the
// dataset, or from the scale), its date: the edit's day at the time of the reading, its time
// text, the net weight and the scale operator (the database user). A file that gives no weight,
// or a scale that gives no current stable reading, is a warning, then db::Abort, and the
// weighing stays as it was; so does a negative weight the operator does not confirm.
void LerPesoCaminhao(db::Query& pesagem, TPesoCaminhao qual, ui::DateTimeEdit* editData,
                     const std::string& mensagemSemData, const TOrigemPesoCaminhao& origem);

// ---- importing a general weighing --------------------------------------------------------------

// A weighing recorded on the weighbridge elsewhere in the suite.
struct TPesagemGeral {
    rtl::Variant pesoBruto, dataPesoBruto, tara, dataTara, pesoLiquido, placa, ufPlaca;
};

namespace sql::PesagemCaminhao {
// The search dialog's statement of the general weighings for a slaughter date (its date part):
// those created at most three days before it (or later), of the categories the reception sees,
// newest first; `somenteNaoCanceladas` leaves the cancelled ones out.
std::string SqlListaPesagensGerais(rtl::TDateTime dataAbate, bool somenteNaoCanceladas);
} // namespace sql::PesagemCaminhao
// The pick list in the search dialog; the chosen weighing's ID_PESAGEM, Null when the user
// gave up.
rtl::Variant EscolhePesagemGeral(rtl::TDateTime dataAbate, bool somenteNaoCanceladas);
// The weighing of that id; nothing for a Null id or one that does not exist. `comUfPlaca`
// reads the plate's state too.
std::optional<TPesagemGeral> LePesagemGeral(const rtl::Variant& idPesagem, bool comUfPlaca);
// Weights, their dates and the net weight into the weighing dataset, and its "Placa" when
// `copiaPlaca`. The scale operator and the time texts are left as they are.
void CopiaPesagemGeral(db::Query& pesagem, const TPesagemGeral& geral, bool copiaPlaca);
// The import button of the truck weighing form: pick, read, copy with the plate. False when
// nothing was copied.
bool ImportaPesagemGeral(db::Query& pesagem, rtl::TDateTime dataAbate);
