#include "hostclients/ContainerAlertRecords.h"

#include "hostclients/ContainerRecordsFields.h"

using namespace RecordCodec;

namespace {

const EnumTable<AlertData::ScrimType>& ScrimTypes() {
    using A = AlertData;
    static const EnumTable<A::ScrimType> table = {
        {{A::SCRIM_MODAL, "modal"},
         {A::SCRIM_HIDE_MODAL, "hide_modal"},
         {A::SCRIM_HIDE_NO_NETWORK, "hide_no_network"},
         {A::SCRIM_NO_NETWORK, "no_network"},
         {A::SCRIM_SIGNIN, "signin"},
         {A::SCRIM_GENERIC, "generic"},
         {A::SCRIM_NO_NETWORK_RETRYAFTER, "no_network_retryafter"}},
        A::SCRIM_NO_NETWORK,
        "no_network"};
    return table;
}

const EnumTable<AlertData::AlertIconType>& AlertIconTypes() {
    using A = AlertData;
    static const EnumTable<A::AlertIconType> table = {
        {{A::ICON_WARN, "warn"}, {A::ICON_PANEL, "panel"}}, A::ICON_PANEL, "panel"};
    return table;
}

const EnumTable<AlertWithListData::AlertType>& AlertTypes() {
    using A = AlertWithListData;
    static const EnumTable<A::AlertType> table = {
        {{A::TYPE_FLOAT, "float"},
         {A::TYPE_MODAL, "modal"},
         {A::TYPE_MODAL_NOTITLE, "modal_noTitle"},
         {A::TYPE_MODAL_NOTITLE_FLOAT, "modal_noTitle_float"}},
        A::TYPE_MODAL,
        "modal"};
    return table;
}

// 3 has no text of its own.
const EnumTable<AlertWithListData::AlertWithListIconType>& ListIconTypes() {
    using A = AlertWithListData;
    static const EnumTable<A::AlertWithListIconType> table = {{{A::ICON_APPS_ERROR, "AppsError"},
                                                               {A::ICON_FONTS_ERROR, "FontsError"},
                                                               {A::ICON_FILES_ERROR, "FilesError"},
                                                               {A::ICON_APP, "App"}},
                                                              A::ICON_APPS_ERROR,
                                                              "AppsError"};
    return table;
}

// Anything but "none", the empty text included, reads as a warning.
const EnumTable<AlertWithListData::AlertTextIcon>& TextIcons() {
    using A = AlertWithListData;
    static const EnumTable<A::AlertTextIcon> table = {
        {{A::TEXT_ICON_NONE, "none"}, {A::TEXT_ICON_WARNING, "warning"}},
        A::TEXT_ICON_WARNING,
        "warning"};
    return table;
}

const FieldList<AlertData>& AlertFields() {
    using A = AlertData;
    static const FieldList<A> fields = {
        Bool("showIcon", "/AlertData/showIcon", &A::showIcon),
        Enum("iconType", "/AlertData/iconType", &A::iconType, &A::getAlertIconTypeFromString,
             &A::getStringOfAlertIconType),
        Text("titleText", "/AlertData/titleText", &A::titleText),
        Text("alertText", "/AlertData/alertText", &A::alertText),
        Bool("isModal", "/AlertData/isModal", &A::isModal),
        Text("onActionMessage", "/AlertData/onActionMessage", &A::onActionMessage),
        Text("context", "/AlertData/context", &A::context),
        Text("okText", "/AlertData/okText", &A::okText),
        Text("cancelText", "/AlertData/cancelText", &A::cancelText),
        Enum("visibilityState", "/AlertData/visibilityState", &A::visibilityState,
             &A::getScrimTypeFromString, &A::getStringOfScrimType),
        ActionReceiverField(&A::actionReceiverClientInfo),
    };
    return fields;
}

const FieldList<AlertWithListData>& AlertWithListFields() {
    using A = AlertWithListData;
    using M = AlertWithListData::MessageDetails;
    // List entries are read by child name, so their queries are not used.
    static const FieldList<M> entryFields = {
        Text("heading", "", &M::heading),
        Text("subHeading", "", &M::subHeading),
        Text("linkText", "", &M::linkText),
        Enum("iconType", "", &M::iconType, &A::getIconTextTypeFromString,
             &A::getStringOfIconTextType),
        Text("context", "", &M::context),
        Text("onActionMessage", "", &M::onActionMessage),
    };
    static const FieldList<A> fields = {
        Enum("type", "/AlertWithList/type", &A::type, &A::getAlertTypeFromString,
             &A::getStringOfAlertType),
        Text("title", "/AlertWithList/title", &A::title),
        Text("heading", "/AlertWithList/heading", &A::heading),
        Text("subHeading", "/AlertWithList/subHeading", &A::subHeading),
        Text("picture", "/AlertWithList/picture", &A::picture),
        Text("linkText", "/AlertWithList/linkText", &A::linkText),
        Enum("iconType", "/AlertWithList/iconType", &A::iconType, &A::getIconTypeFromString,
             &A::getStringOfIconType),
        Text("onActionMessage", "/AlertWithList/onActionMessage", &A::onActionMessage),
        Bool("sendViaMainThread", "/AlertWithList/sendViaMainThread", &A::sendViaMainThread),
        Text("context", "/AlertWithList/context", &A::context),
        ActionReceiverField(&A::actionReceiverClientInfo),
        Text("okText", "/AlertWithList/okText", &A::okText),
        Text("cancelText", "/AlertWithList/cancelText", &A::cancelText),
        Text("tertiatyButtonText", "/AlertWithList/tertiatyButtonText", &A::tertiatyButtonText),
        VectorList("messages", "message", "/AlertWithList/messages/message", &A::messages,
                   entryFields),
    };
    return fields;
}

}  // namespace

