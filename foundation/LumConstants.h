/*
 * Holds the texts, numbers and keys that the program's parts share, in a struct that serves only
 * as a scope, since its members are static. The constexpr ones are fixed at compile time, so a
 * change reaches only code that is rebuilt, while configured values are functions that look them
 * up on each call. Numbers carry no unit in their type, so a caller has to know it. Texts are char
 * pointers: == between two of them compares addresses, so one side must be a std::string or
 * std::string_view, as in LogHelper's choice of error codes.
 */
#pragma once

#include <cstdint>
#include <string>

namespace lumora {

// The values every subsystem shares. Secrets and outside-service addresses are not compiled in:
// they are read from the process configuration under the member's own name, empty when unset.
struct LumConstants {
    // Server access; the API time-outs are in seconds
    static constexpr const char* LOCAL_SERVER_URL_SCHEME = "http";
    // Two minutes. An interface that takes milliseconds needs this times 1000, which is 120000.
    static constexpr int API_REQUEST_TIMEOUT = 120;
    // A twelfth of API_REQUEST_TIMEOUT, so a version request gives up long before an ordinary one.
    static constexpr int API_VERSION_REQUEST_TIMEOUT = 10;
    static constexpr int API_BG_DOWNLOAD_TIMEOUT = 120;
    static constexpr int API_UPGRADE_DOWNLOAD_TIMEOUT = 180;
    // Twenty minutes, ten times API_REQUEST_TIMEOUT.
    static constexpr int API_TPA_DOWNLOAD_TIMEOUT = 1200;
    static constexpr int API_NON_CAMPAIGN_FILE_CHUNK_DOWNLOAD_TIMEOUT = 120;
    // HTTP compares header names without regard to case, but a lookup in an ordinary string map
    // does not.
    static constexpr const char* AUTHORIZATION = "Authorization";
    static constexpr const char* CONTENT_TYPE = "Content-Type";
    // The media type alone. A complete header for such a body also needs the boundary parameter
    // that separates its parts.
    static constexpr const char* MULTIPART_FORM_DATA = "multipart/form-data";
    // Not interchangeable with CLIENT_CUSTOMER_ID, whose text is "3CustomerId": the two differ in
    // the digit and in the case of the C.
    static constexpr const char* CUSTOMER_ID_KEY = "customerId";
    // Placeholder device token that offline onboarding stores (configuration value).
    static std::string DUMMY_AUTH_TOKEN();

    // Playback, renderers and screens
    static constexpr int DEFAULT_CONTENT_DURATION = 60;
    static constexpr int CONTENT_ANIMATE_DURATION = 1000;
    static constexpr int REGION_TIMER_START_DURATION = 200;
    static constexpr int CAMPAIGN_PRELOAD_OFFSET = 500;
    static constexpr int SCHEDULE_TIMER_TICK_DELAY = 50;
    static constexpr int REPORTING_TIMER_TICK_DELAY = 100;
    // Negative and fractional, so it must stay a double: converted to int, -0.4 becomes 0 and the
    // offset is lost.
    static constexpr double PREFETCH_TIMER_TICK_OFFSET = -0.4;
    static constexpr int LAYOUT_SCHEDULE_TIMER_START_DURATION = 200;
    static constexpr int ONLINE_VIDEO_RETRY_DURATION = 4000;
    static constexpr int VIDEO_PRE_PLAY_OFFSET_TO_START = 300;
    // A double, so that part of an hour can be given, such as 1.5 for ninety minutes.
    static constexpr double CONSIDER_RECENT_PLANOGRAM_HOURS = 24.0;
    static constexpr int LAYOUT_SCHEDULE_DAYS = 30;
    static constexpr const char* ADVERTISEMENT_TEXT = "ADVERTISEMENT";
    // The sign is part of the value: adding it moves a time back by 1000.
    // ADVERTISEMENT_NEXT_PRELOAD_DELAY has the same size with the opposite sign, so the two must
    // not be swapped.
    static constexpr int ADVERTISEMENT_NEXT_PRELOAD_DURATION = -1000;
    static constexpr int ADVERTISEMENT_NEXT_PRELOAD_DELAY = 1000;
    static constexpr double REGION_BORDER = 0.0;
    // A double like REGION_BORDER; integer arithmetic on it would lose every level between 0 and
    // 1.
    static constexpr double VOLUME_LEVEL_DEFAULT = 1.0;
    static constexpr int PDF_WIDTH_TO_NEGATE = 80;
    static constexpr int PDF_SCROLL_DURATION = 10;
    static constexpr int WEBVIEW_SCROLL_DURATION = 10;
    static constexpr int SOCIAL_MEDIA_SCROLL_DURATION = 10;
    static constexpr int WEATHER_REFRESH_DURATION = 10;
    static constexpr int POINTER_POSITION_CHECK_DURATION = 2;
    // Longer than POINTER_POSITION_CHECK_DURATION, which is 2; whoever changes one of the two
    // should look at the other.
    static constexpr int CURSOR_VISIBILITY_DURATION = 3;
    static constexpr int WORD_PPT_RETRY_DELAY = 2000;
    // Together with WORD_PPT_RETRY_DELAY this sets the longest total wait: 90 times 2000 is 180000
    // in the delay's unit. Changing either factor changes that total.
    static constexpr int WORD_PPT_RETRY_COUNT = 90;
    static constexpr int MAIN_PAGE_POST_LOAD_DELAY = 10000;
    static constexpr const char* CONTENT_NOT_AVAILABLE = "Content not available/loaded";
    static constexpr const char* CONTENT_STILL_DOWNLOADING = "Content download is in progress";

    // Times of day, formats and power schedule
    static constexpr const char* DEFAULT_FORMAT_FULL_DATE_TIME = "yyyy-MM-dd HH:mm:ss";
    // Five minutes past nine in the evening is "21:05". A text in this form has no seconds and
    // does not fit DEFAULT_FORMAT_TIME_WITH_SECONDS.
    static constexpr const char* DEFAULT_FORMAT_TIME = "HH:mm";
    static constexpr const char* DEFAULT_FORMAT_TIME_WITH_SECONDS = "HH:mm:ss";
    // Written in the form of DEFAULT_FORMAT_TIME_WITH_SECONDS, as are the other three default
    // times. With both digits of the hour present, such texts also sort in time order.
    static constexpr const char* DEFAULT_BUSINESS_ON_TIME = "09:00:00";
    // Thirteen hours after DEFAULT_BUSINESS_ON_TIME and on the same day, so the default span does
    // not cross midnight.
    static constexpr const char* DEFAULT_BUSINESS_OFF_TIME = "22:00:00";
    // Equal to the business time but a constant of its own; changing one does not move the other.
    static constexpr const char* DEFAULT_PANEL_ON_TIME = "09:00:00";
    static constexpr const char* DEFAULT_PANEL_OFF_TIME = "22:00:00";
    static constexpr int PANEL_OFF_IGNORE_DURATION = 1;
    // Negative, so it is meant to be added: 100 plus this offset is 70, while subtracting it would
    // give 130.
    static constexpr int UNSCHEDULED_OFF_OFFSET = -30;
    static constexpr int DEVICE_WAKING_UP_DURATION = 60;
    // Carries its sign like UNSCHEDULED_OFF_OFFSET; adding it steps back by one.
    static constexpr int DEVICE_WAKE_UP_OFFSET = -1;
    static constexpr int DEVICE_NEXT_WAKE_UP_UNDER_TIME_DURATION = 10;
    static constexpr int DEVICE_ACTIVE_CHECK_DURATION = 110;
    static constexpr int TPA_REQUEST_GAP = 120;
    static constexpr int PUSH_REGISTRATION_RETRY_DURATION = 180;
    static constexpr int ON_OFF_COLLECTION_INTERVAL = 15;
    static constexpr int ON_OFF_CLOSE_TIME = 10;
    static constexpr int ON_OFF_TIME_LIMIT = 30;

