/*
 * Checks the raw bytes of a catalogue and returns findings, each with a section, a key, a message
 * and a severity. LintCatalogue first answers text the reader cannot take (empty, UTF-16 or
 * binary) with a single finding. Otherwise Lint parses the bytes once, and run goes through the
 * document-wide checks, then each distinctly named entry section, then the categories no entry
 * uses. FormatFinding renders a finding as one line, and FailsCheck reports whether any finding is
 * more than a note.
 */
#include "catalogue/catalogue_lint.h"

#include <algorithm>
#include <map>
#include <optional>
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
    // Upper-casing matches the case-insensitive comparison of names, so the folded text serves as
    // a key for the sets and maps below.
    return platform::AsciiUpper(text);
}

// A "File" beyond these cannot be saved in any download folder: Windows paths end at 259
// characters, and no common file system takes a name of more than 255 bytes.
constexpr std::size_t kMaxFileLength = 259;
constexpr std::size_t kMaxNameLength = 255;

// Returns the length of the longest part of a path split at '/' or '\\'. The pass at i == size
// closes the last part. Example: "a/bcd\\ef" has parts of 1, 3 and 2 bytes, so the result is 3,
// and an empty path gives 0.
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

// The control bytes of a value, each once, written as "\xHH" and joined by ", ". A tab is text.
std::string controlBytes(std::string_view value) {
    // 128 flags are enough because only bytes below 0x20, or 0x7F, get past the first test to be
    // marked.
    bool seen[0x80] = {};
    std::string out;
    for (const char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 0x20 && byte != 0x7F) || byte == '\t' || seen[byte]) continue;
        seen[byte] = true;
        static constexpr char kHex[] = "0123456789ABCDEF";
        if (!out.empty()) out += ", ";
        // Example: "a\x01b\x01\x1F" gives "\x01, \x1F". The repeated 0x01 is listed once, in order
        // of first appearance.
        out += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 15];
    }
    return out;
}

// Files the reader cannot take as text at all; everything else it reads as UTF-8 or GBK.
std::optional<std::string> unreadableText(std::string_view bytes) {
    const std::string_view notObtained = ": the reader takes UTF-8 or GBK text, so the catalogue counts as not obtained";
    if (bytes.empty()) return std::string("the file is empty: the catalogue counts as not obtained");
    // A mark of FF FE means little-endian and FE FF means big-endian, which is what the first byte
    // decides below.
    if (bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF")) {
        return std::string("the file is UTF-16 (") + (bytes[0] == '\xFF' ? "little" : "big") +
               "-endian, with a byte order mark)" + std::string(notObtained);
    }
    // UTF-16 text without a mark has a zero byte in one half of most of its ASCII characters.
    const std::string_view sample = bytes.substr(0, 4096);
    std::size_t zeros[2] = {0, 0};
    std::size_t controls = 0;
    for (std::size_t i = 0; i < sample.size(); ++i) {
        const auto byte = static_cast<unsigned char>(sample[i]);
        // Zero bytes are counted separately at even and at odd offsets, so the side where the high
        // bytes of ASCII characters fall can be seen.
        if (byte == 0) ++zeros[i % 2];
        // Controls exclude tab, CR, LF, vertical tab and form feed, which ordinary text may
        // contain.
        if (byte < 0x20 && byte != '\t' && byte != '\r' && byte != '\n' && byte != '\v' && byte != '\f')
            ++controls;
    }
    const std::size_t pairs = sample.size() / 2;
    for (int half = 0; half < 2; ++half) {
        // One half counts as UTF-16 when at least a quarter of the byte pairs have a zero there
        // and the other half has fewer than one eighth as many zeros. Zeros at odd offsets mean
        // the low byte comes first, which is little-endian. Example: "A\0B\0" has 2 pairs and
        // zeros {0, 2}: 2*4 >= 2 and 0*8 < 2, so it is little-endian.
        if (pairs > 0 && zeros[half] * 4 >= pairs && zeros[1 - half] * 8 < zeros[half]) {
            return std::string("the file is UTF-16 (") + (half == 1 ? "little" : "big") +
                   "-endian, without a byte order mark)" + std::string(notObtained);
        }
    }
    // Any zero byte left over, or controls in more than a tenth of the sample, mark the file as
    // binary. In a full 4096-byte sample, 410 controls (4100 > 4096) are enough.
    if (zeros[0] + zeros[1] > 0 || controls * 10 > sample.size()) {
        return std::string("the file is binary data, not text: the catalogue counts as not obtained");
    }
    return std::nullopt;
}

