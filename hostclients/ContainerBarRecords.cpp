#include "hostclients/ContainerBarRecords.h"

#include "hostclients/RecordCodec.h"

using namespace RecordCodec;

namespace {

const FieldList<DockData>& DockFields() {
    static const FieldList<DockData> fields = {
        Bool("showCount", "/Dock/showCount", &DockData::showCount),
        Int("count", "/Dock/count", &DockData::count),
    };
    return fields;
}

const FieldList<PinData>& PinFields() {
    static const FieldList<PinData> fields = {
        Enum("type", "/PinData/type", &PinData::type, &PinData::getPinTypeFromString,
             &PinData::getStringOfPinType),
        Int("index", "/PinData/index", &PinData::index),
    };
    return fields;
}

// Only "0" to "3" are states; any other text reads as 0, and a value outside them is written
// as "0" so that the document always holds a state.
std::string HeaderBarStateText(const HeaderBarData& h) {
    return h.headerBarState >= 0 && h.headerBarState <= 3
               ? StringUtils::IntToNativeString(h.headerBarState)
               : std::string("0");
}

void SetHeaderBarState(HeaderBarData& h, const std::string& text) {
    if (text == "1") {
        h.headerBarState = 1;
    } else if (text == "2") {
        h.headerBarState = 2;
    } else if (text == "3") {
        h.headerBarState = 3;
    } else {
        h.headerBarState = 0;
    }
}

const FieldList<HeaderBarData>& HeaderBarFields() {
    using H = HeaderBarData;
    static const FieldList<H> fields = {
        ChildMap(&H::data),
        Text("progress", "/HeaderBar/progress", &H::progress),
        Bool("showButton", "/HeaderBar/showButton", &H::showButton),
        Text("buttonText", "/HeaderBar/buttonText", &H::buttonText),
        Bool("glowIcon", "/HeaderBar/glowIcon", &H::glowIcon),
        Int("color", "/HeaderBar/color", &H::color),
        Scalar<H>("headerBarState", "/HeaderBar/headerBarState", HeaderBarStateText,
                  SetHeaderBarState),
    };
    return fields;
}

}  // namespace

DockData::DockData(const std::string& xml) {
    Read(xml, DockFields(), *this, Missing::AsEmptyText);
}

std::string DockData::toXmlString() const {
    return Write("<Dock/>", DockFields(), *this);
}

PinData::PinData(const std::string& xml) {
    Read(xml, PinFields(), *this, Missing::AsEmptyText);
}

std::string PinData::toXmlString() const {
    return Write("<PinData/>", PinFields(), *this);
}

PinData::PinType PinData::getPinTypeFromString(const std::string& text) {
    return text == "error" ? PIN_ERROR : PIN_NONE;
}

std::string PinData::getStringOfPinType(PinType type) {
    return type == PIN_ERROR ? "error" : "none";
}

HeaderBarData::HeaderBarData(const std::string& xml) {
    Read(xml, HeaderBarFields(), *this, Missing::AsEmptyText);
}

std::string HeaderBarData::toXmlString() const {
    return Write("<HeaderBar/>", HeaderBarFields(), *this);
}

const std::string& HeaderBarData::getData(const std::string& key) const {
    static const std::string* const kEmpty = new std::string();  // never destroyed
    auto it = data.find(key);
    return it == data.end() ? *kEmpty : it->second;
}

bool HeaderBarData::hasActionReceiver() const {
    return !getData("actionMessage").empty();
}
