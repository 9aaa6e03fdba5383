/*
 * Decides by switch tables how a content item is shown: RendererClassFor picks the class,
 * ParametersFor fills in the fields for that class, and StoredFileOf reads those parameters back
 * to tell which file will be opened. StoredFileOf therefore depends on ParametersFor having set
 * IsOnline, ContentText and ContentIdText for the same class. The functions keep no state, so they
 * can be called in isolation with hand-made parameters.
 */
#include "player/RendererMapping.h"

#include <string>

namespace lumora::RendererMapping {

std::optional<RendererClass> RendererClassFor(MediaContentType kind) {
    switch (kind) {
        case MediaContentType::Advertisement: return RendererClass::AdPlaceholderControl;
        case MediaContentType::Image: return RendererClass::ImageControl;
        case MediaContentType::Video:
        case MediaContentType::Stream: return RendererClass::VideoControl;
        case MediaContentType::RSS: return RendererClass::RSSFeedControl;
        case MediaContentType::Facebook: return RendererClass::FacebookFeedControl;
        case MediaContentType::Twitter: return RendererClass::TwitterFeedControl;
        case MediaContentType::PDF: return RendererClass::PdfControl;
        case MediaContentType::WebHTML:
        case MediaContentType::WebURL: return RendererClass::WebControl;
        case MediaContentType::WidgetClock: return RendererClass::ClockControl;
        case MediaContentType::WidgetCalendar: return RendererClass::CalendarControl;
        case MediaContentType::WidgetWeather: return RendererClass::WeatherControl;
        case MediaContentType::Word: return RendererClass::WordControl;
        case MediaContentType::Powerpoint: return RendererClass::PPTControl;
        case MediaContentType::HDMI: return RendererClass::HdmiControl;
        case MediaContentType::Audio:
        case MediaContentType::Excel:
        // These kinds are listed instead of falling under a default, and they share the exit below
        // with values outside the enumeration.
        case MediaContentType::Flash: break;
    }
    return std::nullopt;
}

bool HasLoadOperation(RendererClass rendererClass) {
    switch (rendererClass) {
        case RendererClass::AdPlaceholderControl:
        case RendererClass::ClockControl:
        case RendererClass::CalendarControl:
        case RendererClass::WeatherControl:
        case RendererClass::HdmiControl: return false;
        // A class that is not listed above counts as having a load operation, so a new widget that
        // starts when shown must be added to the list.
        default: return true;
    }
}

// Image, video and PDF name their file in the content text, while Word and PowerPoint use the
// content id as text. An item with id 42 shown by WordControl gives "42", whatever its content
// text holds.
std::optional<std::string> StoredFileOf(RendererClass rendererClass, const RendererParameters& parameters) {
    switch (rendererClass) {
        case RendererClass::ImageControl:
        case RendererClass::VideoControl:
        case RendererClass::PdfControl:
            if (parameters.IsOnline) return std::nullopt;
            // A missing text gives an empty name and not nullopt, so the caller can still tell
            // that this class opens a file.
            return parameters.Content.ContentText.value_or("");
        case RendererClass::WordControl:
        case RendererClass::PPTControl: return parameters.ContentIdText;
        default: return std::nullopt;
    }
}

RendererParameters ParametersFor(RendererClass rendererClass, const MediaContent& item,
                                 const ItemPlacement& placement) {
    RendererParameters parameters;
    // The id and type are set for every class. The lambdas below add one field each, so that each
    // case reads as the list of what its class receives.
    parameters.Content.ContentId = item.ContentId;
    parameters.Content.ContentType = item.ContentType;
    const auto withText = [&] { parameters.Content.ContentText = item.ContentText; };
    const auto withStretch = [&] { parameters.Content.IsStretched = item.IsStretched; };
    const auto withScroll = [&] { parameters.Content.AutoScrollDurationInSeconds = item.AutoScrollDurationInSeconds; };
    const auto withItems = [&] { parameters.Content.NumberOfItems = item.NumberOfItems; };
    const auto withContainer = [&] { parameters.Container = placement.container; };
    const auto withTick = [&] { parameters.TickDateTime = placement.now; };

    switch (rendererClass) {
        case RendererClass::AdPlaceholderControl:
        case RendererClass::WeatherControl: break;
        case RendererClass::ImageControl:
            withText();
            withStretch();
            withContainer();
            break;
        case RendererClass::VideoControl:
            // Video and Stream share this class and differ here: a Stream item becomes online,
            // which makes StoredFileOf return nullopt, while a Video item keeps its content text
            // as the file name.
            parameters.IsOnline = item.ContentType == MediaContentType::Stream;
            // Copies the whole item, unlike the other cases, so fields without a lambda above
            // reach the video renderer too.
            parameters.Content = item;
            parameters.IsMuted = !placement.isAudioEnabled;
            // A region with a single item has no next item, so its video loops; with two or more
            // items it plays without looping.
            parameters.IsLooping = !placement.hasNextItem;
            parameters.StartDateTime = placement.startDateTime;
            withContainer();
            break;
        case RendererClass::RSSFeedControl:
            withText();
            parameters.StartDateTime = placement.startDateTime;
            withTick();
            withItems();
            withScroll();
            withContainer();
            break;
        case RendererClass::FacebookFeedControl:
            withText();
            withItems();
            withScroll();
            withContainer();
            break;
        case RendererClass::TwitterFeedControl:
            withText();
            withTick();
            withItems();
            withScroll();
            withContainer();
            break;
        case RendererClass::PdfControl:
            withText();
            withStretch();
            withScroll();
            withTick();
            withContainer();
            break;
        case RendererClass::WebControl:
            // WebURL is online and WebHTML is not, although both carry their text in the same
            // field.
            parameters.IsOnline = item.ContentType == MediaContentType::WebURL;
            parameters.IsMuted = !placement.isAudioEnabled;
            withText();
            withScroll();
            withContainer();
            break;
        case RendererClass::ClockControl:
        case RendererClass::CalendarControl: withStretch(); break;
        case RendererClass::WordControl:
        case RendererClass::PPTControl:
            // StoredFileOf returns this text for both classes, so leaving it out would lose the
            // file name.
            parameters.ContentIdText = std::to_string(item.ContentId);
            withStretch();
            withScroll();
            withTick();
            withContainer();
            break;
        case RendererClass::HdmiControl: withContainer(); break;
    }
    return parameters;
}

}  // namespace lumora::RendererMapping