AlertData::AlertData(const std::string& xml) {
    Read(xml, AlertFields(), *this, Missing::KeepDefault);
}

std::string AlertData::toXmlString() const {
    return Write("<AlertData/>", AlertFields(), *this);
}

AlertData::ScrimType AlertData::getScrimTypeFromString(const std::string& text) {
    return ScrimTypes().fromText(text);
}

std::string AlertData::getStringOfScrimType(ScrimType type) {
    return ScrimTypes().toText(type);
}

AlertData::AlertIconType AlertData::getAlertIconTypeFromString(const std::string& text) {
    return AlertIconTypes().fromText(text);
}

std::string AlertData::getStringOfAlertIconType(AlertIconType type) {
    return AlertIconTypes().toText(type);
}

AlertWithListData::AlertWithListData(const std::string& xml) {
    Read(xml, AlertWithListFields(), *this, Missing::KeepDefault);
}

std::string AlertWithListData::toXmlString() const {
    return Write("<AlertWithList/>", AlertWithListFields(), *this);
}

void AlertWithListData::addMessageDetails(const MessageDetails& entry) {
    messages.push_back(entry);
}

AlertWithListData::AlertType AlertWithListData::getAlertTypeFromString(const std::string& text) {
    return AlertTypes().fromText(text);
}

std::string AlertWithListData::getStringOfAlertType(AlertType type) {
    return AlertTypes().toText(type);
}

AlertWithListData::AlertWithListIconType AlertWithListData::getIconTypeFromString(
    const std::string& text) {
    return ListIconTypes().fromText(text);
}

std::string AlertWithListData::getStringOfIconType(AlertWithListIconType type) {
    return ListIconTypes().toText(type);
}

AlertWithListData::AlertTextIcon AlertWithListData::getIconTextTypeFromString(
    const std::string& text) {
    return TextIcons().fromText(text);
}

std::string AlertWithListData::getStringOfIconTextType(AlertTextIcon type) {
    return TextIcons().toText(type);
}
