// The font error dialog: the container's alert with one entry per font of a family that failed
// to download or conflicts with an installed font.
#include <vector>

#include "fontspanel/FontModel.h"
#include "fontspanel/FontsAppMessageManager.h"
#include "fontspanel/FontsPanel.h"
#include "frame/Logging.h"
#include "hostclients/ContainerClient.h"
#include "utils/NativeCriticalSection.h"

namespace FontsPanel {

namespace {

const char* const kComponent = "FONTS_PANEL";

// The family's fonts as they stand now, or none when the model holds no such family. The
// update thread reads the model too, so the copy is taken under messengerLock.
std::vector<UserFontInfo> CopyFamilyFonts(FontsAppMessageManager* controller,
                                          const std::string& familyName) {
    ESKAUtils::CriticalSectionGuard guard(controller->messengerLock);
    FontsFamilyList::FamilyMap& families = FontsFamilyList::GetInstance()->fontFamilyMap;
    auto found = families.find(familyName);
    if (found == families.end()) return {};
    return found->second.fonts;
}

}  // namespace

bool handleErrorDialog(std::string familyName) {
    FP_LOG(10, kComponent, "", "Inside handleErrorDialog");
    FontsAppMessageManager* controller = FontsAppMessageManager::GetInstance();

    AlertWithListData alert;
    alert.heading = controller->locErDlgHeading;
    alert.subHeading = controller->locErDlgSubHeading;
    alert.iconType = AlertWithListData::ICON_FONTS_ERROR;

    const std::vector<UserFontInfo> fonts = CopyFamilyFonts(controller, familyName);
    for (const UserFontInfo& font : fonts) {
        const bool conflict = font.status == kFontStatusConflict;
        if (!conflict && font.status != kFontStatusDownloadFailed) continue;
        AlertWithListData::MessageDetails entry;
        entry.onActionMessage = "ErrorDialogCallBack";
        entry.linkText = controller->locErDlgMoreInfo;
        entry.iconType = AlertWithListData::TEXT_ICON_NONE;
        if (conflict) {
            entry.heading = controller->locErDlgConflictHeading + " " + font.fullName;
            entry.subHeading = controller->locErDlgConflictSubHeading;
            myReplace(entry.subHeading, "@#name@#", font.conflictingFontName);
            entry.context = "<errorType>conflict</errorType>";
        } else {
            entry.heading = controller->locErDlgSyncFailHeading + " " + font.fullName;
            entry.subHeading = controller->locErDlgSyncFailSubHeading;
            entry.context = "<errorType>downloadFailed</errorType>";
        }
        alert.addMessageDetails(entry);
    }

    alert.type = AlertWithListData::TYPE_FLOAT;
    alert.okText = controller->locErDlgDone;
    alert.onActionMessage = "ErrorDialogCallBack";
    alert.context = "<errorType>getHelp</errorType>";
    alert.linkText = "XXXX";

    if (controller->containerClient != nullptr)
        controller->containerClient->showAlertWithList(alert);
    return true;
}

}  // namespace FontsPanel
