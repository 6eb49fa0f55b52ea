/*
 * Command-line front end. IsCommandLineInvocation decides from argv whether a command was given.
 * If so, RunCommandLine handles --help, --version and settings itself; for the five other commands
 * it checks the options each allows through parseArguments and hands the result to a run function.
 * When the window opens instead, ValidateWindowArguments checks the words. Each run function
 * validates its positional words, reads the catalogue, an INI source or the history through the
 * same loaders the window uses, prints escaped tab-separated lines to standard output and returns
 * the exit code its usage text gives. Only download builds a QCoreApplication.
 */
#include "cli/command_line.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_entry.h"
#include "catalogue/catalogue_helpers.h"
#include "catalogue/catalogue_lint.h"
#include "catalogue/catalogue_loader.h"
#include "catalogue/entry_search.h"
#include "catalogue/ini_document.h"
#include "catalogue/ini_file.h"
#include "cli/settings_command.h"
#include "cli/silent_view.h"
#include "cli/terminal_download.h"
#include "download/download_history.h"
#include "native_platform.h"  // runtime/linux or runtime/win, chosen by the build
#include "platform/file_system.h"
#include "platform/http_get.h"
#include "runtime/data_folder.h"
#include "runtime/deployment_settings.h"
#include "runtime/work_dir.h"
#include "storage/proxy_choice.h"
#include "storage/speed_limit.h"

