// ExtrairUltimoPacote on any bytes: the first two choose the delimiters. A result is a piece of
// the buffer that begins with the start character and ends with the first end after it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "weighing/Rotinas.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const char inicio = static_cast<char>(data[0]);
    const char fim = static_cast<char>(data[1]);
    const std::string_view buffer(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::string r = ExtrairUltimoPacote(inicio, fim, buffer);
    if (r.empty()) return 0;
    if (r.front() != inicio || r.back() != fim) __builtin_trap();
    if (buffer.find(r) == std::string_view::npos) __builtin_trap();
    if (r.size() > 1 && r.substr(0, r.size() - 1).find(fim) != std::string::npos && !(inicio == fim)) __builtin_trap();
    return 0;
}
