/*
 * Keeps drives, folders and files in one map from normalised, upper-cased path keys to nodes,
 * guarded by a single mutex that every public operation takes. Each lookup first turns its path
 * into a key with key(), and every creation asks mayCreateIn whether the parent is an existing
 * folder that may take new entries, so parents are never made implicitly. Locks are only names in
 * m_locked, released by the callback handed to FileLock. qualify works on the path text alone and
 * never consults the tree.
 */
#include "platform/fake/fake_file_system.h"

#include <cctype>
#include <vector>

#include "platform/ascii_case.h"

namespace ovelin::platform {

namespace {

bool isDriveLetter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}

// Splits at either slash kind and drops empty pieces, so "\\a\\\\b\\" gives {"a", "b"} and an
// empty or all-slash path gives none.
std::vector<std::string> pieces(std::string_view path) {
    std::vector<std::string> result;
    std::string piece;
    for (char c : path) {
        if (c == '\\' || c == '/') {
            if (!piece.empty()) result.push_back(std::move(piece));
            piece.clear();
        } else {
            piece.push_back(c);
        }
    }
    if (!piece.empty()) result.push_back(std::move(piece));
    return result;
}

}  // namespace

void FakeFileSystem::addDrive(char letter) {
    std::lock_guard lock(m_mutex);
    // Overwrites any node already at the root key; entries below the root stay.
    m_nodes[std::string{AsciiUpper(letter), ':'}] = Node{true, {}, {}};
}

void FakeFileSystem::setRootWritable(char letter, bool writable) {
    std::lock_guard lock(m_mutex);
    if (writable) {
        // Stored upper-cased because mayCreateIn compares it with the first character of a key,
        // which key() upper-cases.
        m_readOnlyRoots.erase(AsciiUpper(letter));
    } else {
        m_readOnlyRoots.insert(AsciiUpper(letter));
    }
}

void FakeFileSystem::setCurrentDirectory(std::string directory) {
    std::lock_guard lock(m_mutex);
    m_currentDirectory = std::move(directory);
}

void FakeFileSystem::setUserDownloadFolder(std::string folder) {
    std::lock_guard lock(m_mutex);
    m_userDownloadFolder = std::move(folder);
}

std::set<std::string> FakeFileSystem::entries() const {
    std::lock_guard lock(m_mutex);
    std::set<std::string> result;
    for (const auto& [name, node] : m_nodes) result.insert(name);
    return result;
}

// A drive-relative form such as "c:foo" is treated as rooted ("C:\\FOO"), and "c:" alone gives
// "C:", the root's key. A single leading backslash takes its drive from the first character of the
// current directory.
std::string FakeFileSystem::key(std::string_view path) const {
    if (path.find('\0') != std::string_view::npos) return {};
    std::string drive;
    std::string_view rest;
    if (path.size() >= 2 && isDriveLetter(path[0]) && path[1] == ':') {
        drive = std::string{AsciiUpper(path[0]), ':'};
        rest = path.substr(2);
    } else if (path.starts_with("\\\\")) {
        return {};  // network paths: no such place here
    } else if (path.starts_with('\\')) {
        drive = std::string{AsciiUpper(m_currentDirectory[0]), ':'};
        rest = path;
    } else {
        return {};
    }
    std::string result = drive;
    for (const std::string& piece : pieces(rest)) {
        result.push_back('\\');
        for (char c : piece) result.push_back(AsciiUpper(c));
    }
    return result;
}

// "E:\\A\\B" gives "E:\\A"; a root "E:" gives an empty key, which names no node, so nothing can be
// created beside a root.
std::string FakeFileSystem::parentKey(const std::string& key) {
    std::size_t slash = key.rfind('\\');
    return slash == std::string::npos ? std::string{} : key.substr(0, slash);
}

// A two-character key is a drive root; only roots are subject to the read-only letters.
bool FakeFileSystem::mayCreateIn(const std::string& parent) const {
    auto it = m_nodes.find(parent);
    if (it == m_nodes.end() || !it->second.directory) return false;
    return !(parent.size() == 2 && m_readOnlyRoots.contains(parent[0]));
}

bool FakeFileSystem::isDirectory(std::string_view path) const {
    std::lock_guard lock(m_mutex);
    auto it = m_nodes.find(key(path));
    return it != m_nodes.end() && it->second.directory;
}

