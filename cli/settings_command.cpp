/*
 * Implements the settings subcommand. A help word anywhere prints the usage; otherwise the
 * platform's settings store is opened behind a SettingsTable and UserSettings, and the command
 * lists every row, sets one key or resets one key. The result of a change goes through answer,
 * which maps it to an exit code, with refuse writing the one-line error for every code-2 case.
 */
#include "cli/settings_command.h"

#include <iostream>
#include <string_view>

#include "catalogue/catalogue_helpers.h"
#include "native_platform.h"  // runtime/linux or runtime/win, chosen by the build
#include "storage/settings_table.h"
#include "storage/user_settings.h"

namespace ovelin::cli {

// Printed to standard output by --help or -h. The exit codes it lists are the ones answer and
// refuse return.
const char* const kSettingsUsage =
    "Usage: ovelin-store settings\n"
    "       ovelin-store settings set KEY VALUE\n"
    "       ovelin-store settings reset KEY\n"
    "\n"
    "Without more words prints every setting, one a line with tab-separated fields: key, value,\n"
    "default. The window and the download command use them; the window's \"设置\" changes them too.\n"
    "  download-folder     where downloads go; chosen in the window (\"设置下载目录\")\n"
    "  speed-limit         bytes a second for all downloads together, e.g. 500K or 2M; 0: none\n"
    "  connections         connections to one server, 1 to 16\n"
    "  proxy               none (direct), system (the system's proxy settings) or\n"
    "                      http://[user@]host:port; a password is never part of it (the\n"
    "                      window's \"设置\" takes one for its run)\n"
    "  no-proxy            hosts reached directly all the same, e.g. localhost,.example.org\n"
    "  run-after-download  forget (\"下载后运行软件\" starts unticked), on or off (it keeps its tick)\n"
    "A stored value that cannot be used reads as the default; a line on standard error names it.\n"
    "Exit codes: 0 done, 1 the setting could not be stored, 2 bad command line, unknown key or a\n"
    "value outside the key's range.\n";

namespace {

// Each refusal ends with a pointer to the help and returns 2, the code for a bad command line.
int refuse(const std::string& message) {
    std::cerr << "ovelin-store: " << message << " (see ovelin-store settings --help)\n";
    return 2;
}

// Turns a set or reset result into the exit code: 0 for Done, 2 via refuse for an unknown key, bad
// value or read-only key, and 1 for NotStored.
int answer(storage::UserSettings::Change change, std::string_view key, std::string_view value) {
    using Change = storage::UserSettings::Change;
    switch (change) {
        case Change::Done:
            return 0;
        case Change::UnknownKey:
            return refuse("unknown setting " + std::string(key));
        case Change::BadValue:
            // The value is escaped so that a control byte in it cannot split the error line. The
            // message also names what the key accepts.
            return refuse("bad value \"" + catalogue::escapeBytes(value) + "\" for " + std::string(key) +
                          "; it takes " + std::string(storage::UserSettings::validValues(key)));
        // A key the table will not change from here; the message points to the window or to
        // download --dir instead.
        case Change::ReadOnly:
            return refuse(std::string(key) +
                          " is chosen in the window (设置下载目录) or with download --dir");
        // NotStored leaves the switch and falls to the shared message below, the only path that
        // returns 1.
        case Change::NotStored:
            break;
    }
    std::cerr << "ovelin-store: " << key << " could not be stored\n";
    return 1;
}

}  // namespace

int RunSettingsCommand(const std::vector<std::string>& words) {
    // Every word is scanned, so "settings set proxy --help" prints the usage rather than storing
    // --help as a value.
    for (const std::string& word : words) {
        if (word == "--help" || word == "-h") {
            std::cout << kSettingsUsage;
            return 0;
        }
    }
    runtime::native::SystemInfo system;
    runtime::native::SettingsStore store = runtime::native::MakeSettingsStore(system);
    // Called for each stored value the table cannot use, as it is read. The stored bytes are
    // escaped like every value this command prints.
    storage::SettingsTable table(store, [](const storage::SettingNote& note) {
        std::cerr << "ovelin-store: the stored value " << note.name << " (\""
                  << catalogue::escapeBytes(note.stored) << "\") is " << note.why
                  << "; the default is used\n";
    });
    storage::UserSettings settings(table);
    if (words.empty()) {
        // Escaping keeps each row on one line with exactly two tabs, even when a value itself
        // holds a tab or newline.
        for (const storage::UserSettingRow& row : settings.rows()) {
            std::cout << row.key << '\t' << catalogue::escapeBytes(row.value) << '\t'
                      << catalogue::escapeBytes(row.fallback) << "\n";
        }
        return 0;
    }
    if (words[0] == "set") {
        // Exactly "set", KEY and VALUE; a value containing spaces must arrive as one quoted
        // argument.
        if (words.size() != 3) return refuse("settings set needs KEY and VALUE");
        return answer(settings.set(words[1], words[2]), words[1], words[2]);
    }
    if (words[0] == "reset") {
        if (words.size() != 2) return refuse("settings reset needs one KEY");
        // reset has no value, so an empty view is passed; answer reads the value only for
        // BadValue.
        return answer(settings.reset(words[1]), words[1], {});
    }
    // Any other first word, e.g. "settings show", is refused with code 2.
    return refuse("unknown settings word " + words[0]);
}

}  // namespace ovelin::cli
