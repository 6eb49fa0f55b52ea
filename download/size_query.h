#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/file_size_probe.h"

namespace ovelin::download {

// Learns the size of a download before aria2 starts, without holding the window: the answer comes
// later, from the event loop, like the runner's "ended" event.
class SizeQuery {
  public:
    using Handler = std::function<void(const platform::ServedFile& served)>;

    virtual ~SizeQuery() = default;

    // Asks for the size of the file at `url`; `done` gets it (nothing when it cannot be learned) with
    // the validators the same answer carried.
    // `done` is never called from inside start(). A query still running is dropped first.
    virtual void start(const std::string& url, Handler done) = 0;
    // Drops the running query: its handler is never called.
    virtual void cancel() = 0;
};

}  // namespace ovelin::download
