/*
 * Advises the kernel to use huge pages for the 2 MiB-aligned span inside a string's capacity.
 */
#include "platform/memory_hints.h"

#include <sys/mman.h>

#include <cstdint>

namespace ovelin::platform {

void PreferHugePages(std::string& body) {
    constexpr std::uintptr_t kHuge = 2u << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(body.data());
    // Start rounds up and end rounds down: begin 0x1F0000 with capacity 5 MiB gives 0x200000 to
    // 0x600000.
    const std::uintptr_t first = (begin + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t last = (begin + body.capacity()) & ~(kHuge - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace ovelin::platform
