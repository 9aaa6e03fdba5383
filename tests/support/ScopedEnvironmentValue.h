#pragma once

#include <string>

namespace lumora::testing {

// Gives a variable of this process a value for the object's lifetime, then puts the previous value
// back. Only names that are in the environment from the process start are taken (an empty value
// stands for none; tests/environment/TestProcessEnvironment.cpp adds the missing ones): adding or
// removing a name reallocates the environment under the threads that read it meanwhile, while
// replacing a value leaves the old string in place.
class ScopedEnvironmentValue {
public:
    ScopedEnvironmentValue(std::string name, const std::string& value);
    ~ScopedEnvironmentValue();
    ScopedEnvironmentValue(const ScopedEnvironmentValue&) = delete;
    ScopedEnvironmentValue& operator=(const ScopedEnvironmentValue&) = delete;

    void Set(const std::string& value);

private:
    std::string name_;
    std::string previous_;
};

}  // namespace lumora::testing
