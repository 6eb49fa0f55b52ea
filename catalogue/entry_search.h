#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "catalogue/catalogue_entry.h"

namespace ovelin::catalogue {

// What the search box and `list --search` match: every word typed must occur in the entry's
// name or in its description lines, letter case and character width ignored. Words are taken
// literally (no pattern characters); blanks, control characters and the ideographic space split
// them, and bytes that are not UTF-8 are dropped, so pasted text cannot break a search.
class EntrySearch {
  public:
    explicit EntrySearch(std::string_view typed);

    // No words: the search shows nothing of its own (the category view stays).
    bool empty() const { return m_words.empty(); }
    const std::vector<std::string>& words() const { return m_words; }

    bool matches(const CatalogueEntry& entry) const;
    // `folded` made by FoldEntryText: a view can fold each entry once and search it often.
    bool matchesFolded(std::string_view folded) const;

    // The text compared: ASCII and full-width letters in small letters, full-width forms
    // (U+FF01..U+FF5E) as their half-width ones, the ideographic space, blanks and control
    // characters as one space, undecodable bytes left out.
    static std::string fold(std::string_view text);
    // The name and the description lines of an entry, folded, in one text.
    static std::string foldEntryText(std::string_view name, std::string_view describe,
                                     std::string_view describe1);

  private:
    std::vector<std::string> m_words;
};

}  // namespace ovelin::catalogue
