#include "tests/support/own_children_table.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace ovelin::testing {

std::vector<platform::ProcessEntry> OwnChildrenTable::snapshot() const {
    std::vector<platform::ProcessEntry> mine;
    for (const platform::ProcessEntry& entry : m_real.snapshot()) {
        // /proc/PID/stat: "pid (name) state ppid ..."; the name may hold blanks and parentheses.
        std::ifstream stat("/proc/" + std::to_string(entry.id) + "/stat");
        const std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const std::size_t close = all.rfind(')');
        if (close == std::string::npos || close + 2 > all.size()) continue;
        std::istringstream rest(all.substr(close + 2));
        char state = 0;
        long parent = 0;
        rest >> state >> parent;
        if (parent == static_cast<long>(getpid()) && state != 'Z') mine.push_back(entry);
    }
    return mine;
}

}  // namespace ovelin::testing
