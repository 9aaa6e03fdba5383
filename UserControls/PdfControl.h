#pragma once

#include <QImage>
#include <QPointer>
#include <QScrollArea>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "UserControls/MediaRenderer.h"
#include "UserControls/PictureView.h"
#include "platform/Clock.h"
#include "platform/DispatcherTimer.h"

class QGridLayout;

class QVBoxLayout;

namespace lumora {


class ProgressRing;

// Shows one PDF item: every page rendered once at the width it is shown at, stacked in a list that
// scrolls one visible height every ScrollDuration seconds, the first scroll aligned to the item's start.
class PdfControl final : public MediaRenderer {
public:
    PdfControl();
    PdfControl(std::string pdfUrl, bool isPdfOnline);
    ~PdfControl() override;

    // LoadPDFContent.
    platform::Task<void> LoadAsync() override { return LoadPDFContent(); }
    platform::Task<void> LoadPDFContent();

    int ScrollDuration() const;
    const std::string& PdfUrl() const { return pdfUrl_; }
    // What the control shows, for the tests: the page list (none before a document was shown), the
    // number of its pages, the picture shown in place of the document (empty when none), the
    // vertical offset the next tick scrolls to, and the scroll timer's interval (none when stopped).
    QScrollArea* ListView() const { return listView_; }
    int PageCount() const;
    std::string ShownPicture() const;
    double PdfScrollPosition() const { return pdfScrollPosition_; }
    std::optional<platform::Duration> TimerInterval() const;

protected:
    void ApplyParameters(const RendererParameters& parameters) override;
    std::string ItemKey() const override { return pdfUrl_; }
    void SetUnavailableImage(bool isDownloading) override;
    void Unloaded() override;

private:
    platform::Task<std::optional<std::vector<QImage>>> OpenOffline();
    // The document at the web address PdfUrl, fetched over http or https.
    platform::Task<std::optional<std::vector<QImage>>> OpenOnline();
    // Renders a document's bytes at the width the pages are shown at; runs on the pool.
    std::function<std::vector<QImage>(const std::string&)> PageRenderer() const;
    void StopTimer();
    void InitializeList();
    void ShowPages(const std::vector<QImage>& pages);
    void StartTimer();
    void SetProgressRing();
    void HideProgressBar();
    void Timer_Tick();

    std::string pdfUrl_;
    bool isPdfOnline_ = false;
    bool isStretched_ = false;
    std::optional<std::int32_t> autoScrollDurationInSeconds_;
    platform::LocalTime tickDateTime_{};

    QGridLayout* gridLayout_ = nullptr;
    QPointer<QScrollArea> listView_;
    QVBoxLayout* pagesLayout_ = nullptr;
    QPointer<ProgressRing> progressRing_;
    QPointer<PictureView> unavailablePicture_;
    std::unique_ptr<platform::DispatcherTimer> timer_;
    double pdfScrollPosition_ = 0;
    double listWidth_ = 0;
};

}  // namespace lumora