    // Downloads and stored-media protection
    static constexpr int DOWNLOAD_MAX_FILE_ONE_TIME = 4;
    // A hundred times DOWNLOAD_RETRY_COUNT_SPECIAL, so picking the wrong one of the two changes
    // the behaviour greatly.
    static constexpr int DOWNLOAD_RETRY_COUNT = 200;
    static constexpr int DOWNLOAD_RETRY_COUNT_SPECIAL = 2;
    static constexpr int DOWNLOAD_FAILED_BATCH_EXPONENT_MAX_RETRY = 3;
    // A base for growing delays, to be read together with
    // DOWNLOAD_FAILED_BATCH_EXPONENT_MAX_RETRY: a higher retry limit lengthens the last delay far
    // more than the first.
    static constexpr int DOWNLOAD_FAILED_BATCH_EXPONENT_RETRY_BASE_DURATION = 30;
    static constexpr int DOWNLOAD_COMPLETION_CHECK_DURATION = 5000;
    static constexpr int DELAY_AFTER_DOWNLOAD_DURATION = 5000;
    static constexpr int DOWNLOAD_PROGRESS_REPORTING_DURATION = 15;
    // Twice DOWNLOAD_PROGRESS_REPORTING_DURATION, so a reporting period of 15 fits into it two
    // times.
    static constexpr int DOWNLOAD_PROGRESS_REPORTING_STOP_DURATION = 30;
    // 1024 * 1024 * 1024, or 2 to the power of 30. It fits a 32-bit int, but twice the value does
    // not, so sums and products with it need a 64-bit type, and so do file sizes compared with it.
    static constexpr int LARGE_DOWNLOAD_FILE_SIZE = 1073741824;
    // The largest of three related offsets: LARGE_CONTENT_DECRYPT_OFFSET_MIN at 100,
    // LARGE_CONTENT_DECRYPT_OFFSET_MAX at 140, and this one at 150. Keep that order when tuning
    // them.
    static constexpr int LARGE_CONTENT_RETAIN_OFFSET = 150;
    static constexpr int LARGE_CONTENT_DECRYPT_OFFSET_MAX = 140;
    // The lower end of a range of 40 values up to LARGE_CONTENT_DECRYPT_OFFSET_MAX; it must stay
    // below it or the range is empty.
    static constexpr int LARGE_CONTENT_DECRYPT_OFFSET_MIN = 100;
    static constexpr int DOWNLOAD_DISPLAY_MAX_LENGTH = 35;
    // The status constants are whole display texts. Where one is also kept or compared, a changed
    // wording no longer matches what was saved before.
    static constexpr const char* DOWNLOAD_STATUS_FAILED_TEXT = "Failed";
    static constexpr const char* DOWNLOAD_STATUS_DOWNLOADED_TEXT = "Downloaded";
    // The three dots belong to the text, so a comparison with "Encrypting" fails.
    static constexpr const char* DOWNLOAD_STATUS_ENCRYPTING_TEXT = "Encrypting...";
    static constexpr const char* DOWNLOAD_STATUS_EXISTING_TEXT = "Existing";
    static constexpr const char* DOWNLOAD_STATUS_PROGRESS_TEXT = "In Progress";
    static constexpr const char* DOWNLOAD_FAILED_REASON_MD5_MISMATCH = "MD5Hex Value not matched.";
    // Key of the stored-media cipher: 16 ASCII characters (configuration value).
    static std::string ENCRYPTION_PWD();
    // Initialisation vector of the stored-media cipher: 16 ASCII characters (configuration value).
    static std::string ENCRYPTION_SALT();

    // Storage clean-up and screenshots
    static constexpr int REMAINING_MEMORY_PERCENTAGE_TO_CLEANUP = 20;
    // Ten points above REMAINING_MEMORY_PERCENTAGE_TO_CLEANUP. The gap matters: with equal values,
    // a clean-up that has just reached its goal would be at its starting point again.
    static constexpr int REMAINING_MEMORY_PERCENTAGE_TO_STOP_CLEANUP = 30;
    // Negative, so adding it to a date goes 30 days back; subtracting it would land 30 days ahead.
    static constexpr int ARCHIVE_OR_DELETE_OLD_REPORTING_DATA_DAYS = -30;
    static constexpr int CONSIDER_CONTENT_FOR_DELETION_SCHEDULED_AFTER_HOURS = 24;
    static constexpr int SCREEN_CAPTURE_SIZE_PERCENTAGE = 40;
    // Needs a double: as an int it would be cut to -1 and lose a third of the offset.
    static constexpr double SCREEN_CAPTURE_END_LAYOUT_OFFSET = -1.5;
    static constexpr int SCREEN_CAPTURE_INTERVAL_DEFAULT_DURATION = 5;
    static constexpr int DELAY_IN_SCREENSHOT_AFTER_LAYOUT_START = 1000;
    // Also the ending of the two layout prefixes below, so a search for this text finds all three
    // kinds; only a test at the start of the name tells the default kind apart.
    static constexpr const char* SCREEN_SHOT_PREFIX_DEFAULT = "Screen-";
    // With 12 in place of {0} this becomes "Start_Layout_12_Screen-". Used unfilled, the braces
    // would end up in the file name.
    static constexpr const char* SCREEN_SHOT_PREFIX_LAYOUT_START = "Start_Layout_{0}_Screen-";
    static constexpr const char* SCREEN_SHOT_PREFIX_LAYOUT_END = "End_Layout_{0}_Screen-";

