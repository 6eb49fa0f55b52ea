#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/settings_store.h"

namespace ovelin::platform {

// Settings held in memory; key paths and value names compared without regard to ASCII case.
class MemorySettingsStore : public SettingsStore {
  public:
    std::optional<std::string> read(std::string_view keyPath, std::string_view valueName) const override;
    bool write(std::string_view keyPath, std::string_view valueName, std::string_view data) override;

    // While false, every write fails and stores nothing (a store the user may not change).
    void setWritable(bool writable) { m_writable = writable; }
    std::size_t writeCount() const { return m_writeCount; }

  private:
    std::map<std::pair<std::string, std::string>, std::string> m_values;
    bool m_writable = true;
    std::size_t m_writeCount = 0;
};

}  // namespace ovelin::platform
