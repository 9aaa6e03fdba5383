/*
 * Checks that notifying without listeners allocates no memory, that subscribers receive the sender
 * and the property name, and that copying an object leaves its subscribers behind. The allocation
 * test reads a counter before and after the calls.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "foundation/NotificationBase.h"

namespace {
// Allocations made on the current thread; counted by the replaced global operator new below,
// which applies to the whole foundation test program.
thread_local std::size_t allocationCount = 0;
}  // namespace

// malloc may return null for size 0, which would look like exhausted memory, so one byte is
// requested instead.
void* operator new(std::size_t size) {
    ++allocationCount;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
    throw std::bad_alloc();
}
// Replaced together with operator new, because memory from malloc must go back through free.
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }

namespace lumora {
namespace {

class Person : public NotificationBase {
public:
    void SetName(std::string name) {
        name_ = std::move(name);
        // At 31 characters the name exceeds the in-place buffer of common std::string
        // implementations, so building a string from it would show up in the allocation count.
        NotifyPropertyChanged("NameOfThePersonShownOnTheScreen");
    }
    const std::string& Name() const { return name_; }

private:
    std::string name_;
};

TEST(NotificationBaseTest, WithoutSubscribersNotifyingAllocatesNothing) {
    Person person;
    const std::size_t before = allocationCount;
    person.NotifyPropertyChanged("NameOfThePersonShownOnTheScreen");
    person.NotifyPropertyChanged();
    EXPECT_EQ(allocationCount, before);
}

TEST(NotificationBaseTest, SubscribersGetTheObjectAndThePropertyName) {
    Person person;
    std::vector<std::pair<const NotificationBase*, std::string>> changes;
    const auto token = person.PropertyChanged.Add(
        [&](NotificationBase& sender, const std::string& name) { changes.emplace_back(&sender, name); });

    person.SetName("Ada");
    // Without an argument the subscriber receives an empty property name.
    person.NotifyPropertyChanged();
    person.PropertyChanged.Remove(token);
    // Comes after the removal, so it must leave no third entry.
    person.SetName("Grace");

    const std::vector<std::pair<const NotificationBase*, std::string>> expected = {
        {&person, "NameOfThePersonShownOnTheScreen"}, {&person, ""}};
    EXPECT_EQ(changes, expected);
}

TEST(NotificationBaseTest, CopyingCopiesTheValuesButNotTheSubscribers) {
    Person original;
    int originalNotifications = 0;
    original.PropertyChanged.Add([&](NotificationBase&, const std::string&) { ++originalNotifications; });
    original.SetName("Ada");

    Person copy = original;
    copy.SetName("Grace");
    EXPECT_FALSE(copy.PropertyChanged.HasHandlers());

    Person assigned;
    int assignedNotifications = 0;
    assigned.PropertyChanged.Add([&](NotificationBase&, const std::string&) { ++assignedNotifications; });
    // Assignment copies the name but keeps the target's own handler and does not notify it. The
    // single notification counted below comes from SetName("Edsger"), and the original's from
    // SetName("Ada").
    assigned = original;
    EXPECT_EQ(assigned.Name(), "Ada");
    assigned.SetName("Edsger");

    EXPECT_EQ(originalNotifications, 1);
    EXPECT_EQ(assignedNotifications, 1);
}

}  // namespace
}  // namespace lumora
