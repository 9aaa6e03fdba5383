#pragma once

#include <exception>
#include <functional>
#include <stdexcept>
#include <utility>

#include "foundation/EventHandlerList.h"
#include "foundation/LogHelper.h"

namespace lumora {

// A command that a screen's button invokes: an action taking a T and an optional can-execute test.
// A failing action is logged and goes no further; the command stays usable.
// RelayCommand<> is the parameterless form.
template <typename T = void>
class RelayCommand {
public:
    using Action = std::function<void(const T&)>;
    using Predicate = std::function<bool(const T&)>;

    explicit RelayCommand(Action execute, Predicate canExecute = nullptr)
        : execute_(std::move(execute)), canExecute_(std::move(canExecute)) {
        if (!execute_) throw std::invalid_argument("execute");
    }

    bool CanExecute(const T& parameter) const { return !canExecute_ || canExecute_(parameter); }

    void Execute(const T& parameter) const {
        try {
            execute_(parameter);
        } catch (...) {
            LogHelper::ExceptionLogging(std::current_exception(), "RelayCommand.Execute");
        }
    }

    void RaiseCanExecuteChanged() { CanExecuteChanged.Invoke(*this); }

    EventHandlerList<RelayCommand&> CanExecuteChanged;

private:
    Action execute_;
    Predicate canExecute_;
};

// The parameterless form. Unlike the typed form, a failure of the action reaches the caller.
template <>
class RelayCommand<void> {
public:
    using Action = std::function<void()>;
    using Predicate = std::function<bool()>;

    explicit RelayCommand(Action execute, Predicate canExecute = nullptr)
        : execute_(std::move(execute)), canExecute_(std::move(canExecute)) {
        if (!execute_) throw std::invalid_argument("execute");
    }

    bool CanExecute() const { return !canExecute_ || canExecute_(); }

    void Execute() const { execute_(); }

    void RaiseCanExecuteChanged() { CanExecuteChanged.Invoke(*this); }

    EventHandlerList<RelayCommand&> CanExecuteChanged;

private:
    Action execute_;
    Predicate canExecute_;
};

}  // namespace lumora
