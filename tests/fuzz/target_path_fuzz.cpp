// From a catalogue entry to aria2's command line, on any "File", address and download folder
// depth, under the Linux and the Windows path rules: whatever reaches aria2 names a file inside
// the download folder (a non-empty --dir inside it, an -o name that is a plain file name: the
// temporary name beside the target, for an empty "File" the name settled from the address) and an
// address that passes the download-address check. The target path routines are checked on their
// own too: a joined target always starts with the download folder.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_entry.h"
#include "catalogue/entry_file.h"
#include "catalogue/ini_file.h"
#include "catalogue/url_resolver.h"
#include "download/address_name.h"
#include "download/aria2_command.h"
#include "download/download_queue.h"
#include "platform/fake/fake_file_system.h"
#include "platform/fake/fake_system_info.h"
#include "platform/fake/fake_volumes.h"
#include "platform/linux/linux_file_system.h"

using namespace ovelin;

namespace {

// Names the property that failed, then stops the run as a crash the fuzzer records.
void requireAt(bool condition, int line) {
    if (condition) return;
    std::fprintf(stderr, "the property at line %d does not hold\n", line);
    std::abort();
}
#define require(condition) requireAt((condition), __LINE__)

// Linux path rules without touching the disk: no file exists, and a folder only once the job has
// made it (a job whose folder cannot be made never reaches aria2).
class NothingOnDisk : public platform::LinuxFileSystem {
  public:
    bool isDirectory(std::string_view path) const override { return m_made.contains(std::string(path)); }
    bool createDirectory(std::string_view path) override {
        m_made.insert(std::string(path));
        return true;
    }
    std::optional<std::uint64_t> fileSize(std::string_view) const override { return std::nullopt; }
    bool removeFile(std::string_view) override { return false; }
    bool replaceFile(std::string_view, std::string_view) override { return false; }
    bool exists(std::string_view) const override { return false; }
    bool createNewFile(std::string_view) override { return false; }
    std::optional<std::string> readFile(std::string_view) const override { return std::nullopt; }
    bool writeFile(std::string_view, std::string_view, platform::NewFileAccess) override { return false; }
    platform::FileLock lockFile(std::string_view path, std::chrono::milliseconds) override {
        return platform::FileLock(platform::FileLock::Status::Refused, std::string(path), "nothing on disk");
    }

  private:
    std::set<std::string> m_made;
};

class Recorder : public download::JobRunner, public download::DownloadReporter, public download::Launcher {
  public:
    void start(const std::string&, const std::vector<std::string>& arguments,
               const std::string& workingDirectory, ChunkSink, FinishedHandler) override {
        started.push_back(arguments);
        workingDirectories.push_back(workingDirectory);
    }
    void stop() override {}
    void requestStarted(const std::string&) override {}
    void requestStopped() override {}
    void jobStarted(const std::string&) override {}
    void showMessage(const std::string&, download::MessageIcon, bool, std::function<void()>) override {}
    bool runAfterDownload() const override { return false; }
    void progressStarted() override {}
    void showOutputChunk(const std::string&) override {}
    void progressStopped() override {}
    void jobPaused() override {}
    void jobResumed() override {}
    bool isExecutable(const std::string&) const override { return false; }
    bool startDetached(const std::string&, const std::vector<std::string>&) override { return false; }
    bool openWithDefaultApplication(const std::string&) override { return false; }

    std::vector<std::vector<std::string>> started;
    std::vector<std::string> workingDirectories;
};

// No job ends here, so no file is ever checked.
class NoVerifier : public download::ChecksumVerifier {
  public:
    void start(const std::string&, platform::DigestAlgorithm, Progress, Finished) override { std::abort(); }
    void stop() override {}
    bool isRunning() const override { return false; }
};

// The catalogue copy lives in memory; the reader takes it by name.
const std::string& catalogueFile() {
    static const std::string name = "/proc/self/fd/" + std::to_string(::memfd_create("dir.dll", 0));
    return name;
}

void writeCatalogue(const std::string& text) {
    const int fd = std::stoi(catalogueFile().substr(catalogueFile().rfind('/') + 1));
    require(::ftruncate(fd, 0) == 0);
    require(::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size()));
}

