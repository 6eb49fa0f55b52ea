// `cmake --install` into a DESTDIR, as a packager runs it, and what lands there.
#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Result of one child process. exitCode stays -1 when the process timed out or did not exit
// normally, so any check against 0 fails for those cases.
struct Outcome {
    int exitCode = -1;
    std::string output;
};

// Starts the program with the given environment and waits up to 120000 ms (two minutes). On
// timeout it kills the child and returns a default Outcome: -1 with empty output. Otherwise it
// returns the exit code and everything the child printed.
Outcome run(const QString& program, const QStringList& arguments,
            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(env);
    // Merging stderr into stdout lets the single readAll below collect both, so failure messages
    // shown by the tests include the tool's errors.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000)) {
        process.kill();
        // The second wait reaps the killed child before the QProcess object is destroyed at the
        // end of the function.
        process.waitForFinished();
        return {};
    }
    // A crash reports -1 instead of whatever exitCode() holds, so a crashed child is never taken
    // for success.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAll().toStdString()};
}

// Reads the whole file as bytes. A file that cannot be opened yields an empty string, which the
// find checks that follow then report as missing keys.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeFile(const std::string& path, const std::string& text) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before a validator reads it.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// A validator's verdict on `file`; nullopt when the validator is not installed.
std::optional<Outcome> validate(const char* tool, QStringList arguments, const std::string& file) {
    // findExecutable searches PATH; the result is empty when the tool is absent, which gives the
    // nullopt the callers skip on.
    const QString path = QStandardPaths::findExecutable(QString::fromLatin1(tool));
    if (path.isEmpty()) return std::nullopt;
    // The file goes after the tool's own options. arguments is taken by value, so the caller's
    // list is untouched.
    arguments << QString::fromStdString(file);
    return run(path, arguments);
}

std::optional<Outcome> validateDesktopEntry(const std::string& file) {
    return validate("desktop-file-validate", {}, file);
}

std::optional<Outcome> validateMetadata(const std::string& file) {
    return validate("appstreamcli", {QStringLiteral("validate"), QStringLiteral("--no-net")}, file);
}

// Fixture sharing a single install among all tests of the suite; the install directory and its
// outcome are static.
class Installed : public ::testing::Test {
  protected:
    // Runs cmake --install once per suite, with DESTDIR set to a fresh temporary directory and the
    // prefix /opt/ovelin, so files land under <temp>/opt/ovelin. The outcome is stored rather than
    // asserted here, so each test fails in SetUp with cmake's output.
    static void SetUpTestSuite() {
        s_root = new ovelin::testing::TempDir;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DESTDIR"), QString::fromStdString(s_root->path()));
        s_install = new Outcome(run(QStringLiteral(OVELIN_CMAKE),
                                    {QStringLiteral("--install"), QStringLiteral(OVELIN_BINARY_DIR),
                                     QStringLiteral("--prefix"), QStringLiteral("/opt/ovelin")},
                                    env));
    }
    static void TearDownTestSuite() {
        delete s_install;
        delete s_root;
    }
    // Every test stops at this point, printing cmake's output, when the install failed.
    void SetUp() override { ASSERT_EQ(s_install->exitCode, 0) << s_install->output; }

    // Maps a path relative to the prefix into the DESTDIR tree, e.g. "bin/ovelin-store" becomes
    // <temp>/opt/ovelin/bin/ovelin-store.
    static std::string installed(const std::string& path) { return s_root->path() + "/opt/ovelin/" + path; }

    static ovelin::testing::TempDir* s_root;
    static Outcome* s_install;
};

ovelin::testing::TempDir* Installed::s_root = nullptr;
Outcome* Installed::s_install = nullptr;

TEST_F(Installed, HoldsTheProgramAndItsDesktopFilesUnderThePrefixAndNothingElse) {
    std::set<std::string> files;
    // Every non-directory under the DESTDIR root is collected as a path relative to that root. Any
    // file beyond the expected set fails the equality check below.
    for (const auto& entry : fs::recursive_directory_iterator(s_root->path())) {
        if (!entry.is_directory()) files.insert(fs::relative(entry.path(), s_root->path()).string());
    }
    std::set<std::string> expected{"opt/ovelin/bin/ovelin-store",
                                   "opt/ovelin/share/applications/net.ovelin.Store.desktop",
                                   "opt/ovelin/share/metainfo/net.ovelin.Store.metainfo.xml",
                                   "opt/ovelin/share/man/man1/ovelin-store.1.gz"};
    // Each of the six sizes must exist and load as a square image of that size. A missing or
    // unreadable file gives a null QImage, whose size does not match.
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        const std::string icon = "opt/ovelin/share/icons/hicolor/" + std::to_string(size) + "x" +
                                 std::to_string(size) + "/apps/net.ovelin.Store.png";
        expected.insert(icon);
        const QImage picture(QString::fromStdString(s_root->path() + "/" + icon));
        EXPECT_EQ(picture.size(), QSize(size, size)) << icon;
    }
    // No tests, benchmarks, test server or libraries of the build.
    EXPECT_EQ(files, expected);
}