namespace ovelin::cli {
namespace {

using catalogue::escapeBytes;

// settings is not listed here because RunCommandLine dispatches it before isCommand is asked.
constexpr std::string_view kCommands[] = {"list", "download", "query", "check", "history"};

constexpr const char* kUsage =
    "Usage: ovelin-store [--title TEXT] [--catalogue SRC]\n"
    "       ovelin-store COMMAND [OPTIONS]\n"
    "\n"
    "Without a command the window opens. --title sets the product title shown in the window,\n"
    "--catalogue the catalogue source (a web address or a local file).\n"
    "\n"
    "Commands (they run without a display):\n"
    "  list      print the categories and entries of the catalogue, or search them\n"
    "  download  download entries by name\n"
    "  query     print what the INI reader reads from a file\n"
    "  check     lint a catalogue for authors\n"
    "  history   print the download history\n"
    "  settings  print or change the settings (speed limit, connections, proxy, ...)\n"
    "\n"
    "  --help              this text; COMMAND --help describes a command\n"
    "  --version           print the version\n";

constexpr const char* kListUsage =
    "Usage: ovelin-store list [--search WORDS] [--catalogue SRC]\n"
    "\n"
    "Loads the catalogue as the window does and prints every category as \"[name]\", followed\n"
    "by its entries, one line each with tab-separated fields: name, tile kind (4 downloadable,\n"
    "3 information), Time, Bit, describe. A category without entries prints \"当前列表没有内容\".\n"
    "  --search WORDS  print only the entries, of every category, whose name or description\n"
    "                  holds each of the words (letter case and full or half width ignored), as\n"
    "                  the window's search box finds them: one line each, the category first,\n"
    "                  then the fields above; \"没有找到匹配的软件\" when none does\n"
    "When the service is not available the window's status text goes to standard error.\n"
    "Exit codes: 0 listed, 2 not available or bad command line.\n";

constexpr const char* kDownloadUsage =
    "Usage: ovelin-store download NAME... [--dir DIR] [--run | --run-unchecked] [--speed-limit LIMIT]\n"
    "                             [--proxy PROXY] [--catalogue SRC]\n"
    "       ovelin-store download --resume [--run | --run-unchecked] [--speed-limit LIMIT] [--proxy PROXY]\n"
    "                             [--catalogue SRC]\n"
    "\n"
    "Downloads the named entries one after another with aria2, exactly as the window does.\n"
    "  --resume    continue every unfinished download (paused, cancelled or interrupted, in the\n"
    "              window or here), each in the folder where its partial lies; an entry no longer\n"
    "              in the catalogue fails with a message, the others go on\n"
    "  --dir DIR   download into DIR for this run (the saved download folder is not changed)\n"
    "  --run       start each downloaded file (\"下载后运行软件\") whose catalogue checksum\n"
    "              passed (and, on Windows, a program whose signature is valid); any other is\n"
    "              not started, with a line that says why, and the command exits 1\n"
    "  --run-unchecked\n"
    "              start each downloaded file, also those --run leaves alone\n"
    "  --speed-limit LIMIT  at most LIMIT bytes a second for this run (500K, 2M; 0: none)\n"
    "  --proxy PROXY        none, system or http://[user@]host:port for this run\n"
    "The other settings (see ovelin-store settings) apply as in the window.\n"
    "Progress goes to standard error; the window's messages are printed as text. An entry\n"
    "without a download address is skipped in a batch, with one line on standard error.\n"
    "Exit codes: 0 every entry downloaded, 1 some download failed, 2 bad command line or an\n"
    "unknown entry name.\n";

constexpr const char* kQueryUsage =
    "Usage: ovelin-store query SRC SECTION KEY\n"
    "       ovelin-store query SRC --sections\n"
    "       ovelin-store query SRC --section SECTION\n"
    "\n"
    "Prints what the program's INI reader returns from SRC (a file, or a web address fetched as\n"
    "the catalogue is): one value; the section names in file order; or the lines of one section\n"
    "as the reader reads them, before they are split at \"=\". Bytes below 0x20, 0x7F and the\n"
    "backslash are printed as C escapes (\\t, \\r, \\n, \\\\, \\xHH); bytes that are neither UTF-8\n"
    "nor GBK are read as U+FFFD, as the window reads them.\n"
    "Exit codes: 0 found (an empty value prints an empty line), 1 no such section or key (said\n"
    "on standard error), 2 bad command line or SRC could not be read.\n";

constexpr const char* kCheckUsage =
    "Usage: ovelin-store check [SRC | --catalogue SRC]\n"
    "\n"
    "Lints the catalogue SRC (a web address or a file; without it the catalogue source the\n"
    "window would use) and prints one finding per line as \"[section] key: problem\". Warnings\n"
    "(a catalogue in maintenance or withdrawn) and notes (a GBK file, a category left empty, an\n"
    "empty File) say so: \"[section] key: warning: ...\", \"[section] key: note: ...\".\n"
    "Exit codes: 0 no findings or only notes, 1 problems or warnings, 2 bad command line or SRC\n"
    "could not be read.\n";

constexpr const char* kHistoryUsage =
    "Usage: ovelin-store history\n"
    "\n"
    "Prints the download history ($XDG_DATA_HOME/ovelin-store/history.jsonl, by default below\n"
    "~/.local/share), oldest first, one download a line with tab-separated fields: time (UTC),\n"
    "outcome (finished, failed, cancelled), entry, address, file, size in bytes (empty when\n"
    "unknown), checksum (passed, failed, none), cause. Bytes below 0x20, 0x7F and the backslash are\n"
    "printed as C escapes, as query does. A history that cannot be read completely is kept aside\n"
    "(named on standard error) and a new one started with the records that could be read.\n"
    "Exit codes: 0 printed, 2 bad command line or no data folder.\n";

// Every command-line error goes to standard error with the program prefix and yields exit code 2,
// which callers return directly.
int usageError(const std::string& message) {
    std::cerr << "ovelin-store: " << message << " (see ovelin-store --help)\n";
    return 2;
}

bool isCommand(std::string_view word) {
    for (std::string_view c : kCommands) {
        if (c == word) return true;
    }
    return false;
}

// Options shared by the commands, and the positional words left over.
struct Arguments {
    // The positional words, kept in the order they were typed.
    std::vector<std::string> words;
    std::optional<std::string> catalogue;
    std::optional<std::string> dir;
    std::optional<std::string> section;
    std::optional<std::string> search;
    std::optional<std::string> speedLimit;
    std::optional<std::string> proxy;
    bool sections = false;
    // --run-unchecked sets this flag too, so run alone means starting only the files whose checks
    // passed.
    bool run = false;
    bool runUnchecked = false;
    bool resume = false;
    bool help = false;
};

// Parses the words after the command; `allowed` lists the options this command takes.
std::optional<Arguments> parseArguments(int argc, char** argv, const std::set<std::string_view>& allowed,
                                        std::string& error) {
    Arguments args;
    // Starts at 2 because argv[1] is the command itself.
    for (int i = 2; i < argc; ++i) {
        const std::string_view word = argv[i];
        // Takes the next word whatever it looks like, so "--dir --run" makes "--run" the folder
        // and does not set run.
        auto value = [&](std::optional<std::string>& into) {
            if (i + 1 >= argc) {
                error = "option " + std::string(word) + " needs a value";
                return false;
            }
            into = argv[++i];
            return true;
        };
        // --help is accepted by every command whatever `allowed` holds, and parsing continues
        // after it, so an unknown option that follows it is still an error.
        if (word == "--help" || word == "-h") {
            args.help = true;
        } else if (word.starts_with("--") && !allowed.contains(word)) {
            error = "unknown option " + std::string(word);
            return std::nullopt;
        } else if (word == "--catalogue") {
            if (!value(args.catalogue)) return std::nullopt;
        } else if (word == "--dir") {
            if (!value(args.dir)) return std::nullopt;
        } else if (word == "--section") {
            if (!value(args.section)) return std::nullopt;
        } else if (word == "--search") {
            if (!value(args.search)) return std::nullopt;
        } else if (word == "--speed-limit") {
            if (!value(args.speedLimit)) return std::nullopt;
        } else if (word == "--proxy") {
            if (!value(args.proxy)) return std::nullopt;
        } else if (word == "--sections") {
            args.sections = true;
        } else if (word == "--run") {
            args.run = true;
        } else if (word == "--run-unchecked") {
            args.run = true;
            args.runUnchecked = true;
        } else if (word == "--resume") {
            args.resume = true;
        } else {
            args.words.emplace_back(word);
        }
    }
    return args;
}

// The catalogue source as the window would settle it: --catalogue, else the deployment file.
std::string catalogueSource(const Arguments& args, const platform::SystemInfo& system) {
    // Configuration folders come from the program directory and the platform's bases;
    // deployment.ini is located among them, --catalogue replaces its catalogue value, and
    // SettleCatalogueSource gives the final source, which runCheck treats as unset when it is
    // empty.
    const std::vector<std::string> folders =
        runtime::ConfigFolders(system.programDirectory(), runtime::native::ConfigBases());
    runtime::DeploymentSupply supply =
        runtime::ReadDeploymentFile(runtime::LocateConfigFile(folders, "deployment.ini"));
    if (args.catalogue) supply.catalogue = args.catalogue;
    return runtime::SettleCatalogueSource(supply.catalogue, folders);
}

int runList(const Arguments& args) {
    // Words after --search's value search too, so that `list --search win 10` needs no quotes.
    std::string typed = args.search.value_or("");
    // The search text is built before the words are validated; for example "list --search win 10"
    // gives "win 10".
    for (const std::string& word : args.words) typed += " " + word;
    const catalogue::EntrySearch search(typed);
    // Without --search, any leftover word is an error, since list takes no names.
    if (!args.search && !args.words.empty()) return usageError("list takes no names: " + args.words.front());
    // Catches a --search value that holds no word, such as an empty or all-blank one.
    if (args.search && search.empty()) return usageError("--search needs a word");
    runtime::native::SystemInfo system;
    runtime::native::FileSystem fileSystem;
    runtime::native::HttpClient http;
    SilentView view;
    const std::string source = catalogueSource(args, system);
    catalogue::IniFile ini;
    // The work folder as the window prepares it (private), without the aria2 copy: list runs
    // no download.
    const std::string workDir = runtime::PrepareWorkDir(system, fileSystem, "");
    // No download folder is settled and no picture is fetched: list prints text only.
    catalogue::CatalogueLoader loader(
        workDir, http, {}, [&] { return source; }, [] { return 1; }, view, ini);
    const std::optional<catalogue::LoadResult> loaded = LoadForCommand(loader);
    // An unavailable service yields exit code 2; the usage text says the window's status text has
    // gone to standard error by then.
    if (!loaded) return 2;
    const catalogue::LoadResult& result = *loaded;
    // The loaded copy of the catalogue, which fields re-reads for names the reader would trim.
    const std::string copy = loader.copyPath().string();
    // The fields are read by the name as the reader takes names (blanks around it ignored); the
    // tile kind by the name as it stands.
    const auto fields = [&](const catalogue::CatalogueEntry& entry) {
        // A name that trimming leaves unchanged reuses the tile's own fields without another read;
        // " Foo", for example, is read again from the copy.
        return catalogue::IniFile::trimName(entry.name) == entry.name
                   ? entry
                   : catalogue::ReadCatalogueEntry(ini, copy, entry.name);
    };
    if (args.search) {
        bool found = false;
        // Categories are searched in turn, so matches are printed grouped in category order.
        // Matching uses the fields that were read, not the tile's own.
        for (const std::string& category : result.categories) {
            loader.forEachEntry(category, [&](const catalogue::CatalogueEntry& tile) {
                const catalogue::CatalogueEntry entry = fields(tile);
                if (!search.matches(entry)) return;
                found = true;
                std::cout << escapeBytes(category) << '\t' << escapeBytes(tile.name) << '\t'
                          << tile.tileKind() << '\t' << escapeBytes(entry.time) << '\t'
                          << escapeBytes(entry.size) << '\t' << escapeBytes(entry.describe) << "\n";
            });
        }
        // A search without matches still exits 0, after printing the no-match text.
        if (!found) std::cout << catalogue::kNoMatchText << "\n";
        return 0;
    }
    for (const std::string& category : result.categories) {
        // Every text from the catalogue goes through escapeBytes, so that a tab or line break
        // inside a value cannot break the tab-separated lines.
        std::cout << "[" << escapeBytes(category) << "]\n";
        bool empty = true;
        loader.forEachEntry(category, [&](const catalogue::CatalogueEntry& tile) {
            empty = false;
            const catalogue::CatalogueEntry entry = fields(tile);
            std::cout << escapeBytes(tile.name) << '\t' << tile.tileKind() << '\t' << escapeBytes(entry.time)
                      << '\t' << escapeBytes(entry.size) << '\t' << escapeBytes(entry.describe) << "\n";
        });
        // A category whose forEachEntry callback never ran prints the empty-list text under its
        // heading.
        if (empty) std::cout << catalogue::kEmptyText << "\n";
    }
    return 0;
}

// The bytes of a catalogue source named on the command line: a file, or a web address fetched
// as the window fetches its catalogue. Nothing when it cannot be read.
std::optional<std::string> readSource(const std::string& source) {
    std::error_code ec;
    // The error_code overload keeps a failing status check from throwing. A source that is not a
    // regular file is fetched only when it contains "://".
    if (std::filesystem::is_regular_file(source, ec)) return platform::ReadWholeFile(source);
    if (source.find("://") == std::string::npos) return std::nullopt;
    std::string bytes = platform::HttpGet(source);
    // An empty response counts as unreadable, so an empty remote file cannot be queried.
    if (bytes.empty()) return std::nullopt;
    return bytes;
}

// Section names are matched ignoring letter case, as the reader matches them.
bool hasSection(const catalogue::IniDocument& doc, std::string_view section) {
    const std::vector<std::string>& names = doc.sectionNames();
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& name) { return catalogue::equalsIgnoringCase(name, section); });
}