class Lint {
  public:
    explicit Lint(std::string_view bytes) : m_doc(IniDocument::parse(bytes)) {}

    std::vector<LintFinding> run() {
        // With an empty section and key, FormatFinding prints this note without a bracketed
        // prefix.
        if (m_doc.gbk()) {
            add("", "", "the file is read as GBK (GB18030), not UTF-8", LintSeverity::Note);
        }
        checkNameList();
        checkDuplicates();
        checkConfig();
        const std::vector<std::string> categories = checkTypeSection();
        std::set<std::string> used;
        std::set<std::string> seen;
        for (const std::string& name : m_doc.sectionNames()) {
            // Only the first section of each name, ignoring case, is read as an entry. This
            // matches the duplicate-section finding.
            if (!IsEntrySectionName(name) || !seen.insert(folded(name)).second) continue;
            checkEntry(ReadCatalogueEntry(m_doc, name), categories, used);
        }
        for (const std::string& category : categories) {
            // used holds the folded categories that checkEntry matched, so a category differing
            // only in case still counts as used.
            if (!used.contains(folded(category)))
                add(kCategoriesSection, "", "category \"" + category + "\" has no entries: it shows 当前列表没有内容",
                    LintSeverity::Note);
        }
        return std::move(m_findings);
    }

  private:
    void add(std::string_view section, std::string_view key, std::string message,
             LintSeverity severity = LintSeverity::Problem) {
        m_findings.push_back({std::string(section), std::string(key), std::move(message), severity});
    }

