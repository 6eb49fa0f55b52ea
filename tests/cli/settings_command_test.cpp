// `ovelin-store settings`, through the built program, with its own configuration folder.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace {

using ovelin::testing::TempDir;

// Runs the built program's `settings` command in a child process whose configuration, cache and
// home folders point into a temporary directory, then checks what it prints, stores, resets and
// refuses. Every test goes through settings(), which collects the exit code, standard output and
// standard error into a CliRun. settingsFile() finds the single stored file so a test can rewrite
// its bytes and see how the program reads a damaged value. Each listing line holds three
// tab-separated columns: the key, the current value and the default.
struct CliRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class SettingsCommandTest : public ::testing::Test {
  protected:
    // Prepends "settings" to the given words, so settings({}) runs the bare command, which prints
    // the listing.
    CliRun settings(const std::vector<std::string>& words) {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Pointing these variables at the temporary folder keeps each test's stored settings apart
        // from the user's own and from other tests.
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(m_home.file("config")));
        env.insert("XDG_CACHE_HOME", QString::fromStdString(m_home.file("cache")));
        env.insert("HOME", QString::fromStdString(m_home.path()));
        process.setProcessEnvironment(env);
        QStringList list{"settings"};
        for (const std::string& w : words) list << QString::fromStdString(w);
        process.start(OVELIN_EXECUTABLE, list);
        // Waits at most 60 seconds; on timeout the failure is recorded but the output read so far
        // is still returned.
        EXPECT_TRUE(process.waitForFinished(60000)) << "the program did not end";
        CliRun r;
        // A crash or kill becomes -1, so it can never match the 0 or 2 the tests expect.
        r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        r.out = process.readAllStandardOutput().toStdString();
        r.err = process.readAllStandardError().toStdString();
        return r;
    }

    // The one file the settings live in, below the configuration folder.
    std::string settingsFile() const {
        std::vector<std::string> files;
        std::error_code ec;
        if (std::filesystem::exists(m_home.file("config"), ec)) {
            for (const auto& e : std::filesystem::recursive_directory_iterator(m_home.file("config")))
                if (e.is_regular_file()) files.push_back(e.path().string());
        }
        // Exactly one regular file must exist under the configuration folder. When none exists an
        // empty path is returned, and the caller's later find on the read bytes then fails.
        EXPECT_EQ(files.size(), 1u);
        return files.empty() ? std::string() : files.front();
    }

    TempDir m_home;
};

// The second column is the current value and the third the default. With nothing stored they are
// equal, and download-folder and no-proxy show empty strings in both.
constexpr const char* kDefaults =
    "download-folder\t\t\n"
    "speed-limit\t0\t0\n"
    "connections\t16\t16\n"
    "proxy\tnone\tnone\n"
    "no-proxy\t\t\n"
    "run-after-download\tforget\tforget\n";

TEST_F(SettingsCommandTest, PrintsSetsAndResetsEverySetting) {
    CliRun r = settings({});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, kDefaults);
    EXPECT_EQ(r.err, "");

    // Each set must succeed silently, with nothing on either stream.
    for (const auto& [key, value] :
         std::vector<std::pair<std::string, std::string>>{{"speed-limit", "2048K"},
                                                          {"connections", "4"},
                                                          {"proxy", "http://li@127.0.0.1:3128"},
                                                          {"no-proxy", "localhost,.lan"},
                                                          {"run-after-download", "on"}}) {
        r = settings({"set", key, value});
        EXPECT_EQ(r.exitCode, 0) << key << ": " << r.err;
        EXPECT_EQ(r.out + r.err, "") << key;
    }
    // The listing shows the stored form, not the typed one: "2048K" is printed as "2M", while the
    // defaults column is unchanged.
    r = settings({});
    EXPECT_EQ(r.out,
              "download-folder\t\t\n"
              "speed-limit\t2M\t0\n"
              "connections\t4\t16\n"
              "proxy\thttp://li@127.0.0.1:3128\tnone\n"
              "no-proxy\tlocalhost,.lan\t\n"
              "run-after-download\ton\tforget\n");

    // Resetting every changed key must bring the listing back to exactly the defaults.
    for (const char* key : {"speed-limit", "connections", "proxy", "no-proxy", "run-after-download"}) {
        EXPECT_EQ(settings({"reset", key}).exitCode, 0) << key;
    }
    EXPECT_EQ(settings({}).out, kDefaults);
}

TEST_F(SettingsCommandTest, ABadValueIsRefusedWithItsRangeAndNothingIsStored) {
    struct Case {
        std::vector<std::string> words;
        std::string named;  // what the refusal must name
    };
    const std::vector<Case> cases = {
        {{"set", "speed-limit", "fast"}, "0 (no limit) to 1024M"},
        {{"set", "speed-limit", "2G"}, "0 (no limit) to 1024M"},
        {{"set", "connections", "17"}, "from 1 to 16"},
        {{"set", "connections", "0"}, "from 1 to 16"},
        {{"set", "proxy", "socks5://h:1"}, "none, system or http://"},
        {{"set", "proxy", "http://me:secret@h:1"}, "none, system or http://"},
        {{"set", "no-proxy", "a b"}, "comma-separated"},
        {{"set", "run-after-download", "yes"}, "forget"},
        {{"set", "download-folder", "/tmp"}, "设置下载目录"},
        {{"set", "colour", "red"}, "unknown setting colour"},
        {{"reset", "colour"}, "unknown setting colour"},
        {{"set", "connections"}, "KEY and VALUE"},
        {{"reset"}, "one KEY"},
        {{"show"}, "show"},
    };
    // Every refusal must exit with 2, print nothing to standard output and write a single line to
    // standard error that contains the expected range or hint.
    for (const Case& c : cases) {
        const CliRun r = settings(c.words);
        EXPECT_EQ(r.exitCode, 2) << c.named;
        EXPECT_EQ(r.out, "") << c.named;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    }
    // Not even the configuration folder may appear, which proves no refused command stored
    // anything.
    EXPECT_FALSE(std::filesystem::exists(m_home.file("config")));
}

TEST_F(SettingsCommandTest, ACorruptStoredValueReadsAsTheDefaultAndIsNamed) {
    ASSERT_EQ(settings({"set", "connections", "8"}).exitCode, 0);
    const std::string path = settingsFile();
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The value's length and bytes, as the store writes them: "Connections" then "8".
    const std::string good = "11 1\nConnections8\n";
    ASSERT_NE(bytes.find(good), std::string::npos) << bytes;
    // The replacement keeps the recorded length in step with the three bytes of "640", so the
    // entry still parses and only the 1 to 16 range check rejects it.
    bytes.replace(bytes.find(good), good.size(), "11 3\nConnections640\n");
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;

    const CliRun r = settings({});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, kDefaults);
    // The bad value falls back to the default of 16, so the listing equals kDefaults, and exactly
    // one warning naming the key and the value is written.
    EXPECT_EQ(r.err,
              "ovelin-store: the stored value Connections (\"640\") is not within 1 to 16; the default is "
              "used\n");
}

}  // namespace