    // Reporting
    static constexpr const char* PANEL_STATUS_REPORTING_TIME_KEY = "PanelStatusReportingTime";
    static constexpr int PANEL_STATUS_REPORTING_INTERVAL = 10;
    static constexpr const char* DEVICE_ERROR_REPORTING_TIME_KEY = "DeviceErrorReportingTime";
    static constexpr int DEVICE_ERROR_REPORTING_INTERVAL = 10;
    static constexpr const char* DATA_COLLECTION_REPORTING_TIME_KEY = "DataCollectionReportingTime";
    static constexpr int DATA_COLLECTION_REPORTING_INTERVAL = 10;
    static constexpr const char* DEVICE_SNAPSHOT_REPORTING_TIME_KEY = "DeviceSnapshotReportingTime";
    static constexpr int DEVICE_SNAPSHOT_REPORTING_INTERVAL = 10;
    // The words stand in another order here: ERROR_DEVICE_LOG in the name, DeviceLogError in the
    // text. It is easily confused with DEVICE_ERROR_REPORTING_TIME_KEY, whose text is
    // "DeviceErrorReportingTime".
    static constexpr const char* ERROR_DEVICE_LOG_REPORTING_TIME_KEY = "DeviceLogErrorReportingTime";
    static constexpr int ERROR_DEVICE_LOG_REPORTING_INTERVAL = 10;
    // Has no time key beside it, unlike the other reporting intervals of this group.
    static constexpr int DEVICE_DOWNLOAD_PROGRESS_INTERVAL = 10;
    static constexpr const char* PLAY_BACK_MEDIA_REPORTING_TIME_KEY = "PlayBackMediaReportingTime";
    static constexpr int PLAY_BACK_MEDIA_REPORTING_INTERVAL = 10;
    static constexpr const char* PLAY_BACK_MEDIA_ERROR_REPORTING_TIME_KEY = "PlayBackMediaErrorReportingTime";
    static constexpr int PLAY_BACK_MEDIA_ERROR_REPORTING_INTERVAL = 10;
    // Ends with the whole text of PLAY_BACK_MEDIA_REPORTING_TIME_KEY after "TPA", so keys have to
    // be compared in full and not by their ending.
    static constexpr const char* TPA_PLAY_BACK_MEDIA_REPORTING_TIME_KEY = "TPAPlayBackMediaReportingTime";
    static constexpr int TPA_PLAY_BACK_MEDIA_REPORTING_INTERVAL = 10;
    static constexpr const char* REPORT_WEEKLY_OFF = "WEEK_OFF";
    static constexpr const char* REPORT_AFTER_ONBOARDING = "AFTER_ONBOARDING";
    static constexpr const char* DEVICE_UNSCHEDULED_OFF = "Media player down";
    // {0} takes the address. The filled text varies with it, so it can be recognised only by its
    // fixed parts.
    static constexpr const char* CONTENT_PLAYBACK_TOUCH_URL_TIME = "Touch URL {0} was playing";
    // The six status texts combine ON, OFF or DISCONNECTED with the HDMI state. "CONNECTED" is
    // also part of "DISCONNECTED", so a search for that word alone matches all six; compare whole
    // texts.
    static constexpr const char* PANEL_STATUS_ON_HDMI_CONNECTED = "ON_HDMI_CONNECTED";
    static constexpr const char* PANEL_STATUS_ON_HDMI_DISCONNECTED = "ON_HDMI_DISCONNECTED";
    static constexpr const char* PANEL_STATUS_OFF_HDMI_CONNECTED = "OFF_HDMI_CONNECTED";
    static constexpr const char* PANEL_STATUS_OFF_HDMI_DISCONNECTED = "OFF_HDMI_DISCONNECTED";
    static constexpr const char* PANEL_STATUS_DISCONNECTED_HDMI_CONNECTED = "DISCONNECTED_HDMI_CONNECTED";
    static constexpr const char* PANEL_STATUS_DISCONNECTED_HDMI_DISCONNECTED = "DISCONNECTED_HDMI_DISCONNECTED";
    // The seventh status, for when neither the panel nor the HDMI state is known; it does not
    // follow the two-part pattern of the others.
    static constexpr const char* PANEL_STATUS_DATA_NOT_AVAILABLE = "DATA_NOT_AVAILABLE";

    // Device-error descriptions
    static constexpr const char* ERROR_UNKNOWN = "Other unknown error";
    // Passing this as the description does not select API_500_ERROR_CODE. LogHelper picks that
    // code when the exception's message contains "internal server" in any case.
    static constexpr const char* ERROR_API_500_ERROR_CODE = "Any API giving 500 errors";
    // Looked for inside the exception's message and not in the description, so whoever throws must
    // put exactly this text, in this case, into the message.
    static constexpr const char* STORAGE_FULL = "Device storage full";
    // Found in the exception's message like STORAGE_FULL. A longer message such as "Sync: Internet
    // not available" still matches.
    static constexpr const char* ERROR_INTERNET_NOT_AVAILABLE = "Internet not available";
    // Compared with the whole description passed to LogHelper. An added word or full stop turns
    // the result into UNKNOWN_ERROR unless another test matches.
    static constexpr const char* ERROR_PANEL_CONNECTIVITY = "Any TV panel connectivity issues";
    static constexpr const char* ERROR_PANEL_IP_EMPTY = "Panel IP cannot be empty.";
    static constexpr const char* ERROR_PANEL_RS232_ACTION = "Command could not be performed.";
    // Matched as a whole description too, but only after the tests for server failure, lack of
    // memory and missing internet, which win over it.
    static constexpr const char* ERROR_LOCAL_SERVER_CONNECTIVITY = "Local server connectivity issues";
    // The first test LogHelper makes, so this description decides the code whatever exception came
    // with it.
    static constexpr const char* ERROR_USB_FILE_ENCRYPTION = "USB sync failed";
    static constexpr const char* ERROR_DOWNLOAD_FAILED = "Content download failed";

    // Display-panel control
    static constexpr const char* PANEL_CONTROL_RJ45 = "RJ45";
    static constexpr const char* PANEL_CONTROL_RJ45_ZD = "RJ45_ZD";
    static constexpr const char* PANEL_CONTROL_RS232_ZD = "RS232_ZD";
    static constexpr const char* PANEL_CONTROL_RS232_WF_HDMI_ONLY = "RS232_WF_HDMI_ONLY";
    static constexpr const char* PANEL_CONTROL_PROJECTOR_VK410 = "PROJECTOR_VK410";
    // Ports of the panel connection are texts, whereas RABBIT_SERVER_PORT is an int; a numeric
    // interface has to parse them first.
    static constexpr const char* RJ45_PANEL_PORT = "1024";
    static constexpr const char* RJ45_PANEL_PORT_ZD = "4660";
    static constexpr const char* RJ45_PANEL_USER_NAME = "admin1";
    // Password of the panel LAN protocol, used with RJ45_PANEL_USER_NAME (configuration value).
    static std::string RJ45_PANEL_PASSWORD();
    // With RJ45_ACTION_RETRY_DELAY at 2000, ten pauses add up to 20000. Time spent waiting for an
    // answer, limited by RJ45_ACTION_TIMEOUT, comes on top for each attempt.
    static constexpr int RJ45_ACTION_MAX_RETRY_ATTEMPS = 10;
    static constexpr int RJ45_ACTION_RETRY_DELAY = 2000;
    static constexpr int RJ45_ACTION_TIMEOUT = 2000;
    static constexpr double SERIAL_DEVICE_READ_WRITE_TIMEOUT = 10000.0;
    // Six times SERIAL_DEVICE_READ_WRITE_TIMEOUT, so an outer limit of this length leaves room for
    // several slow reads or writes.
    static constexpr double SERIAL_DEVICE_REQUEST_CANCEL_TOKEN_TIMEOUT = 60000.0;
    // Few attempts with long pauses: 3 times 7000 is 21000. Actions use the opposite pattern, many
    // attempts with short pauses.
    static constexpr int SERIAL_DEVICE_Report_MAX_RETRY_ATTEMPS = 3;
    static constexpr int SERIAL_DEVICE_Report_RETRY_DELAY = 7000;
    // 70 times SERIAL_DEVICE_Action_RETRY_DELAY gives 70000, more than three times the total for
    // reports.
    static constexpr int SERIAL_DEVICE_Action_MAX_RETRY_ATTEMPS = 70;
    static constexpr int SERIAL_DEVICE_Action_RETRY_DELAY = 1000;
    // Both ends of a serial line must use the same rate, or the bytes arrive garbled. The rate
    // therefore has to be chosen by panel series before the port is used.
    static constexpr std::uint32_t SERIAL_DEVICE_BAUD_RATE = 9600;
    // Twelve times SERIAL_DEVICE_BAUD_RATE. It does not fit a 16-bit integer, whose largest value
    // is 65535.
    static constexpr std::uint32_t SERIAL_DEVICE_BAUD_RATE_FOR_WF_SERIES = 115200;
    static constexpr std::uint32_t SERIAL_DEVICE_BAUD_RATE_FOR_ZD_SERIES = 38400;
    static constexpr std::uint16_t SERIAL_DEVICE_DATA_BITS = 8;
    // A text holding one digit, not the number 1, so it has to be compared with a character or
    // string.
    static constexpr const char* PROJECTOR_VK410_DEFAULT_AUDIO_STATUS = "1";
    static constexpr int PROJECTOR_VK410_DEFAULT_POWER_STATUS_RESPONSE_LENGTH = 3;
    // Starts PANEL_COMMAND_TEXT_FORMAT as well, where it is written as an escape again. A hex
    // escape swallows the hex digits after it, so a literal command beginning with 0 to 9 or A to
    // F must not follow it directly; the brace there ends it.
    static constexpr char PANEL_COMMAND_START_STX = '\x02';
    // Closes each framed command. A reply reader that waits for this byte can tell a complete
    // frame from a partial one.
    static constexpr char PANEL_COMMAND_END_ETX = '\x03';
    // STX, the command in place of {0}, ETX.
    static constexpr const char* PANEL_COMMAND_TEXT_FORMAT = "\x02{0}\x03";
    static constexpr const char* PANEL_COMMAND_ERROR_CODE = "ER401";
    static constexpr const char* PANEL_OFF_RESPONSE = "HX_ORBIT";
    // Placed in PANEL_COMMAND_TEXT_FORMAT this gives the five bytes 02 50 4F 4E 03.
    static constexpr const char* POWER_ON = "PON";
    // Differs from POWER_ON in its last two letters, so the first letter alone does not identify
    // the command.
    static constexpr const char* POWER_OFF = "POF";
    static constexpr const char* POWER_STATUS = "QPW";
    static constexpr const char* VOLUME_UP = "AUU";
    static constexpr const char* VOLUME_DOWN = "AUD";
    static constexpr const char* VOLUME_STATUS = "QAV";
    static constexpr const char* MUTE_STATUS = "QAM";
    // Muting and unmuting share the command AMT and differ in the argument after the colon: 1
    // mutes and 0 unmutes.
    static constexpr const char* AUDIO_MUTE = "AMT:1";
    static constexpr const char* AUDIO_UNMUTE = "AMT:0";
    static constexpr const char* VIDEO_MUTE = "VMT";
    static constexpr const char* VIDEO_UNMUTE = "VMT";
    // Longer than twice PANEL_STATUS_COLLECTION_STOP_INTERVAL, so collecting for 30 ends well
    // before the next round is due.
    static constexpr int PANEL_STATUS_COLLECTION_INTERVAL = 75;
    static constexpr int PANEL_STATUS_COLLECTION_STOP_INTERVAL = 30;
    static constexpr const char* APP_CLIENT_START_SENDING_DEVICE_AND_PANEL_STATUS =
        "AppClientStartSendingDeviceAndPanelStatus";
    static constexpr const char* APP_CLIENT_PUSH_FOR_PANEL_TIME = "AppClientPushForPanelTime";
    static constexpr const char* APP_CLIENT_PUSH_FOR_PANEL_ACTION = "AppClientPushForPanelAction";
    // The text ends in "Device" although the constant's name ends in DEVICES. Use the constant,
    // since a text typed from its name would not match.
    static constexpr const char* LAST_ON_TIME_FOR_CLIENT_ALL_PANELS_OF_DEVICES = "LastOnTimeForClientAllPanelsOfDevice";
    static constexpr const char* LAST_OFF_TIME_FOR_CLIENT_ALL_PANELS_OF_DEVICES =
        "LastOffTimeForClientAllPanelsOfDevice";

