#pragma once
// TBalanca: the configurable reader of the generic scale routine (routine code "G"). A weighing
// form owns one, sets positions and stability options from the workstation's parameters, and
// hands it every string the indicator sends; then it reads Peso and PesoEstavel.
//
// Indicator strings are bytes; positions are 1-based byte positions. Besides the fixed-position
// format the reception screens use, it reads the bracketed format of capture protocol 2
// ("[01250]" stable, "[U01250]" moving), indicators that number their weighings
// (FormaEnvioPeso 1), a fixed input length (TamanhoBuffer) and assembles frames from a raw
// serial stream (geraStringLeitura).
//
// The whole-number properties hold 16-bit values, as the parameter screens store them.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/TDateTime.h"
#include "platform/rtl/Variant.h"

class TBalanca {
public:
    TBalanca();

    // One string as received. A string that cannot be read never raises: the weight and
    // stability shown before stay.
    void processarString(const rtl::Variant& stringBalanca);

    // Cuts frames out of a raw stream: appends `str` and returns the TamanhoBuffer (25 when 0)
    // characters that follow the next CaracterInicioString, or "" while no such frame is
    // complete.
    std::string geraStringLeitura(std::string_view str);

    // ---- properties ----
    int PosicaoCaracterEstabilizacao() const { return FPosicaoCaracterEstabilizacao; }
    void setPosicaoCaracterEstabilizacao(int v) { FPosicaoCaracterEstabilizacao = static_cast<std::int16_t>(v); }
    const std::string& CaracterPesoEstavel() const { return FCaracterPesoEstavel; }
    void setCaracterPesoEstavel(std::string v) { FCaracterPesoEstavel = std::move(v); }
    int PosicaoInicioPeso() const { return FPosicaoInicioPeso; }
    void setPosicaoInicioPeso(int v) { FPosicaoInicioPeso = static_cast<std::int16_t>(v); }
    int TamanhoPeso() const { return FTamanhoPeso; }
    void setTamanhoPeso(int v) { FTamanhoPeso = static_cast<std::int16_t>(v); }
    int CasasDecimaisPeso() const { return FCasasDecimaisPeso; }
    void setCasasDecimaisPeso(int v) { FCasasDecimaisPeso = static_cast<std::int16_t>(v); }
    // 1: the indicator's stability character decides; 0: repeated identical readings.
    int UtilizaEstabilizacaoBalanca() const { return FUtilizaEstabilizacaoBalanca; }
    void setUtilizaEstabilizacaoBalanca(int v) { FUtilizaEstabilizacaoBalanca = static_cast<std::int16_t>(v); }
    int QuantidadeVerificacoesPeso() const { return FQuantidadeVerificacoesPeso; }
    void setQuantidadeVerificacoesPeso(int v) { FQuantidadeVerificacoesPeso = static_cast<std::int16_t>(v); }
    double Peso() const { return FPeso; }
    bool PesoEstavel() const { return FPesoEstavel; }
    bool StringProcessada() const { return FStringProcessada; }
    void setStringProcessada(bool v) { FStringProcessada = v; }
    bool UtilizaProtocoloPrt1() const { return FUtilizaProtocoloPrt1; }
    void setUtilizaProtocoloPrt1(bool v) { FUtilizaProtocoloPrt1 = v; }
    int ProtocoloCapturaPeso() const { return FProtocoloCapturaPeso; }
    void setProtocoloCapturaPeso(int v) { FProtocoloCapturaPeso = static_cast<std::int16_t>(v); }
    int CaracterInicioString() const { return FCaracterInicioString; }
    void setCaracterInicioString(int v) { FCaracterInicioString = v; }
    rtl::TDateTime UltimaLeituraBalanca() const { return FUltimaLeituraBalanca; }
    void setUltimaLeituraBalanca(rtl::TDateTime v) { FUltimaLeituraBalanca = v; }
    int TamanhoBuffer() const { return FTamanhoBuffer; }
    void setTamanhoBuffer(int v) { FTamanhoBuffer = static_cast<std::int16_t>(v); }
    int FormaEnvioPeso() const { return FFormaEnvioPeso; }
    void setFormaEnvioPeso(int v) { FFormaEnvioPeso = static_cast<std::int16_t>(v); }
    int PosicaoInicioIndicadorPesagem() const { return FPosicaoInicioIndicadorPesagem; }
    void setPosicaoInicioIndicadorPesagem(int v) { FPosicaoInicioIndicadorPesagem = static_cast<std::int16_t>(v); }
    int TamanhoIndicadorPesagem() const { return FTamanhoIndicadorPesagem; }
    void setTamanhoIndicadorPesagem(int v) { FTamanhoIndicadorPesagem = static_cast<std::int16_t>(v); }

    // The frame-assembly stream keeps at most this many characters between calls.
    static constexpr std::size_t TamanhoMaximoStringSerial = 200;

private:
    std::string LerCaracterEstabilizacao(std::string_view s) const;
    double DivisorDecimais() const;
    double ExtrairPeso(std::string_view s) const;
    double ExtrairSequenciaPesagem(std::string_view s);
    bool ExtrairPesoProtocolo2(std::string_view s, double& peso);
    bool lerCampoNumerico(std::string campo, double& valor) const;

    std::int16_t FPosicaoCaracterEstabilizacao = 0;
    std::string FCaracterPesoEstavel;
    std::int16_t FPosicaoInicioPeso = 0;
    std::int16_t FTamanhoPeso = 0;
    std::int16_t FCasasDecimaisPeso = 0;
    std::int16_t FUtilizaEstabilizacaoBalanca = 0;
    std::int16_t FQuantidadeVerificacoesPeso = 0;
    double FPesoAnterior = 0;
    double FPesoAnteriorChecagem = 0;
    double FPeso = 0;
    bool FPesoEstavel = false;
    bool FStringProcessada = false;
    bool FPesoEstavelAnterior = false;
    bool FUtilizaProtocoloPrt1 = false;
    std::int16_t FProtocoloCapturaPeso = 0;
    std::string FStringSerial;
    int FCaracterInicioString = 0;
    rtl::TDateTime FUltimaLeituraBalanca;
    std::int16_t FTamanhoBuffer = 0;
    std::int16_t FFormaEnvioPeso = 0;
    std::int16_t FPosicaoInicioIndicadorPesagem = 0;
    std::int16_t FTamanhoIndicadorPesagem = 0;
    int QuantidadeVezesPesoVerificado = 0;
    int QuantidadeChecagemPeso = 0;
    double vSeqPesagemAnterior = 0;
};
