# nlohmann/json for Windows: header-only, so Debian's own nlohmann-json3-dev serves any target;
# its headers and CMake package are copied into the kit's prefix, which the Windows build searches
# (the host's /usr is not).
kit_json() {
    "$root/scripts/windows/deps.sh"
    [ -f /usr/include/nlohmann/json.hpp ] || { kit_log "json: nlohmann-json3-dev missing"; return 1; }
    mkdir -p "$prefix/include" "$prefix/share/cmake"
    rm -rf "$prefix/include/nlohmann" "$prefix/share/cmake/nlohmann_json"
    cp -r /usr/include/nlohmann "$prefix/include/"
    cp -r /usr/share/cmake/nlohmann_json "$prefix/share/cmake/"
}
