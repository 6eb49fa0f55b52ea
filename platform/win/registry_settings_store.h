#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/settings_store.h"

namespace ovelin::platform {

// Settings in the registry, under HKEY_LOCAL_MACHINE (writing needs administrator rights, which
// the program's manifest asks for). Key paths and value names are UTF-8 inside the program and
// UTF-16 in the registry.
//
// Values are written as REG_SZ holding the text's UTF-16 units without a terminating zero (an
// empty text is a value of length 0), so other Windows programs read them as text. Reading gives
// any value's data: string types (REG_SZ, REG_EXPAND_SZ, REG_MULTI_SZ) as UTF-8, an odd last byte
// dropped; every other type (REG_DWORD, REG_BINARY, ...) as its raw bytes.
//
// The view: on 64-bit Windows the 64-bit view (KEY_WOW64_64KEY), so that 32-bit and 64-bit builds
// share the values; while a 32-bit build runs under WOW64, file-system redirection is turned off
// around each access and registry reflection off for the key, as older 64-bit Windows reflected
// keys between the views. On 32-bit Windows the one view there is.
class RegistrySettingsStore : public SettingsStore {
  public:
    enum class View {
        Automatic,  // as above
        Registry32  // the 32-bit view (KEY_WOW64_32KEY): what a 32-bit build reads without the flag
    };
    explicit RegistrySettingsStore(View view = View::Automatic);

    std::optional<std::string> read(std::string_view keyPath, std::string_view valueName) const override;
    bool write(std::string_view keyPath, std::string_view valueName, std::string_view data) override;

    // The native system is AMD64 or IA64 (GetNativeSystemInfo): the registry then has two views.
    static bool isNative64Bit();

  private:
    unsigned long viewFlag() const;
    View m_view;
};

}  // namespace ovelin::platform
