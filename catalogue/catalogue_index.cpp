/*
 * Groups the entry sections of a shared, parsed document by category, with the names upper-cased
 * in ASCII, and records each entry as its place in sectionNames. Category pages then read only
 * their own places. The search text of every entry is folded lazily, all at once, under
 * std::call_once on the first foldedText call. The results are appended into one string, and a
 * table holds each place's span in it.
 */
#include "catalogue/catalogue_index.h"

#include "catalogue/catalogue_entry.h"
#include "catalogue/entry_search.h"
#include "platform/ascii_case.h"

namespace ovelin::catalogue {

CatalogueIndex::CatalogueIndex(std::shared_ptr<const IniDocument> catalogue)
    : m_catalogue(std::move(catalogue)) {
    const std::vector<std::string>& names = m_catalogue->sectionNames();
    for (std::size_t place = 0; place < names.size(); ++place) {
        if (!IsEntrySectionName(names[place])) continue;
        // An entry with no Type key is filed under its category as the document returns it, so it
        // lands with any others that have the same value. Places are positions in the section
        // list, so sections with the same name each keep their own place.
        m_byCategory[platform::AsciiUpper(EntryCategory(*m_catalogue, names[place]))].push_back(place);
    }
}

const std::vector<std::size_t>& CatalogueIndex::entriesOf(std::string_view category) const {
    // A static empty vector lets an unknown category be answered by reference without allocating.
    static const std::vector<std::size_t> none;
    const auto found = m_byCategory.find(platform::AsciiUpper(category));
    return found == m_byCategory.end() ? none : found->second;
}

std::string_view CatalogueIndex::foldedText(std::size_t place) const {
    // Concurrent first callers wait while one thread folds. Later calls only read the folded data,
    // which is not changed again.
    std::call_once(m_folding, [this] { foldAll(); });
    // Places of non-entry sections keep their {0, 0} span and so give an empty view. A place past
    // the end also gives an empty view.
    if (place >= m_foldedSpans.size()) return {};
    const auto [begin, end] = m_foldedSpans[place];
    return std::string_view(m_folded).substr(begin, end - begin);
}

void CatalogueIndex::foldAll() const {
    const std::vector<std::string>& names = m_catalogue->sectionNames();
    m_foldedSpans.assign(names.size(), {0, 0});
    // Only places listed under some category are folded, in hash-map order. Each place's span is
    // what ties it to its text, not its offset in the string.
    for (const auto& [category, places] : m_byCategory) {
        for (const std::size_t place : places) {
            const std::string_view name = names[place];
            const std::size_t begin = m_folded.size();
            m_folded += EntrySearch::foldEntryText(name, m_catalogue->valueView(name, kDescribeKey),
                                                   m_catalogue->valueView(name, kDescribe1Key));
            m_foldedSpans[place] = {begin, m_folded.size()};
        }
    }
    // The string grew by repeated appends, so the spare capacity is released once folding is done.
    m_folded.shrink_to_fit();
}

}  // namespace ovelin::catalogue
