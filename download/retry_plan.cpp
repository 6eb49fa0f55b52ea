/*
 * Hands out a list of waits one by one through a timer and counts those used, so the page text can
 * show attempt n of the total.
 */
#include "download/retry_plan.h"

#include "download/download_messages.h"

namespace ovelin::download {

std::vector<std::chrono::milliseconds> DefaultRetryWaits() {
    return {std::chrono::seconds(5), std::chrono::seconds(15), std::chrono::seconds(45)};
}

std::optional<std::string> RetryPlan::wait(std::function<void()> elapsed) {
    // With no timer, or once every wait is used, nothing starts until reset().
    if (m_timer == nullptr || m_used >= m_waits.size()) return std::nullopt;
    const std::chrono::milliseconds wait = m_waits[m_used++];
    m_timer->start(wait, std::move(elapsed));
    return RetryWaitText(wait, m_used, m_waits.size());
}

void RetryPlan::cancel() {
    if (m_timer != nullptr) m_timer->cancel();
}

}  // namespace ovelin::download