    // AMQP command channel
    static constexpr const char* RABBIT_PROTOCOL = "amqp://";
    // {0} is filled in before the exchange is named. Sender and receiver must fill it with the
    // same value, or they meet at different exchanges.
    static constexpr const char* RABBIT_EXCHANGE_NAME = "push_{0}";
    // A fanout exchange copies each message to all queues bound to it and ignores the routing key,
    // which is why RABBIT_ROUTE_KEY can be empty.
    static constexpr const char* RABBIT_EXCHANGE_TYPE = "fanout";
    static constexpr const char* RABBIT_ROUTE_KEY = "";
    // Empty until the AMQP set-up stores the name of the queue it declares.
    static std::string RABBIT_QUEUE_NAME();
    // Replaces the name for the whole process. Readers that already hold a copy keep the old one
    // until they ask again.
    static void SetRABBIT_QUEUE_NAME(std::string name);
    // The standard AMQP port. It is also the fallback of RABBIT_BROKER_PORT, which is the one to
    // use for connecting, since it honours the configuration.
    static constexpr int RABBIT_SERVER_PORT = 5672;
    // RABBIT_SERVER_PORT unless the configuration names another port ("RABBIT_SERVER_PORT").
    static int RABBIT_BROKER_PORT();
    // Broker user name and password (configuration values); the user name is "admin" unless the
    // configuration has the key.
    static std::string RABBIT_SERVER_USER_NAME();
    // Empty when not configured, unlike the user name, which then becomes "admin". LogHelper masks
    // this value in what it writes.
    static std::string RABBIT_SERVER_PASSWORD();
    static constexpr int RABBIT_RECHECK_DURATION = 240;

    // Companion process: action ids, and the settings keys and files that carry its parameters
    static constexpr const char* GROUP_ACTION_RESTART = "GroupActionRestart";
    static constexpr const char* GROUP_ACTION_CREATE_TASK_SCHEDULE = "GroupActionCreateTaskSchedule";
    static constexpr const char* GROUP_ACTION_DELETE_TASK_SCHEDULE = "GroupActionDeleteTaskSchedule";
    static constexpr const char* GROUP_ACTION_AUTO_UPDATE = "GroupActionAutoUpdate";
    static constexpr const char* GROUP_ACTION_SCREEN_CAPTURE_PERIODIC = "GroupActionScreenCapturePeriodic";
    static constexpr const char* GROUP_ACTION_SCREEN_CAPTURE_LAYOUT_START = "GroupActionScreenCaptureLayoutStart";
    static constexpr const char* GROUP_ACTION_SCREEN_CAPTURE_LAYOUT_END = "GroupActionScreenCaptureLayoutEnd";
    static constexpr const char* GROUP_ACTION_SCREEN_CAPTURE_CURRENT = "GroupActionScreenCaptureCurrent";
    // The id's text says "CopyContentToLocal" without mentioning HTML; the companion has to match
    // the text, not the constant's name.
    static constexpr const char* GROUP_ACTION_COPY_HTML_CONTENT = "GroupActionCopyContentToLocal";
    static constexpr const char* GROUP_ACTION_TPA_DELETE_AND_UPDATE_COMMAND =
        "GroupActionDeleteAndUpdateContentFromLocal";
    static constexpr const char* GROUP_ACTION_TPA_ONLY_UPDATE_COMMAND = "GroupActionOnlyUpdateContentFromLocal";
    static constexpr const char* GROUP_ACTION_ALT_TAB = "GroupActionAltTab";
    static constexpr const char* GROUP_ACTION_PPT_VIEWER = "GroupActionPptViewer";
    static constexpr const char* GROUP_ACTION_WORD_VIEWER = "GroupActionWordViewer";
    // The text reads "If" where the name reads IS. Only the text is exchanged, so it must not be
    // adjusted on one side alone.
    static constexpr const char* GROUP_ACTION_IS_OFFICE_INSTALLED = "GroupActionIfOfficeInstalled";
    // Source and destination are separate settings, so both have to be stored before the copy
    // action starts, or it would run with an old path.
    static constexpr const char* HTML_CONTENT_SOURCE_PATH = "HtmlContentSourcePath";
    static constexpr const char* HTML_CONTENT_DESTINATION_PATH = "HtmlContentDestinationPath";
    static constexpr const char* TPA_CONTENT_SOURCE_PATH = "TPAContentSourcePath";
    static constexpr const char* TPA_CONTENT_DESTINATION_PATH = "TPAContentDestinationPath";
    static constexpr const char* APP_PACKAGE_PATH = "VeltrixPackagePath.txt";
    static constexpr const char* TPA_STATUS_FILE = "tpa.txt";

