/*
 * Checks the views the factory makes for item kinds that show no content of their own, by the
 * failures they record and by their place in the root.
 */
#include <gtest/gtest.h>

#include "qt/QtViewFixture.h"

namespace lumora::testing {
namespace {

using PlaceholderControlsTest = QtViewFixture;

TEST_F(PlaceholderControlsTest, EachLoadedHdmiItemRecordsOneNotSupportedFailureWhileAdvertisementsRecordNothing) {
    MediaContent hdmi;
    hdmi.ContentId = 5;
    hdmi.ContentType = MediaContentType::HDMI;
    // Two rounds show that failures are counted per item. Hiding and showing the control around
    // SetParameters must not add a second one.
    for (int shown = 0; shown < 2; ++shown) {
        const auto control = factory.Create(RendererClass::HdmiControl, *root);
        ASSERT_NE(control, nullptr);
        control->SetVisible(false);
        control->SetParameters(ParametersFor(hdmi));
        control->SetVisible(true);
    }
    EXPECT_EQ(Failures(), (std::vector<std::string>{"Not Supported", "Not Supported"}));

    MediaContent advertisement;
    advertisement.ContentType = MediaContentType::Advertisement;
    const auto placeholder = factory.Create(RendererClass::AdPlaceholderControl, *root);
    placeholder->SetParameters(ParametersFor(advertisement));
    EXPECT_EQ(Failures().size(), 2u);
    // The two HDMI controls and the placeholder: a failure does not take its view out of the root.
    EXPECT_EQ(root->ChildCount(), 3u);
}

TEST_F(PlaceholderControlsTest, AClassWithoutARendererGetsABlankViewThatLoadsAtOnce) {
    const auto blank = factory.Create(RendererClass::WeatherControl, *root);
    ASSERT_NE(blank, nullptr);
    EXPECT_EQ(root->ChildAt(0), blank);
    auto load = blank->LoadAsync();
    // Completed without any event having run in between, so the load never waits.
    EXPECT_TRUE(load.IsCompleted());
    EXPECT_TRUE(Failures().empty());
}

}  // namespace
}  // namespace lumora::testing
