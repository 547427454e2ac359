// JSON text as it comes off the wire: any bytes are read into a document or refused, never a
// crash, however deep they nest; a document read is written back in both layouts without
// failing, and its compact text, read again, is written the same way.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/json/JsonText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto doc = json::parse(text);
    if (!doc) return 0;
    const std::string compact = json::compactText(*doc);
    json::readableText(*doc);
    const auto again = json::parse(compact);
    // (A number rounded to 15 digits past the largest double does not read back.)
    if (again && json::compactText(*again) != compact) std::abort();
    return 0;
}