    // Activation, background tasks and third-party-app protocol
    static constexpr const char* PERIODIC_TASK_NAME = "TriggerTask";
    static constexpr const char* PUSH_NOTIFIER_TASK_NAME = "PushNotifierTask";
    // The beginning of APP_PROTOCOL_SCHEME_CLOSE, so a test whether an address starts with "lum"
    // accepts both schemes. Compare the scheme up to its colon.
    static constexpr const char* APP_PROTOCOL_SCHEME_LUM = "lum";
    static constexpr const char* APP_PROTOCOL_SCHEME_CLOSE = "lumoraclose";
    static constexpr const char* APP_PROTOCOL_HOST_RESUME = "resume";
    static constexpr const char* APP_PROTOCOL_HOST_PAUSE = "pause";
    static constexpr const char* APP_PROTOCOL_HOST_REQUEST = "request";
    static constexpr const char* APP_PROTOCOL_HOST_INFO = "info";
    // Written in lower case throughout. Query names are case-sensitive in a plain string
    // comparison, so "tpAppId" would not be found.
    static constexpr const char* APP_PROTOCOL_QUERY_TPAPPID = "tpappid";
    static constexpr const char* APP_PROTOCOL_QUERY_LAUNCH = "launch";
    static constexpr const char* APP_PROTOCOL_QUERY_VERSION = "appversion";
    // The same word as APP_PROTOCOL_QUERY_LAUNCH but in another place: a host here, a query name
    // there.
    static constexpr const char* TPA_PROTOCOL_HOST_LAUNCH = "launch";
    static constexpr const char* TPA_PROTOCOL_HOST_INFO = "info";
    static constexpr const char* TPA_PROTOCOL_HOST_REQUEST = "request";
    static constexpr const char* TPA_PROTOCOL_UNAVAILABLE_MESSAGE = "Requested app not available";
    static constexpr const char* APP_NAME = "Lumora";

    // Social feeds, RSS and weather
    // The configured "GRAPH_API_URI" followed by the feed request: {0} page or account id, {1} item limit,
    // {2} access token.
    static std::string FACEBOOK_FEED_URL();
    static constexpr int FACEBOOK_MAX_POST_COUNT = 10;
    // Only a fragment, meant to be found inside a longer error message; comparing it with the
    // whole message would fail.
    static constexpr const char* FACEBOOK_RESPONSE_ERROR_MESSAGE_NOT_EXIST = "not exist";
    static constexpr const char* FACEBOOK_RESPONSE_ERROR_MESSAGE_ID_NOT_EXIST_DISPLAY =
        "Error occurred due to incorrect Facebook Id.";
    static constexpr const char* FACEBOOK_GENERIC_ERROR_MESSAGE = "Error occurred while loading the content.";
    static constexpr const char* FACEBOOK_ACCESS_TOKEN_ERROR_MESSAGE = "Facebook access-token is not available.";
    static constexpr const char* FACEBOOK_NO_RECORD_ERROR_MESSAGE = "No feed available currently.";
    // The name of the setting and not the token. LogHelper reads the value behind it to mask it,
    // so a token stored under another key would reach the logs unmasked.
    static constexpr const char* FACEBOOK_ACCESS_TOKEN_KEY = "FacebookAccessTokenKey";
    static constexpr const char* FACEBOOK_KEY_UPDATE_TIME_STAMP = "facebookKeyUpdateTimestamp";
    // Base address of the Twitter API (configuration value).
    static std::string TWITTER_API_URI();
    static constexpr int TWITTER_MAX_POST_COUNT = 10;
    // "+0000" is fixed text in the pattern, so only times given with a zero offset match. The
    // parsed time is UTC and needs converting before it is shown as local time.
    static constexpr const char* TWITTER_API_RESULT_CREATED_AT_FORMAT = "ddd MMM dd HH:mm:ss +0000 yyyy";
    static constexpr const char* TWITTER_GENERIC_ERROR_MESSAGE = "Error occurred while loading the content.";
    static constexpr const char* TWITTER_EMPTY_KEYS_ERROR_MESSAGE = "Twitter client/consumer key is not available.";
    static constexpr const char* TWITTER_ACCESS_TOKEN_ERROR_MESSAGE = "Unable to verify twitter credentials.";
    static constexpr const char* TWITTER_NO_TWEETS_MESSAGE = "No tweet available currently";
    // Names a setting, and the value behind it is one of the secrets LogHelper masks, as is that
    // of SETTING_TWITTER_SDK_CONSUMER_KEY.
    static constexpr const char* SETTING_TWITTER_SDK_CLIENT_KEY = "twitterSDKClientKey";
    static constexpr const char* SETTING_TWITTER_SDK_CONSUMER_KEY = "twitterSDKConsumerKey";
    static constexpr int RSS_MAX_POST_COUNT = 10;
    // {0} stands directly after the colon, so the filled message has no space before the address.
    static constexpr const char* RSS_RESPONSE_ERROR_MESSAGE_INVALID_URL = "Invalid URL:{0}";
    // Base address of the weather service, ending in "/data/2.5" (configuration value).
    static std::string WEATHER_API_URL();
    // Weather-service key: 32 lower-case hexadecimal characters (configuration value).
    static std::string WEATHER_API_KEY();
    // Address pattern of the weather icons, ending in "/img/w/{0}", {0} the icon code (configuration value).
    static std::string WEATHER_ICON_URL();
    // The device's fixed position in decimal degrees, for a device without a positioning source
    // (configuration values).
    static std::string WEATHER_LATITUDE();
    // Empty text means that no position is configured. It must not be turned into 0, which is a
    // valid longitude.
    static std::string WEATHER_LONGITUDE();
    static constexpr const char* WEATHER_BG_IMAGE_DEFAULT = "ms-appx:///Assets/Widget/weatherMainBg.png";
    static constexpr const char* WEATHER_BG_IMAGE_FOG = "ms-appx:///Assets/Widget/weatherMainBg-Fog.jpg";
    static constexpr const char* WEATHER_BG_IMAGE_RAIN = "ms-appx:///Assets/Widget/weatherMainBg-Rain.jpg";
    static constexpr const char* WEATHER_BG_IMAGE_SUN_CLOUD_WARM =
        "ms-appx:///Assets/Widget/weatherMainBg-Sun-Cloud-Warm.jpg";
    static constexpr const char* WEATHER_BG_IMAGE_SUN_CLOUD_COOL =
        "ms-appx:///Assets/Widget/weatherMainBg-Sun-Cloud-Cool.jpg";
    static constexpr const char* WEATHER_BG_IMAGE_SUN = "ms-appx:///Assets/Widget/weatherMainBg-Sun.jpeg";

    // Offline onboarding from a removable drive
    static constexpr const char* USB_PROCESSING = "Processing...";
    static constexpr const char* USB_UNZIPPING = "Unzipping...!!!";
    static constexpr const char* USB_UNZIPPING_FAILED = "Unzip failed...!!!";
    static constexpr const char* USB_ONBOARDING = "Onboarding...!!!";
    static constexpr const char* USB_SYNCING_SCHEDULE = "Syncing Schedule...!!!";
    static constexpr const char* USB_NO_SCHEDULE = "No Schedule for this device.";
    static constexpr const char* USB_NO_CAMPAIGN = "No Campaigns scheduled.";
    static constexpr const char* USB_CONTENT_FOLDER_NOT_EXIST = "Content folder not exist.";
    static constexpr const char* USB_DEVICE_ID_FOLDER_NOT_EXIST = "Device id folder not exist.";
    static constexpr const char* USB_WRONG_PASSWORD = "Entered wrong password or Error in decryption.";
    static constexpr const char* USB_NO_FREE_SPACE = "No free space available.";
    static constexpr const char* USB_SYNC_COMPLETED = "Synced completed...!!!";
    static constexpr const char* USB_UNKNOWN_PROBLEM = "Problem in sync, try again.";
    static constexpr const char* USB_OFFLINE_FILE_NOT_EXIST = "Offline Content File not exist.";
    static constexpr const char* USB_PASSWORD_NOT_EMPTY = "Password cann't be empty.";
    static constexpr const char* LUMFOLDER_NAME = "lum-offline-content.enc";

