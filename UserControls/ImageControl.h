#pragma once

#include <string>

#include "UserControls/MediaRenderer.h"

namespace lumora {

class PictureView;

// Shows one Image item: a stored picture, decrypted and decoded in memory, or the unavailable-content
// picture in its place.
class ImageControl final : public MediaRenderer {
public:
    ImageControl();

    // SetImageAsync.
    platform::Task<void> LoadAsync() override;

    const std::string& ImageUrl() const { return imageUrl_; }
    // The packaged picture shown in place of the item; empty while the item's picture is shown.
    const std::string& ShownAsset() const;

protected:
    void ApplyParameters(const RendererParameters& parameters) override;
    std::string ItemKey() const override { return imageUrl_; }
    void SetUnavailableImage(bool isDownloading) override;

private:
    platform::Task<void> SetImageAsync();

    PictureView* ImageView() const;

    std::string imageUrl_;
    bool isImageOffline_ = true;
    bool isStretched_ = false;
};

}  // namespace lumora
