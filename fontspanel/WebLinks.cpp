// Web links: the font library's pages and the help pages, opened by the container as sign-on
// jump URLs; the link a retry opens again; the analytics events of the clicks.
#include "fontspanel/FontsAppMessageManager.h"
#include "frame/Logging.h"
#include "hostclients/Analytics.h"
#include "hostclients/ContainerClient.h"
#include "hostclients/PrefsManagerWrapper.h"
#include "utils/XMLParser.h"

namespace {

const char* const kComponent = "FONTS_PANEL";

// Each path ends in its locale parameter with no value, because openSSOURL appends the value at
// the very end. A new path has to keep that shape.
const char* const kBrowsePath = "d/dd01e5bd12?locale=";
const char* const kManageFontsPath = "d/c584715345?locale=";
const char* const kFooterPath = "d/e835121358?locale=";
const char* const kMaskScreenLearnMorePath = "d/cc33252ec5?locale=";
const char* const kConflictHelpPath = "d/d8884052b0?locale=";
const char* const kDownloadFailedHelpPath = "d/2a48517bd2?locale=";

// The bytes an address carries as they are in any of its parts.
bool IsUnreserved(unsigned char c) {
    // Explicit ASCII ranges keep the answer independent of the C locale, and a byte from 0x80 up
    // is refused, so UTF-8 text outside ASCII gets encoded.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

// A family URL comes from font info; bytes outside this set would change the address it is
// placed in ("&", "#", blanks), so they travel percent-encoded. "%" stays: an address that is
// already encoded passes unchanged.
bool IsSafeInFamilyUrl(unsigned char c) {
    if (IsUnreserved(c)) return true;
    switch (c) {
        case ':':
        case '/':
        case '?':
        case '=':
        case '@':
        case '!':
        case '$':
        case '\'':
        case '(':
        case ')':
        case '*':
        case '+':
        case ',':
        case ';':
        case '%':
            return true;
        default:
            return false;
    }
}

// Every byte that `keep` refuses as %XX, upper-case hex.
std::string PercentEncode(const std::string& text, bool (*keep)(unsigned char)) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (char ch : text) {
        // The cast comes before the shift: where char is signed, a byte above 0x7F would be
        // negative and would index kHex out of bounds.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (keep(c)) {
            encoded.push_back(ch);
        } else {
            encoded.push_back('%');
            // High half first, then low half: "&" is 0x26, so 2 and 6 give "%26".
            encoded.push_back(kHex[c >> 4]);
            encoded.push_back(kHex[c & 0x0F]);
        }
    }
    return encoded;
}

Analytics::YRTEvent NewEvent(const char* code) {
    Analytics::YRTEvent event;
    event.eventCode = code;
    event.eventSubCode = "NULL_SUB_CODE";
    return event;
}

Analytics::YRTEvent SyncActionEvent(const char* action, const char* triggeredFrom) {
    Analytics::YRTEvent event = NewEvent("KORV_SYNC_ACTION_AND_STATE");
    event.addEventAttribute("KORV_Sync_Action", action);
    event.addEventAttribute("KORV_Action_Triggered_From", triggeredFrom);
    event.addEventAttribute("KORV_Action_Target", "Fonts");
    return event;
}

}  // namespace

// Loads at the first call and then serves the stored settings, so mAppletDIR must be set by then;
// a later change to it, or to the settings on disk, shows up only after reloadPanelSettings.
const FontsPanel::PanelSettings& FontsAppMessageManager::panelSettings() {
    if (!settings) settings = FontsPanel::LoadPanelSettings(mAppletDIR);
    return *settings;
}

void FontsAppMessageManager::reloadPanelSettings() {
    settings = FontsPanel::LoadPanelSettings(mAppletDIR);
}

std::string FontsAppMessageManager::GetRedirectedURL(PrefsManagerWrapper* prefs,
                                                     const std::string& url) {
    if (prefs == nullptr || url.empty()) return url;
    return prefs->getRedirectionUrl(url);
}

// Worked out again for every link, so a redirection that changes between clicks takes effect. The
// callers join paths to it without a separator, so the root has to end in "/".
std::string FontsAppMessageManager::libraryRoot() {
    return GetRedirectedURL(prefsManager, panelSettings().fontLibrarySiteRoot);
}

