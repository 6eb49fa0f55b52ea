#include "platform/win/registry_settings_store.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "platform/win/wide_text.h"

namespace ovelin::platform {

namespace {

struct Key {
    HKEY h = nullptr;
    ~Key() {
        if (h != nullptr) ::RegCloseKey(h);
    }
};

bool runsUnderWow64() {
    BOOL wow64 = FALSE;
    return ::IsWow64Process(::GetCurrentProcess(), &wow64) && wow64;
}

// File-system redirection off for the thread while a 32-bit build under WOW64 touches the
// registry, restored afterwards. A 64-bit build has no redirection to turn off (the call fails
// there), so it proceeds as it is.
class RedirectionOff {
  public:
    RedirectionOff() {
        if (runsUnderWow64()) m_ok = ::Wow64DisableWow64FsRedirection(&m_saved) != 0, m_turnedOff = m_ok;
    }
    ~RedirectionOff() {
        if (m_turnedOff) ::Wow64RevertWow64FsRedirection(m_saved);
    }
    RedirectionOff(const RedirectionOff&) = delete;
    RedirectionOff& operator=(const RedirectionOff&) = delete;
    bool ok() const { return m_ok; }

  private:
    void* m_saved = nullptr;
    bool m_ok = true;
    bool m_turnedOff = false;
};

// Reflection off for the key while its value is read or set (older 64-bit Windows copied keys
// between the views; later ones ignore the request).
class ReflectionOff {
  public:
    explicit ReflectionOff(HKEY key, bool wanted) : m_key(wanted ? key : nullptr) {
        if (m_key != nullptr) ::RegDisableReflectionKey(m_key);
    }
    ~ReflectionOff() {
        if (m_key != nullptr) ::RegEnableReflectionKey(m_key);
    }
    ReflectionOff(const ReflectionOff&) = delete;
    ReflectionOff& operator=(const ReflectionOff&) = delete;

  private:
    HKEY m_key;
};

std::string bytesOf(DWORD type, const std::vector<BYTE>& data) {
    if (type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ) {
        std::wstring wide(data.size() / sizeof(wchar_t), L'\0');
        if (!wide.empty()) std::memcpy(wide.data(), data.data(), wide.size() * sizeof(wchar_t));
        // A string's own terminator is no part of its text.
        if (type != REG_MULTI_SZ && !wide.empty() && wide.back() == L'\0') wide.pop_back();
        // Zero units are kept: the reader decides where the text ends.
        std::string text;
        std::size_t start = 0;
        while (start <= wide.size()) {
            const std::size_t zero = wide.find(L'\0', start);
            const std::size_t end = zero == std::wstring::npos ? wide.size() : zero;
            text += win::Narrow(std::wstring_view(wide).substr(start, end - start));
            if (zero == std::wstring::npos) break;
            text += '\0';
            start = zero + 1;
        }
        return text;
    }
    return std::string(data.begin(), data.end());
}

}  // namespace

RegistrySettingsStore::RegistrySettingsStore(View view) : m_view(view) {}

bool RegistrySettingsStore::isNative64Bit() {
    SYSTEM_INFO info{};
    ::GetNativeSystemInfo(&info);
    return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
           info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64;
}

unsigned long RegistrySettingsStore::viewFlag() const {
    if (m_view == View::Registry32) return KEY_WOW64_32KEY;
    return isNative64Bit() ? KEY_WOW64_64KEY : 0;
}

std::optional<std::string> RegistrySettingsStore::read(std::string_view keyPath,
                                                       std::string_view valueName) const {
    if (keyPath.find('\0') != std::string_view::npos || valueName.find('\0') != std::string_view::npos)
        return std::nullopt;
    const unsigned long view = viewFlag();
    RedirectionOff redirection;
    if (!redirection.ok()) return std::nullopt;
    Key key;
    const REGSAM access = view != 0 ? KEY_QUERY_VALUE | view : KEY_READ;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, win::Widen(keyPath).c_str(), 0, access, &key.h) != ERROR_SUCCESS)
        return std::nullopt;
    ReflectionOff reflection(key.h, view == KEY_WOW64_64KEY);
    const std::wstring name = win::Widen(valueName);
    // The size is asked first; a value that grows in between is asked again.
    for (int attempt = 0; attempt < 4; ++attempt) {
        DWORD type = REG_NONE;
        DWORD size = 0;
        LSTATUS status = ::RegQueryValueExW(key.h, name.c_str(), nullptr, &type, nullptr, &size);
        if (status != ERROR_SUCCESS) return std::nullopt;
        std::vector<BYTE> data(size);
        status = ::RegQueryValueExW(key.h, name.c_str(), nullptr, &type, data.empty() ? nullptr : data.data(),
                                    &size);
        if (status == ERROR_MORE_DATA) continue;
        if (status != ERROR_SUCCESS) return std::nullopt;
        data.resize(size);
        return bytesOf(type, data);
    }
    return std::nullopt;
}

bool RegistrySettingsStore::write(std::string_view keyPath, std::string_view valueName,
                                  std::string_view data) {
    if (keyPath.find('\0') != std::string_view::npos || valueName.find('\0') != std::string_view::npos)
        return false;
    const unsigned long view = viewFlag();
    RedirectionOff redirection;
    if (!redirection.ok()) return false;
    const REGSAM access = KEY_READ | KEY_WRITE | view;
    Key key;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, win::Widen(keyPath).c_str(), 0, nullptr,
                          REG_OPTION_NON_VOLATILE, access, nullptr, &key.h, nullptr) != ERROR_SUCCESS)
        return false;
    ReflectionOff reflection(key.h, view == KEY_WOW64_64KEY);
    // The system counts a terminating zero that follows the data in memory as part of a string
    // value; a unit that is no zero there keeps the value exactly the text.
    std::wstring text = win::Widen(data);
    const auto size = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    text.push_back(L'\x1');
    return ::RegSetValueExW(key.h, win::Widen(valueName).c_str(), 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(text.data()), size) == ERROR_SUCCESS;
}

}  // namespace ovelin::platform
