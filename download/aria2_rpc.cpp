/*
 * Builds the texts exchanged with aria2's JSON-RPC interface and reads its answers and start-up
 * lines. Aria2RpcArguments and Aria2RpcConfiguration start aria2 with the interface open and the
 * token kept in a file. MakeRpcSecret makes that token, which Aria2RpcCall and
 * Aria2RpcSpeedLimitCall put into each request body. Aria2RpcAnsweredOk and ParseGlobalStat read
 * answers through stringField and count, a flat text search rather than a JSON parser.
 * ReadRpcNotice recognises the log line that tells whether aria2 listens on the chosen port.
 */
#include "download/aria2_rpc.h"

#include <charconv>
#include <cstdint>
#include <random>

namespace ovelin::download {

namespace {

// The string value of "key" in a flat JSON object as aria2 writes it ("key":"value"); aria2
// sends its numbers as strings.
std::optional<std::string_view> stringField(std::string_view body, std::string_view key) {
    // The first occurrence of the quoted key anywhere in the body wins. Spaces and colons after it
    // are skipped, and the value must be a string, which ends at the next double quote. Example:
    // {"result":"OK"} gives "OK" for "result".
    std::string quoted(1, '"');
    quoted += key;
    quoted += '"';
    std::size_t at = body.find(quoted);
    if (at == std::string_view::npos) return std::nullopt;
    at += quoted.size();
    while (at < body.size() && (body[at] == ' ' || body[at] == ':')) ++at;
    if (at >= body.size() || body[at] != '"') return std::nullopt;
    const std::size_t end = body.find('"', at + 1);
    if (end == std::string_view::npos) return std::nullopt;
    return body.substr(at + 1, end - at - 1);
}

// Example: "numActive":"2" gives 2. An empty, negative, partly numeric or out-of-range value gives
// nothing.
std::optional<long> count(std::string_view body, std::string_view key) {
    const std::optional<std::string_view> text = stringField(body, key);
    if (!text || text->empty()) return std::nullopt;
    long value = 0;
    const auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size() || value < 0) return std::nullopt;
    return value;
}

}  // namespace

// Example: method "aria2.shutdown" with secret "ab" gives
// {"jsonrpc":"2.0","id":"ovelin","method":"aria2.shutdown","params":["token:ab"]}. Method and
// secret are inserted unescaped.
std::string Aria2RpcCall(std::string_view method, std::string_view secret) {
    std::string body = R"({"jsonrpc":"2.0","id":"ovelin","method":")";
    body += method;
    body += R"(","params":["token:)";
    body += secret;
    body += R"("]})";
    return body;
}

std::string Aria2RpcSpeedLimitCall(std::string_view secret, std::int64_t bytesPerSecond) {
    std::string body =
        R"({"jsonrpc":"2.0","id":"ovelin","method":"aria2.changeGlobalOption","params":["token:)";
    body += secret;
    body += R"(",{"max-overall-download-limit":")";
    // A negative limit is sent as 0. The value goes as a JSON string, as aria2 takes its options.
    body += std::to_string(bytesPerSecond < 0 ? 0 : bytesPerSecond);
    body += R"("}]})";
    return body;
}

std::string MakeRpcSecret() {
    std::random_device source;
    static constexpr char kHex[] = "0123456789abcdef";
    std::string secret;
    // Four 32-bit draws, each written as 8 hex digits starting with its lowest nibble, give the 32
    // digits.
    for (int i = 0; i < 4; ++i) {
        std::uint32_t bits = source();
        for (int j = 0; j < 8; ++j, bits >>= 4) secret += kHex[bits & 0xF];
    }
    return secret;
}

bool Aria2RpcAnsweredOk(std::string_view body) {
    const std::optional<std::string_view> result = stringField(body, "result");
    return result && *result == "OK";
}

std::optional<Aria2GlobalStat> ParseGlobalStat(std::string_view body) {
    // Counts are looked up only from the "result" key onward, so the envelope fields before it
    // cannot supply them. Any of the three counts missing or unreadable gives nothing.
    const std::size_t result = body.find("\"result\"");
    if (result == std::string_view::npos) return std::nullopt;
    body.remove_prefix(result);
    const std::optional<long> active = count(body, "numActive");
    const std::optional<long> waiting = count(body, "numWaiting");
    const std::optional<long> stopped = count(body, "numStopped");
    if (!active || !waiting || !stopped) return std::nullopt;
    return Aria2GlobalStat{*active, *waiting, *stopped};
}

std::vector<std::string> Aria2RpcArguments(int port, std::string_view confPath, long long ownerPid) {
    // Appended rather than concatenated: GCC 12 at -O3 warns (-Wrestrict) about the temporaries.
    std::string portOption = "--rpc-listen-port=";
    portOption += std::to_string(port);
    std::string confOption = "--conf-path=";
    confOption += confPath;
    std::string ownerOption = "--stop-with-process=";
    ownerOption += std::to_string(ownerPid);
    return {"--enable-rpc=true",   "--rpc-listen-all=false", std::move(portOption),
            std::move(confOption), "--pause=true",           std::move(ownerOption)};
}

std::string Aria2RpcConfiguration(std::string_view secret) {
    std::string text = "rpc-secret=";
    text += secret;
    // A single key=value line in aria2's configuration file format, ended by a newline.
    text += '\n';
    return text;
}

Aria2RpcNotice ReadRpcNotice(std::string_view line, int port) {
    // A trailing carriage return is dropped. Anything before the last remaining one was cleared
    // from the console line, so only the text after it is read.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (const std::size_t cleared = line.rfind('\r'); cleared != std::string_view::npos) {
        line.remove_prefix(cleared + 1);
    }
    // "MM/DD hh:mm:ss [": the date and time of aria2's log lines.
    static constexpr std::string_view kShape = "00/00 00:00:00 [";
    if (line.size() < kShape.size()) return Aria2RpcNotice::None;
    // Each '0' in the shape demands a digit, and every other character must match exactly.
    // Example: "12/13 20:11:22 [" passes, while "1/13 20:11:22 [" fails.
    for (std::size_t i = 0; i < kShape.size(); ++i) {
        const bool digit = line[i] >= '0' && line[i] <= '9';
        if (kShape[i] == '0' ? !digit : line[i] != kShape[i]) return Aria2RpcNotice::None;
    }
    // The level ends at the first "] " after the opening bracket. Colour escapes inside the
    // brackets are passed over, because their own brackets are not followed by a space.
    const std::size_t levelEnd = line.find("] ", kShape.size());
    if (levelEnd == std::string_view::npos) return Aria2RpcNotice::None;
    const std::string_view message = line.substr(levelEnd + 2);
    const std::string number = std::to_string(port);
    // The message must equal the whole sentence with this port, so for port 1896 a line ending
    // "port 18960" gives None.
    if (message == "IPv4 RPC: listening on TCP port " + number) return Aria2RpcNotice::Listening;
    if (message == "IPv4 RPC: failed to bind TCP port " + number) return Aria2RpcNotice::BindFailed;
    return Aria2RpcNotice::None;
}

}  // namespace ovelin::download
