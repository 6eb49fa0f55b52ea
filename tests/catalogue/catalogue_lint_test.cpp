/*
 * Tests the catalogue checker by feeding catalogue text to LintCatalogue, rendering each finding
 * with FormatFinding and comparing the lines in the order reported, so the exact wording of every
 * message is part of what is checked. Most cases add one mistake to a shared good head and expect
 * exactly the findings it causes. Further tests cover how the file's encoding is recognised, which
 * severities make FailsCheck fail, and how long the list of section names may grow.
 */
#include "catalogue/catalogue_lint.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ovelin::catalogue {
namespace {

// Turns the findings into their printed lines, keeping the checker's order, so a failed comparison
// shows readable text instead of structures.
std::vector<std::string> lint(const std::string& catalogue) {
    std::vector<std::string> lines;
    for (const LintFinding& finding : LintCatalogue(catalogue)) lines.push_back(FormatFinding(finding));
    return lines;
}

// A catalogue with one category "A" and a good entry in it, before the case's own sections.
const std::string kHead = "[Config]\nstate=1\n[Type]\n1=A\n[Good]\nType=A\nSoftUrl=https://h/g\nFile=g.iso\n";

// An empty `findings` list means the catalogue must pass with nothing reported, not even a note.
struct LintCase {
    const char* label;
    std::string catalogue;
    std::vector<std::string> findings;  // in the order they are reported
};

// The cases show that keys and sections match in any letter case, and that a problem reached
// through several rules is still reported once. A duplicate key is named as it is spelled in its
// own line, while a checksum key is named in its canonical spelling ("nt5md5" is reported as
// NT5MD5).
TEST(CatalogueLint, EachMistakeIsFoundOnceWithItsSectionAndKey) {
    // The File cases pin the length limits: "Long" fails as a single 256-byte name, "Deep" fails
    // at 260 bytes (200 + 1 + 59), and "Fine" passes at 259 bytes (200 + 1 + 58). A 10240-byte
    // describe value is read only up to its first 10239 bytes.
    const LintCase cases[] = {
        {"a good catalogue", kHead, {}},
        {"letter case and blanks the reader forgives",
         "[config]\nSTATE=1\n[type]\n1=Tools\n[E]\ntype=tools\nICON=xp\nsofturl=FTP://h/e\nfile=sub\\e.iso\n"
         "[N]\nType=TOOLS\nIcon=INFO\ndescribe=news\n",
         {}},
        {"no state",
         "[Type]\n1=A\n[Good]\nType=A\nSoftUrl=https://h/g\nFile=g\n",
         {"[Config] state: missing: the catalogue counts as not obtained"}},
        {"an unknown state",
         "[Config]\nstate=01\n[Type]\n1=A\n[Good]\nType=A\nSoftUrl=https://h/g\nFile=g\n",
         {"[Config] state: \"01\" is not 0, 1 or 2: the catalogue counts as not obtained"}},
        {"no category list",
         "[Config]\nstate=1\n[Good]\nType=A\nSoftUrl=https://h/g\nFile=g\n",
         {"[Type]: missing: the category tree stays empty",
          "[Good] Type: \"A\" names no category: the entry is never shown"}},
        {"a second category list and an entry of no category",
         kHead + "[Type]\n1=B\n[E]\nType=C\nSoftUrl=https://h/e\nFile=e\n",
         {"[Type]: duplicate section: only the first one is read",
          "[E] Type: \"C\" names no category: the entry is never shown"}},
        {"an empty category",
         "[Config]\nstate=1\n[Type]\n1=A\n2=Lonely\n[Good]\nType=A\nSoftUrl=https://h/g\nFile=g\n",
         {"[Type]: note: category \"Lonely\" has no entries: it shows 当前列表没有内容"}},
        {"maintenance and withdrawal",
         "[Config]\nstate=0\n[Type]\n1=A\n[Good]\nType=A\nSoftUrl=https://h/g\nFile=g\n",
         {"[Config] state: warning: \"0\": the window shows 服务器正在维护中 in place of the entries"}},
        {"withdrawn", "[Config]\nstate= 2 \n" + kHead.substr(17),
         {"[Config] state: warning: \"2\": the window shows 当前内容已下架,内容正在来的路上 in place of the entries"}},
        {"control bytes in any value, named with the key",
         kHead + "[E]\nType=A\nSoftUrl=https://h/\x01" "e\nFile=e\ndescribe=\x1b[31mred\x1b[0m\tand\x7f\n",
         {"[E] SoftUrl: control bytes in the value: \\x01",
          "[E] describe: control bytes in the value: \\x1B, \\x7F"}},
        {"icons",
         kHead + "[E]\nType=A\nIcon=8\n[F]\nType=A\nIcon= 10\n",
         {"[E] Icon: unknown value \"8\": the default icon is shown"}},
        {"a name that cannot name a cache file",
         kHead + "[a\\b]\nType=A\nSoftUrl=https://h/x\nFile=x\n",
         {"[a\\b]: the name is not a plain file name: its icon is never cached"}},
        {"every address key is checked for its scheme",
         kHead +
             "[E]\nType=A\nx64SoftUrl=--all-proxy=x\nx86SoftUrl=file:///etc/passwd\nNT5SoftUrl=https://h/n\n"
             "SoftUrl=magnet:?x\nFile=e\n",
         {"[E] x64SoftUrl: \"--all-proxy=x\" is not an http, https, ftp or sftp address",
          "[E] x86SoftUrl: \"file:///etc/passwd\" is not an http, https, ftp or sftp address",
          "[E] SoftUrl: \"magnet:?x\" is not an http, https, ftp or sftp address"}},
        {"a download without an address",
         kHead +
             "[F]\nType=A\nFile=f.iso\n[K]\nType=A\nNT5SoftUrl=\xE3\x80\x80\n[Tile]\nType=A\ndescribe=x\n",
         {"[F] SoftUrl: no download address", "[K] SoftUrl: no download address"}},
        {"an announcement carries no download",
         kHead + "[News]\nType=A\nIcon=Info\nx64SoftUrl=\nFile=../n\nSHA256=x\n",
         {}},
        {"files that cannot be saved",
         kHead +
             "[Empty]\nType=A\nSoftUrl=https://h/x\nFile=\n[Up]\nType=A\nSoftUrl=https://h/x\nFile=a/../../"
             "x\n"
             "[Root]\nType=A\nSoftUrl=https://h/x\nFile=C:\\x\n[Folder]\nType=A\nSoftUrl=https://h/"
             "x\nFile=sub/\n"
             "[Quote]\nType=A\nSoftUrl=https://h/x\nFile=sub/\"\"\n"
             "[Long]\nType=A\nSoftUrl=https://h/x\nFile=" +
             std::string(256, 'n') + "\n[Deep]\nType=A\nSoftUrl=https://h/x\nFile=" + std::string(200, 'd') +
             "/" + std::string(59, 'f') + "\n[Fine]\nType=A\nSoftUrl=https://h/x\nFile=" +
             std::string(200, 'd') + "/" + std::string(58, 'f') + "\n",
         {"[Empty] File: note: empty: the download is saved under the name its address ends with",
          "[Up] File: \"a/../../x\" is absolute or leaves the download folder",
          "[Root] File: \"C:\\x\" is absolute or leaves the download folder",
          "[Folder] File: \"sub/\" is absolute or leaves the download folder",
          "[Quote] File: \"sub/\"\"\" leaves no file name once its double quotes are removed",
          "[Long] File: value of 256 bytes is too long to be saved",
          "[Deep] File: value of 260 bytes is too long to be saved"}},
        {"checksums that are there but unusable, for every address",
         kHead + "[E]\nType=A\nSoftUrl=https://h/e\nFile=e\nSHA256=\nMD5=" + std::string(32, 'A') +
             "\nx64SHA256=" + std::string(63, 'a') + "\nx86MD5=a\\b\x01" +
             "c\nNT5SHA256=" + std::string(64, 'f') + "\nnt5md5=" + std::string(32, 'g') + "\n",
         {"[E] x86MD5: control bytes in the value: \\x01",
          "[E] x64SHA256: \"" + std::string(63, 'a') +
              "\" is not 64 hexadecimal digits: no checksum is checked",
          "[E] x86MD5: \"a\\\\b\\x01c\" is not 32 hexadecimal digits: no checksum is checked",
          "[E] NT5MD5: \"" + std::string(32, 'g') + "\" is not 32 hexadecimal digits: no checksum is checked",
          "[E] SHA256: \"\" is not 64 hexadecimal digits: no checksum is checked"}},
        {"duplicates and values the reader cuts short",
         kHead + "[E]\nType=A\nSoftUrl=https://h/e\nFile=e\nfile=f\nFILE=g\ndescribe=" +
             std::string(10240, 'x') + "\n[e]\nType=B\n",
         {"[e]: duplicate section: only the first one is read",
          "[E] file: duplicate key: only the first one is read",
          "[E] describe: value of 10240 bytes: only the first 10239 are read"}},
    };
    // Each case is compared as a whole vector, so an extra, missing or reordered finding fails it
    // too, and the label names the case.
    for (const LintCase& c : cases) {
        EXPECT_EQ(lint(c.catalogue), c.findings) << c.label;
    }
}

// What the reader cannot take as text is named once, in place of the findings it would cause.
TEST(CatalogueLint, TheFileEncodingIsNamed) {
    // The text is plain ASCII, so putting a zero byte next to each character gives its exact
    // UTF-16 form.
    const std::string text = "[Config]\nstate=1\n[Type]\n1=A\n[Good]\nType=A\nSoftUrl=https://h/g\nFile=g\n";
    // `little` puts the zero byte after each character and big-endian puts it before. No byte
    // order mark is added here; the cases that want one prepend it.
    const auto utf16 = [&](bool little) {
        std::string out;
        for (const char c : text) out += little ? std::string{c, '\0'} : std::string{'\0', c};
        return out;
    };
    // The shared end of every UTF-16 finding, so each case states only the detected form.
    const std::string notObtained = ": the reader takes UTF-8 or GBK text, so the catalogue counts as not obtained";
    // One encoding finding stands in place of everything else the text would cause. The GBK case
    // adds a section whose name is not valid UTF-8, and it yields only a note, so the catalogue is
    // still read.
    const LintCase cases[] = {
        {"UTF-8 with a mark", "\xEF\xBB\xBF" + text, {}},
        {"GBK", text + "[\xC4\xE3\xBA\xC3]\nType=A\nSoftUrl=https://h/n\nFile=n\n",
         {"note: the file is read as GBK (GB18030), not UTF-8"}},
        {"empty", "", {"the file is empty: the catalogue counts as not obtained"}},
        {"UTF-16 LE with a mark", "\xFF\xFE" + utf16(true),
         {"the file is UTF-16 (little-endian, with a byte order mark)" + notObtained}},
        {"UTF-16 BE with a mark", "\xFE\xFF" + utf16(false),
         {"the file is UTF-16 (big-endian, with a byte order mark)" + notObtained}},
        {"UTF-16 LE without", utf16(true), {"the file is UTF-16 (little-endian, without a byte order mark)" + notObtained}},
        {"UTF-16 BE without", utf16(false), {"the file is UTF-16 (big-endian, without a byte order mark)" + notObtained}},
        {"a picture", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\0\0\0\x10", 20),
         {"the file is binary data, not text: the catalogue counts as not obtained"}},
    };
    // Each case is compared whole, with its label printed on failure.
    for (const LintCase& c : cases) EXPECT_EQ(lint(c.catalogue), c.findings) << c.label;
}

// Only problems and warnings fail a check; notes describe deliberate choices.
TEST(CatalogueLint, NotesAloneDoNotFailTheCheck) {
    // An empty category ("Soon") gives only a note, so the check passes. An entry with a SoftUrl
    // but no File key adds nothing here.
    EXPECT_FALSE(FailsCheck(LintCatalogue("[Config]\nstate=1\n[Type]\n1=A\n2=Soon\n[E]\nType=A\nSoftUrl=https://h/e\n")));
    // Maintenance (state 0) is a warning, and a warning is enough to fail.
    EXPECT_TRUE(FailsCheck(LintCatalogue("[Config]\nstate=0\n[Type]\n1=A\n[E]\nType=A\nSoftUrl=https://h/e\nFile=e\n")));
    // An unknown icon value is a problem. The entry has neither an address nor a file, which on
    // its own raises nothing.
    EXPECT_TRUE(FailsCheck(LintCatalogue("[Config]\nstate=1\n[Type]\n1=A\n[E]\nType=A\nIcon=8\n")));
}

// Readers that take the section names through a 32,767-byte buffer miss the entries beyond it.
TEST(CatalogueLint, ANameListBeyondTheListBufferIsReported) {
    // The width counts every section name plus one separator byte, starting with "Config" and
    // "Type" (7 + 5 = 12).
    std::string text = "[Config]\nstate=1\n[Type]\n1=A\n";
    std::size_t width = std::string("Config").size() + 1 + std::string("Type").size() + 1;
    // Adding 10000 to `i` keeps every name exactly ten characters long, so each entry adds 11
    // bytes. The loop stops at the first total above 32766, which is the width the expected
    // message quotes.
    for (int i = 0; width <= 32766; ++i) {
        const std::string name = "entry" + std::to_string(10000 + i);
        // Icon=10 with no address or file raises no finding, so the name-list finding is the only
        // one expected.
        text += "[" + name + "]\nType=A\nIcon=10\n";
        width += name.size() + 1;
    }
    EXPECT_EQ(lint(text), (std::vector<std::string>{"the section names take " + std::to_string(width) +
                                                    " bytes: readers limited to 32767 bytes miss the entries "
                                                    "beyond"}));
}

// The argument order is section, key, message, then severity.
TEST(CatalogueLint, FindingsReadAsSectionKeyAndMessage) {
    // A section and a key give "[section] key: " before the message.
    EXPECT_EQ(FormatFinding({"E", "File", "empty"}), "[E] File: empty");
    // With an empty key, the colon follows the bracketed section directly.
    EXPECT_EQ(FormatFinding({"E", "", "the name"}), "[E]: the name");
    // With neither section nor key, only the message remains.
    EXPECT_EQ(FormatFinding({"", "", "the whole document"}), "the whole document");
    // A severity other than the default adds its word ("warning: ") after the place and before the
    // message.
    EXPECT_EQ(FormatFinding({"Config", "state", "\"0\"", LintSeverity::Warning}), "[Config] state: warning: \"0\"");
    // A note with no place starts the line with "note: ".
    EXPECT_EQ(FormatFinding({"", "", "GBK", LintSeverity::Note}), "note: GBK");
}

}  // namespace
}  // namespace ovelin::catalogue
