/*
 * Runs the default background image download against a fake customer server and checks the stored
 * files, the version settings and the requests sent. The fixture offers landscape version 4 and
 * portrait version 2 and gives server and device the same token. Tests then alter an offer or
 * inject a fault, call APIHelper again and compare what is left on the device with the fixture's
 * image bytes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fakecms/CustomerEndpoints.h"
#include "fakecms/SampleCustomer.h"
#include "foundation/LumUtilityFiles.h"
#include "server/DefaultBackgroundImages.h"
#include "server/ServerTestFixture.h"

namespace lumora {
namespace {

using fakecms::Fault;

class BackgroundImagesTest : public testing::ServerTest {
protected:
    BackgroundImagesTest() {
        server.SetCurrentToken("token-a");
        StoreToken("token-a");
        customer.SetBackgroundImage(true, landscape, 4);
        customer.SetBackgroundImage(false, portrait, 2);
    }

    std::optional<std::string> Image(const std::string& name) { return LumUtility::ReadTextFile(name, ""); }

    fakecms::CustomerEndpoints customer{server};
    const std::string landscape = fakecms::SampleMediaFile("default-landscape.jpg");
    const std::string portrait = fakecms::SampleMediaFile("default-portrait.jpg");
};

TEST_F(BackgroundImagesTest, NewVersionsAreDownloadedPortraitFirstAndTheSameVersionAgainIsNot) {
    APIHelper::GetDefaultVeltrixBackgroundImages();

    EXPECT_EQ(Image("DefaultVeltrix.jpg"), landscape);
    EXPECT_EQ(Image("DefaultVeltrixPortrait.jpg"), portrait);
    EXPECT_EQ(FlatText("LandScapeImageVersion"), "4");
    EXPECT_EQ(FlatText("PortraitImageVersion"), "2");
    const auto requests = server.Requests();
    ASSERT_GE(requests.size(), 4u);
    EXPECT_EQ(requests[0].path, "/customer/v2/default-planogram-portrait-image");
    EXPECT_EQ(requests[0].QueryValue("download"), "true");
    EXPECT_FALSE(requests[0].QueryValue("time").empty());
    EXPECT_EQ(requests[0].Header("Authorization"), "Bearer token-a");
    EXPECT_EQ(requests[1].path, "/customer-images/portrait.jpg");

    // Dropping the recorded requests makes the two emptiness checks below speak for the second
    // call only.
    server.ClearRequests();
    APIHelper::GetDefaultVeltrixBackgroundImages();
    EXPECT_TRUE(server.RequestsTo("/customer-images/portrait.jpg").empty());
    EXPECT_TRUE(server.RequestsTo("/customer-images/landscape.jpg").empty());
}

TEST_F(BackgroundImagesTest, FailedOrEmptyDownloadsAndMissingAddressesKeepFileAndVersion) {
    APIHelper::GetDefaultVeltrixBackgroundImages();

    // Version 5 differs from the stored 4, so a download is due; it is the failed download that
    // has to leave bytes and version alone.
    customer.SetBackgroundImage(true, landscape + "new", 5);
    server.Fail("GET", "/customer-images/landscape.jpg", Fault::Status(404));
    APIHelper::GetDefaultVeltrixBackground(true);
    server.ClearFaults();

    // With no status set the fault answers as a success, so this covers an empty body that arrives
    // without an HTTP error.
    Fault empty;
    empty.body = "";
    empty.contentType = "image/jpeg";
    server.Fail("GET", "/customer-images/landscape.jpg", empty);
    APIHelper::GetDefaultVeltrixBackground(true);
    server.ClearFaults();

    // Version 6 is announced without an address, so there is nothing to download and 6 must not be
    // stored either.
    customer.SetBackgroundImage(true, std::nullopt, 6);
    APIHelper::GetDefaultVeltrixBackground(true);

    EXPECT_EQ(Image("DefaultVeltrix.jpg"), landscape);
    EXPECT_EQ(FlatText("LandScapeImageVersion"), "4");
}

TEST_F(BackgroundImagesTest, AnImageWithoutVersionIsFetchedEveryTime) {
    customer.SetBackgroundImage(true, landscape, std::nullopt);
    // Requests are not cleared between rounds, so the count is cumulative: 1 after the first
    // round, 2 after the second.
    for (const std::size_t fetches : {1u, 2u}) {
        SCOPED_TRACE(fetches);
        APIHelper::GetDefaultVeltrixBackground(true);

        EXPECT_EQ(server.RequestsTo("/customer-images/landscape.jpg").size(), fetches);
        EXPECT_EQ(Image("DefaultVeltrix.jpg"), landscape);
        // The stored version stays empty, which leaves the next round nothing to match and forces
        // another fetch.
        EXPECT_EQ(FlatText("LandScapeImageVersion"), "");
    }
}

TEST_F(BackgroundImagesTest, FailedPortraitDoesNotKeepTheLandscapeImageFromBeingRefreshed) {
    // Portrait is requested before landscape, so this failure happens first and would block the
    // landscape refresh if it ended the whole call.
    server.Fail("GET", "/customer/v2/default-planogram-portrait-image", Fault::Status(500));

    APIHelper::GetDefaultVeltrixBackgroundImages();

    EXPECT_FALSE(Image("DefaultVeltrixPortrait.jpg"));
    EXPECT_EQ(FlatText("PortraitImageVersion"), "");
    EXPECT_EQ(Image("DefaultVeltrix.jpg"), landscape);
}

}  // namespace
}  // namespace lumora
