// The font model: fonts, families and the process-wide list of families.
#include "fontspanel/FontModel.h"

#include <algorithm>

#include "frame/Logging.h"

const char* const kFontStatusActivated = "activated";
const char* const kFontStatusDeactivated = "deactivated";
const char* const kFontStatusDownloading = "downloading";
const char* const kFontStatusDownloadFailed = "downloadFailed";
const char* const kFontStatusConflict = "conflict";

namespace {
const char* const kComponent = "FONTS_PANEL";

unsigned char FoldAscii(unsigned char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}
}  // namespace

// ---- UserFontInfo ----

UserFontInfo::UserFontInfo() : status(kFontStatusDeactivated) {}

std::string UserFontInfo::getfontID(UserFontInfo* font) {
    return font != nullptr ? font->fontID : std::string("INVALID");
}

void UserFontInfo::setFontID(UserFontInfo* font, std::string id) {
    if (font != nullptr) font->fontID = std::move(id);
}

void UserFontInfo::setFontStatus(UserFontInfo* font, std::string& newStatus) {
    if (font != nullptr) font->status = newStatus;
}

void UserFontInfo::getFontStatus(UserFontInfo* font, std::string& out) {
    if (font != nullptr) out = font->status;
}

// ---- FontFamily ----

FontFamily::FontFamily() = default;

bool FontFamily::fontWithIDExists(std::string id, int& index) {
    settle();
    const int i = firstWithID(id);
    if (i < 0) return false;
    index = i;
    return true;
}

bool FontFamily::isFontDownloadInProgress(std::string id, int& index) {
    settle();
    const int i = firstDownloadingWithID(id);
    if (i < 0) return false;
    index = i;
    return true;
}

void FontFamily::managedownloadingFontsCount(UserFontInfo font) {
    settle();
    adjustDownloadingCount(font, firstDownloadingWithID(font.fontID) >= 0);
}

void FontFamily::addFontToFontFamily(UserFontInfo font) {
    settle();
    addScanning(font);
}

bool FontFamily::removeFontFromFontFamily(std::string id, int index, bool adjustCount) {
    settle();
    return removeScanning(id, index, adjustCount);
}

void FontFamily::revaluateFontFamilyStatus(UserFontInfo font) {
    settle();
    revaluate(font, fonts.size() - deactivatedByScan());
}

void FontFamily::addFont(const UserFontInfo& font) {
    if (batching_)
        addIndexed(font);
    else
        addScanning(font);
}

bool FontFamily::removeFont(const std::string& id, int index, bool adjustCount) {
    return batching_ ? removeIndexed(id, index, adjustCount)
                     : removeScanning(id, index, adjustCount);
}

// ---- FontFamily: the rules by scanning ----

int FontFamily::firstWithID(const std::string& id) const {
    for (std::size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i].fontID == id) return static_cast<int>(i);
    return -1;
}

int FontFamily::firstDownloadingWithID(const std::string& id) const {
    for (std::size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i].fontID == id && fonts[i].status == kFontStatusDownloading)
            return static_cast<int>(i);
    return -1;
}

std::size_t FontFamily::deactivatedByScan() const {
    std::size_t n = 0;
    for (const UserFontInfo& font : fonts)
        if (font.status == kFontStatusDeactivated) ++n;
    return n;
}

void FontFamily::addScanning(const UserFontInfo& font) {
    adjustDownloadingCount(font, firstDownloadingWithID(font.fontID) >= 0);
    const int existing = firstWithID(font.fontID);
    if (existing >= 0) removeScanning(font.fontID, existing, false);
    fonts.push_back(font);
    revaluate(font, fonts.size() - deactivatedByScan());
    FP_LOG(30, kComponent, "", "Updated Font %s from family %s with status %s",
           font.fullName.c_str(), familyName.c_str(), font.status.c_str());
}

bool FontFamily::removeScanning(const std::string& id, int index, bool adjustCount) {
    if (index == -1) {
        index = firstWithID(id);
        if (index < 0) return true;
    }
    // Not a position in `fonts`: nothing to remove.
    if (index < 0 || static_cast<std::size_t>(index) >= fonts.size()) return true;
    if (adjustCount && firstDownloadingWithID(id) >= 0) --downloadingFontsCount;
    fonts.erase(fonts.begin() + index);
    unSynchedFontids.erase(id);
    FP_LOG(30, kComponent, "", "Removing Font %s from family %s", id.c_str(), familyName.c_str());
    return true;
}

