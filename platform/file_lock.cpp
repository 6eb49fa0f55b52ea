#include "platform/file_lock.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace ovelin::platform {

FileLock::FileLock(Status status, std::string path, std::string error, std::function<void()> release)
    : m_status(status), m_path(std::move(path)), m_error(std::move(error)), m_release(std::move(release)) {}

FileLock::FileLock(FileLock&& other) noexcept
    : m_status(other.m_status),
      m_path(std::move(other.m_path)),
      m_error(std::move(other.m_error)),
      m_release(std::exchange(other.m_release, nullptr)) {
    other.m_status = Status::Released;
}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        release();
        m_status = std::exchange(other.m_status, Status::Released);
        m_path = std::move(other.m_path);
        m_error = std::move(other.m_error);
        m_release = std::exchange(other.m_release, nullptr);
    }
    return *this;
}

FileLock::~FileLock() {
    release();
}

void FileLock::release() {
    if (m_status != Status::Held) return;
    m_status = Status::Released;
    if (m_release) std::exchange(m_release, nullptr)();
}

FileLock FileLock::tryLock(std::string_view path) {
    return lock(path, std::chrono::milliseconds(0));
}

FileLock FileLock::refused(std::string path, std::string_view why) {
    std::string error = path + ": " + std::string(why);
    return FileLock(Status::Refused, std::move(path), std::move(error));
}

FileLock FileLock::retry(std::string path, std::chrono::milliseconds wait, const Attempt& attempt,
                         std::function<void()> close) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        std::variant<bool, std::string> tried = attempt();
        if (const bool* held = std::get_if<bool>(&tried); held != nullptr && *held)
            return FileLock(Status::Held, std::move(path), {}, std::move(close));
        if (const std::string* why = std::get_if<std::string>(&tried)) {
            close();
            return refused(std::move(path), *why);
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) break;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    close();
    std::string error = path + ": in use by another holder";
    return FileLock(Status::Busy, std::move(path), std::move(error));
}

}  // namespace ovelin::platform
