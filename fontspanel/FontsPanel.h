#pragma once
// The FontsPanel free functions: they keep no state and reach the controller through
// FontsAppMessageManager::GetInstance().
#include <string>

#include "fontspanel/FontsPanelTypes.h"

namespace FontsPanel {

// Reads font info into FontsFamilyList; returns one of FontsParseResult (never kParseNone).
// The caller holds the controller's messengerLock.
int parseFontsFamily(const std::string& xml, FontsMessageType type);
// Empties the font model (sign-out); takes messengerLock.
void removeFontsInfoOnSignOut();

// One synchronous "LocalizeData" request; "Undefined" whenever the host gives no text.
std::string getLocalizedData(const std::string& textKey);
// One synchronous "GetLocaleForApplet" request; "en_US" for an empty reply.
std::string getLocaleForApplet();

// Replaces every occurrence of `from`, scanning on after each inserted `to`. An empty `from`
// leaves the text unchanged.
void myReplace(std::string& text, const std::string& from, const std::string& to);

// Has no effect: neither a message nor a member changes.
void setPinStatus(bool showError);

// Shows the container's font error dialog for the family: one entry per font that failed to
// download or conflicts with an installed font. A family the model does not hold gets a
// dialog without entries. True.
bool handleErrorDialog(std::string familyName);

}  // namespace FontsPanel