std::string cutLine(std::string_view& rest) {
    const std::size_t end = rest.find('\n');
    const std::string line(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    return line;
}

// True when `path` (qualified, without a trailing separator) is `folder` or inside it.
bool inside(const std::string& path, const std::string& folder, char separator) {
    return path == folder || (path.starts_with(folder) && path[folder.size()] == separator);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const bool linuxRules = (data[0] & 1) != 0;
    std::string_view rest(reinterpret_cast<const char*>(data) + 2, size - 2);
    const std::string file = cutLine(rest);
    const std::string url = cutLine(rest);

    NothingOnDisk linuxFs;
    platform::FakeFileSystem windowsFs;
    windowsFs.addDrive('C');  // where the download folder is made
    platform::FileSystem& fs = linuxRules ? static_cast<platform::FileSystem&>(linuxFs) : windowsFs;
    const char separator = fs.separator();
    // Deep download folders bring targets near the platforms' path limits.
    std::string dir = linuxRules ? "/home/user/OS Download" : "C:\\Users\\user\\OS Download";
    for (int i = 0; i < (data[1] & 0x0F); ++i) dir += separator + std::string(linuxRules ? 255 : 20, 'd');

    if (const auto target = catalogue::JoinTargetPath(dir, file, separator)) {
        require(target->starts_with(dir + separator));
        if (const auto output = download::ResolveAria2Output(*target, fs)) {
            require(!output->directory.empty() && output->directory.back() == separator);
            require(!output->name.empty() && output->name != "." && output->name != "..");
        }
    }

    writeCatalogue("[E]\nSoftUrl=" + url + "\nx64SoftUrl=" + url + "\nFile=" + file + "\n");
    catalogue::IniFile ini;
    platform::FakeSystemInfo system = platform::FakeSystemInfo::windows10_64();
    platform::FakeVolumes volumes;
    download::JobQueue jobs;
    Recorder recorder;
    NoVerifier verifier;
    download::ProgressMonitor monitor;
    download::DownloadQueue queue(
        download::DownloadEnvironment{catalogueFile(), "aria2c", [&dir] { return dir; }, system, fs, volumes,
                                      recorder, ini, jobs},
        recorder, verifier, recorder, monitor);
    queue.StartSingleDownload("E");

    // aria2 always gets a plain name: the temporary name beside the target. For an empty "File"
    // the target is the name the address gives, settled before aria2 starts.
    const bool nameFromAddress = ini.ReadIniValue(catalogueFile(), "E", "File").empty();
    // The address the queue chose, as the catalogue reader hands it on (a file that is not UTF-8
    // is read as GB18030).
    const std::string readUrl =
        catalogue::ResolveEntrySource(catalogue::ReadCatalogueEntry(ini, catalogueFile(), "E"), system).url;
    const std::optional<std::string> addressName = download::AddressFileName(readUrl, fs.nameLimit());
    // That name as a file in the folder: where aria2 really writes it (quotes dropped, and so on).
    std::optional<std::string> expectedName;
    if (addressName) {
        if (const auto target = catalogue::JoinTargetPath(dir, *addressName, separator)) {
            if (const auto output = download::ResolveAria2Output(*target, fs)) expectedName = output->name;
        }
    }
    const std::string folder = fs.qualify(dir);
    for (const std::string& workingDirectory : recorder.workingDirectories) {
        std::string folderOfAria2 = workingDirectory;
        if (folderOfAria2.size() > 1 && folderOfAria2.back() == separator) folderOfAria2.pop_back();
        require(inside(folderOfAria2, folder, separator));
    }
    for (const std::vector<std::string>& args : recorder.started) {
        std::string name, outDir, address;
        bool nameSeen = false;
        for (std::size_t i = 0; i < args.size(); ++i) {
            if (args[i] == "-o" && i + 1 < args.size()) {
                name = args[i + 1];
                nameSeen = true;
                address = i + 2 < args.size() ? args[i + 2] : std::string();
            }
            if (args[i].starts_with("--dir=")) outDir = args[i].substr(6);
        }
        require(nameSeen);
        require(catalogue::IsDownloadableAddress(address));
        require(name.ends_with(download::kPartialSuffix));
        const std::string published = name.substr(0, name.size() - download::kPartialSuffix.size());
        require(!published.empty() && published != "." && published != "..");
        require(!nameFromAddress || (expectedName && published == *expectedName));
        require(name.size() + download::kPartialRecordSuffix.size() <= fs.nameLimit());
        require(name.find('/') == std::string::npos && name.find('\\') == std::string::npos);
        require(!outDir.empty());
        std::string outFolder = outDir;
        if (outFolder.size() > 1 && outFolder.back() == separator) outFolder.pop_back();
        require(inside(outFolder, folder, separator));
    }
    return 0;
}