TEST_F(Installed, TheInstalledProgramRuns) {
    const Outcome version =
        run(QString::fromStdString(installed("bin/ovelin-store")), {QStringLiteral("--version")});
    EXPECT_EQ(version.exitCode, 0) << version.output;
    // rfind with position 0 returns 0 only when the output starts with the prefix.
    EXPECT_EQ(version.output.rfind("ovelin-store ", 0), 0u) << version.output;
}

TEST_F(Installed, TheManualPageNamesTheWindowOptionsAndTheFourCommands) {
    // gzip -dc writes the decompressed page to stdout and leaves the installed file as it is.
    const Outcome page =
        run(QStringLiteral("gzip"),
            {QStringLiteral("-dc"), QString::fromStdString(installed("share/man/man1/ovelin-store.1.gz"))});
    ASSERT_EQ(page.exitCode, 0) << page.output;
    EXPECT_EQ(page.output.rfind(".TH OVELIN-STORE 1 ", 0), 0u);
    // roff writes a hyphen as \-, so each backslash is doubled in the C++ literal.
    for (const char* word : {"\\-\\-title", "\\-\\-catalogue", ".B list", ".B download", ".B query",
                             ".B check", "XDG_CONFIG_DIRS"}) {
        EXPECT_NE(page.output.find(word), std::string::npos) << word;
    }
}

TEST_F(Installed, DesktopEntryAndMetadataValidateAndBrokenOnesDoNot) {
    const std::string entry = installed("share/applications/net.ovelin.Store.desktop");
    const std::string metadata = installed("share/metainfo/net.ovelin.Store.metainfo.xml");
    const std::string text = readFile(entry);
    // The newlines around each key make it match a whole line rather than a substring of another
    // line.
    EXPECT_NE(text.find("\nName=Ovelin软件商店\n"), std::string::npos);
    EXPECT_NE(text.find("\nName[en]="), std::string::npos);
    EXPECT_NE(text.find("\nCategories=Network;FileTransfer;\n"), std::string::npos);
    EXPECT_NE(text.find("\nExec=ovelin-store"), std::string::npos);
    EXPECT_NE(text.find("\nIcon=net.ovelin.Store\n"), std::string::npos);

    const std::optional<Outcome> entryVerdict = validateDesktopEntry(entry);
    const std::optional<Outcome> metadataVerdict = validateMetadata(metadata);
    // Both validators are needed, because the broken-file checks below dereference their verdicts
    // without testing them.
    if (!entryVerdict || !metadataVerdict) {
        GTEST_SKIP()
            << "desktop-file-validate or appstreamcli is not installed (scripts/deps.sh installs them)";
    }
    EXPECT_EQ(entryVerdict->exitCode, 0) << entryVerdict->output;
    // desktop-file-validate must also print nothing, so warnings fail the test as well as errors.
    EXPECT_EQ(entryVerdict->output, "");
    EXPECT_EQ(metadataVerdict->exitCode, 0) << metadataVerdict->output;

    // The same checks catch a broken entry and broken metadata.
    ovelin::testing::TempDir broken;
    std::string badEntry = text;
    // 16 is the length of "Type=Application", so exactly that line's value is replaced with a type
    // the validator rejects.
    badEntry.replace(badEntry.find("Type=Application"), 16, "Type=Programme");
    writeFile(broken.file("net.ovelin.Store.desktop"), badEntry);
    EXPECT_NE(validateDesktopEntry(broken.file("net.ovelin.Store.desktop"))->exitCode, 0);

    std::string badMetadata = readFile(metadata);
    // Erases from "<id>" through the end of "</id>" (5 characters), removing the whole id element.
    badMetadata.erase(badMetadata.find("<id>"), badMetadata.find("</id>") + 5 - badMetadata.find("<id>"));
    writeFile(broken.file("net.ovelin.Store.metainfo.xml"), badMetadata);
    EXPECT_NE(validateMetadata(broken.file("net.ovelin.Store.metainfo.xml"))->exitCode, 0);
}

}  // namespace
