/*
 * Checks which default background the page shows for the combinations of orientation and customer
 * images on disk. Each case lays out the files, sets the orientation on the host, runs the page
 * logic and compares the image that ends up on the root.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "foundation/LumUtilityFiles.h"
#include "player/MainPageLogic.h"
#include "player/PlaybackFixture.h"

namespace lumora::testing {
namespace {

class OrientedHost final : public IMainPageHost {
public:
    void NavigateToOnboarding() override {}
    bool IsLandScapeMode() override { return landscape; }
    // Public, so that the cases can turn the same host around without building a new page.
    bool landscape = true;
};

class DefaultBackgroundTest : public PlaybackFixture {
protected:
    static void Store(const std::string& name, const std::string& bytes) {
        std::ofstream(LumUtility::LocalFolder() / name, std::ios::binary) << bytes;
    }

    // Returns what the root really shows once the queued work has settled, and also checks that
    // the task has ended by then.
    std::optional<ViewImage> Shown() {
        platform::Task<void> set = page->SetDefaultBackgroundImage();
        Settle();
        EXPECT_TRUE(set.IsCompleted());
        return root->BackgroundImage();
    }

    // A customer's image is carried as its bytes with no address and is stretched to Fill, while
    // the packaged one has an address and no bytes.
    static ViewImage Customer(const std::string& bytes) {
        return {std::vector<unsigned char>(bytes.begin(), bytes.end()), {}, ImageStretch::Fill, true};
    }

    std::shared_ptr<OrientedHost> host = std::make_shared<OrientedHost>();
    std::shared_ptr<MainPageLogic> page = std::make_shared<MainPageLogic>(root, host, std::make_shared<ILayoutScheduleHost>());
    const ViewImage packaged{{}, "ms-appx:///Assets/DefaultVeltrix.jpg", ImageStretch::UniformToFill, true};
};

TEST_F(DefaultBackgroundTest, TheCustomersImageOfTheOrientationFillsThePageElseThePackagedOneCoversIt) {
    // A null name leaves the file out, while "" creates it with no bytes; both lead to the
    // packaged image. An image of the other orientation is not used as a substitute either.
    const struct {
        const char* name;
        bool landscape;
        const char* landscapeFile;
        const char* portraitFile;
        std::optional<std::string> customer;
    } cases[] = {
        {"landscape with both images", true, "wide", "tall", "wide"},
        {"portrait with both images", false, "wide", "tall", "tall"},
        {"landscape with only the portrait image", true, nullptr, "tall", std::nullopt},
        {"portrait with only the landscape image", false, "wide", nullptr, std::nullopt},
        {"an empty landscape image", true, "", "tall", std::nullopt},
        {"no images", true, nullptr, nullptr, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder, so images left by the case before would otherwise decide
        // this one.
        std::filesystem::remove(LumUtility::LocalFolder() / "DefaultVeltrix.jpg");
        std::filesystem::remove(LumUtility::LocalFolder() / "DefaultVeltrixPortrait.jpg");
        if (c.landscapeFile) Store("DefaultVeltrix.jpg", c.landscapeFile);
        if (c.portraitFile) Store("DefaultVeltrixPortrait.jpg", c.portraitFile);
        host->landscape = c.landscape;
        EXPECT_EQ(Shown(), c.customer ? Customer(*c.customer) : packaged);
    }
}

}  // namespace
}  // namespace lumora::testing
