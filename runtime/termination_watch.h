#pragma once

#include <QObject>
#include <functional>
#include <memory>

namespace ovelin::runtime {

// Calls `onRequest` with the signal number (SIGTERM, SIGINT) on the event loop of the calling
// thread whenever the system asks the program to end: a signal on Linux; on Windows a console's
// Ctrl+C or close, or the end of the session (also the window's WM_QUERYENDSESSION). Watches for
// as long as the returned object lives; null when nothing can be watched.
std::unique_ptr<QObject> WatchTerminationRequests(std::function<void(int signalNumber)> onRequest);

}  // namespace ovelin::runtime
