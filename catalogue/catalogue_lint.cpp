#include "catalogue/catalogue_lint.h"

#include <algorithm>
#include <map>
#include <set>

#include "catalogue/catalogue_entry.h"
#include "catalogue/catalogue_helpers.h"
#include "catalogue/entry_file.h"
#include "catalogue/entry_icons.h"
#include "catalogue/expected_checksum.h"
#include "catalogue/ini_document.h"
#include "catalogue/url_resolver.h"
#include "platform/ascii_case.h"

namespace ovelin::catalogue {
namespace {

std::string folded(std::string_view text) {
    return platform::AsciiUpper(text);
}

// A "File" beyond these cannot be saved in any download folder: Windows paths end at 259
// characters, and no common file system takes a name of more than 255 bytes.
constexpr std::size_t kMaxFileLength = 259;
constexpr std::size_t kMaxNameLength = 255;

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

class Lint {
  public:
    explicit Lint(std::string_view bytes) : m_doc(IniDocument::parse(bytes)) {}

    std::vector<LintFinding> run() {
        checkNameList();
        checkDuplicates();
        checkConfig();
        const std::vector<std::string> categories = checkTypeSection();
        std::set<std::string> used;
        std::set<std::string> seen;
        for (const std::string& name : m_doc.sectionNames()) {
            if (!IsEntrySectionName(name) || !seen.insert(folded(name)).second) continue;
            checkEntry(ReadCatalogueEntry(m_doc, name), categories, used);
        }
        for (const std::string& category : categories) {
            if (!used.contains(folded(category)))
                add(kCategoriesSection, "", "category \"" + category + "\" has no entries");
        }
        return std::move(m_findings);
    }

  private:
    void add(std::string_view section, std::string_view key, std::string message) {
        m_findings.push_back({std::string(section), std::string(key), std::move(message)});
    }

    // Readers that take the section names through a 32,767-byte buffer miss the entries beyond.
    void checkNameList() {
        const std::size_t width = m_doc.listWidth(m_doc.sectionNames());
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
            if (++counts[folded(name)] == 2) add(name, "", "duplicate section: only the first one is read");
        }
        std::set<std::string> done;
        for (const std::string& name : m_doc.sectionNames()) {
            if (!done.insert(folded(name)).second) continue;
            std::set<std::string> keys;
            std::set<std::string> reported;
            for (const std::string& line : m_doc.sectionLines(name)) {
                const std::size_t eq = line.find('=');
                if (eq == std::string::npos) continue;
                const std::string_view key = trimBlanks(std::string_view(line).substr(0, eq));
                const std::string_view value = trimBlanks(std::string_view(line).substr(eq + 1));
                if (!keys.insert(folded(key)).second && reported.insert(folded(key)).second) {
                    add(name, std::string(key), "duplicate key: only the first one is read");
                }
                if (m_doc.textWidth(value) > IniDocument::kValueLimit) {
                    add(name, std::string(key),
                        "value of " + std::to_string(m_doc.textWidth(value)) + " bytes: only the first " +
                            std::to_string(IniDocument::kValueLimit) + " are read");
                }
            }
        }
    }

    void checkConfig() {
        const std::string state = ReadServiceState(m_doc);
        if (state.empty()) {
            add(kConfigSection, kStateKey, "missing: the catalogue counts as not obtained");
        } else if (state != "0" && state != "1" && state != "2") {
            add(kConfigSection, kStateKey,
                "\"" + state + "\" is not 0, 1 or 2: the catalogue counts as not obtained");
        }
    }

    std::vector<std::string> checkTypeSection() {
        bool hasType = false;
        for (const std::string& name : m_doc.sectionNames())
            hasType = hasType || equalsIgnoringCase(name, kCategoriesSection);
        if (!hasType) {
            add(kCategoriesSection, "", "missing: the category tree stays empty");
            return {};
        }
        return ReadCategories(m_doc);
    }

