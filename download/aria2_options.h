#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "download/aria2_command.h"
#include "platform/proxy_source.h"
#include "storage/user_settings.h"

namespace ovelin::download {

// What the user's settings ask of aria2 for a job from `url`: the connections, the speed limit
// (`speedLimit` for this run instead of the stored one, when given) and the route the proxy source
// gives the address.
Aria2Options Aria2OptionsFor(const storage::UserSettings& settings, const platform::ProxySource& proxy,
                             const std::string& url, std::optional<std::int64_t> speedLimit = {});

}  // namespace ovelin::download
