#pragma once

#include <cstdint>

namespace lumora {

// The kind of a playlist item; it selects the renderer.
enum class MediaContentType : std::int32_t {
    Advertisement = 0,
    Image = 1,
    Audio = 2,
    Video = 3,
    Stream = 4,
    RSS = 5,
    Facebook = 6,
    Twitter = 7,
    PDF = 8,
    WebHTML = 9,
    WebURL = 10,
    WidgetClock = 11,
    WidgetCalendar = 12,
    WidgetWeather = 13,
    Word = 14,
    Excel = 15,
    Powerpoint = 16,
    Flash = 17,
    HDMI = 18,
};

// Entry and exit transition of a playlist item; NA and None both mean no transition.
enum class AnimationType : std::int32_t {
    NA = 0,
    LeftToRight = 1,
    RightToLeft = 2,
    None = 3,
    TopToBottom = 4,
    BottomToTop = 5,
    FadeIn = 6,
};

// The remote commands; the value travels as the "pushId" of a command message.
enum class PushNotificationActionType : std::int32_t {
    PUSH_ID_CLIENT_DELETE_CONTENT = 1,
    PUSH_ID_CLIENT_UPDATE_APP = 2,
    PUSH_ID_CLIENT_DISABLE = 5,
    PUSH_ID_CLIENT_REMOVE = 6,
    PUSH_ID_CLIENT_TURN_OFF_AUDIO = 8,
    PUSH_ID_CLIENT_FETCH_SCHEDULE_AGAIN = 9,
    PUSH_ID_CLIENT_REDOWNLOAD_CONFIG = 10,
    PUSH_ID_CLIENT_TURN_ON_AUDIO = 11,
    PUSH_ID_CLIENT_ENABLE = 12,
    PUSH_ID_CLIENT_ALL_PANELS_OF_DEVICES_ON = 13,
    PUSH_ID_CLIENT_ALL_PANELS_OF_DEVICES_OFF = 14,
    PUSH_ID_CLIENT_TURN_ON_ALL_PANEL_AUDIO = 15,
    PUSH_ID_CLIENT_TURN_OFF_ALL_PANEL_AUDIO = 16,
    PUSH_ID_CLIENT_REBOOT = 17,
    PUSH_ID_CLIENT_INDIVIDUAL_PANELS_OF_DEVICES_ON = 18,
    PUSH_ID_CLIENT_INDIVIDUAL_PANELS_OF_DEVICES_OFF = 19,
    PUSH_ID_CLIENT_TURN_ON_INDIVIDUAL_PANEL_AUDIO = 20,
    PUSH_ID_CLIENT_TURN_OFF_INDIVIDUAL_PANEL_AUDIO = 21,
    PUSH_ID_CLIENT_UPDATE_YOUR_DEVICE_MODEL = 22,
    PUSH_ID_CLIENT_START_SENDING_DOWNLOAD_PROGRESS = 23,
    PUSH_ID_CLIENT_STOP_SENDING_DOWNLOAD_PROGRESS = 24,
    PUSH_ID_CLIENT_START_SENDING_DEVICE_AND_PANEL_STATUS = 25,
    PUSH_ID_CLIENT_STOP_SENDING_DEVICE_AND_PANEL_STATUS = 26,
    PUSH_ID_CLIENT_CUSTOMER_DEFAULT_IMAGE_UPLOADED = 27,
    PUSH_ID_CLIENT_SEND_A_SNAPSHOT_NOW = 28,
    PUSH_ID_CLIENT_LOCAL_SERVER_HAS_DOWNLOADED_FILES = 29,
    PUSH_ID_CLIENT_REDOWNLOAD_CONTENT_ID = 30,
    PUSH_ID_CLIENT_CUSTOMER_DEFAULT_IMAGE_LOCAL_SERVER_DOWNLOADED = 31,
    PUSH_ID_CLIENT_UPLOAD_LOGS_NOW = 32,
    PUSH_ID_CLIENT_TPA_UPDATE = 33,
};

// A command to the attached display panels.
enum class PanelCommandActionType : std::int32_t {
    POWER_ON = 1,
    POWER_OFF = 2,
    POWER_STATUS = 3,
    VOLUME_UP = 4,
    VOLUME_DOWN = 5,
    VOLUME_STATUS = 6,
    MUTE_STATUS = 7,
    AUDIO_MUTE = 8,
    AUDIO_UNMUTE = 9,
    VIDEO_MUTE = 10,
    VIDEO_UNMUTE = 11,
};

// Mode of the panel LAN protocol; Protected is the mode with a challenge.
enum class ProtocolAuthenticationType : std::int32_t {
    NonProtected = 0,
    Protected = 1,
};

// Why the server refuses the device: the "code" of the device-login response.
enum class UnAuthorizedErrorCode : std::int32_t {
    DEVICE_INACTIVE = 2,
    DEVICE_DELETED = 3,
    DEVICE_NOT_FOUND = 4,
    CUSTOMER_IS_INACTIVE = 5,
    CUSTOMER_NOT_FOUND = 6,
    CUSTOMER_DELETED = 7,
};

// The "errorCode" of a device-error record.
enum class DeviceErrorCodeType : std::int32_t {
    UNKNOWN_ERROR = 1,
    API_500_ERROR_CODE = 2,
    STORAGE_FULL = 3,
    OUT_OF_MEMORY = 4,
    INTERNET_NOT_AVAILABLE = 5,
    PANEL_CONNECTIVITY = 6,
    LOCAL_SERVER_CONNECTIVITY = 7,
    USB_FILE_ENCRYPTION = 8,
    DOWNLOAD_FAILED = 9,
};

// How a third-party-app package is applied; the member names are the wire texts.
enum class UpdateType : std::int32_t {
    DELETE_AND_UPDATE = 0,
    ONLY_UPDATE = 1,
};

// State of the plain copy of a very large stored media file.
enum class DecryptStatus : std::int32_t {
    NA = 0,
    NOT_DECRYPTED = 1,
    DECRYPTING = 2,
    DECRYPTED = 3,
};

}  // namespace lumora
