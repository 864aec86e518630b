#include "hostclients/ContainerAlertRecords.h"

#include "hostclients/ContainerRecordsFields.h"

using namespace RecordCodec;

namespace {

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
    if (text == "modal") return SCRIM_MODAL;
    if (text == "hide_modal") return SCRIM_HIDE_MODAL;
    if (text == "hide_no_network") return SCRIM_HIDE_NO_NETWORK;
    if (text == "no_network") return SCRIM_NO_NETWORK;
    if (text == "signin") return SCRIM_SIGNIN;
    if (text == "generic") return SCRIM_GENERIC;
    if (text == "no_network_retryafter") return SCRIM_NO_NETWORK_RETRYAFTER;
    return SCRIM_NO_NETWORK;
}

std::string AlertData::getStringOfScrimType(ScrimType type) {
    switch (type) {
        case SCRIM_MODAL:
            return "modal";
        case SCRIM_HIDE_MODAL:
            return "hide_modal";
        case SCRIM_HIDE_NO_NETWORK:
            return "hide_no_network";
        case SCRIM_SIGNIN:
            return "signin";
        case SCRIM_GENERIC:
            return "generic";
        case SCRIM_NO_NETWORK_RETRYAFTER:
            return "no_network_retryafter";
        default:
            return "no_network";
    }
}

AlertData::AlertIconType AlertData::getAlertIconTypeFromString(const std::string& text) {
    return text == "warn" ? ICON_WARN : ICON_PANEL;
}

std::string AlertData::getStringOfAlertIconType(AlertIconType type) {
    return type == ICON_WARN ? "warn" : "panel";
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
    if (text == "float") return TYPE_FLOAT;
    if (text == "modal") return TYPE_MODAL;
    if (text == "modal_noTitle") return TYPE_MODAL_NOTITLE;
    if (text == "modal_noTitle_float") return TYPE_MODAL_NOTITLE_FLOAT;
    return TYPE_MODAL;
}

std::string AlertWithListData::getStringOfAlertType(AlertType type) {
    switch (type) {
        case TYPE_FLOAT:
            return "float";
        case TYPE_MODAL_NOTITLE:
            return "modal_noTitle";
        case TYPE_MODAL_NOTITLE_FLOAT:
            return "modal_noTitle_float";
        default:
            return "modal";
    }
}

AlertWithListData::AlertWithListIconType AlertWithListData::getIconTypeFromString(
    const std::string& text) {
    if (text == "AppsError") return ICON_APPS_ERROR;
    if (text == "FontsError") return ICON_FONTS_ERROR;
    if (text == "FilesError") return ICON_FILES_ERROR;
    if (text == "App") return ICON_APP;
    return ICON_APPS_ERROR;
}

std::string AlertWithListData::getStringOfIconType(AlertWithListIconType type) {
    switch (type) {
        case ICON_FONTS_ERROR:
            return "FontsError";
        case ICON_FILES_ERROR:
            return "FilesError";
        case ICON_APP:
            return "App";
        default:
            return "AppsError";
    }
}

AlertWithListData::AlertTextIcon AlertWithListData::getIconTextTypeFromString(
    const std::string& text) {
    return text == "none" ? TEXT_ICON_NONE : TEXT_ICON_WARNING;
}

std::string AlertWithListData::getStringOfIconTextType(AlertTextIcon type) {
    return type == TEXT_ICON_NONE ? "none" : "warning";
}
