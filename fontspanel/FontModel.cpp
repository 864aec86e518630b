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

void FontFamily::rebuildIndex() {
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
}

void FontFamily::ensureIndex() {
    if (dead_.size() != fonts.size()) rebuildIndex();
}

int FontFamily::findFont(const std::string& id) {
    ensureIndex();
    if (hasDuplicates_) {
        for (std::size_t i = 0; i < fonts.size(); ++i)
            if (!dead_[i] && fonts[i].fontID == id) return static_cast<int>(i);
        return -1;
    }
    auto it = index_.find(id);
    return it == index_.end() ? -1 : static_cast<int>(it->second);
}

int FontFamily::findDownloading(const std::string& id) {
    ensureIndex();
    if (hasDuplicates_) {
        for (std::size_t i = 0; i < fonts.size(); ++i)
            if (!dead_[i] && fonts[i].fontID == id && fonts[i].status == kFontStatusDownloading)
                return static_cast<int>(i);
        return -1;
    }
    int i = findFont(id);
    return (i >= 0 && fonts[static_cast<std::size_t>(i)].status == kFontStatusDownloading) ? i : -1;
}

bool FontFamily::fontWithIDExists(std::string id, int& index) {
    int i = findFont(id);
    if (i < 0) return false;
    index = i;
    return true;
}

bool FontFamily::isFontDownloadInProgress(std::string id, int& index) {
    int i = findDownloading(id);
    if (i < 0) return false;
    index = i;
    return true;
}

void FontFamily::adjustDownloadingCount(const UserFontInfo& font) {
    const bool downloading = font.status == kFontStatusDownloading;
    const bool stored = findDownloading(font.fontID) >= 0;
    if (!downloading && stored) --downloadingFontsCount;
    if (downloading && !stored) ++downloadingFontsCount;
}

void FontFamily::managedownloadingFontsCount(UserFontInfo font) {
    adjustDownloadingCount(font);
}

void FontFamily::addFont(const UserFontInfo& font) {
    adjustDownloadingCount(font);
    int existing = findFont(font.fontID);
    if (existing >= 0) removeFont(font.fontID, existing, false);
    ensureIndex();
    fonts.push_back(font);
    dead_.push_back(0);
    if (!index_.emplace(font.fontID, fonts.size() - 1).second) {
        // Only possible when `fonts` held this id twice; the first one stays the one found.
        hasDuplicates_ = true;
    }
    if (font.status == kFontStatusDeactivated) ++deactivatedCount_;
    revaluate(font);
    FP_LOG(30, kComponent, "", "Updated Font %s from family %s with status %s",
           font.fullName.c_str(), familyName.c_str(), font.status.c_str());
}

void FontFamily::addFontToFontFamily(UserFontInfo font) {
    addFont(font);
}

bool FontFamily::removeFont(const std::string& id, int index, bool adjustCount) {
    ensureIndex();
    if (index == -1) {
        index = findFont(id);
        if (index < 0) return true;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= fonts.size() ||
        dead_[static_cast<std::size_t>(index)])
        return true;
    if (adjustCount && findDownloading(id) >= 0) --downloadingFontsCount;

    const std::size_t slot = static_cast<std::size_t>(index);
    auto it = index_.find(fonts[slot].fontID);
    if (it != index_.end() && it->second == slot) index_.erase(it);
    if (fonts[slot].status == kFontStatusDeactivated) --deactivatedCount_;
    dead_[slot] = 1;
    ++deadCount_;
    if (hasDuplicates_) {
        // A later copy of the same id becomes the one found.
        for (std::size_t i = slot + 1; i < fonts.size(); ++i)
            if (!dead_[i] && fonts[i].fontID == fonts[slot].fontID) {
                index_.emplace(fonts[i].fontID, i);
                break;
            }
    }
    unSynchedFontids.erase(id);
    FP_LOG(30, kComponent, "", "Removing Font %s from family %s", id.c_str(), familyName.c_str());
    if (!batching_) compact();
    return true;
}

bool FontFamily::removeFontFromFontFamily(std::string id, int index, bool adjustCount) {
    return removeFont(id, index, adjustCount);
}

void FontFamily::compact() {
    if (deadCount_ == 0) return;
    std::size_t write = 0;
    while (write < fonts.size() && !dead_[write]) ++write;
    for (std::size_t read = write; read < fonts.size(); ++read) {
        if (dead_[read]) continue;
        if (write != read) fonts[write] = std::move(fonts[read]);
        if (!hasDuplicates_) index_[fonts[write].fontID] = write;
        ++write;
    }
    fonts.resize(write);
    if (hasDuplicates_) {
        rebuildIndex();
    } else {
        dead_.assign(fonts.size(), 0);
        deadCount_ = 0;
    }
}

void FontFamily::beginBatch() {
    ensureIndex();
    batching_ = true;
}

void FontFamily::endBatch() {
    batching_ = false;
    compact();
}

void FontFamily::revaluate(const UserFontInfo& font) {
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
    ensureIndex();
    const long long notDeactivated =
        static_cast<long long>(liveFontCount()) - static_cast<long long>(deactivatedCount_);
    syncedOneFont = downloadingFontsCount != notDeactivated;
}

void FontFamily::revaluateFontFamilyStatus(UserFontInfo font) {
    revaluate(font);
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