// ---- FontFamily: the batch ----

void FontFamily::beginBatch() {
    batching_ = true;
}

void FontFamily::endBatch() {
    settle();
    batching_ = false;
}

void FontFamily::ensureIndex() {
    if (indexValid_) return;
    // No dead slots exist without an index, so every font counts.
    index_.clear();
    index_.reserve(fonts.size());
    dead_.assign(fonts.size(), 0);
    deadCount_ = 0;
    deactivatedCount_ = 0;
    hasDuplicates_ = false;
    for (std::size_t i = 0; i < fonts.size(); ++i) {
        if (!index_.emplace(fonts[i].fontID, i).second) hasDuplicates_ = true;
        if (fonts[i].status == kFontStatusDeactivated) ++deactivatedCount_;
    }
    indexValid_ = true;
}

void FontFamily::dropIndex() {
    std::unordered_map<std::string, std::size_t>().swap(index_);
    std::vector<char>().swap(dead_);
    deadCount_ = 0;
    deactivatedCount_ = 0;
    hasDuplicates_ = false;
    indexValid_ = false;
}

// Drops the dead slots and the index: `fonts` holds exactly the family's fonts again.
void FontFamily::settle() {
    if (!indexValid_) return;
    if (deadCount_ > 0) {
        std::size_t write = 0;
        for (std::size_t read = 0; read < fonts.size(); ++read) {
            if (dead_[read]) continue;
            if (write != read) fonts[write] = std::move(fonts[read]);
            ++write;
        }
        fonts.resize(write);
    }
    dropIndex();
}

int FontFamily::indexedFind(const std::string& id) {
    ensureIndex();
    if (hasDuplicates_) {
        for (std::size_t i = 0; i < fonts.size(); ++i)
            if (!dead_[i] && fonts[i].fontID == id) return static_cast<int>(i);
        return -1;
    }
    auto it = index_.find(id);
    return it == index_.end() ? -1 : static_cast<int>(it->second);
}

int FontFamily::indexedFindDownloading(const std::string& id) {
    ensureIndex();
    if (hasDuplicates_) {
        for (std::size_t i = 0; i < fonts.size(); ++i)
            if (!dead_[i] && fonts[i].fontID == id && fonts[i].status == kFontStatusDownloading)
                return static_cast<int>(i);
        return -1;
    }
    const int i = indexedFind(id);
    return (i >= 0 && fonts[static_cast<std::size_t>(i)].status == kFontStatusDownloading) ? i : -1;
}

void FontFamily::addIndexed(const UserFontInfo& font) {
    adjustDownloadingCount(font, indexedFindDownloading(font.fontID) >= 0);
    const int existing = indexedFind(font.fontID);
    if (existing >= 0) removeIndexed(font.fontID, existing, false);
    fonts.push_back(font);
    dead_.push_back(0);
    // Taken only when `fonts` held this id twice; the earlier copy stays the one found.
    index_.emplace(font.fontID, fonts.size() - 1);
    if (font.status == kFontStatusDeactivated) ++deactivatedCount_;
    revaluate(font, liveFontCount() - deactivatedCount_);
    FP_LOG(30, kComponent, "", "Updated Font %s from family %s with status %s",
           font.fullName.c_str(), familyName.c_str(), font.status.c_str());
}

bool FontFamily::removeIndexed(const std::string& id, int index, bool adjustCount) {
    ensureIndex();
    if (index == -1) {
        index = indexedFind(id);
        if (index < 0) return true;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= fonts.size() ||
        dead_[static_cast<std::size_t>(index)])
        return true;
    if (adjustCount && indexedFindDownloading(id) >= 0) --downloadingFontsCount;

    const std::size_t slot = static_cast<std::size_t>(index);
    const std::string& slotID = fonts[slot].fontID;
    auto it = index_.find(slotID);
    if (it != index_.end() && it->second == slot) index_.erase(it);
    if (fonts[slot].status == kFontStatusDeactivated) --deactivatedCount_;
    dead_[slot] = 1;
    ++deadCount_;
    if (hasDuplicates_) {
        // A later copy of the same id becomes the one found.
        for (std::size_t i = slot + 1; i < fonts.size(); ++i)
            if (!dead_[i] && fonts[i].fontID == slotID) {
                index_.emplace(slotID, i);
                break;
            }
    }
    unSynchedFontids.erase(id);
    FP_LOG(30, kComponent, "", "Removing Font %s from family %s", id.c_str(), familyName.c_str());
    return true;
}