    // Local paths, folders and files
    static constexpr const char* APP_DATA_PATH = "ms-appdata:///local/";
    // APP_DATA_PATH, CONTENT_FOLDER_NAME and a slash written out as one text. Renaming the content
    // folder means changing both constants, or files are saved in one place and looked for in
    // another.
    static constexpr const char* CONTENT_PATH = "ms-appdata:///local/Content/";
    static constexpr const char* CONTENT_FOLDER_NAME = "Content";
    static constexpr const char* OFFLINE_TOUCH_URL_SCHEME = "local://";
    static constexpr const char* LUM_INFO_FILE_PATH = "ms-appx:///Assets/Info.txt";
    static constexpr const char* SQLITE_DB_FILE = "SQLiteDB.sqlite";
    static constexpr const char* UPGRADE_PACKAGE = "UpgradePackage";
    static constexpr const char* ARCHIVE_ROOT_FOLDER_NAME = "Archive";
    // Response dumps from LogHelper go here, one file per name, kept apart from the exported log
    // table in LOG_UPLOAD_FOLDER_NAME.
    static constexpr const char* LOG_FOLDER_NAME = "LumLogData";
    // A fixed name, so each export by SaveLogToTextFile uses the same file in
    // LOG_UPLOAD_FOLDER_NAME.
    static constexpr const char* LOG_FILE_NAME = "LumLogFile.txt";
    static constexpr const char* LOG_UPLOAD_FOLDER_NAME = "DeviceLog";
    static constexpr const char* SCREEN_CAPTURE_FOLDER_NAME = "ScreenCapture";
    static constexpr const char* SCREEN_CAPTURE_CURRENT_FOLDER_NAME = "ScreenCaptureCurrent";
    // Folder and file name are separate constants because the file helper takes them as separate
    // arguments, the file name first. Both are plain texts, so the compiler does not notice when
    // they are swapped.
    static constexpr const char* JSON_FOLDER_NAME_FOR_SCHEDULE = "ScheduleJson";
    static constexpr const char* JSON_FILE_NAME_FOR_SCHEDULE = "Schedule.txt";
    static constexpr const char* JSON_FOLDER_NAME_FOR_LAYOUT = "LayoutJson";
    // One file per layout: with 7 in place of {0} it is "Layout_7.txt". The content files follow
    // the same pattern in their own folder.
    static constexpr const char* JSON_FILE_NAME_FOR_LAYOUT = "Layout_{0}.txt";
    static constexpr const char* JSON_FOLDER_NAME_FOR_CONTENT = "ContentJson";
    static constexpr const char* JSON_FILE_NAME_FOR_CONTENT = "Content_{0}.txt";
    static constexpr const char* JSON_FOLDER_NAME_FOR_DEVICE_MODEL = "DeviceModel";
    static constexpr const char* JSON_FILE_NAME_FOR_DEVICE_MODEL = "DeviceModel.txt";
    static constexpr const char* DOWNLOAD_LIST_FOLDER_NAME = "DownloadList";
    static constexpr const char* DOWNLOAD_LIST_FILE_NAME = "DownloadList.txt";
    static constexpr const char* DOWNLOAD_LAST_TRY_INFO_NAME = "LastTryDownloadInfo.txt";
    static constexpr const char* LARGE_CONTENT_LIST_FOLDER_NAME = "LargeContentList";
    static constexpr const char* LARGE_CONTENT_LIST_FILE_NAME = "LargeContentList.txt";
    static constexpr const char* SCHEDULER_FOLDER_NAME = "BusinessTime";
    static constexpr const char* SCHEDULER_FILE_NAME = "BusinessTime.txt";
    static constexpr const char* AD_SCHEDULER_FOLDER_NAME = "AdTime";
    static constexpr const char* AD_SCHEDULER_FILE_NAME_ZEVAZ = "ZevazTime.txt";
    // The same folder and, with the next constant, the same file as the AD_SCHEDULER pair above.
    // Both pairs lead to one file, so data written through one replaces what the other wrote.
    static constexpr const char* JSON_FOLDER_NAME_FOR_ZEVAZ_AD_SCHEDULE = "AdTime";
    static constexpr const char* JSON_FILE_NAME_FOR_ZEVAZ_AD_SCHEDULE = "ZevazTime.txt";
    static constexpr const char* JSON_FOLDER_NAME_FOR_TPA_DETAILS = "TPADetails";
    static constexpr const char* JSON_FILE_NAME_FOR_TPA_INFO = "TPAInfo.txt";
    static constexpr const char* JSON_FILE_NAME_FOR_TPA_VERSION_LIST = "TPAVersionList.txt";
    static constexpr const char* TPA_PACKAGES_FOLDER_NAME = "TPAPackagesZip";
    static constexpr const char* TPA_ZIP_FILE_NAME = "{0}.zip";
    static constexpr const char* TPA_CONTENT_FOLDER_NAME = "TPAContent";
    static constexpr const char* DEVICE_ERROR_FOLDER_NAME = "ReportDeviceErrorData";
    static constexpr const char* DEVICE_ERROR_FILE_NAME = "ReportDeviceErrorFile.txt";
    static constexpr const char* PANEL_STATUS_FOLDER_NAME = "ReportPanelStatusData";
    static constexpr const char* PANEL_STATUS_FILE_NAME = "ReportPanelStatusFile.txt";
    // Starts with the full name of PANEL_STATUS_FOLDER_NAME, so a search for folders by that
    // beginning finds the backup too.
    static constexpr const char* PANEL_STATUS_BACKUP_FOLDER_NAME = "ReportPanelStatusDataBackup";
    static constexpr const char* DATA_COLLECTION_FOLDER_NAME = "ReportDataCollections";
    static constexpr const char* DATA_COLLECTION_FILE_NAME = "ReportDataCollectionsFile.txt";
    static constexpr const char* DOWNLOAD_INTIMATION_FOLDER_NAME = "ReportDownloadIntimation";
    static constexpr const char* DOWNLOAD_INTIMATION_FILE_NAME = "ReportDownloadIntimationFile.txt";
    static constexpr const char* CONTENT_PLAY_BACK_FOLDER_NAME = "ReportContentPlayBackData";
    static constexpr const char* CONTENT_PLAY_BACK_FILE_NAME = "ReportContentPlayBackFile.txt";
    static constexpr const char* PENDING_DOWNLOAD_ANALYTICS_FOLDER_NAME = "PendingDownloadAnalytics";
    static constexpr const char* PENDING_DOWNLOAD_ANALYTICS_FILE_NAME = "PendingDownloadAnalyticsFile.txt";
    // Spelled with a single f in "Of". Files already stored are found only under this exact name.
    static constexpr const char* ON_OFF_FOLDER_NAME = "OnOfTime";
    static constexpr const char* DEVICE_OFFDAYS_FOLDER_NAME = "PendingClosedDeviceData";
    static constexpr const char* DEVICE_OFFDAYS_FILE_NAME = "PendingClosedDeviceData.txt";

