/*
 * Checks that TRY leaves the enclosing function with the first error or yields the value, and that
 * ScopeGuard runs its callback at scope end unless dismissed. Small helpers chain steps that can
 * fail, and each error text names the number that stopped the chain. Counters show how often an
 * expression or a callback ran.
 */
#include "support/error.h"
#include "support/scope_guard.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace reelvane;

namespace {

Result<int> half(int n) {
    if (n % 2 != 0)
        return fail(std::to_string(n) + " is odd");
    return n / 2;
}

Result<int> quarter(int n) {
    // For 6 the inner call gives 3 and the outer one fails on it; for 7 TRY returns before the
    // outer call runs.
    return half(TRY(half(n)));
}

Status evenTwice(int n) {
    TRY(quarter(n));
    return {};
}

Result<std::string> afterCheck(Status check) {
    TRY(std::move(check));
    return std::string("checked");
}

TEST(Try, ReturnsTheFirstErrorOrGivesTheValue) {
    EXPECT_EQ(quarter(8), 2);
    ASSERT_FALSE(quarter(6));
    EXPECT_EQ(quarter(6).error().text, "3 is odd");
    ASSERT_FALSE(quarter(7));
    EXPECT_EQ(quarter(7).error().text, "7 is odd");

    EXPECT_TRUE(evenTwice(12));
    EXPECT_EQ(evenTwice(10).error().text, "5 is odd");

    EXPECT_EQ(afterCheck({}), "checked");
    const auto refused = afterCheck(fail(Error::notFound()));
    ASSERT_FALSE(refused);
    EXPECT_TRUE(refused.error().isNotFound()); // the kind travels with the error
}

TEST(Try, EvaluatesOnceAndMovesTheValueOut) {
    int calls = 0;
    auto make = [&]() -> Result<std::unique_ptr<int>> {
        ++calls;
        return std::make_unique<int>(41);
    };
    auto use = [&]() -> Result<int> {
        // A unique_ptr cannot be copied, so this compiles only if TRY moves the value out.
        std::unique_ptr<int> p = TRY(make());
        return *p + 1;
    };
    EXPECT_EQ(use(), 42);
    EXPECT_EQ(calls, 1);
}

TEST(ScopeGuard, RunsOnEveryExitUnlessDismissed) {
    int runs = 0;
    auto leave = [&](bool early, bool dismiss) {
        ScopeGuard guard([&] { ++runs; });
        if (dismiss)
            guard.dismiss();
        if (early)
            return;
        runs += 10;
    };
    leave(true, false);
    EXPECT_EQ(runs, 1);
    // The body adds 10 and the guard 1 to the earlier 1, hence 12.
    leave(false, false);
    EXPECT_EQ(runs, 12);
    leave(true, true);
    EXPECT_EQ(runs, 12);
}

} // namespace
