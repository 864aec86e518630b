#pragma once
// The panel's picture of the synced fonts: one UserFontInfo per font, grouped into FontFamily
// records, and the process-wide FontsFamilyList of families keyed by name without regard to case.
//
// The model takes no lock of its own: every user holds the controller's messengerLock.
#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The five status words shared by the font-info XML, the model and the payloads.
extern const char* const kFontStatusActivated;       // "activated"
extern const char* const kFontStatusDeactivated;     // "deactivated"
extern const char* const kFontStatusDownloading;     // "downloading"
extern const char* const kFontStatusDownloadFailed;  // "downloadFailed"
extern const char* const kFontStatusConflict;        // "conflict"

// One synced font: a plain value of seven texts.
class UserFontInfo {
public:
    UserFontInfo();

    // The accessors act on `font`; the object they are called on plays no part.
    std::string getfontID(UserFontInfo* font);
    void setFontID(UserFontInfo* font, std::string id);
    void setFontStatus(UserFontInfo* font, std::string& status);
    void getFontStatus(UserFontInfo* font, std::string& status);

    std::string fontID;
    std::string fullName;
    std::string status;
    std::string conflictingFontName;
    std::string variationName;
    std::string reserved;  // read and written by nothing
    std::string sortOrder;
};

// Numbers appear in log lines and are compared by the panel state; there is no 4.
enum fontFamilyStatus : int {
    kFamilySyncing = 1,
    kFamilySynced = 2,
    kFamilyError = 3,
    kFamilyEmpty = 5,
    kFamilyUnknown = 6,
};

// One family: a plain copyable value. Fonts are matched by exact comparison of fontID.
//
// The operations below answer from `fonts` as it stands, whatever edited it: each looks the
// fonts up by a scan, as the model's rules define them. Only the intake's batch (further down)
// keeps an index.
class FontFamily {
public:
    FontFamily();

    bool fontWithIDExists(std::string id, int& index);
    bool isFontDownloadInProgress(std::string id, int& index);
    void managedownloadingFontsCount(UserFontInfo font);
    void addFontToFontFamily(UserFontInfo font);
    bool removeFontFromFontFamily(std::string id, int index, bool adjustCount);
    void revaluateFontFamilyStatus(UserFontInfo font);
    void setFontFamilyStatus(fontFamilyStatus newStatus);
    void addunSynchedFontids(std::string id, std::string reason);
    void removeUnSynchedFontids(std::string id);

    std::string familyName;
    std::string familyURL;
    std::vector<UserFontInfo> fonts;
    std::map<std::string, std::string> unSynchedFontids;
    bool isUpdated = false;
    fontFamilyStatus prevStatus = kFamilyUnknown;
    fontFamilyStatus status = kFamilyUnknown;
    int downloadingFontsCount = 0;
    bool syncedOneFont = false;

    // Font-info intake changes one family many times in a row. Between beginBatch and endBatch
    // addFont and removeFont find fonts through an index built from `fonts` at the batch's
    // first lookup, and removed fonts stay in `fonts` as dead slots until endBatch drops them
    // and the index, so a family of n fonts costs O(n) per message instead of O(n) per font.
    // Meanwhile nothing else writes `fonts` (the intake holds messengerLock); an operation of
    // the list above called inside a batch first drops the dead slots and the index.
    void beginBatch();
    void endBatch();
    bool inBatch() const { return batching_; }
    // Fonts held, dead slots left out.
    std::size_t liveFontCount() const { return fonts.size() - deadCount_; }

    // By-reference forms of addFontToFontFamily and removeFontFromFontFamily; outside a batch
    // they are those operations.
    void addFont(const UserFontInfo& font);
    bool removeFont(const std::string& id, int index, bool adjustCount);

private:
    // The rules, each lookup a scan of `fonts`.
    int firstWithID(const std::string& id) const;
    int firstDownloadingWithID(const std::string& id) const;
    std::size_t deactivatedByScan() const;
    void addScanning(const UserFontInfo& font);
    bool removeScanning(const std::string& id, int index, bool adjustCount);

    // The same inside a batch, through the index.
    void ensureIndex();
    void dropIndex();
    void settle();
    int indexedFind(const std::string& id);
    int indexedFindDownloading(const std::string& id);
    void addIndexed(const UserFontInfo& font);
    bool removeIndexed(const std::string& id, int index, bool adjustCount);

    void adjustDownloadingCount(const UserFontInfo& font, bool storedDownloading);
    void revaluate(const UserFontInfo& font, std::size_t notDeactivated);

    // Valid only inside a batch; dead slots exist only while it is valid.
    bool indexValid_ = false;
    std::unordered_map<std::string, std::size_t> index_;
    std::vector<char> dead_;
    std::size_t deadCount_ = 0;
    std::size_t deactivatedCount_ = 0;
    bool hasDuplicates_ = false;
    bool batching_ = false;
};

// Byte comparison with ASCII letters folded to lower case, never the host's locale: the order
// and identity of families must not depend on it.
struct InsenstiveCompare {
    bool operator()(const std::string& a, const std::string& b) const;
};

// True when the two texts differ only in the case of ASCII letters.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);

// The process-wide list of families.
class FontsFamilyList {
public:
    using FamilyMap = std::map<std::string, FontFamily, InsenstiveCompare>;

    // The instance, created empty on first use; safe from both threads.
    static FontsFamilyList* GetInstance();
    // False when there is no instance; else empties and deletes it.
    static bool Finalize();

    bool addFontFamilyInfo(const FontFamily* family);
    bool removeFontFamilyInfo(const FontFamily* family);
    bool cleanUpFontFamilyMap();
    int getActiveFontsSyncCount();
    bool removeFontwithidfromFontFamily(std::string familyName, std::string fontId);
    bool addFontToFontFamily(std::string familyName, UserFontInfo font);

    FamilyMap fontFamilyMap;

private:
    FontsFamilyList() = default;

    static std::atomic<FontsFamilyList*> _instance;
    static std::mutex instanceMutex;
};
