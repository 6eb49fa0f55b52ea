// End-to-end tests of the command words, through the built program, against the local test
// server and real aria2.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/test_server.h"

namespace {

using ovelin::testing::TempDir;
using ovelin::testing::TestServer;

struct CliRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// The program runs with its own configuration and cache folders, so nothing of the user's is read
// or written.
class CommandLineTest : public ::testing::Test {
  protected:
    CliRun run(const std::vector<std::string>& args, const std::string& program = OVELIN_EXECUTABLE,
               const std::vector<std::pair<QString, QString>>& extraEnv = {}) {
        QProcess process;
        start(process, args, program, extraEnv);
        EXPECT_TRUE(process.waitForFinished(120000)) << "the program did not end";
        CliRun result;
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput().toStdString();
        result.err = process.readAllStandardError().toStdString();
        return result;
    }

    void start(QProcess& process, const std::vector<std::string>& args,
               const std::string& program = OVELIN_EXECUTABLE,
               const std::vector<std::pair<QString, QString>>& extraEnv = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : extraEnv) env.insert(name, value);
        env.insert("XDG_CONFIG_HOME", QString::fromStdString(m_home.file("config")));
        env.insert("XDG_CACHE_HOME", QString::fromStdString(m_home.file("cache")));
        env.insert("XDG_DATA_HOME", QString::fromStdString(m_home.file("data")));
        env.insert("XDG_DOWNLOAD_DIR", QString::fromStdString(m_home.file("downloads")));
        env.insert("HOME", QString::fromStdString(m_home.path()));
        process.setProcessEnvironment(env);
        QStringList list;
        for (const std::string& a : args) list << QString::fromStdString(a);
        process.start(QString::fromStdString(program), list);
    }

    std::string cacheFile(const std::string& name) const {
        return m_home.file("cache") + "/ovelin-store/" + name;
    }

    // The files below the program's configuration folder, and the icon cache files in its work
    // folder.
    std::vector<std::string> configFiles() const { return filesBelow(m_home.file("config"), ""); }
    std::vector<std::string> cachedIcons() const { return filesBelow(m_home.file("cache"), ".ico"); }

    static std::vector<std::string> filesBelow(const std::string& folder, const std::string& suffix) {
        std::vector<std::string> found;
        std::error_code ec;
        if (!std::filesystem::exists(folder, ec)) return found;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file() && entry.path().string().ends_with(suffix))
                found.push_back(entry.path().string());
        }
        return found;
    }

    // Downloads Big (16 MiB) into `folder` and ends the command part-way as Ctrl+C would.
    void interrupt(const TestServer& server, const std::string& folder);

    TempDir m_home;
};

// A small catalogue in UTF-8: two categories, one of them empty, entries of both kinds.
std::string catalogue(const TestServer& server, const std::string& state = "1") {
    return "[Config]\nstate=" + state +
           "\n[Type]\n1=工具\n2=空分类\n"
           "[Alpha]\nType=工具\nIcon=10\nSoftUrl=" +
           server.url("files/alpha.bin") +
           "\nFile=alpha.bin\nTime=2024-01-01\nBit=64KB\ndescribe=第一个\n"
           "[Beta]\nType=工具\nIcon=Info\ndescribe=公告\ndescribe1=第二行\n"
           "[Gamma]\nType=工具\nIcon=7\nSoftUrl=" +
           server.url("files/missing.bin?status=404") +
           "\nFile=gamma.bin\nTime=2024-02-02\nBit=1KB\ndescribe=会失败\n"
           "[Delta]\nType=工具\nIcon=11\nSoftUrl=" +
           server.url("files/delta.bin") + "\nFile=delta.bin\nTime=2024-03-03\nBit=32KB\ndescribe=第三个\n";
}

