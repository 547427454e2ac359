#pragma once
// Statements of the producer invoice and its item form.
#include <string>
#include <vector>

namespace sql::OrdemCompraDetalheNFP {

// ---- the invoice, its items and its sanitary certificates --------------------------------------
std::vector<std::string> SqlNotaFiscalProdutor();
std::vector<std::string> SqlInsereNotaFiscalProdutor();
std::vector<std::string> SqlAlteraNotaFiscalProdutor();
std::vector<std::string> SqlExcluiNotaFiscalProdutor();
std::vector<std::string> SqlItensNotaFiscal();
std::vector<std::string> SqlInsereItemNotaFiscal();
std::vector<std::string> SqlAlteraItemNotaFiscal();
std::vector<std::string> SqlExcluiItemNotaFiscal();
std::vector<std::string> SqlAtestadosSanitarios();
std::vector<std::string> SqlInsereAtestadoSanitario();
std::vector<std::string> SqlAlteraAtestadoSanitario();
std::vector<std::string> SqlExcluiAtestadoSanitario();

// ---- lists and parameters -----------------------------------------------------------------------
std::vector<std::string> SqlModelosDocumentoFiscal();
std::vector<std::string> SqlNotaEntradaParametroNFP();
std::vector<std::string> SqlConsultaAcertoNFP();
std::vector<std::string> SqlParametroNFP();

// ---- tax rules ----------------------------------------------------------------------------------
// Tax type of the ICMS rule for the invoice's property, company and operation nature.
std::vector<std::string> SqlVerificaTributacao();
// The ICMS rule itself (the check before saving).
std::vector<std::string> SqlGrupoIcmsPropriedade();
std::vector<std::string> SqlValorIcms();

// ---- checks and look-ups -----------------------------------------------------------------------
std::vector<std::string> SqlPecuaristaPorCodigo();
std::vector<std::string> SqlPrimeiraPropriedadePecuarista();
std::vector<std::string> SqlPropriedadeDoPecuaristaNFP();
std::vector<std::string> SqlDocumentosEmitente();
std::vector<std::string> SqlTimbradoPecuarista();
std::vector<std::string> SqlValorTotalNota();
std::vector<std::string> SqlNotaPossuiItens();
std::vector<std::string> SqlGeraItensNota();
std::vector<std::string> SqlEspecieGadoNota();

// ---- search dialogs -----------------------------------------------------------------------------
std::vector<std::string> SqlPesquisaPecuarista();
std::vector<std::string> SqlPesquisaPropriedade();
std::vector<std::string> SqlPesquisaNatureza();
std::vector<std::string> SqlPesquisaEspecieNota();

} // namespace sql::OrdemCompraDetalheNFP
