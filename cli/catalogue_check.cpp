/*
 * Lints catalogue INI bytes. CheckCatalogue parses them once into an IniDocument held by a
 * Checker, whose run() adds findings in a fixed order: the width of the section-name list,
 * duplicate sections and keys along with over-long values, the Config state, the Type categories,
 * each ordinary section once per letter-case-folded name, and last the categories that no entry
 * used. run moves the collected findings out, so each Checker serves a single run. FormatFinding
 * turns one finding into a "[section] key: message" line.
 */
#include "cli/catalogue_check.h"

#include <algorithm>
#include <map>
#include <set>

#include "catalogue/catalogue_helpers.h"
#include "catalogue/entry_icons.h"
#include "catalogue/ini_document.h"
#include "cli/escape.h"
#include "download/aria2_command.h"
#include "download/checksum.h"
#include "download/url_resolver.h"
#include "platform/ascii_case.h"

namespace ovelin::cli {
namespace {

using catalogue::equalsIgnoringCase;
using catalogue::IniDocument;
using catalogue::trimBlanks;

// Names are keyed by their ASCII upper-case form, so sets and maps count names that differ only in
// letter case as one, in line with the equalsIgnoringCase comparisons elsewhere.
std::string folded(std::string_view text) {
    return platform::AsciiUpper(text);
}

// These sections hold the catalogue state and the category list rather than entries, so run skips
// them when checking entries; letter case is ignored.
bool isSpecialSection(std::string_view name) {
    return equalsIgnoringCase(name, "Config") || equalsIgnoringCase(name, "Type");
}

// A "File" beyond these cannot be saved in any download folder: Windows paths end at 259
// characters, and no common file system takes a name of more than 255 bytes.
constexpr std::size_t kMaxFileLength = 259;
constexpr std::size_t kMaxNameLength = 255;

// Measures the longest segment between '/' or '\\' separators. The loop runs up to path.size()
// inclusive, so the segment after the last separator is measured too. For example, "a\\bcd/ef"
// gives segments of 1, 3 and 2, so the result is 3; an empty path gives 0.
std::size_t longestPart(std::string_view path) {
    std::size_t longest = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/' || path[i] == '\\') {
            longest = std::max(longest, i - start);
            start = i + 1;
        }
    }
    return longest;
}

// The catalogue's address keys, in the order the download request considers them.
constexpr std::string_view kAddressKeys[] = {"x64SoftUrl", "x86SoftUrl", "NT5SoftUrl", "SoftUrl"};

// Holds the parsed document and the findings gathered so far; each check appends through add, so
// findings keep the order in which run calls the checks.
class Checker {
  public:
    explicit Checker(std::string_view bytes) : m_doc(IniDocument::parse(bytes)) {}

    std::vector<Finding> run() {
        checkNameList();
        checkDuplicates();
        checkConfig();
        const std::vector<std::string> categories = checkTypeSection();
        std::set<std::string> used;
        // seen holds folded names, so a section that appears several times is checked as an entry
        // only once, under its first spelling; checkDuplicates has already reported the repeats.
        std::set<std::string> seen;
        for (const std::string& name : m_doc.sectionNames()) {
            if (isSpecialSection(name) || !seen.insert(folded(name)).second) continue;
            checkEntry(name, categories, used);
        }
        // used holds the folded names of categories that some entry's Type matched; every category
        // left out of it gets a note on the Type section.
        for (const std::string& category : categories) {
            if (!used.contains(folded(category)))
                add("Type", "", "category \"" + category + "\" has no entries");
        }
        return std::move(m_findings);
    }

  private:
    void add(std::string section, std::string key, std::string message) {
        m_findings.push_back({std::move(section), std::move(key), std::move(message)});
    }

    // Readers that take the section names through a 32,767-byte buffer miss the entries beyond.
    void checkNameList() {
        const std::size_t width = m_doc.listWidth(m_doc.sectionNames());
        // One byte of the buffer is kept out of the comparison, so a list exactly kListBuffer - 1
        // bytes wide still passes.
        if (width > IniDocument::kListBuffer - 1) {
            add("", "",
                "the section names take " + std::to_string(width) + " bytes: readers limited to " +
                    std::to_string(IniDocument::kListBuffer) + " bytes miss the entries beyond");
        }
    }

