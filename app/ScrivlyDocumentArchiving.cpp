// The word processor's part of the stored document: the main text column
// and the column count and gutter after the framework's record, and the
// older records written before version 3.0 with their own layout of the
// whole document (window frame and zoom, numbering table, old header and
// footer frames that become markers of the main text).

#include "app/ScrivlyDocument.h"

#include "appkit/Window.h"
#include "core/Coder.h"
#include "core/Exception.h"
#include "document/Guide.h"
#include "document/Page.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextPoint.h"
#include "text/TextWordSpecial.h"

#include <algorithm>
#include <cmath>

namespace {

// Raises an archiver inconsistency exception with the reason after a fixed prefix. It never
// returns, so callers need no value or return after calling it.
[[noreturn]] void damaged(const std::string& why)
{
    kit::Exception::raise(kit::ArchiverArchiveInconsistencyException, "damaged document: " + why);
}

// A missing object (null) gives null, meaning no frame was stored. An object of any other class
// raises instead. For example, a Guide read where the header frame belongs raises "damaged
// document: a Guide where the header frame was stored".
TextItem* frameObject(kit::Object* object, const char* what)
{
    if (!object)
        return nullptr;
    auto* frame = dynamic_cast<TextItem*>(object);
    if (!frame)
        damaged(std::string("a ") + object->className() + " where the " + what + " was stored");
    return frame;
}

} // namespace


// The order here is the order initWithCoder reads back: framework layout fields, the main text
// item, the column count as int with the gutter as float, then the object links. The main item is
// encoded conditionally, so it is written as a real object only if another part of the archive
// encodes it unconditionally.
void ScrivlyDocument::encodeWithCoder(kit::Coder& coder) const
{
    archive().encodeLayoutFields(coder);
    coder.encodeConditionalObject(mainTextItem());
    coder.encodeValuesOfObjCTypes("if", columnCount_, columnGutterWidth_);
    archive().encodeObjectLinks(coder);
}

kit::Object* ScrivlyDocument::initWithCoder(kit::Coder& coder)
{
    // Files of other versions take the older path, whose field order depends on the version.
    if (!archive().readDocumentVersion(coder))
        return nullptr;
    if (!kit::isCurrentFileVersion(coder.openFileVersion()))
        return initWithOlderCoder(coder);
    if (!archive().initWithCurrentCoder(coder))
        return nullptr;
    kit::Object* main = coder.decodeObject();
    int count = 1;
    float gutter = 18.0f;
    coder.decodeValuesOfObjCTypes("if", &count, &gutter);
    // A main item read from the file is kept only when it is one of the master items and is a
    // TextItem. Any other object leaves the document without a main text item.
    const auto isMaster = [this](const kit::Object* object) {
        return std::any_of(masters().masterItems().begin(), masters().masterItems().end(),
                           [object](const auto& item) { return item.get() == object; });
    };
    mainTextItem_ = main && isMaster(main) ? dynamic_cast<TextItem*>(main) : nullptr;
    // Set-up puts a count or gutter that cannot be laid out right.
    columnCount_ = count;
    columnGutterWidth_ = gutter;
    // After reading, each master guide's delegate is set to the masters object.
    for (const auto& guide : masters().masterGuides())
        guide->setDelegate(&masters());
    archive().decodeObjectLinks(coder);
    return this;
}

// A non-finite frame or a screen without area gives the zero rect. Otherwise the size is capped at
// the screen's size and the origin is clamped so the frame lies inside the screen. Example: screen
// 0,0,1440×900 and frame at (2000,100) sized 1600×600 give width 1440, right limit 0, x 0; height
// 600, top limit 300, y 100.
kit::Rect ScrivlyDocument::clampFrameToScreen(const kit::Rect& frame, const kit::Rect& screen)
{
    const auto finite = [](float v) { return std::isfinite(v); };
    if (!finite(frame.origin.x) || !finite(frame.origin.y) || !finite(frame.size.width) ||
        !finite(frame.size.height) || screen.size.width <= 0.0f || screen.size.height <= 0.0f)
        return kit::Rect{};
    kit::Rect clamped = frame;
    clamped.size.width = std::clamp(frame.size.width, 0.0f, screen.size.width);
    clamped.size.height = std::clamp(frame.size.height, 0.0f, screen.size.height);
    const float right = screen.origin.x + screen.size.width - clamped.size.width;
    const float top = screen.origin.y + screen.size.height - clamped.size.height;
    clamped.origin.x = std::clamp(frame.origin.x, screen.origin.x, right);
    clamped.origin.y = std::clamp(frame.origin.y, screen.origin.y, top);
    return clamped;
}

