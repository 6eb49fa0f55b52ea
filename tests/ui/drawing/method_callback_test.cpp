/*
 * Tests MakeMethodCallback, which binds an object and a position in its class's static
 * operationTable to a MethodCallback. The callback carries a fixed argument count and a
 * caller-cleans flag. Counter supplies the table and records what each operation received. From
 * that record the tests check results, argument order and count, the bindings that are refused,
 * and the floating-point environment. An operation must run in the default environment, and the
 * caller's environment must be back afterwards.
 */
#include "ui/drawing/method_callback.h"

#include <gtest/gtest.h>

#include <array>
#include <cfenv>
#include <numeric>
#include <vector>

namespace ovelin::ui {
namespace {

// A small bindable class: a few operations and one empty position.
class Counter {
  public:
    // Positions 0..4 hold Echo, Record, an empty entry, RoundingMode and Divide; binding position
    // 2 or anything from 5 on must fail.
    static std::span<const Operation<Counter>> operationTable() {
        static const std::array<Operation<Counter>, 5> table = {&Counter::Echo, &Counter::Record, nullptr,
                                                                &Counter::RoundingMode, &Counter::Divide};
        return table;
    }

    // Adds the base to the first argument, or returns the base alone when no argument arrives:
    // base -5 with argument 2 gives -3.
    CallbackWord Echo(std::span<const CallbackWord> args) { return args.empty() ? m_base : args[0] + m_base; }
    // Copies the arguments, counts the call and returns how many arguments came, so one call shows
    // both the count and the order.
    CallbackWord Record(std::span<const CallbackWord> args) {
        m_seen.assign(args.begin(), args.end());
        ++m_calls;
        return static_cast<CallbackWord>(args.size());
    }
    // Keeps the rounding mode seen inside the operation so the test can read it after the call
    // returns.
    CallbackWord RoundingMode(std::span<const CallbackWord>) {
        m_roundingInside = std::fegetround();
        return m_roundingInside;
    }
    // 1 / 3 rounded by the current mode: nearest rounds this quotient down, upward does not.
    CallbackWord Divide(std::span<const CallbackWord>) {
        // volatile stops the compiler from folding 1.0 / 3.0 at build time, which would ignore the
        // rounding mode in force when the division runs.
        volatile double one = 1.0;
        volatile double three = 3.0;
        m_quotient = one / three;
        return 0;
    }

