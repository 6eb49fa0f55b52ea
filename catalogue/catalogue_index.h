#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "catalogue/ini_document.h"

namespace ovelin::catalogue {

// The entries of a parsed catalogue by category, made in one pass over its sections when the
// catalogue is read: showing a category reads only its own entries, and a search folds each
// entry's text once, so neither costs a pass over the whole document again.
// Safe to use from several threads at once.
class CatalogueIndex {
  public:
    explicit CatalogueIndex(std::shared_ptr<const IniDocument> catalogue);

    const IniDocument& document() const { return *m_catalogue; }
    // The entries of a category (its name compared with ASCII letter case ignored, as the tree's
    // pick is): their places in document().sectionNames(), duplicate names included, in file order.
    const std::vector<std::size_t>& entriesOf(std::string_view category) const;
    // The name and description lines of the entry at `place`, as EntrySearch::foldEntryText folds
    // them. The texts of every entry are folded together on the first call.
    std::string_view foldedText(std::size_t place) const;

  private:
    void foldAll() const;

    std::shared_ptr<const IniDocument> m_catalogue;
    std::unordered_map<std::string, std::vector<std::size_t>> m_byCategory;  // ASCII capitals
    mutable std::once_flag m_folding;
    mutable std::string m_folded;
    mutable std::vector<std::pair<std::size_t, std::size_t>> m_foldedSpans;  // by place
};

}  // namespace ovelin::catalogue
