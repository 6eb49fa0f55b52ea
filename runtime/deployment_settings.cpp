/*
 * Settles the deployment's title, catalogue source and view mode. ReadDeploymentFile gives a base,
 * ApplyDeploymentOptions lays the command line over it, and the Settle functions turn each
 * optional into the string used. Config files are looked for in the folders ConfigFolders lists,
 * first match winning.
 */
#include "runtime/deployment_settings.h"

#include <filesystem>

#include "catalogue/ini_file.h"

namespace ovelin::runtime {

namespace {

// Trims only the space character, not tabs: "  a b " gives "a b", and all spaces gives empty.
std::string_view trimSpaces(std::string_view text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

// Folds only ASCII letters, so "title" matches "Title"; every other byte, UTF-8 included, must
// match exactly.
bool equalsFolded(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z') {
            x = static_cast<char>(x - 'a' + 'A');
        }
        if (y >= 'a' && y <= 'z') {
            y = static_cast<char>(y - 'a' + 'A');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

// A key counts as supplied when a line of the section names it, whatever its value.
std::optional<std::string> suppliedValue(catalogue::IniFile& ini, const std::string& file,
                                         std::string_view key) {
    // Lines without '=' are skipped; the name before '=' loses trailing spaces and tabs, but not
    // leading ones, before the case-folded compare.
    for (const std::string& line : ini.sectionLines(file, "Deployment")) {
        const auto equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        std::string_view name = std::string_view(line).substr(0, equals);
        while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) {
            name.remove_suffix(1);
        }
        if (equalsFolded(name, key)) {
            // Once a line names the key, its value is read even when empty, so the key still
            // counts as supplied.
            return ini.ReadIniValue(file, "Deployment", key);
        }
    }
    return std::nullopt;
}

}  // namespace

std::vector<std::string> ConfigFolders(const std::string& programDirectory,
                                       const std::vector<std::string>& configBases) {
    // The program's folder comes first, so a file beside the program wins over the configuration
    // folders.
    std::vector<std::string> folders{programDirectory};
    for (const std::string& base : configBases) {
        if (!base.empty()) {
            // A base "/home/u/.config" gives "/home/u/.config/ovelin-store".
            folders.push_back(base + "/ovelin-store");
        }
    }
    return folders;
}

std::string LocateConfigFile(const std::vector<std::string>& folders, std::string_view name) {
    for (const std::string& folder : folders) {
        const std::string file = folder + "/" + std::string(name);
        std::error_code error;
        // The error_code overload makes an unreadable folder count as holding no file instead of
        // throwing.
        if (std::filesystem::is_regular_file(file, error)) {
            return file;
        }
    }
    // With no folders at all this is "/" followed by the name.
    return (folders.empty() ? std::string() : folders.front()) + "/" + std::string(name);
}

std::string BuiltInCatalogueSource() {
    return std::string("https://") + OVELIN_CATALOGUE_HOST + "/VekKwu/Softv2.html";
}

DeploymentSupply ReadDeploymentFile(const std::string& file) {
    catalogue::IniFile ini;
    DeploymentSupply supply;
    supply.title = suppliedValue(ini, file, "Title");
    supply.catalogue = suppliedValue(ini, file, "Catalogue");
    return supply;
}

DeploymentSupply ApplyDeploymentOptions(DeploymentSupply base, int argc, const char* const* argv) {
    // Starts at 1 to skip the program name; a later option overwrites an earlier one.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        for (auto [option, target] : {std::pair{std::string_view("--title"), &base.title},
                                      std::pair{std::string_view("--catalogue"), &base.catalogue}}) {
            // The spaced form needs a following argument: "--title" as the last argument matches
            // neither form and is left alone.
            if (arg == option && i + 1 < argc) {
                *target = argv[++i];
                break;
            }
            // "--title=X" form; "--titles" does not match because the character after the option
            // must be '=', while "--title=" supplies an empty title.
            if (arg.size() > option.size() && arg.substr(0, option.size()) == option &&
                arg[option.size()] == '=') {
                *target = std::string(arg.substr(option.size() + 1));
                break;
            }
        }
    }
    return base;
}

std::string SettleProductTitle(const std::optional<std::string>& supplied) {
    if (!supplied) {
        return "Ovelin软件商店";
    }
    const std::string_view trimmed = trimSpaces(*supplied);
    return trimmed.empty() ? std::string("软件商店") : std::string(trimmed);
}

std::string SettleCatalogueSource(const std::optional<std::string>& supplied,
                                  const std::string& programDirectory) {
    return SettleCatalogueSource(supplied, std::vector<std::string>{programDirectory});
}

std::string SettleCatalogueSource(const std::optional<std::string>& supplied,
                                  const std::vector<std::string>& configFolders) {
    if (!supplied) {
        return BuiltInCatalogueSource();
    }
    const std::string_view trimmed = trimSpaces(*supplied);
    if (!trimmed.empty()) {
        return std::string(trimmed);
    }
    // LocateConfigFile names a path in the first folder even when no folder holds the file, so
    // existence is checked again here; missing gives empty.
    const std::string found = LocateConfigFile(configFolders, "Soft.html");
    std::error_code error;
    return std::filesystem::is_regular_file(found, error) ? found : std::string();
}

int DownloadModeFromUiType(std::string_view uiType) {
    // "20" gives 2, while "" and "3" give 1.
    if (!uiType.empty() && uiType.front() == '2') {
        return 2;
    }
    return 1;
}

int ReadDownloadMode(catalogue::IniFile& ini, const std::string& configFile) {
    return DownloadModeFromUiType(ini.ReadIniValue(configFile, "Config", "UIType"));
}

}  // namespace ovelin::runtime
