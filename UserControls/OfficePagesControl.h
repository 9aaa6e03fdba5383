#pragma once

#include <QImage>
#include <QPointer>
#include <memory>
#include <string>
#include <vector>

#include "UserControls/MediaRenderer.h"
#include "UserControls/PictureView.h"
#include "platform/DispatcherTimer.h"

class QGridLayout;

namespace lumora {



// What a Word and a PowerPoint renderer show a document by: the companion turns the downloaded
// document into the PDF pages of its page folder, and the renderer shows them one after the other
// every 3 seconds, fitted to the cell (or stretched to it).
struct OfficeKind {
    // The conversion kind handed to the companion: "doc" or "ppt".
    const char* conversionKind;
    // The number of the first page (0 for Word, 1 for PowerPoint).
    int firstPage;
    MediaRenderer::UnavailablePictures pictures;
    // Log texts: the class, the load and processing details, the missing page folder.
    const char* className;
    const char* loadDetail;
    const char* processDetail;
    const char* folderMissingText;
};

class OfficePagesControl : public MediaRenderer {
public:
    static constexpr std::chrono::seconds kPageInterval{3};

    OfficePagesControl(const OfficeKind& kind, std::string contentId);
    ~OfficePagesControl() override;

    platform::Task<void> LoadAsync() override { return LoadContent(); }

    const std::string& ContentID() const { return contentId_; }
    // What the control shows, for the tests: the number of pages found, the page shown (none
    // before one was), and the picture shown in place of the pages (empty when none).
    int ImageCount() const { return imgCount_; }
    std::optional<int> ShownPage() const { return shownPage_; }
    std::string ShownPicture() const;
    const PictureView* ImageView() const { return imageView_; }

protected:
    void ApplyParameters(const RendererParameters& parameters) override;
    std::string ItemKey() const override { return contentId_; }
    void SetUnavailableImage(bool isDownloading) override;
    void Unloaded() override;

private:
    platform::Task<void> LoadContent();
    platform::Task<void> ProcessContent();
    platform::Task<void> SetImageCount();
    void LoadFile(int page);
    platform::Task<void> Timer_Tick();
    void InitializeImageView();
    void RemoveUnavailableImage();
    void StopTimer();
    std::filesystem::path PageFolder() const;

    const OfficeKind& kind_;
    std::string contentId_;
    bool isStretched_ = false;

    QGridLayout* gridLayout_ = nullptr;
    QPointer<PictureView> imageView_;
    QPointer<PictureView> imgUavailable_;
    std::unique_ptr<platform::DispatcherTimer> timer_;
    std::vector<QImage> pages_;
    int imgIndex_ = 0;
    int imgCount_ = 0;
    bool isSuccess_ = false;
    std::optional<int> shownPage_;
};

}  // namespace lumora