    CallbackWord m_base = 0;
    std::vector<CallbackWord> m_seen;
    int m_calls = 0;
    // -1 until RoundingMode has run.
    int m_roundingInside = -1;
    double m_quotient = 0;
};

TEST(MethodCallbackTest, ReturnsTheOperationsResultUnchanged) {
    struct Case {
        CallbackWord base;
        CallbackWord argument;
        CallbackWord expected;
    };
    const Case cases[] = {
        {0, 0, 0}, {-5, 2, -3}, {0, -1, -1}, {100, 23, 123}, {-2147483648LL, 0, -2147483648LL}};
    for (const Case& c : cases) {
        Counter counter;
        counter.m_base = c.base;
        // Position 0 is Echo, bound with one argument and caller-cleans set to false.
        const MethodCallback callback = MakeMethodCallback(&counter, 0, 1, false);
        ASSERT_TRUE(callback);
        EXPECT_EQ(callback.call(c.argument), c.expected) << "base " << c.base << " argument " << c.argument;
    }
}

TEST(MethodCallbackTest, PassesEveryArgumentInOrderForAnyCountUpTo128) {
    // Counts include zero and the upper limit 128 together with 127 below it; 129 is among the
    // refused counts in a later test.
    for (const int count : {0, 1, 4, 127, 128}) {
        Counter counter;
        const MethodCallback callback = MakeMethodCallback(&counter, 1, count, false);
        ASSERT_TRUE(callback) << count;
        EXPECT_EQ(callback.argumentCount(), count);
        std::vector<CallbackWord> args(static_cast<std::size_t>(count));
        // iota from -3 gives -3, -2, -1, 0 and so on, so both order and negative values show up in
        // m_seen.
        std::iota(args.begin(), args.end(), CallbackWord{-3});
        EXPECT_EQ(callback(args), count);
        EXPECT_EQ(counter.m_seen, args) << count;
        EXPECT_EQ(counter.m_calls, 1);
    }
}

TEST(MethodCallbackTest, ZeroArgumentsCallsWithTheObjectAlone) {
    Counter counter;
    counter.m_base = 41;
    // Zero arguments with caller-cleans set: the operation gets an empty span, so Echo returns the
    // base 41 alone.
    const MethodCallback callback = MakeMethodCallback(&counter, 0, 0, true);
    ASSERT_TRUE(callback);
    EXPECT_TRUE(callback.callerCleans());
    EXPECT_EQ(callback.call(), 41);
}

TEST(MethodCallbackTest, EachBindingCallsItsOwnObject) {
    Counter first;
    Counter second;
    first.m_base = 1;
    second.m_base = 2;
    const MethodCallback a = MakeMethodCallback(&first, 0, 1, false);
    const MethodCallback b = MakeMethodCallback(&second, 0, 1, false);
    // 10 + 1 and 10 + 2: each callback reaches its own object, not the last one bound.
    EXPECT_EQ(a.call(10), 11);
    EXPECT_EQ(b.call(10), 12);
}

TEST(MethodCallbackTest, RefusesPositionsWithoutOperationAndCountsOutOfRange) {
    Counter counter;
    struct Case {
        int position;
        int count;
    };
    // Refused: the empty position 2, position 5 past the five entries, position -1, and counts
    // 129, 1000 and -1 outside 0..128.
    const Case refused[] = {{2, 4}, {5, 4}, {-1, 4}, {0, 129}, {0, 1000}, {0, -1}};
    for (const Case& c : refused) {
        const MethodCallback callback = MakeMethodCallback(&counter, c.position, c.count, false);
        EXPECT_FALSE(callback) << "position " << c.position << " count " << c.count;
        // A refused callback tests false, and calling it returns 0 without running any operation,
        // as m_calls staying 0 confirms.
        EXPECT_EQ(callback.call(), 0);
    }
    EXPECT_FALSE(MakeMethodCallback<Counter>(nullptr, 0, 1, false));
    EXPECT_EQ(counter.m_calls, 0);
}

TEST(MethodCallbackTest, AWrongNumberOfArgumentsRunsNothing) {
    Counter counter;
    const MethodCallback callback = MakeMethodCallback(&counter, 1, 2, false);
    // Bound for two arguments: one or three return 0 and run nothing, and only exactly two reach
    // Record, which returns 2.
    EXPECT_EQ(callback.call(1), 0);
    EXPECT_EQ(callback.call(1, 2, 3), 0);
    EXPECT_EQ(counter.m_calls, 0);
    EXPECT_EQ(callback.call(1, 2), 2);
    EXPECT_EQ(counter.m_calls, 1);
}

TEST(MethodCallbackTest, OperationRunsInDefaultFloatingPointEnvironmentAndCallerKeepsItsOwn) {
    Counter counter;
    const MethodCallback rounding = MakeMethodCallback(&counter, 3, 0, false);
    const MethodCallback divide = MakeMethodCallback(&counter, 4, 0, false);

    std::fenv_t original;
    std::fegetenv(&original);
    // The caller switches to upward rounding and clears every flag first, so anything the
    // operation sees or raises can be told apart from the caller's state.
    ASSERT_EQ(std::fesetround(FE_UPWARD), 0);
    std::feclearexcept(FE_ALL_EXCEPT);

    EXPECT_EQ(rounding.call(), FE_TONEAREST);
    EXPECT_EQ(counter.m_roundingInside, FE_TONEAREST);
    divide.call();
    const double insideQuotient = counter.m_quotient;
    // The inexact division raised its flag in the operation's environment, not in the caller's.
    EXPECT_EQ(std::fetestexcept(FE_INEXACT), 0);

    // The caller's rounding mode is back, and its own division rounds upward.
    EXPECT_EQ(std::fegetround(), FE_UPWARD);
    volatile double one = 1.0;
    volatile double three = 3.0;
    const double callerQuotient = one / three;
    // The caller's original environment is restored before the reference division at the end.
    std::fesetenv(&original);

    // 1 / 3 rounded upward is larger than to-nearest, which rounds this quotient down; equality
    // with the division in the restored environment shows the operation divided with to-nearest.
    EXPECT_GT(callerQuotient, insideQuotient);
    volatile double nearest = one / three;
    EXPECT_EQ(insideQuotient, nearest);
}

}  // namespace
}  // namespace ovelin::ui