int missing(const std::string& what) {
    std::cerr << "ovelin-store: " << what << "\n";
    return 1;
}

int runQuery(const Arguments& args) {
    // The checks on the word count run before any source is read, so a malformed command line
    // never fetches. For example, "query cat.ini --section Foo" leaves one word and passes, while
    // "query cat.ini --sections extra" fails.
    if (args.words.empty()) return usageError("query needs a FILE");
    const std::string& file = args.words[0];
    if (args.sections && (args.words.size() != 1 || args.section)) return usageError("--sections takes only FILE");
    if (args.section && args.words.size() != 1) return usageError("--section takes only FILE and SECTION");
    if (!args.sections && !args.section && args.words.size() != 3) return usageError("query needs FILE SECTION KEY");
    const std::optional<std::string> bytes = readSource(file);
    if (!bytes) return usageError("cannot read " + file);
    const catalogue::IniDocument doc = catalogue::IniDocument::parse(*bytes);
    if (args.sections) {
        for (const std::string& name : doc.sectionNames()) std::cout << escapeBytes(name) << "\n";
        return 0;
    }
    // The section name is trimmed as lookups take names, so an all-blank name becomes empty and is
    // reported as missing.
    const std::string_view section = catalogue::IniFile::trimName(args.section ? *args.section : args.words[1]);
    if (section.empty() || !hasSection(doc, section)) {
        return missing("no section [" + escapeBytes(section) + "] in " + file);
    }
    if (args.section) {
        for (const std::string& line : doc.sectionLines(section)) std::cout << escapeBytes(line) << "\n";
        return 0;
    }
    const std::string_view key = catalogue::IniFile::trimName(args.words[2]);
    bool found = false;
    // Key presence is found by scanning the section, so a key that exists with an empty value
    // prints an empty line with exit code 0, while a missing key gives exit code 1, as the usage
    // text promises.
    doc.forEachValue(section, [&](std::string_view name, std::string_view) {
        found = found || catalogue::equalsIgnoringCase(name, key);
    });
    if (key.empty() || !found) {
        return missing("no key " + escapeBytes(args.words[2]) + " in [" + escapeBytes(section) + "] of " + file);
    }
    std::cout << escapeBytes(doc.value(section, key)) << "\n";
    return 0;
}