// Each later field exists only from a version on: object links from 2.21, columns from 2.5, window
// place from 2.51, named items from 2.52, and tabs, numbering and marker lists from 2.6. Every
// read must stay in this order.
kit::Object* ScrivlyDocument::initWithOlderCoder(kit::Coder& coder)
{
    const float version = coder.openFileVersion();
    short first = 0;
    short format = 0;
    float scale = 0.0f;
    char tile = 0;
    char sided = 0;
    DocumentArchive::ReadRoot read;
    kit::Object* units = nullptr;
    kit::Object* styles = nullptr;
    // Two shorts, a float, two chars, then print info, units and styles as objects.
    coder.decodeValuesOfObjCTypes("ssfcc@@@", &first, &format, &scale, &tile, &sided, &read.printInfo, &units,
                                  &styles);
    pageList().setFirstPageNum(first);
    pageList().setPageNumberFormat(format);
    // A non-finite or non-positive scale is stored as 0.
    settings().setPageScale(std::isfinite(scale) && scale > 0.0f ? scale : 0.0f);
    pageList().setModes(tile, sided);
    const kit::Size page = coder.decodeSize();
    const kit::Size paper = coder.decodeSize();
    pageList().setPageAndPaperSize(page, paper);
    DocumentArchive::decodeUnitsAndStyles(units, styles, read);
    read.guides = DocumentArchive::decodeGuideList(coder.decodeObject());
    read.masters = DocumentArchive::decodeItemList(coder.decodeObject(), "master items");
    read.pages = DocumentArchive::decodePageList(coder.decodeObject());

    OldHeaders old;
    if (version < 2.6f) {
        char c[6] = {};
        // Six flag bytes are read, of which slots 4, 0, 2 and 1 are used; slots 3 and 5 are read
        // only to keep the stream in step.
        coder.decodeValuesOfObjCTypes("cccccc", &c[0], &c[1], &c[2], &c[3], &c[4], &c[5]);
        old.header = c[4] != 0;
        old.secondHeader = c[0] != 0;
        old.footer = c[2] != 0;
        old.secondFooter = c[1] != 0;
        // The frames are read in the stored order: footer, header, second footer, second header.
        old.footerFrame = frameObject(coder.decodeObject(), "footer frame");
        old.headerFrame = frameObject(coder.decodeObject(), "header frame");
        old.secondFooterFrame = frameObject(coder.decodeObject(), "second footer frame");
        old.secondHeaderFrame = frameObject(coder.decodeObject(), "second header frame");
    }
    kit::Object* main = coder.decodeObject();
    if (version >= 2.21f)
        archive().readObjectLinks(coder, read);
    int count = 1;
    float gutter = 18.0f;
    // Files before 2.5 keep one column and an 18-point gutter.
    if (version >= 2.5f)
        coder.decodeValuesOfObjCTypes("if", &count, &gutter);
    if (version >= 2.51f) {
        const kit::Rect frame = coder.decodeRect();
        float zoom = 1.0f;
        textPoint point{}; // stored, never applied
        coder.decodeValuesOfObjCTypes("f@iii", &zoom, &read.activeFlow, &point.paragraph, &point.word,
                                      &point.letter);
        // A window stored on a larger screen comes back on this one.
        display().readViewPlace(zoom, clampFrameToScreen(frame, kit::Window::mainScreenFrame()));
    }
    // Files before 2.52 have no named-items list; instead, the first page's main column is named
    // "MainText" further down.
    const bool nameMainText = version < 2.52f;
    if (!nameMainText)
        read.named = DocumentArchive::decodeItemList(coder.decodeObject(), "named items");
    if (version >= 2.6f) {
        float tab = 36.0f;
        coder.decodeValuesOfObjCTypes("f", &tab);
        // A non-finite or non-positive tab spacing falls back to 36.
        settings().setDefaultTabSpacing(std::isfinite(tab) && tab > 0.0f ? tab : 36.0f);
        archive().readNumberingTable(coder);
        read.headers = DocumentArchive::decodeMarkerList(coder.decodeObject(), "headers", TextWordHeaderMarker);
        read.footers = DocumentArchive::decodeMarkerList(coder.decodeObject(), "footers", TextWordFooterMarker);
        read.footnotes = DocumentArchive::decodeMarkerList(coder.decodeObject(), "footnotes", TextWordFootnoteMarker);
    } else {
        settings().setDefaultTabSpacing(36.0f);
    }
    // This adoption comes before the checks below, which search masters().masterItems().
    archive().adoptReadObjects(coder, read);

    const auto isMaster = [this](const kit::Object* object) {
        return object && std::any_of(masters().masterItems().begin(), masters().masterItems().end(),
                                     [object](const auto& item) { return item.get() == object; });
    };
    // This isMaster checks for null itself, so a missing main object gives null here.
    mainTextItem_ = isMaster(main) ? dynamic_cast<TextItem*>(main) : nullptr;
    columnCount_ = count;
    columnGutterWidth_ = gutter;
    for (const auto& guide : masters().masterGuides())
        guide->setDelegate(&masters());
    if (nameMainText && !pageList().pages().empty())
        if (TextItem* column = mainTextItemForPage(pageList().pages().front().get()))
            column->setName(std::string("MainText"));
    if (version < 2.6f) {
        // Frames that are not master items of this file are not taken.
        for (kit::WeakLink<TextItem>* frame :
             {&old.footerFrame, &old.headerFrame, &old.secondFooterFrame, &old.secondHeaderFrame})
            if (!isMaster(frame->get()))
                *frame = nullptr;
        // They become markers of the main text once set-up has made sure
        // there is one.
        pendingOldHeaders_ = std::make_unique<OldHeaders>(std::move(old));
    }
    return this;
}

