#include "platform/memory_hints.h"

namespace ovelin::platform {

// Windows gives large pages only to memory reserved with VirtualAlloc(MEM_LARGE_PAGES) by a
// process holding the lock-memory privilege; heap memory such as a string's cannot be asked to
// use them afterwards, so there is nothing to request.
void PreferHugePages(std::string&) {}

}  // namespace ovelin::platform