int runCheck(const Arguments& args) {
    // SRC may be given positionally or through --catalogue, but not both.
    if (args.words.size() > 1) return usageError("check takes one SRC: " + args.words[1]);
    if (!args.words.empty() && args.catalogue) return usageError("check takes either SRC or --catalogue SRC");
    std::string source;
    if (!args.words.empty()) {
        source = args.words[0];
    } else {
        runtime::native::SystemInfo system;
        // Without a positional SRC, the source is settled as the window would settle it, which
        // still honours --catalogue.
        source = catalogueSource(args, system);
        if (source.empty()) return usageError("no catalogue source is set");
    }
    const std::optional<std::string> bytes = readSource(source);
    if (!bytes) return usageError("cannot read " + source);
    const std::vector<catalogue::LintFinding> findings = catalogue::LintCatalogue(*bytes);
    for (const catalogue::LintFinding& finding : findings)
        std::cout << catalogue::FormatFinding(finding) << "\n";
    // FailsCheck decides the exit code; by the usage text, notes alone leave it at 0.
    return catalogue::FailsCheck(findings) ? 1 : 0;
}

int runHistory(const Arguments& args) {
    if (!args.words.empty()) return usageError("history takes no arguments: " + args.words.front());
    // The path is derived from the platform's default data folder; it is empty when no such folder
    // can be found.
    const std::string path =
        runtime::HistoryFilePath(runtime::native::DefaultDataFolder(), runtime::native::kSeparator);
    if (path.empty())
        return usageError("no data folder for the history (XDG_DATA_HOME or HOME; on Windows LOCALAPPDATA)");
    runtime::native::FileSystem fileSystem;
    download::DownloadHistory history(fileSystem, path);
    // A history that opens with a problem is still printed: the records that could be read follow
    // the message on standard error.
    const download::StateFileProblem problem = history.open();
    if (problem) {
        std::cerr << "ovelin-store: the download history " << path << " could not be read completely";
        if (!problem.keptAside.empty()) std::cerr << "; it was kept as " << problem.keptAside;
        std::cerr << "\n";
    }
    for (const download::HistoryRecord& record : history.records()) {
        std::cout << escapeBytes(record.time) << '\t' << download::OutcomeName(record.outcome) << '\t'
                  << escapeBytes(record.entryName) << '\t' << escapeBytes(record.address) << '\t'
                  << escapeBytes(record.filePath) << '\t'
                  << (record.size ? std::to_string(*record.size) : std::string()) << '\t'
                  << download::ChecksumName(record.checksum) << '\t' << escapeBytes(record.cause) << "\n";
    }
    return 0;
}

