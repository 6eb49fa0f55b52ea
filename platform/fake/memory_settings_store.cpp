#include "platform/fake/memory_settings_store.h"

#include "platform/ascii_case.h"

namespace ovelin::platform {

namespace {

std::string folded(std::string_view text) {
    return AsciiLower(text);
}

}  // namespace

std::optional<std::string> MemorySettingsStore::read(std::string_view keyPath,
                                                     std::string_view valueName) const {
    const auto found = m_values.find({folded(keyPath), folded(valueName)});
    if (found == m_values.end()) return std::nullopt;
    return found->second;
}

bool MemorySettingsStore::write(std::string_view keyPath, std::string_view valueName, std::string_view data) {
    if (!m_writable) return false;
    m_values[{folded(keyPath), folded(valueName)}] = std::string(data);
    ++m_writeCount;
    return true;
}

}  // namespace ovelin::platform
