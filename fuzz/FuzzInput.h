#pragma once
// Reads a fuzz input as a sequence of small fields. The layout is simple enough for
// fuzz/make-corpus to write seeds by hand: a byte is one byte; a text is a length byte (255: two
// more bytes, big-endian) and that many bytes. An input that runs out gives zeros and short texts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

class Input {
public:
    Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool empty() const { return pos_ >= size_; }

    uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }

    std::string text() {
        size_t length = byte();
        if (length == 255) {
            length = static_cast<size_t>(byte()) << 8;
            length |= byte();
        }
        if (length > size_ - pos_) length = size_ - pos_;
        std::string s(reinterpret_cast<const char*>(data_ + pos_), length);
        pos_ += length;
        return s;
    }

    // Everything not read yet.
    std::string rest() {
        std::string s(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
        pos_ = size_;
        return s;
    }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
};

// A broken promise of the product: reported as a crash, so that libFuzzer keeps the input.
[[noreturn]] inline void Fail(const char* what, const std::string& detail) {
    std::fprintf(stderr, "fuzz check failed: %s\n%s\n", what, detail.c_str());
    std::abort();
}

}  // namespace fuzz
