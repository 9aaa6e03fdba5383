#include "support/TestAppContext.h"

#include "foundation/LogHelper.h"

namespace lumora::testing {

TestAppContext::TestAppContext(std::map<std::string, std::string> configuration) {
    context_ = std::make_shared<platform::AppContext>(platform::AppPaths::UnderRoot(root_.Path()),
                                                      platform::Configuration(std::move(configuration)));
    platform::AppContext::Install(context_);
}

TestAppContext::~TestAppContext() {
    LogHelper::WaitUntilIdle();
    platform::AppContext::Install(nullptr);
}

}  // namespace lumora::testing
