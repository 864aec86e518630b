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
    // The same for the file at `path`, read only when it is a regular file of at most
    // maxFileSize bytes (as ReadRegularFile reads: no link followed, no pipe waited on).
    // `refused` says why a file that is there was not read; it stays empty when the file is
    // missing, and when it was read, whether or not it held a property list.
    bool loadFromFile(const std::string& path, std::string& refused);

    // The string stored under `key` in the top-level dictionary.
    bool stringForKey(const std::string& key, std::string& value) const;

    // An information property list is a few kilobytes; this is ample.
    static constexpr std::size_t maxFileSize = 4 * 1024 * 1024;

private:
    struct Deleter {
        void operator()(void* node) const;
    };
    std::unique_ptr<void, Deleter> root;
};

}  // namespace Platform
}  // namespace ESKAUtils