    // Sections and keys that appear twice: the reader only ever sees the first.
    void checkDuplicates() {
        std::map<std::string, int> counts;
        for (const std::string& name : m_doc.sectionNames()) {
            // The finding is added only when the count reaches exactly 2, so a section present
            // three times gives one finding, attached to the spelling of its second occurrence.
            if (++counts[folded(name)] == 2) add(name, "", "duplicate section: only the first one is read");
        }
        std::set<std::string> done;
        for (const std::string& name : m_doc.sectionNames()) {
            // Keys are checked once per folded section name, so a repeated section does not report
            // the same keys twice.
            if (!done.insert(folded(name)).second) continue;
            std::set<std::string> keys;
            std::set<std::string> reported;
            for (const std::string& line : m_doc.sectionLines(name)) {
                const std::size_t eq = line.find('=');
                // A line without "=" has no key, so it plays no part in either check.
                if (eq == std::string::npos) continue;
                const std::string_view key = trimBlanks(std::string_view(line).substr(0, eq));
                const std::string_view value = trimBlanks(std::string_view(line).substr(eq + 1));
                // The first repeat of a key also enters reported, so each duplicated key is named
                // once however often it repeats.
                if (!keys.insert(folded(key)).second && reported.insert(folded(key)).second) {
                    add(name, std::string(key), "duplicate key: only the first one is read");
                }
                // Width is measured on the value with its blanks trimmed, and it is checked on
                // every line, so each over-long occurrence gets its own finding.
                if (m_doc.textWidth(value) > IniDocument::kValueLimit) {
                    add(name, std::string(key),
                        "value of " + std::to_string(m_doc.textWidth(value)) + " bytes: only the first " +
                            std::to_string(IniDocument::kValueLimit) + " are read");
                }
            }
        }
    }

    void checkConfig() {
        const std::string state = m_doc.value("Config", "state");
        // An empty value and a missing key are reported alike. Otherwise only the exact texts "0",
        // "1" and "2" pass, so for example " 1x" is reported.
        if (state.empty()) {
            add("Config", "state", "missing: the catalogue counts as not obtained");
        } else if (state != "0" && state != "1" && state != "2") {
            add("Config", "state",
                "\"" + state + "\" is not 0, 1 or 2: the catalogue counts as not obtained");
        }
    }

    std::vector<std::string> checkTypeSection() {
        bool hasType = false;
        // Presence is tested over all names, ignoring case, because an absent Type section is
        // reported while an empty one simply yields no categories and no finding.
        for (const std::string& name : m_doc.sectionNames())
            hasType = hasType || equalsIgnoringCase(name, "Type");
        std::vector<std::string> categories;
        if (!hasType) {
            add("Type", "", "missing: the category tree stays empty");
            return categories;
        }
        for (const std::string& line : m_doc.sectionLines("Type")) {
            const std::size_t eq = line.find('=');
            // A category is the text after the first "=", or the whole line when there is none; it
            // is not trimmed, so its blanks count in the later comparisons.
            categories.push_back(eq == std::string::npos ? line : line.substr(eq + 1));
        }
        return categories;
    }

