/*
 * Gives the main page one background file after another and checks the painted colour and the log.
 * StoreBackground overwrites the file, SetBackground lets the page load it to the end, and
 * UnreadableLogged counts the complaints so far. A good picture has to come first, because the
 * test is about what stays on screen when a later one fails.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

#include "foundation/LogHelper.h"
#include "foundation/LumUtilityFiles.h"
#include "player/MainPageLogic.h"
#include "qt/QtViewFixture.h"
#include "support/CapturingLogSink.h"

namespace lumora::testing {
namespace {

class LandscapeHost final : public IMainPageHost {
public:
    void NavigateToOnboarding() override {}
};

// The main page's logic drawing its default background on the root view.
class MainPageBackgroundTest : public QtViewFixture {
protected:
    MainPageBackgroundTest() { LogHelper::InstallSink(logs); }
    ~MainPageBackgroundTest() override {
        // Lines still on their way have to reach the sink before it is taken off.
        LogHelper::WaitUntilIdle();
        LogHelper::InstallSink(nullptr);
    }

    static void StoreBackground(const std::string& bytes) {
        std::ofstream(LumUtility::LocalFolder() / "DefaultVeltrix.jpg", std::ios::binary) << bytes;
    }
    void SetBackground() {
        platform::Task<void> set = page->SetDefaultBackgroundImage();
        ASSERT_TRUE(WaitUntil([&] { return set.IsCompleted(); }));
    }
    std::size_t UnreadableLogged() const {
        // Logging finishes in the background, so the count is taken only after the log has gone
        // idle.
        LogHelper::WaitUntilIdle();
        const auto lines = logs->Lines();
        return static_cast<std::size_t>(std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("could not be read") != std::string::npos;
        }));
    }
    QColor Shown() { return PixelOf(&host, {160, 90}); }

    std::shared_ptr<CapturingLogSink> logs = std::make_shared<CapturingLogSink>();
    std::shared_ptr<MainPageLogic> page =
        std::make_shared<MainPageLogic>(root, std::make_shared<LandscapeHost>(), std::make_shared<ILayoutScheduleHost>());
};

TEST_F(MainPageBackgroundTest, ANewBackgroundThatCannotBeDecodedIsLoggedAndTheShownOneStays) {
    StoreBackground(PngOf(Qt::yellow, 8, 4));
    SetBackground();
    // The yellow must be on screen before the broken files follow, or its staying would prove
    // nothing.
    ASSERT_TRUE(WaitUntil([&] { return Shown() == QColor(Qt::yellow); }));

    // The first 16 bytes of a PNG are its signature and the start of its first chunk, so the last
    // case looks like a PNG until decoding gets past them.
    const std::string png = PngOf(Qt::blue, 8, 4);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"junk", "not a picture at all"},
        {"zero bytes", std::string(64, '\0')},
        {"a picture's header over noise", png.substr(0, 16) + std::string(200, 'x')},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Lines from earlier cases remain in the log, so each case waits for the count to grow.
        const std::size_t logged = UnreadableLogged();
        StoreBackground(test.bytes);
        SetBackground();
        ASSERT_TRUE(WaitUntil([&] { return UnreadableLogged() > logged; }));
        // Gives a wrong repaint time to appear before the pixel is read.
        RunEventsFor(std::chrono::milliseconds{50});
        EXPECT_EQ(Shown(), QColor(Qt::yellow));
    }
}

}  // namespace
}  // namespace lumora::testing
