/*
 * Gathers the aria2 options for one job. Connections come from the settings, and the speed limit
 * given for this run is used in place of the stored one. The proxy, its user and the no-proxy list
 * come from the route the proxy source returns for the address.
 */
#include "download/aria2_options.h"

namespace ovelin::download {

Aria2Options Aria2OptionsFor(const storage::UserSettings& settings, const platform::ProxySource& proxy,
                             const std::string& url, std::optional<std::int64_t> speedLimit) {
    Aria2Options options;
    options.connections = settings.connections();
    options.speedLimit = speedLimit.value_or(settings.speedLimit());
    const platform::ProxyRoute route = proxy.routeFor(url);
    options.proxy = route.proxy;
    options.proxyUser = route.user;
    options.noProxy = route.noProxy;
    return options;
}

}  // namespace ovelin::download
