#include "hostclients/ContainerNoticeRecords.h"

#include "hostclients/ContainerRecordsFields.h"

using namespace RecordCodec;

namespace {

const FieldList<NotificationIconData>& NotificationIconFields() {
    using N = NotificationIconData;
    static const FieldList<N> fields = {
        Enum("iconType", "/NotificationIconData/iconType", &N::iconType, &N::getIconTypeFromString,
             &N::getStringOfIconType),
        Bool("showCount", "/NotificationIconData/showCount", &N::showCount),
        Int("count", "/NotificationIconData/count", &N::count),
    };
    return fields;
}

const FieldList<StatusBarData>& StatusBarFields() {
    using S = StatusBarData;
    static const FieldList<S> fields = {
        Text("message", "/StatusBar/message", &S::message),
        Text("progress", "/StatusBar/progress", &S::progress),
        Text("actionText", "/StatusBar/actionText", &S::actionText),
        Enum("imageType", "/StatusBar/imageType", &S::imageType, &S::getImageTypeFromString,
             &S::getStringOfImageType),
        Enum("actionType", "/StatusBar/actionType", &S::actionType, &S::getActionTypeFromString,
             &S::getStringOfActionType),
        Text("onActionMessage", "/StatusBar/onActionMessage", &S::onActionMessage),
        Text("context", "/StatusBar/context", &S::context),
        ActionReceiverField(&S::actionReceiverClientInfo),
    };
    return fields;
}

const FieldList<TrayNotificationData>& TrayNotificationFields() {
    using T = TrayNotificationData;
    static const FieldList<T> fields = {
        Enum("iconType", "/TrayNotificationData/iconType", &T::iconType, &T::getIconTypeFromString,
             &T::getStringOfIconType),
        Text("title", "/TrayNotificationData/title", &T::title),
        Text("message", "/TrayNotificationData/message", &T::message),
        Text("onActionMessage", "/TrayNotificationData/onActionMessage", &T::onActionMessage),
        Text("context", "/TrayNotificationData/context", &T::context),
        Bool("contextHasLocalizationInfo", "/TrayNotificationData/contextHasLocalizationInfo",
             &T::contextHasLocalizationInfo),
        ActionReceiverField(&T::actionReceiverClientInfo),
    };
    return fields;
}

}  // namespace

NotificationIconData::NotificationIconData(const std::string& xml) {
    Read(xml, NotificationIconFields(), *this, Missing::KeepDefault);
}

std::string NotificationIconData::toXmlString() const {
    return Write("<NotificationIconData/>", NotificationIconFields(), *this);
}

NotificationIconData::NotificationIconType NotificationIconData::getIconTypeFromString(
    const std::string& text) {
    if (text == "sync") return ICON_SYNC;
    if (text == "syncerror") return ICON_SYNCERROR;
    if (text == "syncpaused") return ICON_SYNCPAUSED;
    if (text == "offline") return ICON_OFFLINE;
    return ICON_NORMAL;
}

std::string NotificationIconData::getStringOfIconType(NotificationIconType type) {
    switch (type) {
        case ICON_SYNC:
            return "sync";
        case ICON_SYNCERROR:
            return "syncerror";
        case ICON_SYNCPAUSED:
            return "syncpaused";
        case ICON_OFFLINE:
            return "offline";
        default:
            return "normal";
    }
}

StatusBarData::StatusBarData(const std::string& xml) {
    Read(xml, StatusBarFields(), *this, Missing::KeepDefault);
}

std::string StatusBarData::toXmlString() const {
    return Write("<StatusBar/>", StatusBarFields(), *this);
}

StatusBarData::ImageType StatusBarData::getImageTypeFromString(const std::string& text) {
    if (text == "spinner") return IMAGE_SPINNER;
    if (text == "pause") return IMAGE_PAUSE;
    return IMAGE_NONE;
}

StatusBarData::ActionType StatusBarData::getActionTypeFromString(const std::string& text) {
    if (text == "pause") return ACTION_PAUSE;
    if (text == "resume") return ACTION_RESUME;
    if (text == "text") return ACTION_TEXT;
    return ACTION_NONE;
}

std::string StatusBarData::getStringOfImageType(ImageType type) {
    switch (type) {
        case IMAGE_SPINNER:
            return "spinner";
        case IMAGE_PAUSE:
            return "pause";
        default:
            return "none";
    }
}

std::string StatusBarData::getStringOfActionType(ActionType type) {
    switch (type) {
        case ACTION_PAUSE:
            return "pause";
        case ACTION_RESUME:
            return "resume";
        case ACTION_TEXT:
            return "text";
        default:
            return "none";
    }
}

TrayNotificationData::TrayNotificationData(const std::string& xml) {
    Read(xml, TrayNotificationFields(), *this, Missing::KeepDefault);
}

std::string TrayNotificationData::toXmlString() const {
    return Write("<TrayNotificationData/>", TrayNotificationFields(), *this);
}

TrayNotificationData::NotificationIconType TrayNotificationData::getIconTypeFromString(
    const std::string& text) {
    if (text == "error") return ICON_ERROR;
    if (text == "warning") return ICON_WARNING;
    if (text == "app") return ICON_APP;
    return ICON_INFO;
}

std::string TrayNotificationData::getStringOfIconType(NotificationIconType type) {
    switch (type) {
        case ICON_WARNING:
            return "warning";
        case ICON_ERROR:
            return "error";
        case ICON_APP:
            return "app";
        default:
            return "info";
    }
}
