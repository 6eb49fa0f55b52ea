#pragma once

#include <string>

namespace ovelin::platform {

// A large body is written into fresh memory page by page; where the system grants huge pages on
// request, asking for them for `body`'s reserved memory cuts the page faults that otherwise cost
// more than the copy itself. Only a hint: nothing changes when it is not granted.
void PreferHugePages(std::string& body);

}  // namespace ovelin::platform