TEST_F(CommandLineTest, ListPrintsCategoriesAndEntriesAsTheWindowShowsThem) {
    TestServer server;
    writeFile(server.root() + "/Soft.html", catalogue(server));
    const CliRun r = run({"list", "--catalogue", server.url("Soft.html")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "[工具]\n"
              "Alpha\t4\t2024-01-01\t64KB\t第一个\n"
              "Beta\t3\t\t\t公告\n"
              "Gamma\t4\t2024-02-02\t1KB\t会失败\n"
              "Delta\t4\t2024-03-03\t32KB\t第三个\n"
              "[空分类]\n"
              "当前列表没有内容\n");
    // The same catalogue copy as the window's.
    EXPECT_EQ(readFile(cacheFile("dir.dll")), catalogue(server));
}

TEST_F(CommandLineTest, ListReportsAServiceThatIsNotAvailable) {
    TestServer server;
    struct Case {
        std::string path;
        std::string bytes;
        std::string text;
    };
    const std::vector<Case> cases = {
        {"maintenance.html", "[Config]\nstate=0\n", "服务器正在维护中"},
        {"withdrawn.html", "[Config]\nstate=2\n", "当前内容已下架,内容正在来的路上"},
        {"page.html", "<html><body>404</body></html>",
         "获取系统列表失败,请检查网络或关闭安全软件、防火墙\n原因: 服务器的回答不是软件列表"},
    };
    for (const Case& c : cases) {
        writeFile(server.root() + "/" + c.path, c.bytes);
        const CliRun r = run({"list", "--catalogue", server.url(c.path)});
        EXPECT_EQ(r.exitCode, 2) << c.path;
        EXPECT_EQ(r.out, "") << c.path;
        EXPECT_EQ(r.err, c.text + "\n") << c.path;
    }
    const int port = server.port();
    server.stop();
    const CliRun unreachable =
        run({"list", "--catalogue", "http://127.0.0.1:" + std::to_string(port) + "/Soft.html"});
    EXPECT_EQ(unreachable.exitCode, 2);
    EXPECT_EQ(unreachable.err,
              "获取系统列表失败,请检查网络或关闭安全软件、防火墙\n原因: 服务器拒绝连接,请稍后重试\n");
}

TEST_F(CommandLineTest, DownloadsOneEntryAndReportsCompletion) {
    TestServer server("", {"files/alpha.bin:64K"});
    writeFile(server.root() + "/Soft.html", catalogue(server));
    TempDir target;
    const CliRun r =
        run({"download", "Alpha", "--dir", target.path(), "--catalogue", server.url("Soft.html")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Alpha 下载完成！\n");
    EXPECT_EQ(readFile(target.file("alpha.bin")), readFile(server.root() + "/files/alpha.bin"));
    // --dir is for this run only: nothing of it is stored.
    const std::filesystem::path config = m_home.file("config");
    if (std::filesystem::exists(config)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(config)) {
            if (entry.is_regular_file()) {
                EXPECT_EQ(readFile(entry.path().string()).find(target.path()), std::string::npos)
                    << entry.path();
            }
        }
    }
}

// Off a terminal, every new readout is one line on standard error while aria2 runs.
TEST_F(CommandLineTest, ProgressIsPrintedWhileADownloadRuns) {
    TestServer server("", {"files/slow.bin:1M"});
    writeFile(server.root() + "/Soft.html", "[Config]\nstate=1\n[Type]\n1=T\n[Slow]\nType=T\nSoftUrl=" +
                                                server.url("files/slow.bin?rate=300000") +
                                                "\nFile=slow.bin\n");
    TempDir target;
    const CliRun r =
        run({"download", "Slow", "--dir", target.path(), "--catalogue", server.url("Soft.html")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Slow 下载完成！\n");
    // "Slow  正在下载:  0.3M / 1.0M  0.2M/S  30%", as the download page would show it.
    EXPECT_NE(r.err.find("Slow  正在下载:  "), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(" / 1.0M  "), std::string::npos) << r.err;
    // Once aria2 has measured a speed it adds the time left: "...  30%  剩余时间: 2秒".
    const std::size_t timeLeft = r.err.find("%  剩余时间: ");
    ASSERT_NE(timeLeft, std::string::npos) << r.err;
    const std::size_t lineEnd = r.err.find('\n', timeLeft);
    ASSERT_NE(lineEnd, std::string::npos) << r.err;
    EXPECT_EQ(r.err.substr(lineEnd - 3, 4), "秒\n") << r.err;  // "秒" is three bytes
    EXPECT_EQ(r.err.find('\r'), std::string::npos) << "no in-place updates off a terminal";
}

TEST_F(CommandLineTest, ABatchWithAFailingEntryDownloadsTheOthersAndExitsOne) {
    TestServer server("", {"files/alpha.bin:64K", "files/delta.bin:32K"});
    writeFile(server.root() + "/Soft.html", catalogue(server));
    TempDir target;
    const CliRun r = run({"download", "Alpha", "Gamma", "Delta", "--dir", target.path(), "--catalogue",
                          server.url("Soft.html")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Gamma 下载失败,请重试！\n可能原因:\n1、下载连接失效或不稳定\n2、"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(r.out.find("下载完成！"), std::string::npos) << r.out;
    EXPECT_EQ(readFile(target.file("alpha.bin")), readFile(server.root() + "/files/alpha.bin"));
    EXPECT_EQ(readFile(target.file("delta.bin")), readFile(server.root() + "/files/delta.bin"));
    EXPECT_FALSE(std::filesystem::exists(target.file("gamma.bin")));
}

// Two entries of one request that save to the same file: the first is downloaded, the second is
// refused with both names and the first file stays as downloaded; the command exits 1.
TEST_F(CommandLineTest, TwoEntriesOfOneFileDownloadTheFirstAndRefuseTheSecond) {
    TestServer server("", {"files/alpha.bin:64K", "files/delta.bin:32K"});
    writeFile(server.root() + "/Soft.html",
              "[Config]\nstate=1\n[Type]\n1=T\n[First]\nType=T\nSoftUrl=" + server.url("files/alpha.bin") +
                  "\nFile=setup.exe\n[Second]\nType=T\nSoftUrl=" + server.url("files/delta.bin") +
                  "\nFile=setup.exe\n");
    TempDir target;
    const CliRun r =
        run({"download", "First", "Second", "--dir", target.path(), "--catalogue", server.url("Soft.html")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Second 下载失败,与 First 保存为同一个文件 " + target.file("setup.exe")),
              std::string::npos)
        << r.err;
    EXPECT_EQ(readFile(target.file("setup.exe")), readFile(server.root() + "/files/alpha.bin"));
    EXPECT_EQ(filesBelow(target.path(), ""), std::vector<std::string>{target.file("setup.exe")});
}

// The command checks a catalogue checksum as the window does: a mismatch is the checksum wording,
// exit 1 and no file; a match downloads.
TEST_F(CommandLineTest, ADownloadWhoseChecksumDiffersExitsOneAndLeavesNoFile) {
    TestServer server("", {"files/alpha.bin:3M"});
    const std::string sha256 =
        QCryptographicHash::hash(QByteArray::fromStdString(readFile(server.root() + "/files/alpha.bin")),
                                 QCryptographicHash::Sha256)
            .toHex()
            .toStdString();
    std::string wrong = sha256;
    wrong[0] = wrong[0] == 'f' ? 'e' : 'f';
    for (const auto& [sum, good] : {std::pair{sha256, true}, std::pair{wrong, false}}) {
        SCOPED_TRACE(good ? "matches" : "differs");
        TempDir target;
        writeFile(server.root() + "/Soft.html", "[Config]\nstate=1\n[Type]\n1=T\n[Alpha]\nType=T\nSoftUrl=" +
                                                    server.url("files/alpha.bin") +
                                                    "\nFile=alpha.bin\nSHA256=" + sum + "\n");
        const CliRun r =
            run({"download", "Alpha", "--dir", target.path(), "--catalogue", server.url("Soft.html")});
        if (good) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            EXPECT_EQ(r.out, "Alpha 下载完成！\n");
            EXPECT_EQ(readFile(target.file("alpha.bin")), readFile(server.root() + "/files/alpha.bin"));
        } else {
            EXPECT_EQ(r.exitCode, 1);
            EXPECT_EQ(r.out, "");
            EXPECT_NE(r.err.find("Alpha 文件损坏,校验失败,请重试！\n"), std::string::npos) << r.err;
            EXPECT_FALSE(std::filesystem::exists(target.file("alpha.bin")));
            EXPECT_FALSE(std::filesystem::exists(target.file("alpha.bin.part")));
        }
    }
}

// Ctrl+C in the terminal (SIGINT to the whole foreground process group, aria2 included unless it
// has a group of its own) and SIGTERM end the command with aria2's partial and control file kept;
// the same command run again continues it: the server sees a request for the missing bytes only.
// The Ctrl+C run has its standard error on a terminal (a pseudo-terminal), where the progress line
// is rewritten in place: what the command says after Ctrl+C starts a line of its own.
TEST_F(CommandLineTest, AnInterruptedDownloadIsContinuedByTheNextRun) {
    const struct {
        const char* name;
        int signalNumber;
        bool wholeGroup;
        bool onTerminal;
    } cases[] = {{"Ctrl+C", SIGINT, true, true}, {"SIGTERM", SIGTERM, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestServer server("", {"files/big.bin:16M"});
        TempDir target;
        const std::string partial = target.file("big.bin.part");
        const auto catalogueFor = [&](const std::string& query) {
            writeFile(server.root() + "/Soft.html",
                      "[Config]\nstate=1\n[Type]\n1=T\n[Big]\nType=T\nSoftUrl=" +
                          server.url("files/big.bin" + query) + "\nFile=big.bin\n");
        };
        catalogueFor("?rate=3M&validators=1");
        int terminal = -1;
        std::string terminalName;
        if (c.onTerminal) {
            terminal = ::posix_openpt(O_RDWR | O_NOCTTY);
            ASSERT_GE(terminal, 0);
            ASSERT_EQ(::grantpt(terminal), 0);
            ASSERT_EQ(::unlockpt(terminal), 0);
            terminalName = ::ptsname(terminal);
            ::fcntl(terminal, F_SETFL, ::fcntl(terminal, F_GETFL) | O_NONBLOCK);
        }
        std::string shown;  // what the terminal received
        const auto readTerminal = [&] {
            char buffer[4096];
            ssize_t n = 0;
            while (terminal >= 0 && (n = ::read(terminal, buffer, sizeof buffer)) > 0) shown.append(buffer, n);
        };
        QProcess process;
        // A process group of its own, as a terminal gives a foreground job.
        process.setChildProcessModifier([name = terminalName.c_str()] {
            ::setpgid(0, 0);
            if (*name == '\0') return;
            const int fd = ::open(name, O_RDWR | O_NOCTTY);
            if (fd >= 0) ::dup2(fd, STDERR_FILENO);
        });
        start(process, {"download", "Big", "--dir", target.path(), "--catalogue", server.url("Soft.html")});
        ASSERT_TRUE(process.waitForStarted());
        const auto sizeOf = [](const std::string& path) {
            std::error_code ec;
            const auto size = std::filesystem::file_size(path, ec);
            return ec ? 0 : size;
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (sizeOf(partial) < 6u * 1024 * 1024 && process.state() == QProcess::Running &&
               std::chrono::steady_clock::now() < deadline) {
            process.waitForFinished(50);
            readTerminal();
        }
        ASSERT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();
        const pid_t pid = static_cast<pid_t>(process.processId());
        ::kill(c.wholeGroup ? -pid : pid, c.signalNumber);
        while (process.state() != QProcess::NotRunning && std::chrono::steady_clock::now() < deadline + std::chrono::seconds(60)) {
            process.waitForFinished(50);
            readTerminal();
        }
        ASSERT_TRUE(process.state() == QProcess::NotRunning || process.waitForFinished(60000));
        if (c.onTerminal) {
            readTerminal();
            ::close(terminal);
            // The progress line was rewritten in place, and the last words start a line.
            EXPECT_NE(shown.find("\r\033[KBig  "), std::string::npos) << shown;
            const std::size_t said = shown.find("ovelin-store: 已取消下载");
            ASSERT_NE(said, std::string::npos) << shown;
            ASSERT_GT(said, 0u);
            EXPECT_EQ(shown[said - 1], '\n') << shown;
        }
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 128 + c.signalNumber) << process.readAllStandardError().toStdString();
        ASSERT_TRUE(std::filesystem::exists(partial + ".aria2"));
        const std::uint64_t kept = std::filesystem::file_size(partial);
        EXPECT_GT(kept, 4096u * 1024);

        EXPECT_FALSE(std::filesystem::exists(target.file("big.bin")));
        catalogueFor("?validators=1");
        const std::size_t before = server.requests().size();
        const CliRun again =
            run({"download", "Big", "--dir", target.path(), "--catalogue", server.url("Soft.html")});
        EXPECT_EQ(again.exitCode, 0) << again.err;
        EXPECT_EQ(again.out, "Big 下载完成！\n");
        EXPECT_TRUE(readFile(target.file("big.bin")) == readFile(server.root() + "/files/big.bin"));
        EXPECT_EQ(filesBelow(target.path(), ""), std::vector<std::string>{target.file("big.bin")});
        // The second run asked for the rest: a ranged request from beyond the first 4 MiB.
        const std::vector<std::uint64_t> starts = server.rangeStarts(before, "/files/big.bin");
        EXPECT_TRUE(std::any_of(starts.begin(), starts.end(), [](std::uint64_t from) {
            return from >= 4096u * 1024;
        })) << "no ranged request continued the partial";
    }
}

TEST_F(CommandLineTest, AnEntryWithoutAddressFailsWithTheWindowsMessage) {
    TestServer server;
    writeFile(server.root() + "/Soft.html", catalogue(server));
    TempDir target;
    const CliRun r =
        run({"download", "Beta", "--dir", target.path(), "--catalogue", server.url("Soft.html")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "下载地址为空！\n");
    EXPECT_TRUE(std::filesystem::is_empty(target.path()));
}

// query reads a file or a web address as the catalogue is read; a missing section or key is
// an answer of its own (exit 1, said on standard error), not an empty value.
TEST_F(CommandLineTest, QueryPrintsWhatTheReaderReadsWithVisibleBytes) {
    TestServer server;
    const std::string text = "top=never\r\n[One]\r\nplain = value \r\nquoted=\"a\tb \"\r\nctl=x\x01y\\z\r\n"
                             "empty=\r\njust a line\r\n[Two]\nk=v\n[one]\nplain=second\n";
    writeFile(server.root() + "/test.ini", text);
    struct Case {
        std::vector<std::string> args;
        std::string out;
        int exitCode;
    };
    const std::vector<Case> cases = {
        {{"One", "plain"}, "value\n", 0},
        {{"ONE", " quoted"}, "a\\tb \n", 0},
        {{"one", "ctl"}, "x\\x01y\\\\z\n", 0},
        {{"One", "empty"}, "\n", 0},
        {{"One", "missing"}, "", 1},
        {{"Nowhere", "top"}, "", 1},
        {{"--section", "Nowhere"}, "", 1},
        {{"--sections"}, "One\nTwo\none\n", 0},
        {{"--section", "One"}, "plain = value\nquoted=\"a\\tb \"\nctl=x\\x01y\\\\z\nempty=\njust a line\n", 0},
    };
    for (const std::string& source : {server.root() + "/test.ini", server.url("test.ini")}) {
        for (const Case& c : cases) {
            std::vector<std::string> args = {"query", source};
            args.insert(args.end(), c.args.begin(), c.args.end());
            const CliRun r = run(args);
            const std::string label = source + " " + c.args.front() + " " + c.args.back();
            EXPECT_EQ(r.exitCode, c.exitCode) << label;
            EXPECT_EQ(r.out, c.out) << label;
            // A miss names what is missing, on one line.
            EXPECT_EQ(r.err.empty(), c.exitCode == 0) << label << ": " << r.err;
            if (c.exitCode == 1) {
                const std::string& named = c.args.front() == "--section" ? c.args.back() : c.args.front();
                EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
            }
        }
    }
}

TEST_F(CommandLineTest, CheckFindsEachKindOfProblem) {
    TempDir dir;
    const std::string bad = dir.file("bad.ini");
    writeFile(bad,
              "[Config]\nstate=5\n"
              "[Type]\n1=Tools\n2=Lonely\n"
              "[Stray]\nType=Nowhere\nSoftUrl=http://h/x\nFile=x\n"
              "[Odd]\nType=Tools\nIcon=Vista\nSoftUrl=http://h/x\nFile=x\n"
              "[Silent]\nType=Tools\nIcon=10\nSoftUrl= \n"
              "[Unsaid]\nType=Tools\nFile=setup.exe\n"
              "[Note]\nType=Tools\nIcon=10\ndescribe=an information entry\n"
              "[News]\nType=Tools\nIcon=Info\nx64SoftUrl=\nFile=n.txt\n"
              "[Scheme]\nType=Tools\nSoftUrl=--all-proxy=http://evil\nFile=x\n"
              "[Climb]\nType=Tools\nSoftUrl=https://h/x\nFile=../../etc/x\n"
              "[Empty]\nType=Tools\nSoftUrl=ftp://h/x\nFile=\n"
              "[Quotes]\nType=Tools\nSoftUrl=ftp://h/x\nFile=sub/\"..\n"
              "[Huge]\nType=Tools\nSoftUrl=ftp://h/x\nFile=" +
                  std::string(300, 'n') +
                  "\n"
                  "[a/b]\nType=Tools\nSoftUrl=https://h/x\nFile=x\n"
                  "[Long]\nType=Tools\nSoftUrl=https://h/x\nFile=x\ndescribe=" +
                  std::string(10240, 'x') +
                  "\n[Twice]\nType=Tools\nSoftUrl=https://h/x\nFile=x\nFile=y\n"
                  "[Twice]\nType=Tools\n"
                  "[Sums]\nType=Tools\nSoftUrl=https://h/x\nFile=x\nSHA256=abc\nMD5=" +
                  std::string(31, 'a') + "z\nx64SHA256=" + std::string(64, 'A') +
                  "\nNT5MD5=" + std::string(16, 'a') + " " + std::string(15, 'a') + "\n");
    const CliRun r = run({"check", bad});
    EXPECT_EQ(r.exitCode, 1);
    const std::vector<std::string> expected = {
        "[Config] state: \"5\" is not 0, 1 or 2",
        "[Type]: note: category \"Lonely\" has no entries",
        "[Stray] Type: \"Nowhere\" names no category",
        "[Odd] Icon: unknown value \"Vista\"",
        "[Silent] SoftUrl: no download address",
        "[Unsaid] SoftUrl: no download address",
        "[Scheme] SoftUrl: \"--all-proxy=http://evil\" is not an http, https, ftp or sftp address",
        "[Climb] File: \"../../etc/x\" is absolute or leaves the download folder",
        "[Empty] File: note: empty",
        "[Quotes] File: \"sub/\"..\" leaves no file name once its double quotes are removed",
        "[Huge] File: value of 300 bytes is too long to be saved",
        "[a/b]: the name is not a plain file name",
        "[Long] describe: value of 10240 bytes",
        "[Twice]: duplicate section",
        "[Twice] File: duplicate key",
        "[Sums] SHA256: \"abc\" is not 64 hexadecimal digits: no checksum is checked",
        "[Sums] MD5: \"" + std::string(31, 'a') + "z\" is not 32 hexadecimal digits",
        "[Sums] NT5MD5: \"" + std::string(16, 'a') + " " + std::string(15, 'a') + "\" is not 32",
    };
    for (const std::string& finding : expected) EXPECT_NE(r.out.find(finding), std::string::npos) << finding;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), static_cast<long>(expected.size())) << r.out;

    const std::string good = dir.file("good.ini");
    writeFile(good,
              "[Config]\nstate=1\n[Type]\n1=Tools\n[A]\nType=tools\nIcon=xp\nSoftUrl=https://h/a\nFile=a\n");
    const CliRun clean = run({"check", good});
    EXPECT_EQ(clean.exitCode, 0) << clean.out;
    EXPECT_EQ(clean.out, "");
}

// The demo keeps an empty category on purpose, so that the window's empty state can be seen;
// that is all the check notes in it (its information entry and lower-case icon value are fine),
// and a note alone passes.
TEST_F(CommandLineTest, TheDemoCatalogueHasOnlyItsDeliberateShowcases) {
    const CliRun r = run({"check", std::string(OVELIN_SOURCE_DIR) + "/tools/demo/Soft.html.in"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out,
              "note: the file is read as GBK (GB18030), not UTF-8\n"
              "[Type]: note: category \"即将上架\" has no entries: it shows 当前列表没有内容\n");
}

// check reads its catalogue from SRC, from --catalogue SRC, or from the source the window would
// use: the deployment file beside the program, and "Soft.html" there when it names a blank one.
TEST_F(CommandLineTest, CheckTakesItsCatalogueLikeEveryCommand) {
    TestServer server;
    const std::string bad =
        "[Config]\nstate=1\n[Type]\n1=Tools\n[A]\nType=Tools\nIcon=8\nSoftUrl=https://h/a\nFile=a\n";
    const std::string finding = "[A] Icon: unknown value \"8\": the default icon is shown\n";
    writeFile(server.root() + "/Soft.html", bad);
    TempDir program;
    const std::string copy = program.file("ovelin-store");
    std::filesystem::copy_file(OVELIN_EXECUTABLE, copy);
    const std::string beside = program.file("Soft.html");
    writeFile(beside, bad);
    TempDir elsewhere;
    writeFile(elsewhere.file("other.ini"), bad);

    struct Case {
        const char* label;
        std::vector<std::string> args;
        std::string deployment;  // "deployment.ini" beside the program copy; empty: none
    };
    const std::vector<Case> cases = {
        {"file", {"check", beside}, ""},
        {"--catalogue file", {"check", "--catalogue", beside}, ""},
        {"--catalogue address", {"check", "--catalogue", server.url("Soft.html")}, ""},
        {"deployment file", {"check"}, "[Deployment]\nCatalogue=" + elsewhere.file("other.ini") + "\n"},
        {"deployment address", {"check"}, "[Deployment]\nCatalogue=" + server.url("Soft.html") + "\n"},
        {"blank deployment source", {"check"}, "[Deployment]\nCatalogue=\n"},
        {"--catalogue over the deployment",
         {"check", "--catalogue", beside},
         "[Deployment]\nCatalogue=/nonexistent/catalogue\n"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(program.file("deployment.ini"));
        if (!c.deployment.empty()) writeFile(program.file("deployment.ini"), c.deployment);
        const CliRun r = run(c.args, copy);
        EXPECT_EQ(r.exitCode, 1) << c.label << ": " << r.err;
        EXPECT_EQ(r.out, finding) << c.label;
    }

    // The same rule as list's: a deployment that names nothing readable is refused.
    writeFile(program.file("deployment.ini"), "[Deployment]\nCatalogue=/nonexistent/catalogue\n");
    const CliRun missing = run({"check"}, copy);
    EXPECT_EQ(missing.exitCode, 2);
    EXPECT_NE(missing.err.find("/nonexistent/catalogue"), std::string::npos) << missing.err;
    std::filesystem::remove(beside);
    writeFile(program.file("deployment.ini"), "[Deployment]\nCatalogue=\n");
    const CliRun none = run({"check"}, copy);
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_EQ(std::count(none.err.begin(), none.err.end(), '\n'), 1) << none.err;
}

// Texts from the catalogue cannot break list's tab-separated lines, and list fetches no pictures.
TEST_F(CommandLineTest, ListShowsControlBytesEscaped) {
    TestServer server;
    writeFile(server.root() + "/icon.png", "a picture");
    writeFile(server.root() + "/Soft.html",
              "[Config]\nstate=1\n[Type]\n1=Tab\there\n"
              "[Two\tWords]\nType=Tab\there\nSoftUrl=http://h/x\nFile=x\nICONUrl=" +
                  server.url("icon.png") + "\nTime=2024\tQ1\nBit=1\x01MB\ndescribe=C:\\tools\x7f\n");
    const CliRun r = run({"list", "--catalogue", server.url("Soft.html")});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "[Tab\\there]\nTwo\\tWords\t4\t2024\\tQ1\t1\\x01MB\tC:\\\\tools\\x7F\n");
    EXPECT_EQ(cachedIcons(), std::vector<std::string>{});
    EXPECT_EQ(configFiles(), std::vector<std::string>{});
}

// --search prints the matches of every category, each with its category, in tree order; the
// words are matched as the window's search box matches them.
TEST_F(CommandLineTest, ListSearchPrintsTheMatchesOfEveryCategory) {
    TestServer server;
    writeFile(server.root() + "/Soft.html",
              "[Config]\nstate=1\n[Type]\n1=系统\n2=工具\n"
              "[Win 10 Pro]\nType=系统\nSoftUrl=http://h/a\nTime=2024\nBit=4.5GB\ndescribe=专业版 64位\n"
              "[Ｗｉｎ工具箱]\nType=工具\nSoftUrl=http://h/b\nTime=2023\nBit=8MB\ndescribe=小工具\n"
              "[Linux]\nType=系统\nSoftUrl=http://h/c\ndescribe=开源\ndescribe1=也有 win 兼容层\n"
              "[Office]\nType=工具\ndescribe=办公 (x86)\n");
    const std::string url = server.url("Soft.html");
    struct Case {
        std::vector<std::string> args;
        std::string out;
    };
    const std::vector<Case> cases = {
        {{"--search", "WIN"},
         "系统\tWin 10 Pro\t4\t2024\t4.5GB\t专业版 64位\n"
         "系统\tLinux\t4\t\t\t开源\n"
         "工具\tＷｉｎ工具箱\t4\t2023\t8MB\t小工具\n"},
        {{"--search", "win 专业"}, "系统\tWin 10 Pro\t4\t2024\t4.5GB\t专业版 64位\n"},
        {{"--search", "ｗｉｎ", "工具"}, "工具\tＷｉｎ工具箱\t4\t2023\t8MB\t小工具\n"},
        {{"--search", "(x86)"}, "工具\tOffice\t3\t\t\t办公 (x86)\n"},
        {{"--search", "x.*"}, "没有找到匹配的软件\n"},
        {{"--search", "系统"}, "没有找到匹配的软件\n"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"list", "--catalogue", url};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CliRun r = run(args);
        EXPECT_EQ(r.exitCode, 0) << c.args[1] << r.err;
        EXPECT_EQ(r.out, c.out) << c.args[1];
    }
    const CliRun blank = run({"list", "--catalogue", url, "--search", " \xe3\x80\x80 "});
    EXPECT_EQ(blank.exitCode, 2);
    EXPECT_EQ(blank.out, "");
}

// Without a command word the window's own options are checked before anything opens; a wrong
// one is refused with one line.
TEST_F(CommandLineTest, WindowModeRefusesBadOptionsWithOneLine) {
    struct Case {
        std::vector<std::string> args;
        std::string named;  // the part of the line that names the problem
    };
    const std::vector<Case> cases = {
        {{"--bogus"}, "--bogus"},
        {{"--title"}, "--title"},
        {{"--title", "X", "--catalogue"}, "--catalogue"},
        {{"--title", "X", "stray"}, "stray"},
        {{"--title=X", "--catalogue=Y", "extra"}, "extra"},
        {{"-platform", "offscreen", "--platform=xcb"}, "--platform=xcb"},
        {{"-platform", "offscreen", "-style"}, "-style"},
        {{"-reverse", "word"}, "word"},
        {{"--catalogue", "a", "--help"}, "--help"},
    };
    for (const Case& c : cases) {
        const CliRun r = run(c.args, OVELIN_EXECUTABLE, {{"QT_QPA_PLATFORM", "offscreen"}});
        EXPECT_EQ(r.exitCode, 2) << c.named;
        EXPECT_EQ(r.out, "") << c.named;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
    }
}

TEST_F(CommandLineTest, BadCommandLinesAreRefusedWithOneLine) {
    TempDir target;
    const std::vector<std::vector<std::string>> cases = {
        {"frobnicate"},
        {"list", "--bogus"},
        {"list", "--catalogue"},
        {"query"},
        {"query", "/nonexistent/file.ini", "A", "B"},
        {"query", target.path(), "A", "B"},
        {"check"},
        {"check", "/nonexistent/catalogue"},
        {"check", "a.ini", "b.ini"},
        {"check", "a.ini", "--catalogue", "b.ini"},
        {"check", "--catalogue"},
        {"check", "--dir", "x"},
        {"download"},
        {"download", "Alpha", "--dir"},
    };
    for (const auto& args : cases) {
        const CliRun r = run(args);
        EXPECT_EQ(r.exitCode, 2) << args.front();
        EXPECT_EQ(r.out, "") << args.front();
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    EXPECT_TRUE(std::filesystem::is_empty(target.path()));
}

// A name that is not in the catalogue stops the command before anything is settled or fetched:
// no download folder is stored, no picture is cached, nothing is downloaded.
TEST_F(CommandLineTest, AnUnknownEntryNameWritesAndDownloadsNothing) {
    TestServer server("", {"files/alpha.bin:64K"});
    writeFile(server.root() + "/icon.png", "a picture");
    writeFile(server.root() + "/Soft.html",
              catalogue(server) + "[Pictured]\nType=工具\nSoftUrl=" + server.url("files/alpha.bin") +
                  "\nFile=p.bin\nICONUrl=" + server.url("icon.png") + "\n");
    TempDir target;
    const std::vector<std::vector<std::string>> cases = {
        {"Nobody"},
        {"Alpha", "Nobody"},
        {"Alpha", "Nobody", "--dir", target.path()},
    };
    for (std::vector<std::string> args : cases) {
        args.insert(args.begin(), "download");
        args.insert(args.end(), {"--catalogue", server.url("Soft.html")});
        const CliRun r = run(args);
        EXPECT_EQ(r.exitCode, 2) << args.size();
        EXPECT_EQ(r.err, "ovelin-store: no entry named \"Nobody\" in the catalogue\n");
        EXPECT_EQ(configFiles(), std::vector<std::string>{});
        EXPECT_EQ(cachedIcons(), std::vector<std::string>{});
        EXPECT_TRUE(std::filesystem::is_empty(target.path()));
        EXPECT_FALSE(std::filesystem::exists(cacheFile("KwuAria2c.exe")));
    }
}

// A batch skips an entry without an address, as the window does, but names it; the exit code
// says not everything was downloaded.
TEST_F(CommandLineTest, ABatchNamesTheEntriesItSkips) {
    TestServer server("", {"files/alpha.bin:64K", "files/delta.bin:32K"});
    writeFile(server.root() + "/Soft.html", catalogue(server));
    TempDir target;
    const CliRun r = run({"download", "Beta", "Alpha", "Delta", "--dir", target.path(), "--catalogue",
                          server.url("Soft.html")});
    EXPECT_EQ(r.exitCode, 1) << r.err;
    // Progress readouts share standard error; the skip line is there once, and only for Beta.
    EXPECT_NE(r.err.find("ovelin-store: \"Beta\" has no download address; skipped\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("skipped"), r.err.rfind("skipped")) << r.err;
    EXPECT_EQ(readFile(target.file("alpha.bin")), readFile(server.root() + "/files/alpha.bin"));
    EXPECT_EQ(readFile(target.file("delta.bin")), readFile(server.root() + "/files/delta.bin"));
}

// --- One owner per target --------------------------------------------------------------------

// Waits for `condition` while `process` runs; false when the process ended first or a minute
// passed.
bool whileRunning(QProcess& process, const std::function<bool()>& condition) {
    if (!process.waitForStarted(60000)) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (process.state() != QProcess::Running || std::chrono::steady_clock::now() >= deadline)
            return false;
        process.waitForFinished(50);
    }
    return true;
}

std::uint64_t sizeOf(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0 : size;
}

std::string oneEntry(const TestServer& server, const std::string& entry, const std::string& address,
                     const std::string& file) {
    return "[Config]\nstate=1\n[Type]\n1=T\n[" + entry + "]\nType=T\nSoftUrl=" + server.url(address) +
           "\nFile=" + file + "\n";
}

// A second command on the entry that a first one downloads is refused with one line and exit 1,
// whether it names the entry or continues the unfinished jobs (the first one's is among them). The
// first goes on and publishes the whole served file, nothing else.
TEST_F(CommandLineTest, ASecondCommandOnAnEntryBeingDownloadedIsRefused) {
    for (const bool resume : {false, true}) {
        SCOPED_TRACE(resume ? "download --resume" : "download Big");
        TestServer server("", {"files/big.bin:8M"});
        TempDir target;
        writeFile(server.root() + "/Soft.html", oneEntry(server, "Big", "files/big.bin?rate=1M", "big.bin"));
        QProcess first;
        start(first, {"download", "Big", "--dir", target.path(), "--catalogue", server.url("Soft.html")});
        ASSERT_TRUE(whileRunning(first, [&] { return sizeOf(target.file("big.bin.part")) > 0; }))
            << first.readAllStandardError().toStdString();

        const CliRun second =
            resume ? run({"download", "--resume", "--catalogue", server.url("Soft.html")})
                   : run({"download", "Big", "--dir", target.path(), "--catalogue", server.url("Soft.html")});
        EXPECT_EQ(second.exitCode, 1);
        EXPECT_NE(
            second.err.find("Big 下载失败,正在由另一个窗口下载\n原因: 本程序的另一个窗口或命令正在下载 " +
                            target.file("big.bin") + ",请等它结束后再试\n"),
            std::string::npos)
            << second.err;
        EXPECT_EQ(second.out, "");

        ASSERT_TRUE(first.waitForFinished(120000));
        EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
        EXPECT_EQ(first.readAllStandardOutput().toStdString(), "Big 下载完成！\n");
        EXPECT_TRUE(readFile(target.file("big.bin")) == readFile(server.root() + "/files/big.bin"));
        EXPECT_EQ(filesBelow(target.path(), ""), std::vector<std::string>{target.file("big.bin")});
    }
}

// The lock of a command that was killed (no chance to let go of anything) is taken over by the
// next one at once. The first holds the target from its job's start: while it waits for the
// server's answer to its size check, another command is refused.
TEST_F(CommandLineTest, AKilledCommandsLockIsTakenOver) {
    TestServer server("", {"files/big.bin:1M"});
    TempDir target;
    writeFile(server.root() + "/Soft.html",
              oneEntry(server, "Big", "files/big.bin?delay_ms=120000", "big.bin"));
    QProcess first;
    start(first, {"download", "Big", "--dir", target.path(), "--catalogue", server.url("Soft.html")});
    ASSERT_TRUE(whileRunning(first, [&] {
        for (const std::string& line : server.requests())
            if (line.find("delay_ms") != std::string::npos) return true;
        return false;
    })) << first.readAllStandardError().toStdString();
    const CliRun refused =
        run({"download", "Big", "--dir", target.path(), "--catalogue", server.url("Soft.html")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("正在由另一个窗口下载"), std::string::npos) << refused.err;

    ::kill(static_cast<pid_t>(first.processId()), SIGKILL);
    ASSERT_TRUE(first.waitForFinished(60000));
    EXPECT_EQ(first.exitStatus(), QProcess::CrashExit);
    // Its lock file stays behind in the work folder.
    std::vector<std::string> locks;
    for (const std::string& file : filesBelow(cacheFile(""), ".lock"))
        if (std::filesystem::path(file).filename().string().starts_with("target-")) locks.push_back(file);
    EXPECT_EQ(locks.size(), 1u);

    writeFile(server.root() + "/Soft.html", oneEntry(server, "Big", "files/big.bin", "big.bin"));
    const CliRun next =
        run({"download", "Big", "--dir", target.path(), "--catalogue", server.url("Soft.html")});
    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(next.out, "Big 下载完成！\n");
    EXPECT_TRUE(readFile(target.file("big.bin")) == readFile(server.root() + "/files/big.bin"));
}

// A lock file that cannot serve (a folder, a symbolic link) refuses the download with a line that
// names it, and nothing is deleted: not the lock file, not what the link points to, not the file
// downloaded before. (A lock file that cannot be opened for writing is refused the same way; this
// machine's tests run as root, who may write anything, so tests/platform/file_lock_test shows that
// one as another user.)
TEST_F(CommandLineTest, ALockFileThatCannotServeRefusesTheDownloadAndStays) {
    TestServer server("", {"files/alpha.bin:64K"});
    writeFile(server.root() + "/Soft.html", oneEntry(server, "Alpha", "files/alpha.bin", "alpha.bin"));
    TempDir target;
    const std::vector<std::string> download = {"download",    "Alpha",       "--dir",
                                               target.path(), "--catalogue", server.url("Soft.html")};
    ASSERT_EQ(run(download).exitCode, 0);
    std::string lock;
    for (const std::string& file : filesBelow(cacheFile(""), ".lock"))
        if (std::filesystem::path(file).filename().string().starts_with("target-")) lock = file;
    ASSERT_FALSE(lock.empty()) << "no lock file in the work folder";
    const std::string served = readFile(server.root() + "/files/alpha.bin");
    TempDir elsewhere;
    const std::string pointed = elsewhere.file("notes.txt");
    writeFile(pointed, "the user's notes");

    for (const bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "a folder" : "a symbolic link");
        std::filesystem::remove_all(lock);
        if (folder) {
            writeFile(lock + "/inside.txt", "kept");
        } else {
            std::filesystem::create_symlink(pointed, lock);
        }
        const CliRun r = run(download);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_NE(r.err.find("Alpha 下载失败,无法锁定要保存的文件！\n原因: 锁文件 " + lock +
                             " 是文件夹、符号链接或无法写入,请删除它后重试\n"),
                  std::string::npos)
            << r.err;
        if (folder) {
            EXPECT_EQ(readFile(lock + "/inside.txt"), "kept");
        } else {
            EXPECT_TRUE(std::filesystem::is_symlink(lock));
        }
        EXPECT_EQ(readFile(pointed), "the user's notes");
        EXPECT_TRUE(readFile(target.file("alpha.bin")) == served);
        EXPECT_EQ(filesBelow(target.path(), ""), std::vector<std::string>{target.file("alpha.bin")});
    }
}

// A target that is another job's temporary name, or whose temporary name is another job's target,
// is refused like a second job of one file, in either order; and a file a user (or a browser) left
// at the temporary name is the user's: the job is refused and the file stays as it was.
TEST_F(CommandLineTest, ATemporaryNameThatIsTakenIsRefusedAndNothingIsDeleted) {
    TestServer server("", {"files/alpha.bin:64K", "files/delta.bin:32K"});
    writeFile(server.root() + "/Soft.html",
              "[Config]\nstate=1\n[Type]\n1=T\n[A]\nType=T\nSoftUrl=" + server.url("files/alpha.bin") +
                  "\nFile=x.bin.part\n[B]\nType=T\nSoftUrl=" + server.url("files/delta.bin") +
                  "\nFile=x.bin\n");
    const std::string alpha = readFile(server.root() + "/files/alpha.bin");
    const std::string delta = readFile(server.root() + "/files/delta.bin");
    const std::string usersOwn = "half of a file a browser was downloading";
    const struct {
        const char* name;
        std::vector<std::string> entries;
        bool userFile;  // x.bin.part is there before, written by someone else
        std::string refusal;
        std::string left;     // the one file in the folder afterwards
        std::string content;  // its bytes
    } cases[] = {
        {"A, then B",
         {"A", "B"},
         false,
         "B 下载失败,与 A 保存为同一个文件 {}/x.bin.part,",
         "x.bin.part",
         alpha},
        {"B, then A", {"B", "A"}, false, "A 下载失败,与 B 保存为同一个文件 {}/x.bin.part,", "x.bin", delta},
        {"B over a user's file",
         {"B"},
         true,
         "B 下载失败,保存位置上已有文件 {}/x.bin.part,不是本程序未完成的下载,未下载,以免覆盖它！\n",
         "x.bin.part",
         usersOwn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir target;
        if (c.userFile) writeFile(target.file("x.bin.part"), usersOwn);
        std::vector<std::string> args = {"download"};
        args.insert(args.end(), c.entries.begin(), c.entries.end());
        args.insert(args.end(), {"--dir", target.path(), "--catalogue", server.url("Soft.html")});
        const CliRun r = run(args);
        EXPECT_EQ(r.exitCode, 1);
        std::string refusal = c.refusal;
        refusal.replace(refusal.find("{}"), 2, target.path());
        EXPECT_NE(r.err.find(refusal), std::string::npos) << r.err;
        EXPECT_EQ(filesBelow(target.path(), ""), std::vector<std::string>{target.file(c.left)});
        EXPECT_TRUE(readFile(target.file(c.left)) == c.content);
    }
}

// --- Continuing unfinished jobs ------------------------------------------------------------------

// Once more than 6 MiB are there: the partial, its control file and the unfinished record stay.
void CommandLineTest::interrupt(const TestServer& server, const std::string& folder) {
    writeFile(server.root() + "/Soft.html",
              oneEntry(server, "Big", "files/big.bin?rate=3M&validators=1", "big.bin"));
    QProcess process;
    start(process, {"download", "Big", "--dir", folder, "--catalogue", server.url("Soft.html")});
    const std::string partial = folder + "/big.bin.part";
    ASSERT_TRUE(whileRunning(process, [&] { return sizeOf(partial) > 6u * 1024 * 1024; }))
        << process.readAllStandardError().toStdString();
    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    ASSERT_TRUE(process.waitForFinished(60000));
    ASSERT_EQ(process.exitCode(), 128 + SIGTERM) << process.readAllStandardError().toStdString();
    ASSERT_TRUE(std::filesystem::exists(partial + ".aria2"));
}

std::size_t requestsFor(const TestServer& server, const std::string& path) {
    const std::vector<std::string> lines = server.requests();
    return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(path) != std::string::npos;
    }));
}

// The entry's File changed after its download was interrupted: continuing it downloads the new
// file once, drops the old partial (the program's own) and its record, so the next --resume has
// nothing to do and asks the server for nothing.
TEST_F(CommandLineTest, AContinuedJobWhoseFileChangedDropsTheOldPartialAndDownloadsOnce) {
    TestServer server("", {"files/big.bin:16M"});
    TempDir target;
    interrupt(server, target.path());
    if (HasFatalFailure()) return;
    writeFile(server.root() + "/Soft.html", oneEntry(server, "Big", "files/big.bin?validators=1", "new.bin"));

    const CliRun resumed = run({"download", "--resume", "--catalogue", server.url("Soft.html")});
    EXPECT_EQ(resumed.exitCode, 0) << resumed.err;
    EXPECT_EQ(resumed.out, "下载完成！\n");
    EXPECT_TRUE(readFile(target.file("new.bin")) == readFile(server.root() + "/files/big.bin"));
    EXPECT_EQ(filesBelow(target.path(), ""), std::vector<std::string>{target.file("new.bin")});

    const std::size_t asked = requestsFor(server, "/files/big.bin");
    const CliRun again = run({"download", "--resume", "--catalogue", server.url("Soft.html")});
    EXPECT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.out, "没有未完成的下载\n");
    EXPECT_EQ(requestsFor(server, "/files/big.bin"), asked);
    EXPECT_EQ(filesBelow(target.path(), ""), std::vector<std::string>{target.file("new.bin")});
}

// Continuing while the job's folder is not there (a drive taken out) fails with that cause, makes
// no folder in its place and keeps the job; once the folder is back, the job continues its partial
// (a ranged request beyond the first 4 MiB).
TEST_F(CommandLineTest, AResumeWhileTheFolderIsMissingKeepsTheJobForLater) {
    TestServer server("", {"files/big.bin:16M"});
    TempDir place;
    const std::string folder = place.file("drive");
    std::filesystem::create_directory(folder);
    interrupt(server, folder);
    if (HasFatalFailure()) return;
    std::filesystem::rename(folder, place.file("away"));
    writeFile(server.root() + "/Soft.html", oneEntry(server, "Big", "files/big.bin?validators=1", "big.bin"));

    const CliRun missing = run({"download", "--resume", "--catalogue", server.url("Soft.html")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("Big 下载失败,请重试！\n原因: 下载目录 " + folder + " 不存在或无法创建\n"),
              std::string::npos)
        << missing.err;
    EXPECT_EQ(missing.err.find("aria2"), std::string::npos) << missing.err;
    EXPECT_FALSE(std::filesystem::exists(folder));

    std::filesystem::rename(place.file("away"), folder);
    const std::size_t before = server.requests().size();
    const CliRun back = run({"download", "--resume", "--catalogue", server.url("Soft.html")});
    EXPECT_EQ(back.exitCode, 0) << back.err;
    EXPECT_TRUE(readFile(folder + "/big.bin") == readFile(server.root() + "/files/big.bin"));
    const std::vector<std::uint64_t> starts = server.rangeStarts(before, "/files/big.bin");
    EXPECT_TRUE(std::any_of(starts.begin(), starts.end(), [](std::uint64_t from) {
        return from >= 4096u * 1024;
    })) << "no ranged request continued the partial";
}

std::string historyLine(const std::string& entry, const std::string& outcome, const std::string& size,
                        const std::string& cause) {
    return R"({"v":1,"time":"2026-12-13T07:05:09Z","outcome":")" + outcome + R"(","entry":")" + entry +
           R"(","address":"http://127.0.0.1/a.iso","file":"/d/a.iso","size":)" + size +
           R"(,"checksum":"passed","cause":")" + cause + "\"}\n";
}

// One line a record, oldest first, with tabs and line breaks inside a value made visible.
TEST_F(CommandLineTest, HistoryPrintsOneLineARecord) {
    const std::string history = m_home.file("data") + "/ovelin-store/history.jsonl";
    writeFile(history, historyLine("甲\\tB", "finished", "4096", "") +
                           historyLine("乙", "failed", "null", "下载失败,请重试！\\r\\n可能原因:"));
    const CliRun r = run({"history"});
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "2026-12-13T07:05:09Z\tfinished\t甲\\tB\thttp://127.0.0.1/a.iso\t/d/a.iso\t4096\tpassed\t\n"
              "2026-12-13T07:05:09Z\tfailed\t乙\thttp://127.0.0.1/a.iso\t/d/a.iso\t\tpassed\t"
              "下载失败,请重试！\\r\\n可能原因:\n");
    EXPECT_EQ(run({"history", "extra"}).exitCode, 2);
}

// A history cut off in its last line: the earlier records are printed, the damaged file is kept
// aside (said once, on standard error) and the next run reads the new file without a word.
TEST_F(CommandLineTest, HistoryKeepsADamagedFileAsideAndGoesOn) {
    const std::string history = m_home.file("data") + "/ovelin-store/history.jsonl";
    const std::string bytes = historyLine("甲", "cancelled", "1", "已取消下载") + R"({"v":1,"time":"2026-)";
    writeFile(history, bytes);
    const CliRun first = run({"history"});
    EXPECT_EQ(first.exitCode, 0);
    EXPECT_NE(first.err.find("kept as " + history + ".bad"), std::string::npos) << first.err;
    EXPECT_EQ(readFile(history + ".bad"), bytes);
    EXPECT_NE(first.out.find("\tcancelled\t甲\t"), std::string::npos) << first.out;
    const CliRun second = run({"history"});
    EXPECT_EQ(second.err, "");
    EXPECT_EQ(second.out, first.out);
}

TEST_F(CommandLineTest, HelpAndVersion) {
    for (const std::string command : {"list", "download", "query", "check", "history"}) {
        const CliRun r = run({command, "--help"});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_NE(r.out.find("Usage: ovelin-store " + command), std::string::npos);
    }
    EXPECT_NE(run({"--help"}).out.find("Commands"), std::string::npos);
    EXPECT_EQ(run({"--version"}).out.rfind("ovelin-store ", 0), 0u);
}

}  // namespace

namespace {

// A catalogue whose section names take far more than 32,767 bytes: list shows every entry, and
// check warns that readers limited to that buffer would miss some.
TEST_F(CommandLineTest, TenThousandEntriesAreListedAndTheNameListIsReported) {
    std::string text = "[Config]\nstate=1\n[Type]\n1=A\n2=B\n";
    for (int i = 0; i < 10000; ++i) {
        const std::string name = "entry" + std::to_string(100000 + i);
        text += "[" + name + "]\nType=" + (i % 2 ? "B" : "A") + "\nIcon=10\nSoftUrl=https://h/" + name +
                "\nFile=f\nTime=t" + std::to_string(i) + "\n";
    }
    TempDir dir;
    const std::string file = dir.file("big.ini");
    writeFile(file, text);
    const CliRun list = run({"list", "--catalogue", file});
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(std::count(list.out.begin(), list.out.end(), '\n'), 10002);
    EXPECT_NE(list.out.find("entry109999\t4\tt9999\t"), std::string::npos);

    const CliRun check = run({"check", file});
    EXPECT_EQ(check.exitCode, 1);
    EXPECT_EQ(check.out,
              "the section names take 120012 bytes: readers limited to 32767 bytes miss the entries "
              "beyond\n");
}

}  // namespace

namespace {

// --run starts only a file whose catalogue checksum passed; any other is left alone with a line
// that says why, and the command exits 1, unless --run-unchecked is given. A file the desktop has
// no application for (its opener, first on the command's PATH, says so as xdg-open does) is
// named on standard error, and the command exits 1.
TEST_F(CommandLineTest, RunStartsOnlyVerifiedFilesUnlessToldOtherwise) {
    TestServer server("", {"files/alpha.bin:64K"});
    const std::string sum = QCryptographicHash::hash(QByteArray::fromStdString(readFile(server.root() + "/files/alpha.bin")),
                                                     QCryptographicHash::Sha256)
                                .toHex()
                                .toStdString();
    TempDir tools;
    writeFile(tools.file("xdg-open"), "#!/bin/sh\necho \"$1\" >>\"" + tools.file("opened") +
                                          "\"\n[ \"$OPEN_STATUS\" = 0 ] && exit 0\necho \"no application for $1\" >&2\nexit 3\n");
    ::chmod(tools.file("xdg-open").c_str(), 0755);
    const QString path = QString::fromStdString(tools.path()) + ":" + qEnvironmentVariable("PATH");
    const struct {
        const char* label;
        const char* option;
        bool withChecksum;
        const char* openStatus;
        bool opened;
        int exitCode;
        const char* said;  // on standard error
    } cases[] = {
        {"verified", "--run", true, "0", true, 0, ""},
        {"no checksum", "--run", false, "0", false, 1, "未运行下载的文件: 软件列表没有给出 Alpha 的校验值"},
        {"no checksum, unchecked", "--run-unchecked", false, "0", true, 0, ""},
        {"no application for it", "--run-unchecked", false, "3", true, 1, "无法运行下载的文件 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::string text = catalogue(server);
        if (c.withChecksum) text.replace(text.find("File=alpha.bin\n"), 15, "File=alpha.bin\nSHA256=" + sum + "\n");
        writeFile(server.root() + "/Soft.html", text);
        std::filesystem::remove(tools.file("opened"));
        TempDir target;
        const CliRun r =
            run({"download", "Alpha", c.option, "--dir", target.path(), "--catalogue", server.url("Soft.html")},
                OVELIN_EXECUTABLE, {{"PATH", path}, {"OPEN_STATUS", c.openStatus}});
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_EQ(readFile(target.file("alpha.bin")), readFile(server.root() + "/files/alpha.bin"));
        EXPECT_EQ(std::filesystem::exists(tools.file("opened")), c.opened) << r.err;
        if (*c.said != '\0') {
            EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.err.find("ovelin-store:"), std::string::npos) << r.err;
        }
    }
}

}  // namespace
