#include "hostclients/ContainerNoticeRecords.h"

#include "hostclients/ContainerRecordsFields.h"

using namespace RecordCodec;

namespace {

const EnumTable<NotificationIconData::NotificationIconType>& NotificationIconTypes() {
    using N = NotificationIconData;
    static const EnumTable<N::NotificationIconType> table = {{{N::ICON_SYNC, "sync"},
                                                              {N::ICON_SYNCERROR, "syncerror"},
                                                              {N::ICON_SYNCPAUSED, "syncpaused"},
                                                              {N::ICON_OFFLINE, "offline"},
                                                              {N::ICON_NORMAL, "normal"}},
                                                             N::ICON_NORMAL,
                                                             "normal"};
    return table;
}

const EnumTable<StatusBarData::ImageType>& ImageTypes() {
    using S = StatusBarData;
    static const EnumTable<S::ImageType> table = {
        {{S::IMAGE_NONE, "none"}, {S::IMAGE_SPINNER, "spinner"}, {S::IMAGE_PAUSE, "pause"}},
        S::IMAGE_NONE,
        "none"};
    return table;
}

const EnumTable<StatusBarData::ActionType>& ActionTypes() {
    using S = StatusBarData;
    static const EnumTable<S::ActionType> table = {{{S::ACTION_NONE, "none"},
                                                    {S::ACTION_PAUSE, "pause"},
                                                    {S::ACTION_RESUME, "resume"},
                                                    {S::ACTION_TEXT, "text"}},
                                                   S::ACTION_NONE,
                                                   "none"};
    return table;
}

const EnumTable<TrayNotificationData::NotificationIconType>& TrayIconTypes() {
    using T = TrayNotificationData;
    static const EnumTable<T::NotificationIconType> table = {{{T::ICON_INFO, "info"},
                                                              {T::ICON_WARNING, "warning"},
                                                              {T::ICON_ERROR, "error"},
                                                              {T::ICON_APP, "app"}},
                                                             T::ICON_INFO,
                                                             "info"};
    return table;
}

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
    return NotificationIconTypes().fromText(text);
}

std::string NotificationIconData::getStringOfIconType(NotificationIconType type) {
    return NotificationIconTypes().toText(type);
}

StatusBarData::StatusBarData(const std::string& xml) {
    Read(xml, StatusBarFields(), *this, Missing::KeepDefault);
}

std::string StatusBarData::toXmlString() const {
    return Write("<StatusBar/>", StatusBarFields(), *this);
}

StatusBarData::ImageType StatusBarData::getImageTypeFromString(const std::string& text) {
    return ImageTypes().fromText(text);
}

StatusBarData::ActionType StatusBarData::getActionTypeFromString(const std::string& text) {
    return ActionTypes().fromText(text);
}

std::string StatusBarData::getStringOfImageType(ImageType type) {
    return ImageTypes().toText(type);
}

std::string StatusBarData::getStringOfActionType(ActionType type) {
    return ActionTypes().toText(type);
}

TrayNotificationData::TrayNotificationData(const std::string& xml) {
    Read(xml, TrayNotificationFields(), *this, Missing::KeepDefault);
}

std::string TrayNotificationData::toXmlString() const {
    return Write("<TrayNotificationData/>", TrayNotificationFields(), *this);
}

TrayNotificationData::NotificationIconType TrayNotificationData::getIconTypeFromString(
    const std::string& text) {
    return TrayIconTypes().fromText(text);
}

std::string TrayNotificationData::getStringOfIconType(NotificationIconType type) {
    return TrayIconTypes().toText(type);
}
