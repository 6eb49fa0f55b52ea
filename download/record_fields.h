#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ovelin::download {

// Reading and writing the members of the JSON records the state files keep (the history, the
// unfinished jobs), one way for both.

// A text member of `object` into `into`; a missing or null member leaves it as it is. False when
// the member is there but is not text.
template <typename Json>
bool ReadTextMember(const Json& object, const char* key, std::string& into) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return true;
    if (!it->is_string()) return false;
    into = it->template get<std::string>();
    return true;
}

// The word a record keeps for `value`, from a table of values and their words.
template <typename Enum, std::size_t N>
std::string_view WordOf(const std::pair<Enum, std::string_view> (&table)[N], Enum value) {
    for (const auto& [known, word] : table) {
        if (known == value) return word;
    }
    return {};
}

// The value of a record's word; nothing for a word the table does not hold.
template <typename Enum, std::size_t N>
std::optional<Enum> ValueOf(const std::pair<Enum, std::string_view> (&table)[N], std::string_view word) {
    for (const auto& [value, known] : table) {
        if (known == word) return value;
    }
    return std::nullopt;
}

}  // namespace ovelin::download