    void checkEntry(const std::string& name, const std::vector<std::string>& categories,
                    std::set<std::string>& used) {
        const std::string type = m_doc.value(name, "Type");
        bool listed = false;
        // The loop runs over every category, and each one equal to Type (ignoring case) is marked
        // used, not just the first match.
        for (const std::string& category : categories) {
            if (equalsIgnoringCase(category, type)) {
                listed = true;
                used.insert(folded(category));
            }
        }
        if (!listed) add(name, "Type", "\"" + type + "\" names no category: the entry is never shown");

        const std::string icon = m_doc.value(name, "Icon");
        // Besides an empty Icon, only 7, 10 and 11 (exactly) and XP or Info (any letter case) are
        // known.
        const bool known = icon.empty() || icon == "7" || icon == "10" || icon == "11" ||
                           equalsIgnoringCase(icon, "XP") || equalsIgnoringCase(icon, "Info");
        if (!known) add(name, "Icon", "unknown value \"" + icon + "\": the default icon is shown");

        if (!catalogue::EntryIcons::isPlainFileName(name)) {
            add(name, "", "the name is not a plain file name: its icon is never cached");
        }

        bool anyAddress = false;
        // Every non-blank address key is checked, after trimming blanks, even for Info entries,
        // because the return for those comes only after this loop.
        for (std::string_view key : kAddressKeys) {
            const std::string url = m_doc.value(name, key);
            if (download::IsBlank(url)) continue;
            anyAddress = true;
            if (!download::IsDownloadableAddress(trimBlanks(url))) {
                add(name, std::string(key), "\"" + url + "\" is not an http, https, ftp or sftp address");
            }
        }
        if (equalsIgnoringCase(icon, "Info")) return;  // announcements carry no download
        checkChecksums(name);
        if (!anyAddress) {
            // Without any address key and without "File" the entry is an information tile,
            // which is fine; a "File" or a blank address key says a download was meant.
            if (looksDownloadable(name)) add(name, "SoftUrl", "no download address");
            return;
        }
        // Only entries with at least one address reach the File checks.
        const std::string file = m_doc.value(name, "File");
        // The join uses a fixed "/downloads/" folder with '/' as the separator, so the result does
        // not depend on the folder of the machine running the check.
        const std::optional<std::string> target = download::JoinTargetPath("/downloads/", file, '/');
        if (!target) {
            add(name, "File",
                file.empty() ? std::string("empty: nothing can be saved")
                             : "\"" + file + "\" is absolute or leaves the download folder");
            return;
        }
        const std::string saved = download::OutputFileName(*target, '/');
        // The saved name comes from the joined path; empty, "." and ".." cannot name a file.
        if (saved.empty() || saved == "." || saved == "..") {
            add(name, "File", "\"" + file + "\" leaves no file name once its double quotes are removed");
        } else if (file.size() > kMaxFileLength || longestPart(file) > kMaxNameLength) {
            add(name, "File", "value of " + std::to_string(file.size()) + " bytes is too long to be saved");
        }
    }

    // A checksum key that is there but not hex of the right length is ignored by downloads.
    void checkChecksums(const std::string& name) {
        for (std::string_view addressKey : kAddressKeys) {
            // A source with a blank address exists only to derive the checksum key names that
            // belong to this address key.
            const download::EntrySource source{std::string(), std::string(addressKey)};
            // Each pair is an algorithm with the number of hex digits its digest takes; the number
            // serves only in the message.
            for (const auto& [algorithm, digits] : {std::pair{platform::DigestAlgorithm::Sha256, 64},
                                                    std::pair{platform::DigestAlgorithm::Md5, 32}}) {
                const std::string key =
                    source.checksumKey(algorithm == platform::DigestAlgorithm::Sha256 ? download::kSha256Key
                                                                                      : download::kMd5Key);
                // Only checksum keys present in the section are judged; a missing one is not a
                // finding.
                if (!hasKey(name, key)) continue;
                const std::string value = m_doc.value(name, key);
                if (!download::ParseChecksumValue(value, algorithm)) {
                    add(name, key,
                        "\"" + escapeBytes(value) + "\" is not " + std::to_string(digits) +
                            " hexadecimal digits: no checksum is checked");
                }
            }
        }
    }

    // Scans the raw lines, comparing the trimmed text before the first "=" with key while ignoring
    // case. The value plays no part, so "SoftUrl=" with nothing after it still counts as present.
    bool hasKey(const std::string& section, std::string_view key) const {
        for (const std::string& line : m_doc.sectionLines(section)) {
            const std::size_t eq = line.find('=');
            if (eq != std::string::npos &&
                equalsIgnoringCase(trimBlanks(std::string_view(line).substr(0, eq)), key))
                return true;
        }
        return false;
    }

    // A non-blank File, or any address key present even when blank, marks the entry as meant for
    // download.
    bool looksDownloadable(const std::string& name) const {
        if (!download::IsBlank(m_doc.value(name, "File"))) return true;
        for (std::string_view key : kAddressKeys) {
            if (hasKey(name, key)) return true;
        }
        return false;
    }

    IniDocument m_doc;
    std::vector<Finding> m_findings;
};

}  // namespace

std::vector<Finding> CheckCatalogue(std::string_view bytes) {
    // Each call builds a new Checker, so findings never carry over from one catalogue to another.
    return Checker(bytes).run();
}

std::string FormatFinding(const Finding& finding) {
    if (finding.section.empty()) return finding.message;  // about the whole document
    std::string out = "[" + finding.section + "]";
    if (!finding.key.empty()) out += " " + finding.key;
    return out + ": " + finding.message;
}

}  // namespace ovelin::cli
