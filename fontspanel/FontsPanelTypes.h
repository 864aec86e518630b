#pragma once
// Small value types of the Fonts panel, shared by the controller and the FontsPanel functions.
#include <cstdint>

// The panel's states; the numbers appear in log lines.
enum FontsPanelState : int32_t {
    Waiting = 0,
    Welcome = 1,
    Synced = 2,
    SyncOff = 3,
    StartSync = 4,
};

// Which of the sync engine's two font-info messages a text came from.
enum FontsMessageType : int32_t {
    kFontsInfoPush = 0,
    kFontsInfoResponse = 1,
};

// Results of reading font info, kept in lastParseResult.
enum FontsParseResult : int32_t {
    kParseNothing = 0,
    kParseConflict = 1,
    kParseDownloadFailed = 2,
    kParseOk = 3,
    kParseNone = 4,
};

// The last link whose opening a retry may replay.
enum LastUrlKind : int32_t {
    kLastClickBrowseGlyphora = 0,
    kLastClickGetMoreFonts = 1,
    kLastClickManageFonts = 2,
    kLastClickFontFamily = 3,
    kLastClickSSOURL = 4,
    kLastClickFooterLink = 6,
    kLastClickNone = 8,
};
