#pragma once

#include <cstdint>

namespace ovelin::runtime {

// The aria2 this program started itself (the download runner's child), as the close flows and the
// progress timer see it. Another process of the same name (a second copy of the program, a
// command-line download, another user's) is never counted and never ended.
class OwnAria2 {
  public:
    virtual ~OwnAria2() = default;

    // True while our aria2 child runs.
    virtual bool running() const = 0;
    // Asks our aria2 to end the polite way, so that it saves its control file; its process id,
    // 0 when none runs.
    virtual std::uint32_t end() = 0;
    // Asks once more, only when `id` is still our child and still running.
    virtual void endAgain(std::uint32_t id) = 0;
};

}  // namespace ovelin::runtime
