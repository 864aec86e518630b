#pragma once
// Property lists, XML or binary, read with libplist.
#include <cstddef>
#include <memory>
#include <string>

namespace ESKAUtils {
namespace Platform {

class PropertyList {
public:
    PropertyList();
    ~PropertyList();
    PropertyList(const PropertyList&) = delete;
    PropertyList& operator=(const PropertyList&) = delete;

    // Replaces the content with the property list in the bytes; false when they hold none.
    bool loadFromMemory(const char* data, std::size_t size);
    // The same for a file of at most maxFileSize bytes.
    bool loadFromFile(const std::string& path);

    // The string stored under `key` in the top-level dictionary.
    bool stringForKey(const std::string& key, std::string& value) const;

    static constexpr std::size_t maxFileSize = 16 * 1024 * 1024;

private:
    struct Deleter {
        void operator()(void* node) const;
    };
    std::unique_ptr<void, Deleter> root;
};

}  // namespace Platform
}  // namespace ESKAUtils