    // Readers that take the section names through a 32,767-byte buffer miss the entries beyond.
    void checkNameList() {
        // The width of the whole section-name list is compared with the buffer size less one byte.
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
            // Comparing the count with 2 reports a duplicated name once, however many copies
            // follow.
            if (++counts[folded(name)] == 2) add(name, "", "duplicate section: only the first one is read");
        }
        std::set<std::string> done;
        for (const std::string& name : m_doc.sectionNames()) {
            // done keeps each section name from being checked a second time when it appears again.
            if (!done.insert(folded(name)).second) continue;
            std::set<std::string> keys;
            std::set<std::string> reported;
            for (const std::string& line : m_doc.sectionLines(name)) {
                const std::size_t eq = line.find('=');
                // Lines without '=' hold no key and are skipped here.
                if (eq == std::string::npos) continue;
                const std::string_view key = trimBlanks(std::string_view(line).substr(0, eq));
                const std::string_view value = trimBlanks(std::string_view(line).substr(eq + 1));
                // keys finds a repeat, and reported limits it to one finding per key even when
                // there are three copies.
                if (!keys.insert(folded(key)).second && reported.insert(folded(key)).second) {
                    add(name, std::string(key), "duplicate key: only the first one is read");
                }
                if (const std::string bytes = controlBytes(value); !bytes.empty()) {
                    add(name, std::string(key), "control bytes in the value: " + bytes);
                }
                // Every value is measured, including values whose key is a duplicate.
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
        // An empty result covers a missing Config section, a missing key and an empty value alike.
        // Any value other than the exact strings "0", "1" and "2" falls to the last branch.
        if (state.empty()) {
            add(kConfigSection, kStateKey, "missing: the catalogue counts as not obtained");
        } else if (state == "0") {
            add(kConfigSection, kStateKey, "\"0\": the window shows 服务器正在维护中 in place of the entries",
                LintSeverity::Warning);
        } else if (state == "2") {
            add(kConfigSection, kStateKey,
                "\"2\": the window shows 当前内容已下架,内容正在来的路上 in place of the entries",
                LintSeverity::Warning);
        } else if (state != "1") {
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
        // There is no break, so every matching line of the category list is marked used.
        for (const std::string& category : categories) {
            if (equalsIgnoringCase(category, entry.category)) {
                listed = true;
                used.insert(folded(category));
            }
        }
        if (!listed)
            add(name, kCategoryKey, "\"" + entry.category + "\" names no category: the entry is never shown");

        const std::string& icon = entry.icon;
        // "7", "10" and "11" must match exactly, while "XP" and "Info" are compared ignoring case.
        const bool known = icon.empty() || icon == "7" || icon == "10" || icon == "11" ||
                           equalsIgnoringCase(icon, "XP") || equalsIgnoringCase(icon, "Info");
        if (!known) add(name, kIconKey, "unknown value \"" + icon + "\": the default icon is shown");

        if (!EntryIcons::isPlainFileName(name)) {
            add(name, "", "the name is not a plain file name: its icon is never cached");
        }

        bool anyAddress = false;
        for (std::size_t kind = 0; kind < kAddressKeys.size(); ++kind) {
            const std::string& url = entry.addresses[kind].url;
            // An address of only half-width or ideographic spaces counts as absent. Other
            // addresses are trimmed of ASCII blanks before their scheme is checked.
            if (IsBlank(url)) continue;
            anyAddress = true;
            if (!IsDownloadableAddress(trimBlanks(url))) {
                add(name, kAddressKeys[kind].address,
                    "\"" + url + "\" is not an http, https, ftp or sftp address");
            }
        }
        // Announcements still had their addresses checked above, but they skip the checks for
        // checksums, a missing address and File.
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
        if (file.empty()) {
            add(name, kFileKey, "empty: the download is saved under the name its address ends with",
                LintSeverity::Note);
            return;
        }
        // Joins File to the folder "/downloads/" with '/' separators. The result is empty when
        // File is absolute or climbs out of that folder.
        const std::optional<std::string> target = JoinTargetPath("/downloads/", file, '/');
        if (!target) {
            add(name, kFileKey, "\"" + file + "\" is absolute or leaves the download folder");
            return;
        }
        const std::string saved = SavedFileName(*target, '/');
        // Only a saved name that is empty, "." or ".." is reported here. A name is removed from
        // its double quotes in SavedFileName, as the message says.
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
            // Pairs each of this address's two checksum keys with its value, its digest algorithm
            // and the digit count quoted in the message.
            const struct {
                std::string_view key;
                const std::string& value;
                platform::DigestAlgorithm algorithm;
                int digits;
            } sums[] = {{kAddressKeys[kind].sha256, address.sha256, platform::DigestAlgorithm::Sha256, 64},
                        {kAddressKeys[kind].md5, address.md5, platform::DigestAlgorithm::Md5, 32}};
            for (const auto& sum : sums) {
                // hasKey tells an absent key, which is fine, apart from a key that is present but
                // empty, which still goes through the parse check.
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
        // Scans the raw lines, comparing trimmed key names ignoring case, because CatalogueEntry
        // reads a missing key and an empty one alike.
        for (const std::string& line : m_doc.sectionLines(section)) {
            const std::size_t eq = line.find('=');
            if (eq != std::string::npos &&
                equalsIgnoringCase(trimBlanks(std::string_view(line).substr(0, eq)), key))
                return true;
        }
        return false;
    }

    bool looksDownloadable(const CatalogueEntry& entry) const {
        // A non-blank File, or any address key present even if blank, means a download was
        // intended.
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
    // A text the reader cannot take would only add a finding for every key it then misses.
    if (std::optional<std::string> unreadable = unreadableText(bytes)) return {{"", "", std::move(*unreadable)}};
    return Lint(bytes).run();
}

std::string FormatFinding(const LintFinding& finding) {
    // Problems carry no prefix. Warnings and notes are labelled.
    const std::string_view grade = finding.severity == LintSeverity::Warning ? "warning: "
                                   : finding.severity == LintSeverity::Note  ? "note: "
                                                                             : "";
    const std::string message = std::string(grade) + finding.message;
    // Example: section "Windows 10", key "Icon" and message m become "[Windows 10] Icon: m".
    // Without a key the result is "[Windows 10]: m".
    if (finding.section.empty()) return message;  // about the whole document
    std::string out = "[" + finding.section + "]";
    if (!finding.key.empty()) out += " " + finding.key;
    return out + ": " + message;
}

bool FailsCheck(const std::vector<LintFinding>& findings) {
    // Any warning or problem fails the check. Notes alone, and an empty list, pass.
    return std::any_of(findings.begin(), findings.end(),
                       [](const LintFinding& f) { return f.severity != LintSeverity::Note; });
}

}  // namespace ovelin::catalogue
