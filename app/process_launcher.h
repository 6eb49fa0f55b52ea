#pragma once

#include <string>
#include <vector>

#include "download/launcher.h"

namespace ovelin::app {

// Starts downloaded files: programs directly (no shell), other files through the desktop's
// default application ("xdg-open"). Uses QtCore only.
class ProcessLauncher : public download::Launcher {
  public:
    bool isExecutable(const std::string& path) const override;
    bool startDetached(const std::string& program, const std::vector<std::string>& arguments) override;
    bool openWithDefaultApplication(const std::string& path) override;
};

}  // namespace ovelin::app
