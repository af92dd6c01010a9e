// Pasting into a column: the richest kind of data the pasteboard offers
// replaces the selection. Everything is read and checked first; only then
// is the selection deleted, and text deleted for a paste that then fails is
// put back.

#include "items/TextItem.h"

#include "core/Alert.h"
#include "core/Encoding.h"
#include "core/Exception.h"
#include "core/MemoryShortage.h"
#include "core/FileManager.h"
#include "core/Pasteboard.h"
#include "foundation/FileManagerExtensions.h"
#include "foundation/FormatRegistry.h"
#include "foundation/Services.h"
#include "graphics/BitmapImageRep.h"
#include "graphics/Image.h"
#include "text/DocumentView.h"
#include "text/ForeignCharacters.h"
#include "text/TextDocument.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/ReplacedParagraphs.h"
#include "text/TextSelection.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace {

void failed(const Services* services, const char* title, const char* message)
{
    kit::beep();
    kit::runAlertPanel(stringFor(services, title), stringFor(services, message), stringFor(services, "OK"), "", "");
}

bool offers(kit::Pasteboard& pboard, const char* type) { return pboard.availableTypeFromArray({type}) == type; }

// The text in the documents' set, without the characters the set lacks,
// which are counted.
std::string documentBytes(std::string_view utf8, std::size_t* lost)
{
    std::string bytes;
    bytes.reserve(utf8.size());
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::optional<char32_t> ch = kit::nextUTF8(utf8, pos);
        if (!ch || (!foreignchars::appendDocumentCharacter(bytes, *ch) && !foreignchars::leavesNothing(*ch)))
            ++*lost;
    }
    return bytes;
}

// The pasteboard filtered from the pasted one, made when first needed:
// filtering converts every type it can, which a paste that reads a type
// the pasted pasteboard holds has no use for. A type that neither the
// pasted pasteboard declares nor a converter makes from one it declares
// is offered by no filtered pasteboard, so asking for it makes none.
class Filtered {
public:
    explicit Filtered(kit::Pasteboard& pboard) : pboard_(pboard) {}
    ~Filtered()
    {
        if (made_ && made_ != &pboard_)
            made_->releaseGlobally();
    }
    Filtered(const Filtered&) = delete;
    Filtered& operator=(const Filtered&) = delete;

    kit::Pasteboard& get()
    {
        if (!made_)
            made_ = &kit::Pasteboard::pasteboardByFilteringTypesInPasteboard(pboard_);
        return *made_;
    }

    bool offers(const char* type) { return (made_ || couldOffer(type)) && ::offers(get(), type); }

private:
    bool couldOffer(const std::string& type) const
    {
        for (const std::string& held : std::vector<std::string>(pboard_.types())) {
            if (held == type)
                return true;
            const std::vector<std::string> made = kit::Pasteboard::typesFilterableTo(held);
            if (std::find(made.begin(), made.end(), type) != made.end())
                return true;
        }
        return false;
    }

    kit::Pasteboard& pboard_;
    kit::Pasteboard* made_ = nullptr;
};

bool startsAsHTML(const std::string& data)
{
    return data.size() >= 6 && (data.compare(0, 6, "<HTML>") == 0 || data.compare(0, 6, "<html>") == 0);
}

// The paragraphs a paste changes, kept as they were before it changed
// anything: when it fails on the way, memory running out included, they
// come back in place of whatever it left there, word for word and style
// for style, and the selection with them. Putting back the deleted text at
// the caret instead would join its last word to the word after it where
// the deletion took a space along.
class PasteStretch {
public:
    explicit PasteStretch(TextFlow& flow) : flow_(flow) {}

    // The selection may go: false when it refuses (the paste then ends).
    bool allowed()
    {
        TextSelection* selection = flow_.textSelection();
        return !selection || selection->isEmpty() || selection->canDelete();
    }

    // Keeps the paragraphs of the selection (else of the caret) and deletes
    // the selection.
    void replaceSelection(TextItem& column)
    {
        TextSelection* selection = flow_.textSelection();
        const bool selected = selection && !selection->isEmpty();
        if (selected) {
            start_ = selection->start();
            end_ = selection->end();
            endType_ = selection->selectionEndType();
        } else {
            flow_.getCurrentTextPoint(&start_);
            end_ = start_;
        }
        int last = end_.paragraph;
        // A selection that takes its last paragraph's break joins the next
        // paragraph to what is left.
        if (selected && (TextSelection::selTypeWithTail(endType_) || endType_ == SelectionPara) &&
            last + 1 < flow_.paragraphCount())
            ++last;
        // Paragraphs the archiver cannot write are pasted over all the same,
        // without the way back.
        // Made here, where memory running out ends the paste with its alert.
        kept_.emplace(flow_, ReplacedParagraphs::Gives::Paragraphs);
        (void)kept_->willChangeStretch(start_.paragraph, last);
        following_ = flow_.paragraphCount() - 1 - last;
        started_ = true;
        if (selected)
            selection->deleteFromItem(&column, false, true);
    }

