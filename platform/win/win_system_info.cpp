/*
 * Reads facts about the running Windows system: whether the machine is 64-bit, cmd.exe's file
 * version or the kernel's own version, the program's folder, the Windows and Temp folders, and two
 * CurrentVersion registry values. Helpers in the unnamed namespace fetch the system folder, trim
 * trailing separators, read registry text and look up system exports at run time, so the program
 * still loads where a call is absent. No method keeps state between calls, and the string methods
 * answer empty when the system gives nothing usable.
 */
#include "platform/win/win_system_info.h"

#include <windows.h>

#include <vector>

#include "platform/registry.h"
#include "platform/win/registry_settings_store.h"
#include "platform/win/wide_text.h"

namespace ovelin::platform {

namespace {

std::string systemDirectory() {
    wchar_t buffer[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(buffer, MAX_PATH);
    // A result of MAX_PATH or more is the size the buffer would have needed, so a cut-off path is
    // never returned.
    if (length == 0 || length >= MAX_PATH) return {};
    return win::Narrow(std::wstring_view(buffer, length));
}

std::string withoutTrailingSeparator(std::string path) {
    while (path.size() > 3 && (path.back() == '\\' || path.back() == '/')) path.pop_back();
    return path;
}

// The value as the Windows 7 RTM test reads it: the 64-bit view, text up to its first zero.
std::string currentVersionValue(std::string_view name) {
    const RegistrySettingsStore registry;
    return ReadRegistryText(registry,
                            "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\" + std::string(name));
}

template <typename Function>
Function systemFunction(const wchar_t* module, const char* name) {
    // GetModuleHandleW finds only an already loaded module; a missing module or export yields
    // nullptr, which every caller tests before calling.
    const HMODULE handle = ::GetModuleHandleW(module);
    return handle != nullptr
               ? reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(handle, name)))
               : nullptr;
}

}  // namespace

bool WinSystemInfo::is64BitOs() const {
    using IsWow64Process2Function = BOOL(WINAPI*)(HANDLE, USHORT*, USHORT*);
    if (auto isWow64Process2 = systemFunction<IsWow64Process2Function>(L"kernel32.dll", "IsWow64Process2")) {
        USHORT process = 0, native = 0;
        // An UNKNOWN native machine is no answer, so the code falls through to
        // GetNativeSystemInfo.
        if (isWow64Process2(::GetCurrentProcess(), &process, &native) && native != IMAGE_FILE_MACHINE_UNKNOWN)
            return native == IMAGE_FILE_MACHINE_AMD64 || native == IMAGE_FILE_MACHINE_IA64;
    }
    SYSTEM_INFO info{};
    ::GetNativeSystemInfo(&info);
    return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ||
           info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_IA64;
}

std::string WinSystemInfo::fileVersion(const std::string& path) {
    const std::wstring file = win::FilePath(path);
    if (file.empty()) return {};
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(file.c_str(), &ignored);
    // Zero means the file has no version resource or could not be read.
    if (size == 0) return {};
    std::vector<unsigned char> data(size);
    if (!::GetFileVersionInfoW(file.c_str(), 0, size, data.data())) return {};
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root block "\\" holds the fixed info; its length and signature are checked before any
    // field is read.
    if (!::VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length) ||
        fixed == nullptr || length < sizeof(VS_FIXEDFILEINFO) || fixed->dwSignature != VS_FFI_SIGNATURE)
        return {};
    // Example: dwFileVersionMS 0x000A0000 and dwFileVersionLS 0x4A610001 give "10.0.19041.1".
    return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
           std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
           std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
           std::to_string(LOWORD(fixed->dwFileVersionLS));
}

std::string WinSystemInfo::commandInterpreterVersion() const {
    const std::string system = systemDirectory();
    if (!system.empty()) {
        std::string version = fileVersion(system + "\\cmd.exe");
        if (!version.empty()) return version;
    }
    // RtlGetVersion, unlike GetVersionEx, answers without a compatibility manifest's filter.
    using RtlGetVersionFunction = LONG(WINAPI*)(OSVERSIONINFOW*);
    auto rtlGetVersion = systemFunction<RtlGetVersionFunction>(L"ntdll.dll", "RtlGetVersion");
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    // RtlGetVersion returns an NTSTATUS; only 0 counts as success.
    if (rtlGetVersion == nullptr || rtlGetVersion(&info) != 0) return {};
    // Example: major 6, minor 1, build 7601 give "6.1.7601.0".
    return std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) + "." +
           std::to_string(info.dwBuildNumber) + ".0";
}

std::string WinSystemInfo::programDirectory() const {
    std::wstring buffer(MAX_PATH, L'\0');
    while (true) {
        // A cut-off name comes back with a length equal to the buffer size, so the buffer doubles
        // (260, 520, 1040 units) until the length is smaller.
        const DWORD length = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        buffer.resize(buffer.size() * 2);
    }
    const std::size_t cut = buffer.find_last_of(L"\\/");
    if (cut == std::wstring::npos) return {};
    // A cut at index 2 means the program sits in a drive root ("C:\app.exe"), so three units are
    // kept to give "C:\" rather than "C:".
    return withoutTrailingSeparator(win::Narrow(buffer.substr(0, cut == 2 ? 3 : cut)));
}

std::string WinSystemInfo::windowsDirectory() {
    wchar_t buffer[MAX_PATH];
    const UINT length = ::GetWindowsDirectoryW(buffer, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return {};
    return withoutTrailingSeparator(win::Narrow(std::wstring_view(buffer, length)));
}

std::string WinSystemInfo::workDirectory() const {
    const std::string windows = windowsDirectory();
    if (windows.empty()) return {};
    // The back is '\\' only for a root such as "C:\", giving "C:\Temp"; otherwise "C:\Windows"
    // gives "C:\Windows\Temp".
    return (windows.back() == '\\' ? windows : windows + "\\") + "Temp";
}

std::string WinSystemInfo::windowsCurrentVersion() const {
    return currentVersionValue("CurrentVersion");
}

std::string WinSystemInfo::windowsCurrentBuild() const {
    return currentVersionValue("CurrentBuild");
}

}  // namespace ovelin::platform
