#pragma once

// Interchange files as byte sources. A file is read, never mapped: only a
// regular file is opened (a FIFO or a device would hang the read), and at
// most MaxFileBytes of it are taken; what lies past that is left out and
// the source says it was cut short.

#include "bundles/convala/markup/ZynICFMarkupDispatcher.h"

#include <cstddef>
#include <string>

class ICFFileSource final : public ICFByteSource {
public:
    static constexpr std::size_t MaxFileBytes = std::size_t(256) << 20;

    explicit ICFFileSource(std::string path) : path_(std::move(path)) {}

    // Reads the file; false (with the reason) when it is no regular file or
    // cannot be read.
    bool open(std::string* error = nullptr);

    bool fetch(std::string& into) override;
    bool cutShort() const override { return cutShort_; }

    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string bytes_;
    bool read_ = false;
    bool delivered_ = false;
    bool cutShort_ = false;
};