    // Whether the paste changed the flow, or may have.
    bool started() const { return started_; }

    // The kept paragraphs back, and the selection as it was.
    void restore(TextDocument* document)
    {
        if (!started_ || !kept_)
            return;
        // A deletion cut short may leave a selection of words gone.
        (void)flow_.removeSelection();
        const int first = kept_->takeBack(document, flow_.paragraphCount() - 1 - following_);
        if (first < 0)
            return;
        started_ = false;
        flow_.recomputeAutonumberingFrom(first);
        flow_.setCurrentPoint(&start_);
        if (endType_ != SelectionNone)
            (void)kit::ranWithinMemory([&] { (void)flow_.selectBetween(&start_, &end_, endType_, false); });
    }

private:
    TextFlow& flow_;
    std::optional<ReplacedParagraphs> kept_;
    textPoint start_{};
    textPoint end_{};
    int endType_ = SelectionNone;
    int following_ = 0;
    bool started_ = false;
};

} // namespace

bool TextItem::paste(DocumentView* view) { return paste(kit::Pasteboard::generalPasteboard(), false, view); }

bool TextItem::paste(kit::Pasteboard& pboard, bool link, DocumentView* view, PasteSource source)
{
    TextFlow* flow = flow_.get();
    if (!flow) {
        kit::beep();
        return false;
    }
    TextItem* first = textItemOf(flow->firstTextItem());
    // The document of the column's page, else of the chain's first column.
    ItemHost* host = this->host() ? this->host() : first ? first->host() : nullptr;
    TextDocument* document = host ? host->textDocument() : nullptr;
    Services* services = host ? host->services() : nullptr;
    FormatTarget* target = host ? host->formatTarget() : nullptr;
    Filtered filtered(pboard);
    PasteStretch deletion(*flow);
    bool done = false;
    // Parts the document could not hold, told once the data is in.
    bool lostData = false;

    auto replaceSelection = [&] { deletion.replaceSelection(*this); };
    // The text as it was, laid out again, and the user told. Memory that
    // ran out is what this most often follows: the reserve set aside for
    // it is given back meanwhile.
    auto fail = [&](const char* title, const char* message) {
        done = false;
        lostData = false;
        (void)kit::ranWithReserve([&] {
            const bool changed = deletion.started();
            if (changed)
                (void)kit::ranWithinMemory([&] {
                    deletion.restore(document);
                    flow->dirtyInItem(this);
                    // At once: the pages the pasted text made go with it,
                    // and those left show their headers and footers.
                    flow->completeLayout();
                    textPoint caret{};
                    flow->getCurrentTextPoint(&caret);
                    flow->_finishModifyingInView(view, this, &caret, &caret, true);
                });
            // The status line told how far the read went: with the text as
            // it was, it shows the page again, from pages worked out again
            // (the read may have run out of memory while working them out).
            if (document)
                (void)kit::ranWithinMemory([&] {
                    document->calcPageRectsFor(1);
                    for (DocumentView* shown : document->views())
                        shown->notifyUpdatePageStatus();
                });
            failed(services, title, message);
        });
    };

    auto runImport = [&](const std::function<bool()>& import) {
        if (!deletion.allowed())
            return;
        replaceSelection();
        if (!import()) {
            fail("ImportProblem", "ImportNotifyZyn");
            return;
        }
        done = true;
    };
    auto insert = [&](std::unique_ptr<TextSelection> pasted) {
        TextSelection* selection = flow->textSelection();
        const TextParagraph* place = selection && !selection->isEmpty()
                                         ? flow->paragraphAtIndex(selection->startParagraph())
                                         : flow->currentParagraph();
        if (!pasted || !pasted->canInsertInParagraph(place)) {
            failed(services, "Paste Error", "PasteInternal");
            return;
        }
        if (!deletion.allowed())
            return;
        replaceSelection();
        pasted->insertInFlow(flow, nullptr, true);
        done = true;
    };

    // The richest type the formats read that the pasteboard offers; plain
    // text has rules of its own below.
    const FormatRegistry* formats = target ? applicationFormats(services) : nullptr;
    auto reader = [&](const std::string& type) -> const Format* {
        const Format* format = formats ? formats->formatForPboardType(type) : nullptr;
        return format && format->read ? format : nullptr;
    };
    auto pasteboardOf = [&](const Format& format) -> kit::Pasteboard& {
        return format.throughFilters ? filtered.get() : pboard;
    };
    auto offered = [&](const Format& format, const std::string& type) {
        return format.throughFilters ? filtered.offers(type.c_str()) : offers(pboard, type.c_str());
    };

    try {
        const Format* imported = nullptr;
        std::string importedType;
        if (formats)
            for (const std::string& type : formats->pasteTypes()) {
                const Format* format = reader(type);
                if (type != kit::StringPboardType && format && offered(*format, type)) {
                    imported = format;
                    importedType = type;
                    break;
                }
            }
        if (filtered.offers(LayvanePboardTypeTEXT)) {
            if (link) {
                kit::beep();
            } else if (std::shared_ptr<const std::string> data =
                           filtered.get().sharedDataForType(LayvanePboardTypeTEXT)) {
                insert(TextSelection::selectionFromData(*data, &filtered.get(), document));
            } else {
                failed(services, "Paste Error", "PasteInternal");
            }
        } else if (imported) {
            if (link)
                kit::beep();
            else if (std::shared_ptr<const std::string> data = pasteboardOf(*imported).sharedDataForType(importedType))
                runImport([&] { return imported->read(*target, importedType, data, &lostData); });
        } else if (offers(pboard, kit::StringPboardType)) {
            // The text is UTF-8. The RTF reader converts each character to
            // the documents' set once, leaves out those the set lacks and
            // says so; HTML goes to its reader as it came.
            const std::shared_ptr<const std::string> utf8 =
                link ? nullptr : pboard.sharedDataForType(kit::StringPboardType);
            if (link) {
                kit::beep();
            } else if (!utf8) {
                failed(services, "Paste Error", "PasteInternal");
            } else if (const Format* html = startsAsHTML(*utf8) ? reader(kit::HTMLPboardType) : nullptr) {
                runImport([&] { return html->read(*target, kit::HTMLPboardType, utf8, &lostData); });
            } else if (const Format* plain = reader(kit::StringPboardType)) {
                runImport([&] { return plain->read(*target, kit::StringPboardType, utf8, &lostData); });
            } else {
                std::size_t lost = 0;
                const std::string bytes = documentBytes(*utf8, &lost);
                if (!bytes.empty())
                    insert(TextSelection::selectionFromPlainText(bytes, services ? services->preferences() : nullptr));
                lostData = lost > 0 && (done || bytes.empty());
            }
        } else if (filtered.offers(GxParagraphPboardType) || filtered.offers(kit::RulerPboardType)) {
            const bool ruler = !filtered.offers(GxParagraphPboardType);
            const char* type = ruler ? kit::RulerPboardType : GxParagraphPboardType;
            std::optional<std::string> data = filtered.get().dataForType(type);
            if (link)
                kit::beep();
            else if (!data || !view || !view->pasteParagraphFromTypedStream(*data, ruler, this))
                failed(services, "Paste Error", "PasteInternal");
            else
                done = true;
        } else if (filtered.offers(kit::PostScriptPboardType) || filtered.offers(kit::TIFFPboardType)) {
            // A picture becomes an in-line graphic held in the document,
            // made from a file of its own.
            const char* type =
                filtered.offers(kit::PostScriptPboardType) ? kit::PostScriptPboardType : kit::TIFFPboardType;
            const std::optional<std::string> data = filtered.get().dataForType(type);
            std::unique_ptr<kit::Image> image = data ? kit::Image::imageWithData(*data) : nullptr;
            if (!image) {
                failed(services, "Paste Error", "PasteInternal");
            } else if (deletion.allowed()) {
                const bool bitmap = dynamic_cast<kit::BitmapImageRep*>(image->lastRepresentation()) != nullptr;
                image.reset();
                const std::string path = tempFilenameWithExtension(bitmap ? "tiff" : "eps");
                if (!kit::FileManager::writeFileAtomically(path, *data)) {
                    failed(services, "Paste Error", "PasteInternal");
                } else {
                    replaceSelection();
                    if (flow->addGraphic(InlineImage::Source::path(path), false)) {
                        done = true;
                    } else {
                        fail("Paste Error", "PasteInternal");
                    }
                }
            }
        } else {
            kit::beep();
        }
        if (done) {
            flow->dirtyInItem(this);
            if (TextParagraph* paragraph = flow->currentParagraph())
                paragraph->recompute();
            // The pasted text shows, and the caret after it.
            textPoint caret{};
            flow->getCurrentTextPoint(&caret);
            flow->_finishModifyingInView(view, this, &caret, &caret, true);
            if (document)
                document->setEdited(true);
        }
    } catch (const std::exception& failure) {
        const bool memory = kit::isMemoryShortage(failure);
        if (!memory && !dynamic_cast<const kit::Exception*>(&failure))
            throw;
        if (memory)
            fail("ImportProblem", "ImportNotifyZyn");
        else
            fail("Paste Error", "PasteInternal");
    }

    if (lostData) {
        const char* message = source == PasteSource::File   ? "ImportDataLoss"
                              : source == PasteSource::Drop ? "DropDataLoss"
                                                            : "PasteDataLoss";
        kit::runAlertPanel(stringFor(services, "ImportProblem"), stringFor(services, message),
                           stringFor(services, "OK"), "", "");
    }
    return done;
}
