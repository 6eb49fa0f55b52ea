#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ovelin::catalogue {
class IniFile;
}

namespace ovelin::app {

// What a deployment supplied for the product title and the catalogue source; nothing where
// it supplied nothing (the built-in value then stays).
//
// Two places supply them, the later winning:
//  - "deployment.ini" beside the program, section [Deployment], keys "Title" and "Catalogue"
//    (a key that is present counts as supplied, even when its value is empty);
//  - the command-line options "--title TEXT" and "--catalogue SRC" (or "--title=TEXT").
struct DeploymentSupply {
    std::optional<std::string> title;
    std::optional<std::string> catalogue;
};

// "https://" + the build's catalogue host + "/VekKwu/Softv2.html".
std::string BuiltInCatalogueSource();

// Reads the deployment file; a missing file supplies nothing.
DeploymentSupply ReadDeploymentFile(const std::string& file);
// Applies the command-line options over `base`. Unknown arguments are left alone.
DeploymentSupply ApplyDeploymentOptions(DeploymentSupply base, int argc, const char* const* argv);

// Not supplied: "Ovelin软件商店". Supplied and blank after trimming spaces: "软件商店".
// Otherwise the supplied title without its outer spaces.
std::string SettleProductTitle(const std::optional<std::string>& supplied);
// Not supplied: the built-in address. Supplied and blank after trimming spaces:
// `programDirectory` + "/Soft.html" when that file exists, else empty. Otherwise the
// supplied source without its outer spaces.
std::string SettleCatalogueSource(const std::optional<std::string>& supplied,
                                  const std::string& programDirectory);

// The view mode by the first character of "UIType": "1" gives 1, "2" gives 2, anything else 1.
int DownloadModeFromUiType(std::string_view uiType);
// Reads [Config] UIType of the settings file ("config.ini" beside the program).
int ReadDownloadMode(catalogue::IniFile& ini, const std::string& configFile);

}  // namespace ovelin::app
