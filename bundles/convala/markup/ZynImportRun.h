#pragma once

// One import into a document: what the import handlers keep for the length
// of the read, and nothing longer. Handlers reach it from every element
// (dynamic_cast of ZynMarkupElement::dispatchRun()).

#include "bundles/convala/markup/ZynDispatchRun.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kit {
class FileWrapper;
class Font;
}
class LayoutDocument;
class RTFContext;
class StyleChar;
class ZynImportRun;

// What a format's reader keeps for the length of one read (it derives its
// own class).
class ZynReaderState {
public:
    virtual ~ZynReaderState();
    // The run's groups, as the dispatcher reports them.
    virtual void groupOpened(ZynImportRun&) {}
    virtual void groupClosed(ZynImportRun&) {}
    // The data has been read (to its end, or to the top level's closing
    // brace): what the reader held back goes into the document.
    virtual void dispatchEnded(ZynImportRun&) {}
};

// How the data reaches the import: a file being opened (which may set the
// document's pages up) or pasted data, and the folder an RTFD came in,
// where its pictures are.
struct ZynImportOptions {
    bool openingFile = false;
    const kit::FileWrapper* contents = nullptr;
};

class ZynImportRun : public ZynDispatchRun {
public:
    // Run kinds, as _resetAfterDispatch: takes them.
    static constexpr int RTFRun = 1;
    static constexpr int ICFRun = 2;
    static constexpr int HTMLRun = 3;
    // The read position at which the text handlers first lay out the text
    // read so far and show progress.
    static constexpr long InitialDispatchThreshold = 8192;
    // Opening a file read this far, the text handlers pack the words of the
    // paragraphs laid out (TextFlow::packSettledWords). A shorter file's
    // words take a few tens of MB as objects: packing them would cost its
    // open more time than that memory is worth.
    static constexpr long PackWordsFrom = 2L << 20;

    ZynImportRun(LayoutDocument& document, RTFContext& context, int kind)
        : document_(document), context_(context), kind_(kind)
    {
    }
    ~ZynImportRun() override;

    void groupOpened() override
    {
        if (readerState_)
            readerState_->groupOpened(*this);
    }
    void groupClosed() override
    {
        if (readerState_)
            readerState_->groupClosed(*this);
    }

    LayoutDocument& document() const { return document_; }
    RTFContext& context() const { return context_; }
    // The document's body font: what text without a font of its own is
    // read in (nil when the document has no preferences).
    kit::Font* bodyFont() const;
    int kind() const { return kind_; }

    long dispatchThreshold() const { return dispatchThreshold_; }
    void setDispatchThreshold(long threshold) { dispatchThreshold_ = threshold; }
    // At each step of a long read's progress: the heap's room grown since
    // the last step is asked to come in huge pages.
    void growHeapInHugePages();

    // The handlers' own state: a style sheet being read, and the character
    // styles of the groups open in the text.
    bool processingStyles() const { return processingStyles_; }
    void setProcessingStyles(bool flag) { processingStyles_ = flag; }
    std::vector<std::unique_ptr<StyleChar>>& charStyleStack() { return charStyleStack_; }

    const ZynImportOptions& options() const { return options_; }
    void setOptions(const ZynImportOptions& options) { options_ = options; }
    ZynReaderState* readerState() const { return readerState_.get(); }
    void setReaderState(std::unique_ptr<ZynReaderState> state) { readerState_ = std::move(state); }

private:
    LayoutDocument& document_;
    RTFContext& context_;
    int kind_;
    long dispatchThreshold_ = InitialDispatchThreshold;
    // The end of the heap's room last asked to come in huge pages (0 until
    // the read's first progress step).
    std::uintptr_t heapAdvisedTo_ = 0;
    bool processingStyles_ = false;
    ZynImportOptions options_;
    std::unique_ptr<ZynReaderState> readerState_;
    std::vector<std::unique_ptr<StyleChar>> charStyleStack_;
};
