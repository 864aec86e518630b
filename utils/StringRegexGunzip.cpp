#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <utility>

#include "utils/StringRegex.h"

namespace StringUtils {

namespace {
// Window bits 15 plus 16: only the gzip wrapper is accepted, raw and zlib-wrapped data are not.
constexpr int kGzipWindowBits = 15 + 16;
constexpr std::size_t kMaxChunk = UINT_MAX;  // zlib counts in uInt
}  // namespace

bool GunzipString(const std::string& compressed, std::string& text) {
    text.clear();
    if (compressed.empty()) {
        return true;
    }

    z_stream stream{};  // null zalloc, zfree and opaque: zlib's own memory functions
    if (inflateInit2(&stream, kGzipWindowBits) != Z_OK) {
        return false;
    }

    std::string buffer;
    std::size_t produced = 0;
    bool complete = false;
    try {
        buffer.resize(compressed.size());
        const Bytef* nextInput = reinterpret_cast<const Bytef*>(compressed.data());
        std::size_t inputLeft = compressed.size();
        for (;;) {
            if (produced == buffer.size()) {
                // Geometric growth keeps the copies of highly compressed data linear overall.
                const std::size_t limit = buffer.max_size();
                if (buffer.size() == limit) {
                    break;
                }
                buffer.resize(buffer.size() > limit / 2 ? limit : buffer.size() * 2);
            }
            if (stream.avail_in == 0 && inputLeft > 0) {
                const std::size_t chunk = std::min(inputLeft, kMaxChunk);
                stream.next_in = const_cast<Bytef*>(nextInput);
                stream.avail_in = static_cast<uInt>(chunk);
                nextInput += chunk;
                inputLeft -= chunk;
            }
            const std::size_t space = std::min(buffer.size() - produced, kMaxChunk);
            stream.next_out = reinterpret_cast<Bytef*>(&buffer[produced]);
            stream.avail_out = static_cast<uInt>(space);
            const int result = inflate(&stream, Z_SYNC_FLUSH);
            produced += space - stream.avail_out;
            if (result == Z_STREAM_END) {
                complete = true;
                break;
            }
            if (result != Z_OK) {
                // Not gzip, corrupt, or the input ended before the stream did.
                break;
            }
        }
    } catch (...) {
        // Out of memory while growing the buffer: the stream cannot be finished.
        complete = false;
    }

    const bool ended = inflateEnd(&stream) == Z_OK;
    if (!complete || !ended) {
        return false;
    }
    buffer.resize(produced);
    text = std::move(buffer);
    return true;
}

}  // namespace StringUtils
