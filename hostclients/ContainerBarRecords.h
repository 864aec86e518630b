#pragma once
// What the container shows outside the panel's own view: the dock badge, a pin on the panel's
// navigation tab and the header bar. Reading these, a missing element counts as the empty text.
#include <cstdint>
#include <map>
#include <string>

// A count badge; a Dock document.
struct DockData {
    DockData() = default;
    // The defaults, then the document's values; text that is not XML keeps the defaults.
    explicit DockData(const std::string& xml);

    std::string toXmlString() const;

    bool showCount = true;
    int count = 0;
};

// A pin on the panel's navigation tab; a PinData document.
struct PinData {
    enum PinType : int32_t {
        PIN_NONE = 0,
        PIN_ERROR = 1,
    };

    PinData() = default;
    // The defaults, then the document's values; text that is not XML keeps the defaults.
    explicit PinData(const std::string& xml);

    std::string toXmlString() const;

    // Anything but "error" is PIN_NONE.
    static PinType getPinTypeFromString(const std::string& text);
    static std::string getStringOfPinType(PinType type);

    PinType type = PIN_NONE;
    int index = -1;
};

// A header bar with progress, a button and free key/value data; a HeaderBar document.
struct HeaderBarData {
    HeaderBarData() = default;
    // The defaults, then the document's values; `data` takes every child of the root.
    explicit HeaderBarData(const std::string& xml);

    // The `data` entries first, in key order, then the fixed fields (not filtered against them).
    std::string toXmlString() const;

    // The value under key, or one shared empty text that lives as long as the process.
    const std::string& getData(const std::string& key) const;
    bool hasActionReceiver() const;

    std::string progress;
    bool showButton = false;
    std::string buttonText;
    int headerBarState = 0;  // 0 to 3
    std::map<std::string, std::string> data;
    bool glowIcon = false;
    int color = 0;
};