int runDownload(int argc, char** argv, const Arguments& args) {
    // --resume works on the unfinished jobs themselves, so it refuses names and --dir; without
    // --resume at least one name is required.
    if (args.resume && !args.words.empty()) return usageError("download --resume takes no NAME");
    if (args.resume && args.dir)
        return usageError("download --resume continues each job in its own folder; no --dir");
    if (args.words.empty() && !args.resume) return usageError("download needs at least one NAME");
    runtime::native::SystemInfo system;
    DownloadCommand command;
    command.resume = args.resume;
    command.names = args.words;
    command.catalogueSource = catalogueSource(args, system);
    command.dirOverride = args.dir;
    command.runAfterDownload = args.run;
    command.runUnchecked = args.runUnchecked;
    if (args.speedLimit) {
        command.speedLimit = storage::ParseSpeedLimit(*args.speedLimit);
        // A value that ParseSpeedLimit or ParseProxyChoice rejects stops the command before
        // anything starts, and the message lists the accepted forms.
        if (!command.speedLimit)
            return usageError("bad --speed-limit \"" + escapeBytes(*args.speedLimit) + "\"; it takes " +
                              std::string(storage::kSpeedLimitValues));
    }
    if (args.proxy) {
        command.proxy = storage::ParseProxyChoice(*args.proxy);
        if (!command.proxy)
            return usageError("bad --proxy \"" + escapeBytes(*args.proxy) + "\"; it takes " +
                              std::string(storage::kProxyValues));
    }
    // Created only after every check has passed. argc is this function's parameter, which outlives
    // app, as Qt requires of the argc reference it keeps.
    QCoreApplication app(argc, argv);
    return RunDownloadCommand(command, system);
}

