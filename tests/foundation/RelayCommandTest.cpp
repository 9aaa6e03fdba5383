/*
 * Checks how a command validates its action, answers whether it can execute, treats exceptions and
 * announces changes. The form with a parameter contains a failure of its action, while the form
 * without one passes it on to the caller.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "foundation/RelayCommand.h"

namespace lumora {
namespace {

// The error text must be exactly the parameter name "execute". The form without a parameter
// refuses an empty action even when a valid test is supplied.
TEST(RelayCommandTest, AnEmptyActionIsRefusedByName) {
    try {
        RelayCommand<int> command(nullptr);
        FAIL() << "no error";
    } catch (const std::invalid_argument& error) {
        EXPECT_STREQ(error.what(), "execute");
    }
    EXPECT_THROW(RelayCommand<>(nullptr, [] { return true; }), std::invalid_argument);
}

TEST(RelayCommandTest, WithoutATestEveryParameterCanExecute) {
    const RelayCommand<std::string> command([](const std::string&) {});
    EXPECT_TRUE(command.CanExecute(""));
    EXPECT_TRUE(command.CanExecute("anything"));
    EXPECT_TRUE(RelayCommand<>([] {}).CanExecute());
}

TEST(RelayCommandTest, TheTestDecidesWhetherItCanExecute) {
    const RelayCommand<int> command([](const int&) {}, [](const int& value) { return value > 0; });
    EXPECT_TRUE(command.CanExecute(1));
    EXPECT_FALSE(command.CanExecute(0));
    EXPECT_FALSE(RelayCommand<>([] {}, [] { return false; }).CanExecute());
}

TEST(RelayCommandTest, AFailingActionIsContainedAndTheCommandStaysUsable) {
    std::vector<int> runs;
    const RelayCommand<int> command([&](const int& value) {
        runs.push_back(value);
        if (value == 1) throw std::runtime_error("first run fails");
        // An int is not a std::exception, so a handler for that type alone would let it escape.
        if (value == 2) throw 42;
    });

    EXPECT_NO_THROW(command.Execute(1));
    EXPECT_NO_THROW(command.Execute(2));
    command.Execute(3);

    // Values are recorded before the throw, so all three show that each run really reached the
    // action.
    EXPECT_EQ(runs, (std::vector<int>{1, 2, 3}));
}

TEST(RelayCommandTest, TheParameterlessFormLetsAFailureThrough) {
    int runs = 0;
    const RelayCommand<> command([&] {
        // The counter rises before the throw, so the second call sees 2 and succeeds.
        if (++runs == 1) throw std::runtime_error("first run fails");
    });
    EXPECT_THROW(command.Execute(), std::runtime_error);
    command.Execute();
    EXPECT_EQ(runs, 2);
}

TEST(RelayCommandTest, CanExecuteChangedNamesTheCommand) {
    RelayCommand<int> command([](const int&) {});
    std::vector<const RelayCommand<int>*> senders;
    // Raised with no subscriber to show that this is harmless; it must not appear in the list
    // below.
    command.RaiseCanExecuteChanged();
    command.CanExecuteChanged.Add([&](RelayCommand<int>& sender) { senders.push_back(&sender); });
    command.RaiseCanExecuteChanged();
    EXPECT_EQ(senders, (std::vector<const RelayCommand<int>*>{&command}));
}

}  // namespace
}  // namespace lumora
