/*
 * Answers each request's proxy question from the user's settings. routeFor copies the run's
 * override and password under the mutex, falls back to the stored choice when no override is set,
 * then returns a direct route, the system's route or a manual route. overrideChoice and
 * setPassword may run on another thread while routes are read.
 */
#include "storage/settings_proxy_source.h"

#include <utility>

namespace ovelin::storage {

SettingsProxySource::SettingsProxySource(const UserSettings& settings, const platform::ProxySource& system)
    : m_settings(settings), m_system(system) {}

platform::ProxyRoute SettingsProxySource::routeFor(const std::string& url) const {
    std::optional<ProxyChoice> choice;
    std::string password;
    {
        std::lock_guard lock(m_mutex);
        choice = m_override;
        password = m_password;
    }
    // Read afresh for every request and outside the lock, so a stored change applies to the next
    // request.
    if (!choice) choice = m_settings.proxy();
    switch (choice->kind) {
        case ProxyChoice::Kind::None:
            return {};
        case ProxyChoice::Kind::System:
            return m_system.routeFor(url);
        case ProxyChoice::Kind::Manual:
            break;
    }
    // A password goes out only with a user; a proxy without credentials gets an empty password
    // even when one was set.
    return {choice->address(), choice->user, choice->user.empty() ? std::string() : password,
            m_settings.noProxy()};
}

void SettingsProxySource::overrideChoice(std::optional<ProxyChoice> choice) {
    std::lock_guard lock(m_mutex);
    m_override = std::move(choice);
}

void SettingsProxySource::setPassword(std::string password) {
    std::lock_guard lock(m_mutex);
    m_password = std::move(password);
}

}  // namespace ovelin::storage
