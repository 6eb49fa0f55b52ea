/*
 * Looks up an embedded file by exact name in a table that ends with an entry whose data is null,
 * and gives its bytes as a view, or an empty view.
 */
#include "assets/embedded_assets.h"

#include <cstddef>

namespace ovelin::assets {
namespace detail {
struct Entry {
    std::string_view name;
    const unsigned char* data;
    std::size_t size;
};
extern const Entry kEntries[];
}  // namespace detail

std::string_view assetBytes(std::string_view name) {
    for (const detail::Entry* e = detail::kEntries; e->data != nullptr; ++e) {
        if (e->name == name) return {reinterpret_cast<const char*>(e->data), e->size};
    }
    return {};
}

}  // namespace ovelin::assets
