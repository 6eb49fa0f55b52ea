// The INI reader and its lookups on any bytes: every list stays within the reader's buffer, every
// value within its limit, and every listed section and key can be looked up.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "catalogue/ini_document.h"

using ovelin::catalogue::IniDocument;

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// What a list takes in a buffer of zero-terminated entries.
std::size_t listBytes(const IniDocument& doc, const std::vector<std::string>& entries) {
    std::size_t bytes = 0;
    for (const std::string& e : entries) bytes += doc.textWidth(e) + 1;
    return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const IniDocument doc = IniDocument::parse(bytes);

    require(listBytes(doc, doc.sectionNames()) <= IniDocument::kListBuffer);
    std::size_t looked = 0;
    for (const std::string& section : doc.sectionNames()) {
        const std::vector<std::string> lines = doc.sectionLines(section);
        require(listBytes(doc, lines) <= IniDocument::kListBuffer);
        for (const std::string& line : lines) {
            if (++looked > 2000) return 0;  // enough for one input; keeps each run short
            const std::size_t equals = line.find('=');
            const std::string key = line.substr(0, equals);
            const std::string value = doc.value(section, key);
            require(doc.textWidth(value) <= IniDocument::kValueLimit);
            // Lookups are case-blind for ASCII letters.
            std::string upper = section;
            for (char& c : upper) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
            require(doc.value(upper, key) == value);
        }
    }
    doc.value("Config", "state");
    doc.value("", "");
    return 0;
}
