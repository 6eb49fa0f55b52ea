#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovelin::catalogue {
class IniFile;
}

namespace ovelin::runtime {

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

// The folders where the files "beside the program" (deployment.ini, config.ini, Soft.html) are
// looked for, in order: the program's folder, then ovelin-store under each of `configBases`, the
// platform's configuration folders from the user's to the system's (native::ConfigBases: on Linux
// $XDG_CONFIG_HOME, then each folder of $XDG_CONFIG_DIRS; none on Windows). An installed program
// in /usr/bin is configured through the later ones. Empty bases are skipped.
std::vector<std::string> ConfigFolders(const std::string& programDirectory,
                                       const std::vector<std::string>& configBases);
// The first of `folders` that holds a file `name`; without one, the file in the first folder
// (so that messages and defaults still name the program's folder).
std::string LocateConfigFile(const std::vector<std::string>& folders, std::string_view name);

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
// As above, with "Soft.html" looked for in the configuration folders (LocateConfigFile).
std::string SettleCatalogueSource(const std::optional<std::string>& supplied,
                                  const std::vector<std::string>& configFolders);

// The view mode by the first character of "UIType": "1" gives 1, "2" gives 2, anything else 1.
int DownloadModeFromUiType(std::string_view uiType);
// Reads [Config] UIType of the settings file ("config.ini" beside the program).
int ReadDownloadMode(catalogue::IniFile& ini, const std::string& configFile);

}  // namespace ovelin::runtime
