/*
 * Writes what the server said about a file as a three-line record beside a partial, reads it back,
 * and judges what the kept partial is worth. PartialRecordText writes exactly what
 * ParsePartialRecord accepts. JudgeKeptPartial compares a parsed record with the server's current
 * answer and relies on IsSameServedFile for a full match.
 */
#include "download/partial_record.h"

#include <charconv>

#include "download/aria2_command.h"
#include "platform/file_size_probe.h"

namespace ovelin::download {

namespace {

constexpr std::string_view kSizeKey = "size=";
constexpr std::string_view kEtagKey = "etag=";
constexpr std::string_view kModifiedKey = "last-modified=";

bool hasNoLineBreak(std::string_view value) {
    return value.find_first_of("\r\n") == std::string_view::npos;
}

}  // namespace

std::string PartialRecordPath(std::string_view partialPath) {
    return std::string(partialPath) + std::string(kPartialRecordSuffix);
}

std::string PartialRecordText(const platform::ServedFile& served) {
    std::string text;
    // An empty value after "size=" means the server stated no size, and parsing turns it back into
    // no size.
    text += std::string(kSizeKey) + (served.size ? std::to_string(*served.size) : std::string()) + "\n";
    // A validator holding CR or LF is written empty, since it would add lines and make the record
    // unparsable.
    text += std::string(kEtagKey) + (hasNoLineBreak(served.etag) ? served.etag : std::string()) + "\n";
    text += std::string(kModifiedKey) +
            (hasNoLineBreak(served.lastModified) ? served.lastModified : std::string()) + "\n";
    return text;
}

std::optional<platform::ServedFile> ParsePartialRecord(std::string_view text) {
    platform::ServedFile served;
    std::string_view lines[3];
    for (std::string_view& line : lines) {
        const std::size_t end = text.find('\n');
        // Each of the three lines must end in a newline, so text cut short is no record.
        if (end == std::string_view::npos) return std::nullopt;
        line = text.substr(0, end);
        text.remove_prefix(end + 1);
    }
    if (!text.empty() || !lines[0].starts_with(kSizeKey) || !lines[1].starts_with(kEtagKey) ||
        !lines[2].starts_with(kModifiedKey)) {
        return std::nullopt;
    }
    const std::string_view size = lines[0].substr(kSizeKey.size());
    if (!size.empty()) {
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(size.data(), size.data() + size.size(), value);
        // The whole value must be digits that fit 64 bits, so "12x" or "-1" reject the record.
        if (error != std::errc() || end != size.data() + size.size()) return std::nullopt;
        served.size = value;
    }
    served.etag = lines[1].substr(kEtagKey.size());
    served.lastModified = lines[2].substr(kModifiedKey.size());
    return served;
}

bool IsSameServedFile(const platform::ServedFile& recorded, const platform::ServedFile& now) {
    // With now and recorded both {100, "a", ""} this is true, but with both {100, "", ""} it is
    // false, because a server without validators is never matched.
    if (!now.size || (now.etag.empty() && now.lastModified.empty())) return false;
    return recorded.size == now.size && recorded.etag == now.etag &&
           recorded.lastModified == now.lastModified;
}

KeptPartial JudgeKeptPartial(const std::optional<platform::ServedFile>& recorded,
                             const platform::ServedFile& now, bool asked, bool hasChecksum) {
    if (!recorded) return KeptPartial::Changed;
    // This is checked before sameness, so a missing size answer keeps a partial that would
    // otherwise look Changed.
    if (asked && !now.size && recorded->size) return KeptPartial::Unanswered;
    if (IsSameServedFile(*recorded, now)) return KeptPartial::Same;
    if (now.size && recorded->size && *now.size != *recorded->size) return KeptPartial::Changed;
    const bool validators = !now.etag.empty() || !now.lastModified.empty() || !recorded->etag.empty() ||
                            !recorded->lastModified.empty();
    if (validators) return KeptPartial::Changed;
    return hasChecksum ? KeptPartial::Unconfirmed : KeptPartial::Unconfirmable;
}

}  // namespace ovelin::download
