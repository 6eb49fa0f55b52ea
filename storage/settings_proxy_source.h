#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "platform/proxy_source.h"
#include "storage/proxy_choice.h"
#include "storage/user_settings.h"

namespace ovelin::storage {

// The route the user's proxy setting gives a request, read afresh for every request, so that a
// change in the settings applies to the next one: "none" directly, "system" as the system says,
// a manual proxy with the bypass list and the password given for this run (never stored here).
class SettingsProxySource : public platform::ProxySource {
  public:
    SettingsProxySource(const UserSettings& settings, const platform::ProxySource& system);

    platform::ProxyRoute routeFor(const std::string& url) const override;

    // The proxy for this run instead of the stored one (download --proxy); nothing: the stored one.
    void overrideChoice(std::optional<ProxyChoice> choice);
    void setPassword(std::string password);

  private:
    const UserSettings& m_settings;
    const platform::ProxySource& m_system;
    mutable std::mutex m_mutex;
    std::optional<ProxyChoice> m_override;
    std::string m_password;
};

}  // namespace ovelin::storage