    void checkEntry(const CatalogueEntry& entry, const std::vector<std::string>& categories,
                    std::set<std::string>& used) {
        const std::string& name = entry.name;
        bool listed = false;
        for (const std::string& category : categories) {
            if (equalsIgnoringCase(category, entry.category)) {
                listed = true;
                used.insert(folded(category));
            }
        }
        if (!listed)
            add(name, kCategoryKey, "\"" + entry.category + "\" names no category: the entry is never shown");

        const std::string& icon = entry.icon;
        const bool known = icon.empty() || icon == "7" || icon == "10" || icon == "11" ||
                           equalsIgnoringCase(icon, "XP") || equalsIgnoringCase(icon, "Info");
        if (!known) add(name, kIconKey, "unknown value \"" + icon + "\": the default icon is shown");

        if (!EntryIcons::isPlainFileName(name)) {
            add(name, "", "the name is not a plain file name: its icon is never cached");
        }

        bool anyAddress = false;
        for (std::size_t kind = 0; kind < kAddressKeys.size(); ++kind) {
            const std::string& url = entry.addresses[kind].url;
            if (IsBlank(url)) continue;
            anyAddress = true;
            if (!IsDownloadableAddress(trimBlanks(url))) {
                add(name, kAddressKeys[kind].address,
                    "\"" + url + "\" is not an http, https, ftp or sftp address");
            }
        }
        if (entry.isAnnouncement()) return;  // announcements carry no download
        checkChecksums(entry);
        if (!anyAddress) {
            // Without any address key and without a file the entry is an information tile,
            // which is fine; a file or a blank address key says a download was meant.
            if (looksDownloadable(entry))
                add(name, addressKeys(AddressKind::General).address, "no download address");
            return;
        }
        const std::string& file = entry.file;
        const std::optional<std::string> target = JoinTargetPath("/downloads/", file, '/');
        if (!target) {
            add(name, kFileKey,
                file.empty() ? std::string("empty: nothing can be saved")
                             : "\"" + file + "\" is absolute or leaves the download folder");
            return;
        }
        const std::string saved = SavedFileName(*target, '/');
        if (saved.empty() || saved == "." || saved == "..") {
            add(name, kFileKey, "\"" + file + "\" leaves no file name once its double quotes are removed");
        } else if (file.size() > kMaxFileLength || longestPart(file) > kMaxNameLength) {
            add(name, kFileKey, "value of " + std::to_string(file.size()) + " bytes is too long to be saved");
        }
    }

    // A checksum key that is there but not hex of the right length is ignored by downloads.
    void checkChecksums(const CatalogueEntry& entry) {
        for (std::size_t kind = 0; kind < kAddressKeys.size(); ++kind) {
            const EntryAddress& address = entry.addresses[kind];
            const struct {
                std::string_view key;
                const std::string& value;
                platform::DigestAlgorithm algorithm;
                int digits;
            } sums[] = {{kAddressKeys[kind].sha256, address.sha256, platform::DigestAlgorithm::Sha256, 64},
                        {kAddressKeys[kind].md5, address.md5, platform::DigestAlgorithm::Md5, 32}};
            for (const auto& sum : sums) {
                if (!hasKey(entry.name, sum.key)) continue;
                if (!ParseChecksumValue(sum.value, sum.algorithm)) {
                    add(entry.name, sum.key,
                        "\"" + escapeBytes(sum.value) + "\" is not " + std::to_string(sum.digits) +
                            " hexadecimal digits: no checksum is checked");
                }
            }
        }
    }

    bool hasKey(const std::string& section, std::string_view key) const {
        for (const std::string& line : m_doc.sectionLines(section)) {
            const std::size_t eq = line.find('=');
            if (eq != std::string::npos &&
                equalsIgnoringCase(trimBlanks(std::string_view(line).substr(0, eq)), key))
                return true;
        }
        return false;
    }

    bool looksDownloadable(const CatalogueEntry& entry) const {
        if (!IsBlank(entry.file)) return true;
        for (const AddressKeys& keys : kAddressKeys) {
            if (hasKey(entry.name, keys.address)) return true;
        }
        return false;
    }

    IniDocument m_doc;
    std::vector<LintFinding> m_findings;
};

}  // namespace

std::vector<LintFinding> LintCatalogue(std::string_view bytes) {
    return Lint(bytes).run();
}

std::string FormatFinding(const LintFinding& finding) {
    if (finding.section.empty()) return finding.message;  // about the whole document
    std::string out = "[" + finding.section + "]";
    if (!finding.key.empty()) out += " " + finding.key;
    return out + ": " + finding.message;
}

}  // namespace ovelin::catalogue
