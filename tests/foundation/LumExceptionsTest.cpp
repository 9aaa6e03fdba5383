/*
 * Checks the fixed message text of four exception types.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "foundation/LumExceptions.h"

namespace lumora {
namespace {

TEST(LumExceptionsTest, MessagesAreFixed) {
    // Storing each exception as a std::runtime_error slices off its own type, so the text must
    // have been passed to the base constructor to be found here.
    const std::pair<std::runtime_error, std::string> cases[] = {
        {NoInternetException(), "Internet not available"},
        {DevieStorageFullException(), "Device storage full"},
        {ContentNotPlayedException(), "Content not available/loaded"},
        {ContentStillDownloadingException(), "Content download is in progress"},
    };
    for (const auto& [exception, message] : cases) EXPECT_EQ(exception.what(), message);
}

}  // namespace
}  // namespace lumora