bool FakeFileSystem::createDirectory(std::string_view path) {
    return createNew(path, true);
}

bool FakeFileSystem::createNew(std::string_view path, bool directory) {
    std::lock_guard lock(m_mutex);
    std::string k = key(path);
    // An existing entry of either kind counts as taken, so a folder cannot be recreated and a file
    // cannot be made over a folder.
    if (k.empty() || m_nodes.contains(k) || !mayCreateIn(parentKey(k))) return false;
    m_nodes[k] = Node{directory, {}, {}};
    return true;
}

std::optional<std::uint64_t> FakeFileSystem::fileSize(std::string_view path) const {
    std::lock_guard lock(m_mutex);
    auto it = m_nodes.find(key(path));
    if (it == m_nodes.end() || it->second.directory) return std::nullopt;
    return it->second.bytes.size();
}

bool FakeFileSystem::removeFile(std::string_view path) {
    std::lock_guard lock(m_mutex);
    auto it = m_nodes.find(key(path));
    if (it == m_nodes.end() || it->second.directory) return false;
    m_nodes.erase(it);
    return true;
}

bool FakeFileSystem::replaceFile(std::string_view from, std::string_view to) {
    std::lock_guard lock(m_mutex);
    const std::string source = key(from);
    const std::string target = key(to);
    auto it = m_nodes.find(source);
    if (source.empty() || target.empty() || it == m_nodes.end()) return false;
    // Keys are upper-cased, so a rename that only changes letter case lands here and changes
    // nothing.
    if (source == target) return true;
    const bool folder = it->second.directory;
    auto existing = m_nodes.find(target);
    // An existing target is replaced only when both sides are files; a missing target needs a
    // parent where creation is allowed.
    if (existing != m_nodes.end() ? folder || existing->second.directory : !mayCreateIn(parentKey(target)))
        return false;
    // A folder takes everything below it along (never into itself).
    const std::string below = source + "\\";
    if (target.starts_with(below)) return false;
    // Moved entries are gathered first and inserted after all erasures, so new keys never appear
    // inside the range still being walked.
    std::map<std::string, Node> moved;
    moved[target] = std::move(it->second);
    m_nodes.erase(it);
    // Keys with the prefix source + "\\" are contiguous in the map, so the walk starts at
    // lower_bound and stops at the first key without it; moving "E:\\A" to "E:\\Z" turns
    // "E:\\A\\B" into "E:\\Z\\B", while "E:\\AB" is left alone.
    for (auto node = m_nodes.lower_bound(below); node != m_nodes.end() && node->first.starts_with(below);) {
        moved[target + node->first.substr(source.size())] = std::move(node->second);
        node = m_nodes.erase(node);
    }
    // Plain assignment overwrites an existing target file, which is how one file replaces another.
    for (auto& [name, node] : moved) m_nodes[name] = std::move(node);
    return true;
}

bool FakeFileSystem::exists(std::string_view path) const {
    std::lock_guard lock(m_mutex);
    return m_nodes.contains(key(path));
}

bool FakeFileSystem::createNewFile(std::string_view path) {
    return createNew(path, false);
}

std::optional<std::string> FakeFileSystem::readFile(std::string_view path) const {
    std::lock_guard lock(m_mutex);
    auto it = m_nodes.find(key(path));
    if (it == m_nodes.end() || it->second.directory) return std::nullopt;
    return it->second.bytes;
}

bool FakeFileSystem::writeFile(std::string_view path, std::string_view bytes, NewFileAccess) {
    return put(path, bytes, false);
}

bool FakeFileSystem::appendFile(std::string_view path, std::string_view bytes) {
    return put(path, bytes, true);
}

bool FakeFileSystem::put(std::string_view path, std::string_view bytes, bool append) {
    std::lock_guard lock(m_mutex);
    std::string k = key(path);
    if (k.empty()) return false;
    auto it = m_nodes.find(k);
    if (it != m_nodes.end()) {
        if (it->second.directory) return false;
        // Both modes keep the node's origin mark; only the bytes change.
        if (!append) it->second.bytes.clear();
        it->second.bytes += bytes;
        return true;
    }
    if (!mayCreateIn(parentKey(k))) return false;
    m_nodes[k] = Node{false, std::string(bytes), {}};
    return true;
}

