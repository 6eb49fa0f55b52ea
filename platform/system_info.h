#pragma once

#include <string>

namespace ovelin::platform {

// Facts about the machine the program runs on. The rules that use them are written
// against Windows; each implementation answers with its own meaning of them.
class SystemInfo {
  public:
    virtual ~SystemInfo() = default;

    // The operating system is 64-bit.
    virtual bool is64BitOs() const = 0;
    // File version of the command interpreter, for example "10.0.19041.1" or "5.1.2600.0";
    // empty when it cannot be read. The "modern Windows" test looks at its first characters.
    virtual std::string commandInterpreterVersion() const = 0;
    // Directory of the running executable, without a trailing separator.
    virtual std::string programDirectory() const = 0;
    // The per-user work folder (catalogue copy, icon cache, aria2 copy), without a trailing separator.
    virtual std::string workDirectory() const = 0;
    // The two version values that identify the Windows release ("6.1" and "7600" for
    // Windows 7 RTM). Empty when the system has no such values.
    virtual std::string windowsCurrentVersion() const = 0;
    virtual std::string windowsCurrentBuild() const = 0;
};

}  // namespace ovelin::platform