    // Packaged images
    static constexpr const char* OFFLINE_NETWORK_IMAGE_URL = "ms-appx:///Assets/NetworkImage.png";
    static constexpr const char* OFFLINE_NETWORK_AVAILABLE_IMAGE_URL = "ms-appx:///Assets/NetworkAvailableImage.png";
    static constexpr const char* NO_BG_PIC_URL = "ms-appx:///Assets/NoImageBG.png";
    static constexpr const char* NO_IMAGE_PIC_URL = "ms-appx:///Assets/NoImage.png";
    static constexpr const char* NO_PDF_PIC_URL = "ms-appx:///Assets/NoImagePDF.png";
    static constexpr const char* NO_DOC_PIC_URL = "ms-appx:///Assets/NoImageDOC.png";
    static constexpr const char* NO_PPT_PIC_URL = "ms-appx:///Assets/NoImagePPT.png";
    static constexpr const char* NO_VIDEO_PIC_URL = "ms-appx:///Assets/NoVideo.png";
    // The NOT_FOUND images form a second set beside the NO ones, with one for each of the same
    // five kinds of content; a new kind needs an image in both.
    static constexpr const char* NOT_FOUND_IMAGE_PIC_URL = "ms-appx:///Assets/NotFoundImage.png";
    static constexpr const char* NOT_FOUND_PDF_PIC_URL = "ms-appx:///Assets/NotFoundPDF.png";
    static constexpr const char* NOT_FOUND_DOC_PIC_URL = "ms-appx:///Assets/NotFoundDOC.png";
    static constexpr const char* NOT_FOUND_PPT_PIC_URL = "ms-appx:///Assets/NotFoundPPT.png";
    static constexpr const char* NOT_FOUND_VIDEO_PIC_URL = "ms-appx:///Assets/NotFoundVideo.png";
    static constexpr const char* DOWNLOAD_PROGRESS_PIC_URL = "ms-appx:///Assets/DownloadProgress.gif";

    // Settings keys
    static constexpr const char* EDITABLE_SETTING = "EditableSetting";
    static constexpr const char* NON_EDITABLE_SETTING = "NonEditableSetting";
    // The leading digits 1 to 5 are part of the keys and put them in this order when keys are
    // sorted as text. Removing a digit makes a new key, and the value stored under the old one is
    // no longer found.
    static constexpr const char* SETTING_LOCAL_SERVER_IP_KEY = "1localServerIP";
    static constexpr const char* SETTING_CUSTOMER_CODE = "2customerCode";
    static constexpr const char* CLIENT_CUSTOMER_ID = "3CustomerId";
    static constexpr const char* CLIENT_GENERATED_DEVICE_IDENTIFIER = "4DeviceIdentifier";
    // The whole of this key is also the beginning of the next one, so a search by prefix returns
    // both settings.
    static constexpr const char* SERVER_GENERATED_DEVICE_IDENTIFIER = "5DeviceIdentifierSeverGenerated";
    static constexpr const char* SERVER_GENERATED_DEVICE_IDENTIFIER_WITH_DEVICE_NAME =
        "5DeviceIdentifierSeverGeneratedWithDeviceName";
    static constexpr const char* API_BASE_URL = "APIBaseURL";
    // LogHelper masks the value of this setting. The spelling "Sever" is part of the stored key
    // and has to stay for existing values to be found.
    static constexpr const char* SERVER_DEVICE_AUTH_TOKEN = "SeverDeviceAuthToken";
    static constexpr const char* APP_NOT_ACTIVE = "AppNotActive";
    static constexpr const char* HOLD_ONBOARDING = "HoldOnboarding";
    static constexpr const char* SETTING_IS_ONBOARDING_LOADED = "isOnboardingLoaded";
    static constexpr const char* SETTING_IS_ONBOARDING_RELOADED = "isOnboardingReloaded";
    static constexpr const char* SETTING_SERVER_TIME_DIFFERENCE_OFFSET = "ServerTimeDifferenceOffset";
    static constexpr const char* VOLUME_LEVEL = "VolumeLevel";
    static constexpr const char* IS_MUTED = "IsMuted";
    static constexpr const char* IS_ADD_DEVICE_SERVER_PENDING = "IsAddDeviceServerPending";
    static constexpr const char* LOCAL_SERVER_IP_UNREPORTED = "LocalServerIPUnreported";
    static constexpr const char* ONBOARD_DATETIME = "OnboardDatetime";
    static constexpr const char* STATUS_REPORT_MILESTONE_DATE = "StatusReportMilestoneDate";
    static constexpr const char* LAST_PANEL_ON_TICK_DATETIME = "LastPanelOnTickDateTime";
    static constexpr const char* LAST_PANEL_OFF_TICK_DATETIME = "LastPanelOffTickDateTime";
    // Put in front of another text it forms a separate key, so such an entry does not overwrite
    // the one without the prefix.
    static constexpr const char* DECRYPT_SETTING_PREFIX = "DEC_";
    static constexpr const char* SETTING_IS_WORD_IN_PROGRESS = "IsWordInProgress";
    static constexpr const char* SETTING_IS_PPT_IN_PROGRESS = "IsPPTInProgress";
    static constexpr const char* SETTING_IS_OFFICE_INSTALLED = "IsOfficeInstalled";
    static constexpr const char* SETTING_LAST_ARCHIVE_OR_DELETE_OLD_FILE_TIME = "LastArchiveOrDeleteOldFileTime";
    static constexpr const char* SETTING_ALLOWED_PUSH_TO_VISIBLE = "AllowedPushToVisible";
    static constexpr const char* SETTING_ALLOWED_FULL_SYNC_ALWAYS = "AllowedFullSyncAlways";
    // The stored key is spelled "Downladed"; a value already saved is reached only with that
    // spelling.
    static constexpr const char* SETTING_DOWNLOADED_APP_VERSION = "DownladedAppVersion";
    static constexpr const char* SETTING_IS_NEW_VERSION_AVAILABLE = "IsNewVersionAvailable";
    static constexpr const char* SETTING_APP_PACKAGE_ZIP_FILE_NAME = "AppPackageZipFileName";
    static constexpr const char* SETTING_APP_PACKAGE_DOWNLOADING_NAME = "AppPackageDownloadingName";
    static constexpr const char* SETTING_APP_PACKAGE_API_FAILED = "AppPackageApiFailed";
    static constexpr const char* SETTING_INSTANT_APP_UPGRADE = "InstantAppUpgrade";
    static constexpr const char* SETTING_APP_PACKAGE_DIGEST = "AppPackageDigest";
    static constexpr const char* SETTING_APP_PACKAGE_REFUSED_DIGEST = "AppPackageRefusedDigest";
    static constexpr const char* SETTING_APP_PACKAGE_REFUSED_AT = "AppPackageRefusedAt";
    static constexpr const char* SETTING_APP_UPGRADE_REFUSAL = "AppUpgradeRefusal";
    static constexpr const char* SETTING_APP_UPGRADE_INSTALLED = "AppUpgradeInstalled";
    static constexpr const char* SETTING_APP_STARTED_PROCESS_ID = "AppStartedProcessId";
    static constexpr const char* SETTING_SCREENSHOT_FILE_NAME_PERIODIC = "ScreenshotPeriodic";
    static constexpr const char* SETTING_SCREENSHOT_FILE_NAME_LAYOUT_START = "ScreenshotLayoutStart";
    static constexpr const char* SETTING_SCREENSHOT_FILE_NAME_LAYOUT_END = "ScreenshotLayoutEnd";
    static constexpr const char* SETTING_SCREENSHOT_FILE_NAME_CURRENT = "ScreenshotCurrent";
    static constexpr const char* SETTING_APP_WIDTH = "LumAppWidth";
    static constexpr const char* SETTING_APP_HEIGHT = "LumAppHeight";
    static constexpr const char* SETTING_TPA_LAST_REQUEST_DATE = "TPALastRequestDate";
    static constexpr const char* SETTING_LAST_ACTIVE_CHECK_DATE = "LastActiveCheckDate";
    static constexpr const char* SETTING_MAINPAGE_LOAD_TIME = "MainPageLoadTime";
    static constexpr const char* DOWNLOAD_LAST_SYNC_DATETIME = "LastSyncDateTime";
    // Separate from the time of the last sync, so that a failed attempt can be recorded without
    // losing when one last succeeded. The full-sync keys below make the same distinction.
    static constexpr const char* DOWNLOAD_LAST_SYNC_SUCCESS_DATETIME = "LastSyncSuccessDateTime";
    static constexpr const char* DOWNLOAD_LAST_FULL_SYNC_DATETIME = "LastFullSyncDateTime";
    static constexpr const char* DOWNLOAD_LAST_FULL_SYNC_SUCCESS_DATETIME = "LastFullSyncSuccessDateTime";
    static constexpr const char* DOWNLOAD_IS_LAST_SYNC_FAILED = "IsLastSyncFailed";
    static constexpr const char* DOWNLOAD_FAILED_COUNT_AFTER_SYNC_TIME = "LastSyncFailedCount";
    static constexpr const char* SKIPPED_FILE_COUNT = "SkippedFileCount";
    static constexpr const char* DOWNLOAD_FILE_COUNT = "DownloadFileCount";
    static constexpr const char* PENDING_ENCRYPTION_FILE_LIST = "pendingEncryptionFileList";
    static constexpr const char* DOWNLOAD_RETRY_SCHEDULE_DATETIME = "DownloadRetryScheduleDateTime";
    static constexpr const char* LAST_DOWNLOAD_CONTENT_LIST = "LastDownloadContentIdList";
    static constexpr const char* DOWNLOAD_RANDOM_NUMBER = "DownloadRandomNumber";

