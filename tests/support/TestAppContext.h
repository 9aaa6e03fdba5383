#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/AppContext.h"
#include "support/ScopedEnvironmentValue.h"
#include "support/TempFolder.h"

namespace lumora::testing {

// A process context below a fresh temporary root, installed (and named by LUMORA_HOME, with
// XDG_CONFIG_HOME below it) for the object's lifetime.
class TestAppContext {
public:
    explicit TestAppContext(std::map<std::string, std::string> configuration = {});
    // The root below TempFolder::InMemoryBase().
    struct InMemory {};
    TestAppContext(InMemory, std::map<std::string, std::string> configuration);
    ~TestAppContext();
    TestAppContext(const TestAppContext&) = delete;
    TestAppContext& operator=(const TestAppContext&) = delete;

    platform::AppContext& Context() { return *context_; }
    const std::filesystem::path& Root() const { return root_.Path(); }

private:
    void Install(std::map<std::string, std::string> configuration);

    TempFolder root_;
    std::shared_ptr<platform::AppContext> context_;
    std::optional<ScopedEnvironmentValue> home_;
    std::optional<ScopedEnvironmentValue> configHome_;
};

}  // namespace lumora::testing