// Qt's own single-dash options that take the next argument as their value (QGuiApplication,
// QApplication and the X11 platform); "-option=value" forms carry it themselves.
constexpr std::string_view kQtOptionsWithValue[] = {"-platform",
                                                    "-platformpluginpath",
                                                    "-platformtheme",
                                                    "-plugin",
                                                    "-qwindowgeometry",
                                                    "-geometry",
                                                    "-qwindowicon",
                                                    "-icon",
                                                    "-qwindowtitle",
                                                    "-title",
                                                    "-session",
                                                    "-display",
                                                    "-name",
                                                    "-style",
                                                    "-stylesheet",
                                                    "-visual"};

// Only exact matches count, so "-platform=xcb" is not listed and does not consume the next word.
bool qtTakesValue(std::string_view option) {
    for (std::string_view known : kQtOptionsWithValue) {
        if (known == option) return true;
    }
    return false;
}

}  // namespace

// Checks the words given when the window opens. --title and --catalogue consume the following
// word, their "=" forms pass, any other "--" option is refused, single-dash words are treated as
// Qt options (the listed ones consume the following word), and a bare "-" or any other word is
// refused. For example, "-platform offscreen --title X" passes.
int ValidateWindowArguments(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view word = argv[i];
        if (word == "--title" || word == "--catalogue") {
            if (i + 1 >= argc) return usageError("option " + std::string(word) + " needs a value");
            ++i;
        } else if (word.starts_with("--title=") || word.starts_with("--catalogue=")) {
            continue;
        } else if (word.starts_with("--")) {
            return usageError("unknown option " + std::string(word));
        } else if (word.starts_with("-") && word.size() > 1) {
            if (qtTakesValue(word)) {
                if (i + 1 >= argc) return usageError("option " + std::string(word) + " needs a value");
                ++i;
            }
        } else {
            return usageError("unexpected argument \"" + std::string(word) + "\"");
        }
    }
    return 0;
}

bool IsCommandLineInvocation(int argc, char** argv) {
    if (argc < 2) return false;
    const std::string_view first = argv[1];
    // Anything that starts with "-" other than help and version opens the window, as does no
    // argument at all; a bare "-" also goes to the window path, where ValidateWindowArguments
    // refuses it.
    return first == "--help" || first == "-h" || first == "--version" || !first.starts_with("-");
}

int RunCommandLine(int argc, char** argv) {
    // Expects argc to be at least 2, as IsCommandLineInvocation requires before this is called.
    const std::string_view command = argv[1];
    if (command == "--help" || command == "-h") {
        std::cout << kUsage;
        return 0;
    }
    if (command == "--version") {
        std::cout << "ovelin-store " << OVELIN_VERSION << "\n";
        return 0;
    }
    // settings receives the remaining words as they are, without parseArguments.
    if (command == "settings") return RunSettingsCommand(std::vector<std::string>(argv + 2, argv + argc));
    if (!isCommand(command)) return usageError("unknown command " + std::string(command));

    std::set<std::string_view> allowed;
    const char* usage = kUsage;
    if (command == "list") {
        allowed = {"--catalogue", "--search"};
        usage = kListUsage;
    } else if (command == "download") {
        allowed = {"--catalogue", "--dir", "--run", "--run-unchecked", "--resume", "--speed-limit", "--proxy"};
        usage = kDownloadUsage;
    } else if (command == "query") {
        allowed = {"--sections", "--section"};
        usage = kQueryUsage;
    } else if (command == "history") {
        usage = kHistoryUsage;
    } else {
        allowed = {"--catalogue"};
        usage = kCheckUsage;
    }
    std::string error;
    const std::optional<Arguments> args = parseArguments(argc, argv, allowed, error);
    if (!args) return usageError(error);
    if (args->help) {
        std::cout << usage;
        return 0;
    }
    if (command == "list") return runList(*args);
    if (command == "query") return runQuery(*args);
    if (command == "check") return runCheck(*args);
    if (command == "history") return runHistory(*args);
    // Every other command has returned by this point, so only download remains.
    return runDownload(argc, argv, *args);
}

}  // namespace ovelin::cli