// Returns " " for an empty address, "false" when the proxy wants credentials and "true" for every
// other result, including other error codes and the -1 used when there is no container client.
// "true" is therefore no proof that a page opened; the result code is only logged.
std::string FontsAppMessageManager::GetJumpURL(const std::string& address) {
    FP_LOG(20, kComponent, "", "Jump URL being created");
    if (address.empty()) return " ";

    ORVJumpUrlData data;
    data.clientId = "Glyphora2";
    data.redirectURI = address;
    data.scope = "solvane,sao.glyphora,openid";
    data.responseType = "code";
    data.proxyUserName = proxyUserName;
    data.proxyPassword = proxyPassword;
    data.errorHandlingEnabled = "TRUE";
    // The record carries the proxy password; the container client sends it unlogged.
    const int result = containerClient != nullptr ? containerClient->openORVJumpUrl(data) : -1;
    FP_LOG(30, kComponent, "", "openORVJumpUrl returned with error code : %d", result);

    // Both codes bring up the proxy dialog. The remembered click stays, so
    // handleNetworkIssuePrevButtonClick can open the same link afterwards.
    if (result == 190 || result == 191) {
        FP_LOG(30, kComponent, "", "Proxy Credentials Required");
        if (containerClient != nullptr) containerClient->ShowProxyDialog();
        return "false";
    }
    // Only a successful opening forgets the click. This also clears the stored family URL and help
    // address, so nothing may rely on those members after this call.
    if (result == 0) {
        FP_LOG(10, kComponent, "", "URL Opened successfully");
        resetLastURLClickedState();
    }
    return "true";
}

// Appends to the caller's string, so the address must end in "locale=" and must be passed here
// only once. A locale "en_US" goes in unchanged, while "en&x=1" becomes "en%26x%3D1" and stays one
// value.
void FontsAppMessageManager::openSSOURL(std::string& address) {
    // The locale is the host's reply, taken as it came; as the last query value it must not
    // add parameters or a fragment to the address ("&", "#"), so only unreserved bytes stay.
    address += PercentEncode(appletLocale, IsUnreserved);
    GetJumpURL(address);
}

std::string FontsAppMessageManager::handleBrowseGlyphoraClick() {
    // Recorded before the opening, because success clears it inside GetJumpURL. Set afterwards, it
    // would mark a link that has already opened as one still to be retried.
    lastURLClickedState = kLastClickBrowseGlyphora;
    std::string address = libraryRoot() + kBrowsePath;
    openSSOURL(address);
    Analytics::YRTEvent event = NewEvent("KORV_FONTS_BROWSE_ON_XJ");
    // The caller gets the reply to the analytics message, not the outcome of the opening; the
    // event is sent even when the page did not open.
    return sendAnalytics(event);
}

std::string FontsAppMessageManager::handleGetMoreFontsClick() {
    // Opens the same page as handleBrowseGlyphoraClick, but has a state of its own so that a
    // replay sends this event and not the browse one.
    lastURLClickedState = kLastClickGetMoreFonts;
    std::string address = libraryRoot() + kBrowsePath;
    openSSOURL(address);
    Analytics::YRTEvent event = NewEvent("KORV_FONTS_GET_MORE");
    return sendAnalytics(event);
}

std::string FontsAppMessageManager::handleManageFontsClick() {
    lastURLClickedState = kLastClickManageFonts;
    std::string address = libraryRoot() + kManageFontsPath;
    openSSOURL(address);
    Analytics::YRTEvent event = NewEvent("KORV_FONTS_MANAGE");
    return sendAnalytics(event);
}

std::string FontsAppMessageManager::handleFooterLinkClick() {
    lastURLClickedState = kLastClickFooterLink;
    std::string address = libraryRoot() + kFooterPath;
    openSSOURL(address);
    // A fixed answer, whatever the opening gave; this link sends no analytics event.
    return "Success";
}

void FontsAppMessageManager::openURLOnFontFamilyClick(const std::string& familyUrl) {
    FP_LOG(10, kComponent, "", "Opening Font Family Url");
    // Kept raw: a replay encodes it again, once.
    const std::string url = familyUrl;
    // On a replay familyUrl refers to this very member, so the code works from the local copy. A
    // family URL "/f?a=1&b=2" yields "i?url=/f?a=1%26b=2&locale=": its own "&" is encoded, and the
    // one before the locale stays a separator.
    lastClickedFontFamilyURL = url;
    lastURLClickedState = kLastClickFontFamily;
    std::string address =
        libraryRoot() + "i?url=" + PercentEncode(url, IsSafeInFamilyUrl) + "&locale=";
    openSSOURL(address);
}