// ---- FontFamily: counts and status ----

void FontFamily::adjustDownloadingCount(const UserFontInfo& font, bool storedDownloading) {
    const bool downloading = font.status == kFontStatusDownloading;
    if (!downloading && storedDownloading) --downloadingFontsCount;
    if (downloading && !storedDownloading) ++downloadingFontsCount;
}

void FontFamily::revaluate(const UserFontInfo& font, std::size_t notDeactivated) {
    if (font.status == kFontStatusConflict) {
        FP_LOG(50, kComponent, "revaluateFontFamilyStatus",
               "The Font conflicts with another already present on User's Machine");
        status = kFamilyError;
        unSynchedFontids[font.fontID] = kFontStatusConflict;
    } else if (font.status == kFontStatusDownloadFailed) {
        FP_LOG(50, kComponent, "revaluateFontFamilyStatus",
               "The Font syncing failed due to download error");
        status = kFamilyError;
        unSynchedFontids[font.fontID] = kFontStatusDownloadFailed;
    } else {
        status = unSynchedFontids.empty() ? kFamilySynced : kFamilyError;
    }
    if (downloadingFontsCount > 0) status = kFamilySyncing;
    syncedOneFont =
        static_cast<long long>(downloadingFontsCount) != static_cast<long long>(notDeactivated);
}

void FontFamily::setFontFamilyStatus(fontFamilyStatus newStatus) {
    status = newStatus;
}

void FontFamily::addunSynchedFontids(std::string id, std::string reason) {
    unSynchedFontids[id] = std::move(reason);
}

void FontFamily::removeUnSynchedFontids(std::string id) {
    unSynchedFontids.erase(id);
}

// ---- Names ----

bool InsenstiveCompare::operator()(const std::string& a, const std::string& b) const {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char ca = FoldAscii(static_cast<unsigned char>(a[i]));
        const unsigned char cb = FoldAscii(static_cast<unsigned char>(b[i]));
        if (ca != cb) return ca < cb;
    }
    return a.size() < b.size();
}

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAscii(static_cast<unsigned char>(a[i])) !=
            FoldAscii(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// ---- FontsFamilyList ----

std::atomic<FontsFamilyList*> FontsFamilyList::_instance{nullptr};
std::mutex FontsFamilyList::instanceMutex;

FontsFamilyList* FontsFamilyList::GetInstance() {
    FontsFamilyList* list = _instance.load(std::memory_order_acquire);
    if (list != nullptr) return list;
    std::lock_guard<std::mutex> lock(instanceMutex);
    list = _instance.load(std::memory_order_relaxed);
    if (list == nullptr) {
        list = new FontsFamilyList;
        _instance.store(list, std::memory_order_release);
    }
    return list;
}

bool FontsFamilyList::Finalize() {
    std::lock_guard<std::mutex> lock(instanceMutex);
    FontsFamilyList* list = _instance.exchange(nullptr, std::memory_order_acq_rel);
    if (list == nullptr) return false;
    list->fontFamilyMap.clear();
    delete list;
    return true;
}

bool FontsFamilyList::addFontFamilyInfo(const FontFamily* family) {
    if (family == nullptr) return true;
    FontFamily& entry = fontFamilyMap[family->familyName];
    if (&entry != family) entry = *family;
    return true;
}

bool FontsFamilyList::removeFontFamilyInfo(const FontFamily* family) {
    if (family == nullptr) return true;
    auto it = fontFamilyMap.find(family->familyName);
    if (it == fontFamilyMap.end()) return true;
    // The given family may be the entry itself.
    const std::string name = family->familyName;
    fontFamilyMap.erase(it);
    FP_LOG(30, kComponent, "", "Removing Font Family %s", name.c_str());
    return true;
}

bool FontsFamilyList::cleanUpFontFamilyMap() {
    fontFamilyMap.clear();
    return true;
}

int FontsFamilyList::getActiveFontsSyncCount() {
    int count = 0;
    for (const auto& entry : fontFamilyMap) count += entry.second.downloadingFontsCount;
    return count;
}

bool FontsFamilyList::removeFontwithidfromFontFamily(std::string, std::string) {
    return true;
}

bool FontsFamilyList::addFontToFontFamily(std::string, UserFontInfo) {
    return true;
}
