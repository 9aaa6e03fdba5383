/*
 * Fetches a feed picture on the pool and hands it to its view, logging failures instead of passing
 * them on. ShowIn filters the address and starts FetchAndShow without waiting for it.
 */
#include "UserControls/RemotePicture.h"

#include <QImage>

#include "foundation/LogHelper.h"
#include "foundation/TextCase.h"
#include "platform/Task.h"
#include "server/OutsideServices.h"

namespace lumora::RemotePicture {

namespace {

// Both arguments are taken by value, as ShowIn returns while the fetch still runs.
platform::Task<void> FetchAndShow(QPointer<PictureView> view, std::string address) {
    try {
        auto fetch = [address] { return HttpHelper::GetOutsideText(address); };
        const std::string bytes = co_await platform::RunOnPool(fetch);
        // The view may be destroyed during the wait; the QPointer is then null.
        if (!view) co_return;
        QImage image;
        // No format is given, so QImage detects it from the bytes.
        if (!image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()))) {
            LogHelper::LogMessage("RemotePicture.ShowIn: the picture at " + address + " could not be decoded");
            co_return;
        }
        view->SetImage(std::move(image));
    } catch (const std::exception& failure) {
        LogHelper::LogMessage(std::string("RemotePicture.ShowIn: ") + failure.what());
    }
}

}  // namespace

bool IsWebAddress(const std::string& address) {
    const std::string lower = AsciiLowerCase(address);
    return lower.starts_with("http://") || lower.starts_with("https://");
}

void ShowIn(QPointer<PictureView> view, const std::string& address) {
    if (!view || address.empty()) return;
    if (!IsWebAddress(address)) {
        LogHelper::LogMessage("RemotePicture.ShowIn: the picture address is no http or https address; not shown");
        return;
    }
    [[maybe_unused]] auto task = FetchAndShow(std::move(view), address);
}

}  // namespace lumora::RemotePicture