// Records no click, so the replay in handleNetworkIssuePrevButtonClick has no case for this link.
void FontsAppMessageManager::handleLearnMoreClickOnMaskScreen() {
    std::string address = libraryRoot() + kMaskScreenLearnMorePath;
    openSSOURL(address);
}

ProcessMessageOutput FontsAppMessageManager::ErrorDialogCallBack(const std::string& xmlData) {
    FP_LOG(20, kComponent, "", "Inside ErrorDialogCallBack");
    // Stays empty when the XML does not parse, which leads to the support page below, as an
    // unknown error type does.
    std::string errorType;
    {
        ESKAUtils::XMLParser parser;
        if (parser.initWithXMLString(xmlData))
            parser.stringValueForXQuery("//errorType", errorType);
    }
    const char* path = nullptr;
    if (errorType == "conflict")
        path = kConflictHelpPath;
    else if (errorType == "downloadFailed")
        path = kDownloadFailedHelpPath;

    if (path != nullptr) {
        std::string address = libraryRoot() + path;
        // Stored before openSSOURL adds the locale to the local address.
        lastSSOURL = address;
        lastURLClickedState = kLastClickSSOURL;
        openSSOURL(address);
    } else {
        // The support page goes straight to GetJumpURL, with no redirection, no locale and no
        // remembered click.
        GetJumpURL(panelSettings().customerSupportPageUrl);
    }
    return ProcessMessageOutput("Success");
}

// One button with two meanings: in the StartSync state it turns syncing on and opens no page, in
// any other state it opens the library.
void FontsAppMessageManager::handleBrowseGlyphoraButtonClick() {
    if (panelState.load() == StartSync) {
        FP_LOG(30, kComponent, "", "Start Syncing Clicked");
        SyncOn();
        Analytics::YRTEvent event = SyncActionEvent("TurnON", "Fonts");
        sendAnalytics(event);
        return;
    }
    handleBrowseGlyphoraClick();
}

// Replays through the ordinary click handlers, so the click is recorded again and can be retried
// until it opens. Handlers that send an analytics event send it again with each replay. After a
// success the state is kLastClickNone and the button does nothing.
void FontsAppMessageManager::handleNetworkIssuePrevButtonClick() {
    FP_LOG(30, kComponent, "", "Retrying after Network Issue");
    switch (lastURLClickedState) {
        case kLastClickBrowseGlyphora:
            handleBrowseGlyphoraClick();
            break;
        case kLastClickGetMoreFonts:
            handleGetMoreFontsClick();
            break;
        case kLastClickManageFonts:
            handleManageFontsClick();
            break;
        case kLastClickFontFamily:
            openURLOnFontFamilyClick(lastClickedFontFamilyURL);
            break;
        case kLastClickSSOURL: {
            // The member keeps the address without the locale, so each replay appends it once.
            std::string address = lastSSOURL;
            openSSOURL(address);
            break;
        }
        case kLastClickFooterLink:
            handleFooterLinkClick();
            break;
        case kLastClickNone:
            break;
    }
}

void FontsAppMessageManager::resetLastURLClickedState() {
    FP_LOG(10, kComponent, "", "Inside resetLastURLClickedState");
    lastURLClickedState = kLastClickNone;
    lastClickedFontFamilyURL.clear();
    lastSSOURL.clear();
}

// Only reports the retry of this font to analytics; the return value is the reply to that message.
std::string FontsAppMessageManager::handleRetryClick(const std::string& fontId) {
    Analytics::YRTEvent event = NewEvent("KORV_FONTS_RETRY");
    event.addEventAttribute("Product_ID", fontId.c_str());
    return sendAnalytics(event);
}

std::string FontsAppMessageManager::sendAnalytics(Analytics::YRTEvent& event) {
    std::string xml;
    event.toXMLString(xml);
    return sendSyncMessageToACE("korv.analytics.yrt.sendEvent", xml);
}

std::string FontsAppMessageManager::sendSyncMessageToACE(const std::string& message,
                                                         const std::string& xmlData) {
    return sendSyncMessageToApplet("Analytics_CoreExt", "1.0", message, xmlData);
}

// Differs from the event in handleBrowseGlyphoraButtonClick only in its source, "Preferences"
// instead of "Fonts".
void FontsAppMessageManager::sendSyncOnAnalyticsEvent() {
    Analytics::YRTEvent event = SyncActionEvent("TurnON", "Preferences");
    sendAnalytics(event);
}

void FontsAppMessageManager::sendSyncOffAnalyticsEvent() {
    Analytics::YRTEvent event = SyncActionEvent("TurnOFF", "Preferences");
    sendAnalytics(event);
}
