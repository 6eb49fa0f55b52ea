#include "platform/fake/fake_process_table.h"

#include <algorithm>

namespace ovelin::platform {

bool FakeProcessTable::terminate(std::uint32_t id) {
    const auto found = std::find_if(m_processes.begin(), m_processes.end(),
                                    [id](const ProcessEntry& entry) { return entry.id == id; });
    if (found == m_processes.end()) return false;
    m_processes.erase(found);
    m_terminated.push_back(id);
    return true;
}

}  // namespace ovelin::platform