    // Device-configuration keys
    static constexpr const char* SETTING_SCHEDULE_SYNC_ON_TIME_KEY = "scheduleSyncOnTime";
    static constexpr const char* SETTING_SCHEDULE_SYNC_OFF_TIME_KEY = "scheduleSyncOffTime";
    static constexpr const char* SETTING_LOG_UPLOAD_START_TIME_KEY = "logUploadStartTime";
    static constexpr const char* SETTING_LOG_UPDATE_INTERVAL_TIME_KEY = "logUpdateIntervalTime";
    static constexpr const char* SETTING_PANEL_ON_TIME_KEY = "panelOnTime";
    static constexpr const char* SETTING_PANEL_OFF_TIME_KEY = "panelOffTime";
    static constexpr const char* SETTING_DISPLAY_LOG_INTERVAL_TIME_KEY = "displayLogIntervalTime";
    static constexpr const char* SETTING_PLANOGRAM_SYNC_START_TIME_KEY = "planogramSyncStartTime";
    static constexpr const char* SETTING_SCREEN_CAPTURE_INTERVAL_TIME_KEY = "screenCaptureIntervalTime";
    static constexpr const char* SETTING_ERROR_UPDATE_INTERVAL_TIME_KEY = "errorUpdateIntervalTime";
    static constexpr const char* SETTING_TOUCHSCREEN_WEBVIEW_URL_KEY = "touchUrl";
    // The key names its unit, seconds, and its label repeats it as "(sec)".
    static constexpr const char* SETTING_TOUCHSCREEN_WEBVIEW_NOACTION_TIMEOUT_INSECONDS_KEY = "touchTimeoutInSeconds";
    static constexpr const char* SETTING_PROOF_OF_PLAY_SCREENSHOT_KEY = "proofOfPlaySnapshot";
    static constexpr const char* SETTING_FREQUENCY_OF_PANEL_STATUS_UPDATE_KEY = "panelStatusIntervalTime";
    static constexpr const char* SETTING_FREQUENCY_OF_SNAPSHOTS_UPDATE_KEY = "snapshotsUpdateIntervalTime";
    static constexpr const char* SETTING_FREQUENCY_OF_DATA_COLLECTION_UPDATE_KEY = "dataCollectionIntervalTime";
    static constexpr const char* SETTING_FREQUENCY_OF_CONTENT_PLAYBACK_UPDATE_KEY = "contentPlaybackSyncInterval";
    static constexpr const char* SETTING_WEEK_OFF_KEY = "weekOffs";
    // This key and the RabbitMQ host key have no label among the _DISPLAY texts, unlike the other
    // keys of this group.
    static constexpr const char* SETTING_RABBIT_MQ_ALWAYS = "alwaysUseRabbitMqForOnPremise";
    static constexpr const char* SETTING_RABBIT_MQ_HOST_KEY = "rabbitMqHost";

    // Settings screen labels
    static constexpr const char* SETTING_LOCAL_SERVER_IP_DISPLAY = "Local Server Ip";
    static constexpr const char* SETTING_CUSTOMER_CODE_DISPLAY = "Customer Code";
    static constexpr const char* CLIENT_CUSTOMER_ID_DISPLAY = "Customer ID";
    static constexpr const char* CLIENT_GENERATED_DEVICE_IDENTIFIER_DISPLAY = "Device Identifier";
    static constexpr const char* SERVER_GENERATED_DEVICE_IDENTIFIER_DISPLAY = "Device Name(ID)";
    static constexpr const char* SETTING_SCHEDULE_SYNC_ON_TIME_DISPLAY = "Schedule Sync Start Time";
    static constexpr const char* SETTING_SCHEDULE_SYNC_OFF_TIME_DISPLAY = "Schedule Sync End Time";
    static constexpr const char* SETTING_LOG_UPLOAD_START_TIME_DISPLAY = "Log Upload Start Time";
    // The unit stands only in the label: this interval is in minutes, while those for panel
    // status, snapshots, data collection and content playback are in seconds. Code that reads the
    // value has to convert accordingly.
    static constexpr const char* SETTING_LOG_UPDATE_INTERVAL_TIME_DISPLAY = "Log Update Interval Time (min)";
    static constexpr const char* SETTING_PANEL_ON_TIME_DISPLAY = "Panel On Time";
    static constexpr const char* SETTING_PANEL_OFF_TIME_DISPLAY = "Panel Off Time";
    static constexpr const char* SETTING_DISPLAY_LOGINTERVAL_TIME_DISPLAY = "Display Log Interval Time (min)";
    static constexpr const char* SETTING_PLANOGRAM_SYNC_START_TIME_DISPLAY = "Alloted Sync Start Time";
    static constexpr const char* SETTING_SCREEN_CAPTURE_INTERVAL_TIME_DISPLAY = "Screen Capture Interval Time (min)";
    static constexpr const char* SETTING_ERROR_UPDATE_INTERVAL_TIME_DISPLAY = "Error Update Interval Time (min)";
    static constexpr const char* SETTING_TOUCHSCREEN_WEBVIEW_URL_DISPLAY = "Touch URL";
    static constexpr const char* SETTING_TOUCHSCREEN_WEBVIEW_NOACTION_TIMEOUT_INSECONDS_DISPLAY = "Touch Time (sec)";
    static constexpr const char* SETTING_PROOF_OF_PLAY_SCREENSHOT_DISPLAY = "Proof of Play Snapshot";
    // In seconds, so 600 here is as long as 10 in an interval labelled "(min)".
    static constexpr const char* SETTING_FREQUENCY_OF_PANEL_STATUS_UPDATE_DISPLAY = "Panel Status Interval Time (sec)";
    static constexpr const char* SETTING_FREQUENCY_OF_SNAPSHOTS_UPDATE_DISPLAY = "Snapshots Update Interval Time (sec)";
    static constexpr const char* SETTING_FREQUENCY_OF_DATA_COLLECTION_UPDATE_DISPLAY =
        "Data Collection Interval Time (sec)";
    static constexpr const char* SETTING_FREQUENCY_OF_CONTENT_PLAYBACK_UPDATE_DISPLAY =
        "Content Playback Sync Interval (sec)";
    static constexpr const char* SETTING_WEEK_OFF_DISPLAY = "Week Offs";
};

}  // namespace lumora