FileLock FakeFileSystem::lockFile(std::string_view path, std::chrono::milliseconds) {
    std::lock_guard lock(m_mutex);
    const std::string k = key(path);
    const auto it = m_nodes.find(k);
    // Usable means an existing file, or a missing one whose parent allows creation; an empty key
    // fails both tests.
    const bool usable = it != m_nodes.end() ? !it->second.directory : !k.empty() && mayCreateIn(parentKey(k));
    if (!usable)
        return FileLock(FileLock::Status::Refused, std::string(path),
                        std::string(path) + ": not a lock file");
    // Another holder lets go only when its object ends, which a fake cannot wait for: Busy at once.
    if (!m_locked.insert(k).second)
        return FileLock(FileLock::Status::Busy, std::string(path),
                        std::string(path) + ": in use by another holder");
    // The lock file is made empty only when absent; an existing file keeps its bytes.
    if (it == m_nodes.end()) m_nodes[k] = Node{false, {}, {}};
    // The release callback takes m_mutex again and captures this, so it must run outside any call
    // holding the mutex and before the file system is destroyed.
    return FileLock(FileLock::Status::Held, std::string(path), {}, [this, k] {
        std::lock_guard unlock(m_mutex);
        m_locked.erase(k);
    });
}

// Like Windows' path qualification: a relative path goes below the current folder, a path
// beginning with one backslash below the current drive's root, "." and ".." pieces are resolved,
// letter case and a trailing backslash are kept. More than 259 characters cannot be qualified.
std::string FakeFileSystem::qualify(std::string_view path) const {
    // Results must be shorter than this, at most 259 characters; network paths get the same cap.
    constexpr std::size_t kMaxPath = 260;
    std::string current;
    {
        std::lock_guard lock(m_mutex);
        current = m_currentDirectory;
    }
    if (path.empty() || path.find('\0') != std::string_view::npos) return {};
    std::string full;
    // A network path is returned as given, without resolving "." or "..".
    if (path.starts_with("\\\\")) {
        full = std::string(path);
        return full.size() < kMaxPath ? full : std::string{};
    }
    if (path.size() >= 2 && isDriveLetter(path[0]) && path[1] == ':') {
        // "c:foo" becomes "c:\\foo": a drive-relative path is treated as starting at the root.
        full = std::string(path.substr(0, 2)) + "\\" + std::string(path.substr(2));
    } else if (path.starts_with('\\') || path.starts_with('/')) {
        full = current.substr(0, 2) + std::string(path);
    } else {
        // With current "C:\\" this gives "C:\\\\x"; the doubled backslash disappears when the text
        // is split into pieces.
        full = current + "\\" + std::string(path);
    }
    const bool trailing = full.ends_with('\\') || full.ends_with('/');
    std::vector<std::string> kept;
    // substr(2) skips the drive, and ".." at the root stays there, so "C:\\a\\..\\..\\b" gives
    // "C:\\b".
    for (std::string& piece : pieces(std::string_view(full).substr(2))) {
        if (piece == ".") continue;
        if (piece == "..") {
            if (!kept.empty()) kept.pop_back();
            continue;
        }
        kept.push_back(std::move(piece));
    }
    std::string result = full.substr(0, 2) + "\\";
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (i > 0) result.push_back('\\');
        result += kept[i];
    }
    // A root keeps its single backslash: "C:\\" never becomes "C:\\\\".
    if (trailing && !kept.empty()) result.push_back('\\');
    return result.size() < kMaxPath ? result : std::string{};
}

bool FakeFileSystem::markOrigin(std::string_view path, std::string_view address) {
    std::lock_guard lock(m_mutex);
    const auto it = m_nodes.find(key(path));
    // Folders and missing files are refused, as is an address for which OriginAddress gives an
    // empty string; the stored mark is OriginAddress's result, not the raw address.
    if (it == m_nodes.end() || it->second.directory || OriginAddress(address).empty()) return false;
    it->second.origin = OriginAddress(address);
    return true;
}

std::optional<std::string> FakeFileSystem::origin(std::string_view path) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_nodes.find(key(path));
    // Folders are never marked, so they read back as nullopt just like missing paths.
    return it == m_nodes.end() ? std::nullopt : it->second.origin;
}

std::string FakeFileSystem::userDownloadFolder() const {
    std::lock_guard lock(m_mutex);
    return m_userDownloadFolder;
}

}  // namespace ovelin::platform
