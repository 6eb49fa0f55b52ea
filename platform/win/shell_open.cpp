#include "platform/win/shell_open.h"

#include <windows.h>
// windows.h first: the shell's headers build on its types.
#include <objbase.h>
#include <shellapi.h>

#include "platform/win/wide_text.h"

namespace ovelin::platform::win {

unsigned long OpenWithShell(const std::string& path) {
    // Shell extensions that handle the request may be COM objects and want a single-threaded
    // apartment on the calling thread (the window thread has one already; then this only counts).
    const HRESULT com = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::wstring file = Widen(path);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // NOASYNC: done when the call returns (the command line may end right after it); FLAG_NO_UI:
    // a failure comes back as a code, never as a dialog of the shell's.
    info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = nullptr;  // the type's default action, as a double click
    info.lpFile = file.c_str();
    info.nShow = SW_SHOWNORMAL;
    const bool opened = ::ShellExecuteExW(&info) != FALSE;
    const DWORD error = opened ? ERROR_SUCCESS : ::GetLastError();
    if (SUCCEEDED(com)) ::CoUninitialize();
    if (opened) return ERROR_SUCCESS;
    // A refusal that left no code still is one.
    return error != ERROR_SUCCESS ? error : ERROR_GEN_FAILURE;
}

}  // namespace ovelin::platform::win
