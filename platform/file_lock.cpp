#include "platform/file_lock.h"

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

}  // namespace ovelin::platform
