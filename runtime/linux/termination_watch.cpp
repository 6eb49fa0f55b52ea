/*
 * Watches the platform's termination-request descriptor with a notifier: on each readable event
 * the request is acknowledged and its signal number handed to `onRequest`. Null when the watch
 * cannot be set up.
 */
#include "runtime/termination_watch.h"

#include <QSocketNotifier>

#include "platform/termination_requests.h"

namespace ovelin::runtime {

std::unique_ptr<QObject> WatchTerminationRequests(std::function<void(int signalNumber)> onRequest) {
    const int requests = platform::WatchTerminationRequests();
    if (requests < 0) return nullptr;
    auto notifier = std::make_unique<QSocketNotifier>(requests, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(),
                     [requests, onRequest = std::move(onRequest)] {
                         onRequest(platform::AcknowledgeTerminationRequest(requests));
                     });
    // Returned to the caller, whose owning of it keeps the watch alive.
    return notifier;
}

}  // namespace ovelin::runtime