// Moving the pointer out empties the pending slot, so the conversion runs at most once; later
// calls find nothing to do.
void ScrivlyDocument::convertPendingOldHeaders()
{
    if (std::unique_ptr<OldHeaders> old = std::move(pendingOldHeaders_))
        convertOldHeaders(*old);
}

// The old frames are taken out of the master items and become header or footer markers at the very
// start of the main flow's first paragraph. A master page is made if missing, even when there is
// no main flow to mark.
void ScrivlyDocument::convertOldHeaders(const OldHeaders& old)
{
    TextItem* mainColumn = pageList().pages().empty() ? nullptr : mainTextItemForPage(pageList().pages().front().get());
    TextFlow* flow = mainColumn ? mainColumn->flow() : nullptr;
    std::vector<std::shared_ptr<Item>> frames(4);
    TextItem* const olds[4] = {old.footerFrame.get(), old.headerFrame.get(), old.secondFooterFrame.get(),
                               old.secondHeaderFrame.get()};
    // A frame stored under two names is removed once, at its first index. For example, if the
    // header frame is also the footer frame, only frames[0] is filled, so the header marker is
    // skipped.
    for (int i = 0; i < 4; ++i)
        if (olds[i] && (i == 0 || std::find(olds, olds + i, olds[i]) == olds + i))
            frames[std::size_t(i)] = masters().removeMasterItem(olds[i]);
    if (!pageList().masterPage())
        pageList().setMasterPage(std::make_unique<Page>());
    if (!flow)
        return;
    const textPoint start{0, 0, 0};
    // Moving to paragraph 0, word 0, letter 0 puts the markers at the head of the text.
    flow->setCurrentPoint(&start);
    TextParagraph* paragraph = flow->currentParagraph();
    if (!paragraph)
        return;
    // A frame that is not a TextItem, or a failed marker, is skipped. The marker holds the removed
    // frame as its object reference and is registered with the masters. The column then points
    // back to the marker and gets the flags.
    const auto mark = [&](bool header, const std::shared_ptr<Item>& frame, int flags) {
        auto* column = dynamic_cast<TextItem*>(frame.get());
        if (!column)
            return;
        auto* marker = dynamic_cast<TextWordSpecial*>(
            paragraph->addSpecialWord(header ? TextWordHeaderMarker : TextWordFooterMarker));
        if (!marker)
            return;
        marker->setObjectReference(std::shared_ptr<kit::Object>(frame));
        if (header)
            masters().addHeader(marker);
        else
            masters().addFooter(marker);
        column->setMyMaster(marker);
        column->setMasterFlags(flags);
    };
    // A lone header gets flags 3. With a second header, the first gets 1 and the second 2. A
    // second header counts only when the first is set, and footers follow the same rule.
    if (old.header)
        mark(true, frames[1], old.secondHeader ? 1 : 3);
    if (old.header && old.secondHeader)
        mark(true, frames[3], 2);
    if (old.footer)
        mark(false, frames[0], old.secondFooter ? 1 : 3);
    if (old.footer && old.secondFooter)
        mark(false, frames[2], 2);
}
