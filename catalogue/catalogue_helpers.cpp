#include "catalogue/catalogue_helpers.h"

#include <atomic>
#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <system_error>
#include <thread>

#include "platform/ascii_case.h"

namespace ovelin::catalogue {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\v' || c == '\r' || c == '\n';
}

}  // namespace

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (platform::AsciiUpper(a[i]) != platform::AsciiUpper(b[i])) return false;
    }
    return true;
}

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool IsBlank(std::string_view text) {
    constexpr std::string_view ideographicSpace = "\xE3\x80\x80";
    while (!text.empty()) {
        if (text.front() == ' ') {
            text.remove_prefix(1);
        } else if (text.starts_with(ideographicSpace)) {
            text.remove_prefix(ideographicSpace.size());
        } else {
            return false;
        }
    }
    return true;
}

std::string escapeBytes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        switch (c) {
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char hex[5];
                    std::snprintf(hex, sizeof hex, "\\x%02X", c);
                    out += hex;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

bool writeFileReplacing(const std::filesystem::path& path, std::string_view bytes) {
    // A name unique to this writer: two threads may replace the same file.
    static std::atomic<unsigned> counter{0};
    static const unsigned salt = std::random_device{}();  // and to this process
    // A short name, so that a long file name does not make the temporary one too long.
    const std::filesystem::path temp =
        path.parent_path() / (".part-" + std::to_string(salt) + "-" +
                              std::to_string(std::hash<std::thread::id>{}(std::this_thread::get_id())) + "-" +
                              std::to_string(counter++));
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(temp, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}

}  // namespace ovelin::catalogue
