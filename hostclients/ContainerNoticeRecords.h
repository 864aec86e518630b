#pragma once
// The notice records the container takes: its notification icon, a status bar and an
// operating-system tray notification.
#include <cstdint>
#include <string>

#include "hostclients/ContainerRecords.h"

// The host's notification icon with an optional count badge; a NotificationIconData document.
struct NotificationIconData {
    enum NotificationIconType : int32_t {
        ICON_SYNC = 0,
        ICON_SYNCERROR = 1,
        ICON_SYNCPAUSED = 2,
        ICON_OFFLINE = 3,
        ICON_NORMAL = 4,
    };

    NotificationIconData() = default;
    // The defaults, then whatever the document gives; text that is not XML keeps the defaults.
    explicit NotificationIconData(const std::string& xml);

    std::string toXmlString() const;

    // Unknown texts give ICON_NORMAL; unknown values write "normal".
    static NotificationIconType getIconTypeFromString(const std::string& text);
    static std::string getStringOfIconType(NotificationIconType type);

    NotificationIconType iconType = ICON_NORMAL;
    bool showCount = false;
    int count = 0;
};

// A status bar with a message, progress, an image and an action; a StatusBar document.
struct StatusBarData {
    enum ImageType : int32_t {
        IMAGE_NONE = 0,
        IMAGE_SPINNER = 1,
        IMAGE_PAUSE = 2,
    };
    enum ActionType : int32_t {
        ACTION_NONE = 0,
        ACTION_PAUSE = 1,
        ACTION_RESUME = 2,
        ACTION_TEXT = 3,
    };

    StatusBarData() = default;
    // The defaults, then whatever the document gives; text that is not XML keeps the defaults.
    explicit StatusBarData(const std::string& xml);

    std::string toXmlString() const;

    // Unknown texts and values are the "none" ones.
    static ImageType getImageTypeFromString(const std::string& text);
    static ActionType getActionTypeFromString(const std::string& text);
    static std::string getStringOfImageType(ImageType type);
    static std::string getStringOfActionType(ActionType type);

    ImageType imageType = IMAGE_NONE;
    std::string message;
    std::string progress;
    ActionType actionType = ACTION_NONE;
    std::string actionText;
    ActionReceiverClientInfo actionReceiverClientInfo;
    std::string onActionMessage;
    std::string context;
};

// An operating-system tray notification; a TrayNotificationData document.
struct TrayNotificationData {
    enum NotificationIconType : int32_t {
        ICON_INFO = 0,
        ICON_WARNING = 1,
        ICON_ERROR = 2,
        ICON_APP = 3,
    };

    TrayNotificationData() = default;
    // The defaults, then whatever the document gives; text that is not XML keeps the defaults.
    explicit TrayNotificationData(const std::string& xml);

    std::string toXmlString() const;

    // Unknown texts give ICON_INFO; unknown values write "info".
    static NotificationIconType getIconTypeFromString(const std::string& text);
    static std::string getStringOfIconType(NotificationIconType type);

    NotificationIconType iconType = ICON_INFO;
    std::string message;
    std::string title;
    std::string onActionMessage;
    std::string context;
    ActionReceiverClientInfo actionReceiverClientInfo;
    bool contextHasLocalizationInfo = false;
};
