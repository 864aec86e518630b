#include "hostclients/ContainerBarRecords.h"

#include "hostclients/RecordCodec.h"

using namespace RecordCodec;

namespace {

const EnumTable<PinData::PinType>& PinTypes() {
    static const EnumTable<PinData::PinType> table = {
        {{PinData::PIN_NONE, "none"}, {PinData::PIN_ERROR, "error"}}, PinData::PIN_NONE, "none"};
    return table;
}

// Only "0" to "3" are states; any other text reads as 0, and a value outside them is written as
// "0" so that the document always holds a state.
const EnumTable<int>& HeaderBarStates() {
    static const EnumTable<int> table = {{{0, "0"}, {1, "1"}, {2, "2"}, {3, "3"}}, 0, "0"};
    return table;
}

std::string HeaderBarStateText(int state) {
    return HeaderBarStates().toText(state);
}
int HeaderBarStateFromText(const std::string& text) {
    return HeaderBarStates().fromText(text);
}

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

const FieldList<HeaderBarData>& HeaderBarFields() {
    using H = HeaderBarData;
    static const FieldList<H> fields = {
        ChildMap(&H::data),
        Text("progress", "/HeaderBar/progress", &H::progress),
        Bool("showButton", "/HeaderBar/showButton", &H::showButton),
        Text("buttonText", "/HeaderBar/buttonText", &H::buttonText),
        Bool("glowIcon", "/HeaderBar/glowIcon", &H::glowIcon),
        Int("color", "/HeaderBar/color", &H::color),
        Enum("headerBarState", "/HeaderBar/headerBarState", &H::headerBarState,
             &HeaderBarStateFromText, &HeaderBarStateText),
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
    return PinTypes().fromText(text);
}

std::string PinData::getStringOfPinType(PinType type) {
    return PinTypes().toText(type);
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
