/*
 * Checks that the copy control and the password panel follow the drives attached. A drive here is
 * a plain folder inside the mount folder; the watcher finds it by polling, so each change is
 * followed by one poll interval of virtual time. StartWatcher has to run before changes are
 * noticed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/RemovableDriveWatcher.h"
#include "platform/RemovableDrives.h"
#include "support/TempFolder.h"
#include "views/ViewsFixture.h"

namespace lumora {
namespace {

namespace fs = std::filesystem;

// A page on the test's dispatcher.
class TestPage final : public IPage {
public:
    explicit TestPage(platform::Dispatcher& dispatcher) : dispatcher_(dispatcher) {}
    platform::Dispatcher& PageDispatcher() override { return dispatcher_; }

private:
    platform::Dispatcher& dispatcher_;
};

// A view model of a page watching the drives of a mount folder of the test's own.
class RemovableDriveControlsTest : public testing::ViewsTest {
protected:
    RemovableDriveControlsTest() {
        // The folder must be set before a test starts the watcher.
        platform::RemovableDrives::SetFolder(mounts.Path());
        viewModel->SetCurrentPage(page);
    }

    void Attach(const char* name) {
        fs::create_directory(mounts.Path() / name);
        Poll();
    }
    void Detach(const char* name) {
        fs::remove(mounts.Path() / name);
        Poll();
    }
    // Passes one interval so that the watcher looks again, then runs whatever it queued for the
    // page's dispatcher.
    void Poll() {
        dispatcher.AdvanceBy(platform::DriveFolderWatcher::kPollInterval);
        dispatcher.RunUntilIdle();
    }

    testing::TempFolder mounts;
    std::shared_ptr<TestPage> page = std::make_shared<TestPage>(dispatcher);
    std::shared_ptr<SettingsViewModel> viewModel = NewViewModel();
};

TEST_F(RemovableDriveControlsTest, TheCopyControlShowsWhileADriveIsAttached) {
    fs::create_directory(mounts.Path() / "STICK-A");
    viewModel->StartWatcher();
    // A second start must do no harm; the drive already present is still reported.
    viewModel->StartWatcher();
    dispatcher.RunUntilIdle();
    EXPECT_TRUE(viewModel->CopyButtonVisibility());

    Attach("STICK-B");
    viewModel->SetUserPasswordVisibility(true);
    // Losing one of two drives keeps the copy control but closes the password panel.
    Detach("STICK-A");
    EXPECT_TRUE(viewModel->CopyButtonVisibility());
    EXPECT_FALSE(viewModel->UserPasswordVisibility());

    viewModel->SetUserPasswordVisibility(true);
    Detach("STICK-B");
    EXPECT_FALSE(viewModel->CopyButtonVisibility());
    EXPECT_FALSE(viewModel->UserPasswordVisibility());

    Attach("STICK-C");
    EXPECT_TRUE(viewModel->CopyButtonVisibility());
}

TEST_F(RemovableDriveControlsTest, NoDriveNoCopyControl) {
    viewModel->StartWatcher();
    Poll();
    EXPECT_FALSE(viewModel->CopyButtonVisibility());
    EXPECT_FALSE(viewModel->UserPasswordVisibility());
}

TEST_F(RemovableDriveControlsTest, AViewModelGoneHearsNothing) {
    viewModel->StartWatcher();
    // Gives up the test's reference. The watcher must end with the view model, as no timer may be
    // left.
    viewModel.reset();
    Attach("STICK-A");
    EXPECT_EQ(dispatcher.PendingTimerCount(), 0u);
}

}  // namespace
}  // namespace lumora
