/*
 * Overwrites one environment variable and restores it on destruction.
 */
#include "support/ScopedEnvironmentValue.h"

#include <cstdlib>
#include <stdexcept>
#include <utility>

namespace lumora::testing {

ScopedEnvironmentValue::ScopedEnvironmentValue(std::string name, const std::string& value) : name_(std::move(name)) {
    const char* previous = std::getenv(name_.c_str());
    if (previous == nullptr)
        throw std::logic_error(name_ + " is not in the environment from the process start (TestProcessEnvironment)");
    // Copied before Set, because getenv returns a pointer into the environment.
    previous_ = previous;
    Set(value);
}

// Restores the value found at construction, however many Set calls came between.
ScopedEnvironmentValue::~ScopedEnvironmentValue() { Set(previous_); }

void ScopedEnvironmentValue::Set(const std::string& value) { ::setenv(name_.c_str(), value.c_str(), 1); }

}  // namespace lumora::testing
