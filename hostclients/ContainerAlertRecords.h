#pragma once
// The alert records the container shows on a plug-in's behalf: a simple alert or scrim, and an
// alert with a list of entries.
#include <cstdint>
#include <string>
#include <vector>

#include "hostclients/ContainerRecords.h"

// A simple alert or scrim; an AlertData document.
struct AlertData {
    enum ScrimType : int32_t {
        SCRIM_MODAL = 0,
        SCRIM_HIDE_MODAL = 1,
        SCRIM_HIDE_NO_NETWORK = 2,
        SCRIM_NO_NETWORK = 3,
        SCRIM_SIGNIN = 4,
        SCRIM_GENERIC = 5,
        SCRIM_NO_NETWORK_RETRYAFTER = 6,
    };
    enum AlertIconType : int32_t {
        ICON_WARN = 0,
        ICON_PANEL = 1,
    };

    AlertData() = default;
    // The defaults, then whatever the document gives; text that is not XML keeps the defaults.
    explicit AlertData(const std::string& xml);

    std::string toXmlString() const;

    // Unknown texts give SCRIM_NO_NETWORK; unknown values write "no_network".
    static ScrimType getScrimTypeFromString(const std::string& text);
    static std::string getStringOfScrimType(ScrimType type);
    // Anything but "warn" is ICON_PANEL.
    static AlertIconType getAlertIconTypeFromString(const std::string& text);
    static std::string getStringOfAlertIconType(AlertIconType type);

    ScrimType visibilityState = SCRIM_NO_NETWORK;
    bool showIcon = false;
    AlertIconType iconType = ICON_PANEL;
    std::string titleText;
    std::string alertText;
    bool isModal = false;
    std::string onActionMessage;
    std::string context;
    std::string okText;
    std::string cancelText;
    ActionReceiverClientInfo actionReceiverClientInfo;
};

// An alert with a heading, buttons, a link and a list of entries; an AlertWithList document.
struct AlertWithListData {
    enum AlertType : int32_t {
        TYPE_FLOAT = 0,
        TYPE_MODAL = 1,
        TYPE_MODAL_NOTITLE = 2,
        TYPE_MODAL_NOTITLE_FLOAT = 3,
    };
    // 3 has no text of its own.
    enum AlertWithListIconType : int32_t {
        ICON_APPS_ERROR = 0,
        ICON_FONTS_ERROR = 1,
        ICON_FILES_ERROR = 2,
        ICON_APP = 4,
    };
    enum AlertTextIcon : int32_t {
        TEXT_ICON_NONE = 0,
        TEXT_ICON_WARNING = 1,
    };

    // One entry of the list.
    struct MessageDetails {
        std::string heading;
        std::string subHeading;
        std::string linkText;
        std::string context;
        std::string onActionMessage;
        AlertTextIcon iconType = TEXT_ICON_NONE;
    };

    AlertWithListData() = default;
    // The defaults, then whatever the document gives; text that is not XML keeps the defaults.
    explicit AlertWithListData(const std::string& xml);

    std::string toXmlString() const;

    // Appends a copy of the entry.
    void addMessageDetails(const MessageDetails& entry);

    // Unknown texts give TYPE_MODAL; unknown values write "modal".
    static AlertType getAlertTypeFromString(const std::string& text);
    static std::string getStringOfAlertType(AlertType type);
    // Unknown texts give ICON_APPS_ERROR; unknown values (3 included) write "AppsError".
    static AlertWithListIconType getIconTypeFromString(const std::string& text);
    static std::string getStringOfIconType(AlertWithListIconType type);
    // Anything but "none", "" included, is TEXT_ICON_WARNING.
    static AlertTextIcon getIconTextTypeFromString(const std::string& text);
    static std::string getStringOfIconTextType(AlertTextIcon type);

    AlertType type = TYPE_MODAL;
    std::string title;
    std::string heading;
    std::string subHeading;
    std::string picture;
    AlertWithListIconType iconType = ICON_APPS_ERROR;
    std::string onActionMessage;
    std::string context;
    bool sendViaMainThread = false;
    std::string okText;
    std::string cancelText;
    std::string tertiatyButtonText;
    std::string linkText;
    ActionReceiverClientInfo actionReceiverClientInfo;
    std::vector<MessageDetails> messages;
};
