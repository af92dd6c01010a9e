#pragma once

// Interchange files as byte sources. A file is read, never mapped: only a
// regular file is opened (a FIFO or a device would hang the read), and at
// most MaxFileBytes of it are taken; what lies past that is left out and
// the source says it was cut short.

#include "bundles/convala/markup/ZynICFMarkupDispatcher.h"

#include <cstddef>
#include <functional>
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
    std::size_t length() const override { return length_; }

    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string bytes_;
    std::size_t length_ = 0;
    bool read_ = false;
    bool delivered_ = false;
    bool cutShort_ = false;
};

// A file its producer is still writing: read as it grows, in one-second
// steps on the kit's clock (virtual in tests), while the producer says it is
// writing. The read ends once the producer has finished and a step brings
// nothing, or at a bound: MaxWaitSeconds on the clock (a file that never
// appears gives up after as long), or MaxFileBytes; what was read is kept
// and the source says it was cut short.
class ICFGrowingFileSource final : public ICFByteSource {
public:
    static constexpr double MaxWaitSeconds = 120.0;

    ICFGrowingFileSource(std::string path, std::function<bool()> producerWriting)
        : path_(std::move(path)), producerWriting_(std::move(producerWriting))
    {
    }
    ~ICFGrowingFileSource() override;
    ICFGrowingFileSource(const ICFGrowingFileSource&) = delete;
    ICFGrowingFileSource& operator=(const ICFGrowingFileSource&) = delete;

    bool fetch(std::string& into) override;
    bool cutShort() const override { return cutShort_; }

private:
    // The bytes that arrived since the last read; false when there are none.
    bool readMore(std::string& into);
    void waitOneStep();

    std::string path_;
    std::function<bool()> producerWriting_;
    int fd_ = -1;
    std::size_t read_ = 0;
    double started_ = -1;
    bool ended_ = false;
    bool cutShort_ = false;
};
