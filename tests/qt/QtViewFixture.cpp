/*
 * Gives Qt view tests a live window, a renderer factory and stored media, and checks that a test
 * leaves no renderers behind. The constructor notes how many renderers are alive, shows the host
 * and builds the root view in it; tests then add regions, render content and read pixels back.
 * Renderers report failures into a shared list, and the destructor empties the root and waits for
 * the renderer count to fall back to where it began.
 */
#include "qt/QtViewFixture.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QTest>
#include <fstream>
#include <iterator>

#include "UserControls/ItemRenderer.h"
#include "UserControls/RendererRegistration.h"
#include "download/ContentFiles.h"
#include "download/EncryptionDecryptionHelper.h"
#include "foundation/LogHelper.h"
#include "foundation/LumConstants.h"

namespace lumora::testing {

namespace {

constexpr const char* kTestKey = "0123456789abcdef";
constexpr const char* kTestIv = "fedcba9876543210";

}  // namespace

QtViewFixture::QtViewFixture()
    : context({{"ENCRYPTION_PWD", kTestKey}, {"ENCRYPTION_SALT", kTestIv}}), renderersBefore_(ItemRenderer::LiveCount()) {
    host.resize(320, 180);
    host.show();
    root = QtContainerView::CreateIn(&host);
    RegisterRenderers(factory);
}

QtViewFixture::~QtViewFixture() {
    // The views go first, and the events that follow let pending work finish before the renderers
    // are counted.
    root->ClearChildren();
    RunEventsFor(std::chrono::milliseconds{20});
    // A renderer that a coroutine still holds across a dispatcher delay goes once the delay has run
    // out: it must not outlive this test's dispatcher and count in the next test.
    EXPECT_TRUE(WaitUntil([this] { return ItemRenderer::LiveCount() <= renderersBefore_; }, std::chrono::seconds{10}))
        << ItemRenderer::LiveCount() - renderersBefore_ << " renderers of the test are still alive";
    LogHelper::WaitUntilIdle();
}

bool QtViewFixture::WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    QElapsedTimer clock;
    clock.start();
    // The condition is tested before the clock, so one that already holds succeeds without running
    // events, and one that comes true during the last wait still counts.
    while (!condition()) {
        if (clock.elapsed() > timeout.count()) return false;
        QTest::qWait(10);
    }
    return true;
}

void QtViewFixture::RunEventsFor(std::chrono::milliseconds duration) { QTest::qWait(static_cast<int>(duration.count())); }

void QtViewFixture::StoreContent(const std::string& fileName, const std::string& plainBytes) const {
    // The temporary stream closes at the end of this statement, so the file is complete when the
    // method returns.
    std::ofstream(ContentFiles::Folder() / fileName, std::ios::binary)
        << EncryptionDecryptionHelper::EncryptAesCBC(kTestKey, kTestIv, plainBytes);
}

std::string QtViewFixture::ReadFile(const std::filesystem::path& file) {
    std::ifstream input(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
}

std::string QtViewFixture::PngOf(const QColor& color, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

QColor QtViewFixture::PixelOf(QWidget* widget, QPoint point) { return widget->grab().toImage().pixelColor(point); }

RendererParameters QtViewFixture::ParametersFor(MediaContent content) {
    RendererParameters parameters;
    parameters.Content = std::move(content);
    // The id is read from parameters.Content because content has been moved from by now.
    parameters.Container = ContentContainerInfo{parameters.Content.ContentId, 7, 320, 180};
    // The callback shares ownership of the list, so a late report still has somewhere to go.
    parameters.ReportFailure = [reported = reported_](const std::exception& failure) {
        reported->push_back(failure.what());
    };
    return parameters;
}

std::shared_ptr<QtContainerView> QtViewFixture::NewRegion() {
    return std::dynamic_pointer_cast<QtContainerView>(root->AddContainer());
}

}  // namespace lumora::testing
