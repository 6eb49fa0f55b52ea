#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <type_traits>

namespace ovelin::ui {

// One machine word: an argument or the result of a bound operation.
using CallbackWord = std::intptr_t;

// Largest number of arguments a bound callable accepts.
inline constexpr int kMaxCallbackArguments = 128;

// An operation of a bindable class T: the object first, then the caller's arguments in order.
// A bindable class lists its operations in `static std::span<const Operation<T>> operationTable()`;
// a null entry is a position that holds no operation.
template <class T>
using Operation = CallbackWord (T::*)(std::span<const CallbackWord> args);

// A callable bound to one object and one operation of its class, for a fixed number of arguments.
// This platform gets no executable memory for generated code, so the binding is a plain object that
// holds the object and the operation; callers reach it through Qt's event handling (see WindowHook).
class MethodCallback {
  public:
    MethodCallback() = default;
    MethodCallback(int argumentCount, bool callerCleans,
                   std::function<CallbackWord(std::span<const CallbackWord>)> invoke);

    // False for the empty result of a refused binding.
    explicit operator bool() const { return static_cast<bool>(m_invoke); }
    int argumentCount() const { return m_argumentCount; }
    // Kept for the record: with no machine stack involved, nothing is left for either side to clean.
    bool callerCleans() const { return m_callerCleans; }

    // Runs the operation with exactly argumentCount() arguments, in order, in the default
    // floating-point environment, and hands the caller its own environment back afterwards.
    // Returns the operation's result unchanged; an empty binding or a wrong number of arguments
    // runs nothing and gives 0.
    CallbackWord operator()(std::span<const CallbackWord> args) const;

    template <class... Args>
    CallbackWord call(Args... args) const {
        if constexpr (sizeof...(Args) == 0) {
            return (*this)(std::span<const CallbackWord>());
        } else {
            const CallbackWord words[] = {toWord(args)...};
            return (*this)(std::span<const CallbackWord>(words));
        }
    }

  private:
    template <class A>
    static CallbackWord toWord(A value) {
        if constexpr (std::is_pointer_v<A>) {
            return reinterpret_cast<CallbackWord>(value);
        } else {
            return static_cast<CallbackWord>(value);
        }
    }

    int m_argumentCount = 0;
    bool m_callerCleans = false;
    std::function<CallbackWord(std::span<const CallbackWord>)> m_invoke;
};

// Binds `self` (the object whose operation asks for the binding) and the operation at `position`
// of its class's operation table to a callable for `argumentCount` arguments. Empty when the
// position holds no operation or the count is outside 0..kMaxCallbackArguments.
template <class T>
MethodCallback MakeMethodCallback(T* self, int position, int argumentCount, bool callerCleans) {
    const std::span<const Operation<T>> table = T::operationTable();
    if (self == nullptr || position < 0 || static_cast<std::size_t>(position) >= table.size() ||
        table[static_cast<std::size_t>(position)] == nullptr) {
        return {};
    }
    if (argumentCount < 0 || argumentCount > kMaxCallbackArguments) {
        return {};
    }
    const Operation<T> operation = table[static_cast<std::size_t>(position)];
    return MethodCallback(argumentCount, callerCleans, [self, operation](std::span<const CallbackWord> args) {
        return (self->*operation)(args);
    });
}

}  // namespace ovelin::ui
