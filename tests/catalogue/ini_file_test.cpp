/*
 * Checks IniFile, the reader behind every catalogue lookup, against files written byte for byte.
 * It covers how lines, sections, keys, quotes, comments, encodings and size limits are read, and
 * when a parsed file is reused. ReadIniValue, SectionNames, SectionPairs and sectionLines all read
 * through document(path), which keeps a parse while the file is unchanged. A change is picked up
 * once IniFile::kRecheckInterval has passed, or at once after invalidate.
 */
#include "catalogue/ini_file.h"

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/temp_dir.h"

namespace ovelin::catalogue {
namespace {

using namespace std::string_literals;

// Binary mode keeps bare CR, CRLF and NUL bytes exactly as the cases write them, and trunc lets a
// rewrite replace a longer file.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

class IniFileTest : public ::testing::Test {
  protected:
    // Writes `bytes` as a fresh file and returns its path.
    std::string fixture(const std::string& bytes) {
        // A counter gives each fixture a new file name, so no case reuses a parse that the shared
        // IniFile may have cached for an earlier path.
        const std::string path =
            m_dir.file(std::string("f").append(std::to_string(m_count++)).append(".ini"));
        writeFile(path, bytes);
        return path;
    }

    ovelin::testing::TempDir m_dir;
    // There is one reader per test, so its cache lives only as long as the test.
    IniFile m_ini;
    int m_count = 0;
};

struct ValueCase {
    const char* label;
    std::string content;
    std::string section;
    std::string key;
    // This is what ReadIniValue returns. A missing section, key or file reads as an empty string,
    // so an empty expected value does not tell a missing key from an empty one.
    std::string expected;
};

// GBK bytes: 系统 = CF B5 CD B3, 工具 = B9 A4 BE DF; 丄 = 81 41 and 乤 = 81 61 differ only in
// the letter case of their second byte; 乚 = 81 5D has "]" as its second byte.
const std::vector<ValueCase> kValueCases = {
    {"lf", "[Config]\nstate=1\n", "Config", "state", "1"},
    {"crlf", "[Config]\r\nstate=1\r\n", "Config", "state", "1"},
    {"bare cr", "[Config]\rstate=1\r", "Config", "state", "1"},
    {"mixed line ends", "[A]\r\n\r\nx=1\n\ry=2\rz=3", "A", "z", "3"},
    {"names ignore letter case", "[CONFIG]\nSTATE=1", "config", "State", "1"},
    {"value trimmed", "[Config]\nstate = \t 1 \v\n", "Config", "state", "1"},
    {"01 is not 1", "[Config]\nstate=01", "Config", "state", "01"},
    {"no inline comment", "[Config]\nstate=1 ; note", "Config", "state", "1 ; note"},
    {"hash is text", "[A]\n#k=v", "A", "#k", "v"},
    {"semicolon key is a comment", "[A]\n;k=v", "A", ";k", ""},
    {"indented comment", "[A]\n  ;k=v", "A", ";k", ""},
    {"semicolon inside key is text", "[A]\nk;=v", "A", "k;", "v"},
    {"lines before the first header", "k=v\n[A]\nx=1", "A", "k", ""},
    {"header trimmed, text after ] ignored", "[  Config  ] tail\nstate=1", "Config", "state", "1"},
    {"header without ]", "[Config\nstate=1", "Config", "state", "1"},
    {"indented header", "  \t[A]\nx=1", "A", "x", "1"},
    {"duplicate sections not merged", "[A]\nx=1\n[B]\n[a]\nx=2\ny=3", "A", "y", ""},
    {"first of duplicate sections", "[A]\nx=1\n[B]\n[a]\nx=2", "A", "x", "1"},
    {"first of duplicate keys", "[A]\nx=1\nX=2", "A", "x", "1"},
    {"double quotes", "[A]\nx=\"hi\"", "A", "x", "hi"},
    {"single quotes", "[A]\nx='hi'", "A", "x", "hi"},
    {"quotes after trimming", "[A]\nx= \" a \" ", "A", "x", " a "},
    {"one pair only", "[A]\nx=\"\"\"\"", "A", "x", "\"\""},
    {"unmatched quotes kept", "[A]\nx=\"hi'", "A", "x", "\"hi'"},
    {"lone quote kept", "[A]\nx=\"", "A", "x", "\""},
    {"value keeps later =", "[Type]\n3=Tools=Utilities", "Type", "3", "Tools=Utilities"},
    {"key trimmed", "[A]\n  x  = 1", "A", "x", "1"},
    {"blanks around queried names", "[A]\nx=1", " \t A \t", "\n x ", "1"},
    {"leading control characters skipped", "[A]\nx=1",
     "\x01\x1f"
     "A",
     "\x02x", "1"},
    {"blank key gives empty", "[A]\n=v", "A", "  ", ""},
    {"line without =", "[A]\nflag", "A", "flag", ""},
    {"missing section", "[A]\nx=1", "B", "x", ""},
    {"nul ends a value", "[A]\nx=ab\0cd"s, "A", "x", "ab"},
    {"nul bytes elsewhere", "\0\0\n[A]\n\0junk\0\nx=1\n"s, "A", "x", "1"},
    {"utf-8 byte-order mark", "\xEF\xBB\xBF[Config]\nstate=1", "Config", "state", "1"},
    {"utf-8 names and values", "[系统]\n名称=工具", "系统", "名称", "工具"},
    {"gbk names and values", "[\xCF\xB5\xCD\xB3]\n\xB9\xA4=\xBE\xDF", "系统", "工", "具"},
    {"gbk second byte is not folded", "[\x81\x41]\nx=1", "乤", "x", ""},
    {"gbk second byte letter found", "[\x81\x41]\nx=1", "丄", "x", "1"},
    {"gbk second byte ] does not end a header", "[\x81\x5D]\nx=1", "乚", "x", "1"},
};

class IniValueTable : public IniFileTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(IniValueTable, ReadsWhatTheLookupRulesGive) {
    const ValueCase& c = GetParam();
    EXPECT_EQ(m_ini.ReadIniValue(fixture(c.content), c.section, c.key), c.expected) << c.label;
}

INSTANTIATE_TEST_SUITE_P(Rules, IniValueTable, ::testing::ValuesIn(kValueCases),
                         [](const ::testing::TestParamInfo<ValueCase>& info) {
                             // Test names may hold only letters, digits and underscores, so every
                             // other byte of the label becomes an underscore. The index prefix
                             // keeps apart two labels that differ only in those bytes.
                             std::string name = std::to_string(info.index) + "_" + info.param.label;
                             for (char& c : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             }
                             return name;
                         });

TEST_F(IniFileTest, MissingOrUnnamedFileReadsEmpty) {
    // The outputs start non-empty to show that SectionNames and SectionPairs clear them, rather
    // than append to them, when the file cannot be read.
    std::vector<std::string> names{"stale"}, keys{"stale"}, values{"stale"};
    EXPECT_EQ(m_ini.ReadIniValue(m_dir.file("none.ini"), "A", "x"), "");
    EXPECT_EQ(m_ini.ReadIniValue("", "A", "x"), "");
    EXPECT_EQ(m_ini.ReadIniValue(m_dir.path(), "A", "x"), "");  // a folder
    EXPECT_EQ(m_ini.SectionNames(m_dir.file("none.ini"), names), 0);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(m_ini.SectionPairs(m_dir.file("none.ini"), "A", keys, values), 0);
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(values.empty());
}

TEST_F(IniFileTest, BlanksBeforeTheFileNameAreSkipped) {
    const std::string path = fixture("[A]\nx=1");
    EXPECT_EQ(m_ini.ReadIniValue(" \t" + path, "A", "x"), "1");
}

TEST_F(IniFileTest, NamesAreFoundWhateverTheirLetterCase) {
    const std::string path = fixture("[Config]\r\nstate = \"2\"\r\n");
    EXPECT_EQ(m_ini.ReadIniValue(path, "config", "STATE"), "2");
}

TEST_F(IniFileTest, SectionNamesInFileOrderWithDuplicates) {
    std::vector<std::string> names;
    // Lines before the first header belong to no section, and the ;[no] line is a comment. Text
    // after ] is dropped, and [config] is kept as a second name beside [Config].
    const std::string path = fixture("junk=1\n[Config]\n[ Type ]x\n[系统]\n[config]\n;[no]\n");
    EXPECT_EQ(m_ini.SectionNames(path, names), 4);
    EXPECT_EQ(names, (std::vector<std::string>{"Config", "Type", "系统", "config"}));
}

TEST_F(IniFileTest, SectionPairsSplitTrimmedLinesAtTheFirstEquals) {
    std::vector<std::string> keys, values;
    const std::string path = fixture(
        "[type]\n1=系统\n 2 = 工具 "
        "\n3=Tools=Utilities\nnoequals\n;4=hidden\n\n=x\n[Other]\n5=no\n[Type]\n6=no");
    // The query name is trimmed and folded, so TYPE finds [type], and only the first of [type] and
    // [Type] is read, giving five pairs. Each kept line is trimmed and split at its first '=', but
    // the two parts are not trimmed again: ' 2 = 工具 ' gives key '2 ' and value ' 工具'. A line
    // without '=' becomes an empty key with the whole line as its value. Empty lines and
    // ;-comments are left out.
    EXPECT_EQ(m_ini.SectionPairs(path, " TYPE", keys, values), 5);
    EXPECT_EQ(keys, (std::vector<std::string>{"1", "2 ", "3", "", ""}));
    EXPECT_EQ(values, (std::vector<std::string>{"系统", " 工具", "Tools=Utilities", "noequals", "x"}));
    EXPECT_EQ(m_ini.sectionLines(path, "type"),
              (std::vector<std::string>{"1=系统", "2 = 工具", "3=Tools=Utilities", "noequals", "=x"}));
}

TEST_F(IniFileTest, GbkTextComesOutAsUtf8) {
    std::vector<std::string> keys, values, names;
    const std::string path =
        fixture("[Type]\r\n1=\xCF\xB5\xCD\xB3\r\n2=\xB9\xA4\xBE\xDF\r\n[\xB9\xA4\xBE\xDF]\r\n");
    EXPECT_EQ(m_ini.SectionPairs(path, "Type", keys, values), 2);
    EXPECT_EQ(values, (std::vector<std::string>{"系统", "工具"}));
    EXPECT_EQ(m_ini.SectionNames(path, names), 2);
    // Section names are converted too: the second header, written in GBK, comes back as UTF-8 工具.
    EXPECT_EQ(names[1], "工具");
}

TEST_F(IniFileTest, ValueLimitedTo10239Bytes) {
    const std::string ascii(12000, 'v');
    // The limit counts bytes of the file, not of the result. 10,239 GBK bytes hold 5,119 two-byte
    // characters with one byte left over, and that byte is dropped rather than half-decoded. Those
    // characters then take 15,357 bytes as UTF-8.
    EXPECT_EQ(m_ini.ReadIniValue(fixture("[A]\nx=" + ascii), "A", "x"), ascii.substr(0, 10239));
    // 6,000 GBK characters take 12,000 bytes in the file: 5,119 whole ones fit.
    std::string gbk, utf8;
    for (int i = 0; i < 6000; ++i) gbk += "\xB9\xA4";
    for (int i = 0; i < 5119; ++i) utf8 += "工";
    EXPECT_EQ(m_ini.ReadIniValue(fixture("[A]\nx=" + gbk), "A", "x"), utf8);
    // Quotes are removed before the cut.
    EXPECT_EQ(m_ini.ReadIniValue(fixture("[A]\nx=\"" + ascii + "\""), "A", "x"), ascii.substr(0, 10239));
}

// Section lines travel through a 32,767-byte buffer of entries each followed by a zero byte:
// 327 entries of 99 bytes take 32,700 bytes, the last entry gets what is left. The list of
// section names is never cut: entries beyond the buffer would silently vanish.
struct ListCase {
    std::size_t lastLength;
    std::size_t expectedLast;  // 0: the last entry is missing
};

class IniListLimit : public IniFileTest, public ::testing::WithParamInterface<ListCase> {};

TEST_P(IniListLimit, LinesCutAtTheBufferNamesWhole) {
    const ListCase c = GetParam();
    std::string names, lines;
    std::vector<std::string> expected;
    std::vector<std::string> allNames;
    for (int i = 0; i < 327; ++i) {
        // Names 10000 to 10326, padded with n to 99 bytes, are all distinct, and each takes 100
        // bytes together with its zero byte.
        std::string name = std::to_string(10000 + i);
        name.resize(99, 'n');
        names += "[" + name + "]\n";
        lines += name + "\n";
        expected.push_back(name);
    }
    allNames = expected;
    const std::string last(c.lastLength, 'z');
    names += "[" + last + "]\n";
    lines += last + "\n";
    // Only the section lines are cut. A last line of 66 or 500 bytes keeps its first 65, and a
    // last line of 1 byte fits whole.
    if (c.expectedLast > 0) expected.push_back(last.substr(0, c.expectedLast));
    allNames.push_back(last);

    std::vector<std::string> got;
    m_ini.SectionNames(fixture(names), got);
    // SectionNames gets every header, including the last one, whatever its length.
    EXPECT_EQ(got, allNames);
    EXPECT_EQ(m_ini.sectionLines(fixture("[L]\n" + lines), "L"), expected);
}

INSTANTIATE_TEST_SUITE_P(Limits, IniListLimit,
                         ::testing::Values(ListCase{65, 65},   // 32,766 bytes: all seen
                                           ListCase{66, 65},   // one more: first 32,765 bytes
                                           ListCase{500, 65},  // long last entry cut short
                                           ListCase{1, 1}));

TEST_F(IniFileTest, ChangedFileIsReadAgain) {
    // Waiting two recheck intervals makes sure the next read checks the file again instead of
    // reusing the cached parse.
    const auto afterRecheck = [] { std::this_thread::sleep_for(2 * IniFile::kRecheckInterval); };
    const std::string path = fixture("[Config]\nstate=1\n");
    EXPECT_EQ(m_ini.ReadIniValue(path, "Config", "state"), "1");
    // Same size, rewritten at once: the file time may not have moved.
    writeFile(path, "[Config]\nstate=0\n");
    afterRecheck();
    EXPECT_EQ(m_ini.ReadIniValue(path, "Config", "state"), "0");
    // Here the size changes, and later the file disappears. Each change is picked up after the
    // wait, and a removed file reads as empty.
    writeFile(path, "[Config]\nstate=2\nmore=1\n");
    afterRecheck();
    EXPECT_EQ(m_ini.ReadIniValue(path, "Config", "state"), "2");
    std::filesystem::remove(path);
    afterRecheck();
    EXPECT_EQ(m_ini.ReadIniValue(path, "Config", "state"), "");
}

TEST_F(IniFileTest, InvalidatedFileIsReadAtOnce) {
    const std::string path = fixture("[Config]\nstate=1\n");
    EXPECT_EQ(m_ini.ReadIniValue(path, "Config", "state"), "1");
    writeFile(path, "[Config]\nstate=0\n");
    // invalidate drops the cached parse of that path, so the very next read sees the rewrite
    // without waiting.
    m_ini.invalidate(path);
    EXPECT_EQ(m_ini.ReadIniValue(path, "Config", "state"), "0");
}

TEST_F(IniFileTest, IndexReusedWhileTheFileIsUnchanged) {
    const std::string path = fixture("[A]\nx=1\n");
    // The file time is set an hour back and the file is left untouched. Two calls to document then
    // give the same pointer, showing the parse is kept, not rebuilt.
    std::filesystem::last_write_time(path,
                                     std::filesystem::file_time_type::clock::now() - std::chrono::hours(1));
    const auto first = m_ini.document(path);
    EXPECT_EQ(first, m_ini.document(path));
    EXPECT_EQ(first->value("A", "x"), "1");
}

// Bytes that are no INI text at all never crash or hang, and the list limit still holds.
TEST_F(IniFileTest, BinaryJunkIsReadSafely) {
    // A fixed seed makes the junk the same on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::string ascii(2'000'000, '\0'), binary(5'000'000, '\0');
    for (char& c : ascii) c = static_cast<char>(rng() % 0x80);
    for (char& c : binary) c = static_cast<char>(rng() % 0x100);
    // Control characters and zero bytes, then a real section: still found.
    EXPECT_EQ(m_ini.ReadIniValue(fixture(ascii + "\n[Config]\nstate=1\n"), "Config", "state"), "1");

    const std::string path = fixture(binary);
    // This first read builds the parse that document then hands out.
    m_ini.ReadIniValue(path, "Config", "state");
    for (const std::string& name : m_ini.document(path)->sectionNames()) {
        // For every section the junk happened to produce, the width its lines take in the list
        // buffer stays within kListBuffer - 1.
        const std::size_t bytes = m_ini.document(path)->listWidth(m_ini.sectionLines(path, name));
        EXPECT_LE(bytes, IniDocument::kListBuffer - 1);
    }
}

}  // namespace
}  // namespace ovelin::catalogue
