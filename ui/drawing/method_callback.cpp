/*
 * Runs a bound operation in the default floating-point environment and restores the caller's
 * environment afterwards. Calls whose argument count does not match the binding are refused.
 */
#include "ui/drawing/method_callback.h"

#include <cfenv>
#include <utility>

namespace ovelin::ui {

namespace {

// Puts the caller's floating-point environment back however the operation ends.
class DefaultFloatingPoint {
  public:
    DefaultFloatingPoint() {
        // The caller's environment is saved before switching, and the destructor puts it back even
        // if the operation throws.
        std::fegetenv(&m_saved);
        std::fesetenv(FE_DFL_ENV);
    }
    ~DefaultFloatingPoint() { std::fesetenv(&m_saved); }
    DefaultFloatingPoint(const DefaultFloatingPoint&) = delete;
    DefaultFloatingPoint& operator=(const DefaultFloatingPoint&) = delete;

  private:
    std::fenv_t m_saved{};
};

}  // namespace

MethodCallback::MethodCallback(int argumentCount, bool callerCleans,
                               std::function<CallbackWord(std::span<const CallbackWord>)> invoke)
    : m_argumentCount(argumentCount), m_callerCleans(callerCleans), m_invoke(std::move(invoke)) {}

CallbackWord MethodCallback::operator()(std::span<const CallbackWord> args) const {
    // A binding made for three arguments and called with two returns 0 without running the
    // operation.
    if (!m_invoke || args.size() != static_cast<std::size_t>(m_argumentCount)) {
        return 0;
    }
    DefaultFloatingPoint environment;
    return m_invoke(args);
}

}  // namespace ovelin::ui
