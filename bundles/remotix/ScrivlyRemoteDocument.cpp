// The document proxy and the document protocol: file, saving, printing,
// window, graphics, flows by name, paragraph numbering, closing.

#include "bundles/remotix/ScrivlyRemoteDocument.h"

#include "app/Layvane.h"
#include "app/ScrivlyDocument.h"
#include "appkit/Window.h"
#include "bundles/remotix/RemoteOperations.h"
#include "bundles/remotix/ScrivlyAPI.h"
#include "bundles/remotix/ScrivlyRemoteFlow.h"
#include "bundles/remotix/ScrivlyRemoteSelection.h"
#include "core/Exception.h"
#include "document/DocumentPanels.h"
#include "document/DocumentPrinter.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "items/PlacedItem.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "view/PageView.h"

#include <cstring>

ScrivlyRemoteDocument::~ScrivlyRemoteDocument()
{
    releaseSelection();
}

// The proxy holds the document only through a weak link, so every later call finds null once the
// document is gone. A new document starts with no selection proxy, and getSelection builds one
// when it is next asked for.
void ScrivlyRemoteDocument::initOnRealDocument(LayoutDocument* document)
{
    document_ = document;
    selection_.reset();
}

// This is the raw document pointer, or null once the weak link has lapsed.
const void* ScrivlyRemoteDocument::realObject() const
{
    return document_.get();
}

// The list holds the one watched document, or is empty when that document is gone.
std::vector<LayoutDocument*> ScrivlyRemoteDocument::changedDocuments() const
{
    if (LayoutDocument* d = document_.get())
        return {d};
    return {};
}

ScrivlyDocument* ScrivlyRemoteDocument::wordProcessorDocument() const
{
    return dynamic_cast<ScrivlyDocument*>(document_.get());
}

// The result is null when the document is gone or when its display's main view is not a PageView.
PageView* ScrivlyRemoteDocument::mainView() const
{
    LayoutDocument* d = document_.get();
    return d ? dynamic_cast<PageView*>(d->display().mainView()) : nullptr;
}

TextItem* ScrivlyRemoteDocument::activeTextItem() const
{
    LayoutDocument* d = document_.get();
    return d ? d->selection().activeTextItem() : nullptr;
}

// With an active text frame, only that frame is passed as the changed object. Without one, the
// update gets a null list.
void ScrivlyRemoteDocument::refresh() const
{
    LayoutDocument* d = document_.get();
    if (!d)
        return;
    if (TextItem* item = d->selection().activeTextItem()) {
        std::vector<kit::Object*> items{item};
        d->display().notifyUpdate(d->display().mainView(), &items);
    } else {
        d->display().notifyUpdate(d->display().mainView(), nullptr);
    }
}

// Only a ScrivlyDocument is recomputed, through its main text item. Any other document kind
// returns without a redraw.
void ScrivlyRemoteDocument::_recomputeDocument() const
{
    ScrivlyDocument* d = wordProcessorDocument();
    if (!d)
        return;
    if (TextItem* main = d->mainTextItem())
        main->recompute();
    d->display().notifyUpdate(d->display().mainView(), nullptr);
}

// The flow number is only a gate here. The flow comes from the document's active text item, which
// can differ from currentFlowObj_.
TextFlow* ScrivlyRemoteDocument::activeFlow() const
{
    if (currentFlow_ == -1)
        return nullptr;
    TextItem* item = activeTextItem();
    return item ? item->flow() : nullptr;
}

// The proxy is detached before the pointer is dropped. The destructor and the close operation both
// go through here.
void ScrivlyRemoteDocument::releaseSelection()
{
    if (selection_)
        selection_->detach();
    selection_.reset();
}

// The flow numbers are 0 for the active page's main text frame, 1 for its header and 2 for its
// footer. A -1, or any number with no frame or no flow, ends editing, leaves the focus at -1 and
// returns null. On success the view edits the frame, the frame becomes the document's active text
// item, and the flow proxy is returned.
std::shared_ptr<ScrivlyRemoteFlow> ScrivlyRemoteDocument::focusOnFlow(int n)
{
    LayoutDocument* d = document_.get();
    if (!d)
        return nullptr;
    // The page number picks the header or footer from the masters, while the index picks the Page
    // object. An index out of range leaves page null, so flow 0 then finds no frame.
    const int pageNumber = d->pageList().activePageNumber();
    const int pageIndex = d->pageList().activePageIndex();
    Page* page = pageIndex >= 0 && size_t(pageIndex) < d->pageList().pages().size()
                     ? d->pageList().pages()[size_t(pageIndex)].get()
                     : nullptr;
    PageView* view = mainView();
    // The number is stored before the frame is found, and the failure branch below sets it back to
    // -1.
    currentFlow_ = n;
    if (n == -1) {
        currentFlowObj_.reset();
        if (view)
            view->endEditingIfNeeded();
        return nullptr;
    }
    TextItem* frame = nullptr;
    if (n == 0)
        frame = page ? d->mainTextItemForPage(page) : nullptr;
    else if (n == 1)
        frame = dynamic_cast<TextItem*>(d->masters().headerItemForPageNumber(pageNumber));
    else if (n == 2)
        frame = dynamic_cast<TextItem*>(d->masters().footerItemForPageNumber(pageNumber));
    // A header or footer frame taken from the masters is set onto the active page before the view
    // starts editing it.
    if (frame && n != 0 && page)
        frame->setPage(page);
    if (!frame || !frame->flow()) {
        currentFlow_ = -1;
        currentFlowObj_.reset();
        releaseSelection();
        if (view)
            view->endEditingIfNeeded();
        return nullptr;
    }
    TextFlow* flow = frame->flow();
    if (view)
        view->beginEditingItem(frame);
    // An existing selection proxy is rebuilt on the new flow. When there is none, getSelection
    // creates one later from currentFlowObj_.
    if (selection_) {
        releaseSelection();
        selection_ = std::make_shared<ScrivlyRemoteSelection>();
        selection_->initOnRealFlow(flow, view);
    }
    currentFlowObj_ = flow;
    d->selection().setActiveTextItem(frame);
    return ScrivlyAPI::mainAPI()->_returnFlowProxy(flow);
}

// The selection proxy is built lazily, but only while a flow is focused and its weak link still
// holds. It is synchronized with argument 1 on each call before it is returned.
std::shared_ptr<ScrivlyRemoteSelection> ScrivlyRemoteDocument::getSelection()
{
    if (!selection_) {
        if (currentFlow_ == -1 || !currentFlowObj_)
            return nullptr;
        selection_ = std::make_shared<ScrivlyRemoteSelection>();
        selection_->initOnRealFlow(currentFlowObj_.get(), mainView());
    }
    selection_->_synchronizeSel(1);
    return selection_;
}

// ---- The protocol.

namespace {

using K = ArgKind;
constexpr auto Doc = RemoteProxy::Document;

ScrivlyRemoteDocument& self(RemoteCall& c)
{
    return c.self<ScrivlyRemoteDocument>();
}

// Each operation that needs the document raises here once the weak link is empty, so a closed
// document fails loudly rather than acting on null.
LayoutDocument& document(RemoteCall& c)
{
    LayoutDocument* d = self(c).document();
    if (!d)
        kit::Exception::raise("NSInvalidArgumentException", "the document is closed");
    return *d;
}

// An empty string, one with an embedded NUL, or one longer than 4096 bytes is refused. For
// example, "" raises before any document is touched.
void checkPath(const std::string& path)
{
    if (path.empty() || path.find('\0') != std::string::npos || path.size() > 4096)
        kit::Exception::raise("NSInvalidArgumentException", "not a path");
}

PlacedItem* namedGraphic(LayoutDocument& d, const std::string& name)
{
    return dynamic_cast<PlacedItem*>(d.links().findItemNamed(name));
}

// The document may veto the save in documentWillSave, and then nothing is written and false is
// returned. The path is checked before the document is fetched, so a bad path raises even on a
// closed document.
bool saveTo(RemoteCall& c, const std::string& path)
{
    checkPath(path);
    LayoutDocument& d = document(c);
    if (!d.documentWillSave(path))
        return false;
    const bool saved = d.saveFile(path, false);
    // A save that wrote nothing leaves the document edited: only a written
    // file is told as saved.
    if (saved)
        d.documentDidSave(path);
    return saved;
}

void printDocument(RemoteCall& c, bool panel)
{
    // The document printer prints; the main view only says at what zoom
    // and under which title the user sees the document.
    PageView* view = self(c).mainView();
    // Without a main page view the call returns quietly and nothing is printed.
    if (!view)
        return;
    LayoutDocument& d = document(c);
    DocumentPrinter printer(&d);
    printer.setAccessory(DocumentPanels::shared().printAccessory(true));
    printer.setZoom(view->zoom());
    printer.setWindowTitle(view->windowTitle());
    printer.setSuppressPrintPanel(!panel);
    kit::Window* window = view->window();
    // A window that is missing or already visible is printed as it stands.
    if (!window || window->isVisible()) {
        printer.printDocument(false);
        return;
    }
    // A hidden document shows while it prints (at the corner while the
    // panel asks).
    const kit::Rect frame = window->frame();
    // The frame saved above is restored after printing on both the normal and the exception path.
    // The exception is then rethrown, so a failed print never leaves a hidden document on screen
    // or moved.
    if (panel)
        window->setFrameOrigin({0, 0});
    window->makeKeyAndOrderFront(nullptr);
    try {
        printer.printDocument(false);
    } catch (...) {
        window->orderOut(nullptr);
        if (panel)
            window->setFrameOrigin(frame.origin);
        throw;
    }
    window->orderOut(nullptr);
    if (panel)
        window->setFrameOrigin(frame.origin);
}

} // namespace

void addDocumentOperations(std::vector<RemoteOperation>& t)
{
    // The operation answers its Document argument's proxy, not the receiver.
    t.push_back({"initOnRealDocument:", Doc, {K::Document}, [](RemoteCall& c) {
                     // A proxy stands for one document: the one of the argument.
                     c.answer(c.proxy(0));
                 }});
    t.push_back({"document", Doc, {}, [](RemoteCall& c) { c.answer(c.target); }});
    t.push_back({"freeResource", Doc, {}, [](RemoteCall& c) {
                     c.api.freeProxy(c.client, c.target, APIMemoryManager::DocsTable);
                 }});
    // The document is fetched first, so a closed document raises before the proxy is freed. The
    // selection is then released and the document closed.
    t.push_back({"close", Doc, {}, [](RemoteCall& c) {
                     LayoutDocument& d = document(c);
                     c.api.freeProxy(c.client, c.target, APIMemoryManager::DocsTable);
                     self(c).releaseSelection();
                     d.close(nullptr);
                 }});
    t.push_back({"documentExtension", Doc, {}, [](RemoteCall& c) { c.answer(document(c).documentExtension()); }});
    t.push_back({"templateExtension", Doc, {}, [](RemoteCall& c) { c.answer(document(c).templateExtension()); }});
    t.push_back({"filename", Doc, {}, [](RemoteCall& c) { c.answer(document(c).filename()); }});
    // Nothing is answered when the name finds no text frame or the frame has no flow.
    t.push_back({"findFlowNamed:", Doc, {K::String}, [](RemoteCall& c) {
                     // The named text frame's flow; nil for any other item.
                     auto* item = dynamic_cast<TextItem*>(document(c).links().findItemNamed(c.s(0)));
                     if (item && item->flow())
                         c.answer(c.api._returnFlowProxy(item->flow()));
                 }});
    t.push_back({"replaceFilename:forGraphicNamed:", Doc, {K::String, K::String}, [](RemoteCall& c) {
                     checkPath(c.s(0));
                     LayoutDocument& d = document(c);
                     PlacedItem* item = namedGraphic(d, c.s(1));
                     if (!item)
                         return;
                     // The linked state is read before the filename is replaced. When the item was
                     // not linked, it is broken into the document's text document after the
                     // replacement.
                     const bool linked = item->isLinked();
                     item->replaceFilenameWith(c.s(0));
                     if (!linked)
                         item->breakInDocument(d.textDocument());
                     self(c).refresh();
                 }, Edits});
    // The data's first bytes must match one of the listed EPS or TIFF prefixes, or the call
    // raises. The reader's own reason is used when it gives one.
    t.push_back({"replaceImage:forGraphicNamed:", Doc, {K::Data, K::String}, [](RemoteCall& c) {
                     LayoutDocument& d = document(c);
                     PlacedItem* item = namedGraphic(d, c.s(1));
                     if (!item)
                         return;
                     // EPS and TIFF only, through the pictures' own reader.
                     const std::string& bytes = c.data(0);
                     const bool eps = bytes.rfind("%!", 0) == 0 || bytes.rfind("\xC5\xD0\xD3\xC6", 0) == 0;
                     const bool tiff = bytes.rfind("II*", 0) == 0 || bytes.rfind("MM\0*", 0) == 0;
                     if (!eps && !tiff)
                         kit::Exception::raise("NSInvalidArgumentException", "the image is neither EPS nor TIFF");
                     std::string why;
                     if (!item->reinitFromStream(bytes, &why))
                         kit::Exception::raise("NSInvalidArgumentException", why.empty() ? "unreadable image" : why);
                     self(c).refresh();
                 }, Edits});
    t.push_back({"makeMain:", Doc, {K::Bool}, [](RemoteCall& c) {
                     if (Layvane* main = c.api.scrivly())
                         if (PageView* view = self(c).mainView())
                             main->setMainPageView(view);
                 }});
    // A true argument redraws the window, brings it to the front and makes the view first
    // responder, while false orders it out. The refresh runs even when there is no window.
    t.push_back({"makeVisible:", Doc, {K::Bool}, [](RemoteCall& c) {
                     PageView* view = self(c).mainView();
                     kit::Window* window = view ? view->window() : nullptr;
                     if (window) {
                         if (c.b(0)) {
                             window->display();
                             window->makeKeyAndOrderFront(nullptr);
                             window->makeFirstResponder(view);
                         } else {
                             window->orderOut(nullptr);
                         }
                     }
                     self(c).refresh();
                 }});
    t.push_back({"print", Doc, {}, [](RemoteCall& c) { printDocument(c, true); }});
    t.push_back({"printWithPrintPanel:", Doc, {K::Bool}, [](RemoteCall& c) { printDocument(c, c.b(0)); }});
    // saveToFile: goes through documentWillSave and documentDidSave, but saveToTemplateFile:
    // writes with saveFile alone.
    t.push_back({"save", Doc, {}, [](RemoteCall& c) { c.answerBool(document(c).save(nullptr)); }});
    t.push_back({"saveToFile:", Doc, {K::String}, [](RemoteCall& c) { c.answerBool(saveTo(c, c.s(0))); }});
    t.push_back({"saveToTemplateFile:", Doc, {K::String}, [](RemoteCall& c) {
                     checkPath(c.s(0));
                     c.answerBool(document(c).saveFile(c.s(0), false));
                 }});
    t.push_back({"setEdited:", Doc, {K::Bool}, [](RemoteCall& c) { document(c).setEdited(c.b(0)); }});
    t.push_back({"isEdited", Doc, {}, [](RemoteCall& c) { c.answerBool(document(c).isEdited()); }});
    // The level must be 0 to 32, the start number must fit a 16-bit signed value, and the style
    // must lie from -128 to 255. Out-of-range values raise before anything changes.
    t.push_back({"setParagraphNumberLevel:style:startNumber:prefix:suffix:attachPrevious:", Doc,
                 {K::Int, K::Int, K::Int, K::OptString, K::OptString, K::Bool}, [](RemoteCall& c) {
                     const int level = c.i(0);
                     // The table has 33 records: a level outside them is refused.
                     if (level < 0 || level > 32)
                         kit::Exception::raise("NSRangeException", "a numbering level outside 0 to 32");
                     if (c.i(2) < INT16_MIN || c.i(2) > INT16_MAX || c.i(1) < -128 || c.i(1) > 255)
                         kit::Exception::raise("NSRangeException", "a start number or style out of range");
                     LayoutDocument& d = document(c);
                     const int n = d.settings().paragraphNumberingCount();
                     const auto& current = d.settings().paragraphNumbering();
                     // The new table gives every record start 1. When the document already has n
                     // levels, record 0 is reset with start 0, and records 1 to n are copied from
                     // the current table as far as its size allows. For example, with n = 3,
                     // records 1 to 3 keep their values and 4 to 32 start at 1.
                     std::vector<TextDocument::NumberingLevel> table(33);
                     for (int i = 0; i <= 32; ++i)
                         table[size_t(i)].start = 1;
                     if (n != 0) {
                         table[0] = TextDocument::NumberingLevel{};
                         table[0].start = 0;
                         for (int i = 1; i <= n && i <= 32 && size_t(i) < current.size(); ++i)
                             table[size_t(i)] = current[size_t(i)];
                     }
                     // Width is always reset to 0, while a prefix or suffix that is not given
                     // keeps the value the record already had.
                     TextDocument::NumberingLevel& record = table[size_t(level)];
                     record.start = short(c.i(2));
                     record.width = 0;
                     record.displayType = char(c.i(1));
                     record.attachPrevious = char(c.b(5));
                     if (c.os(3))
                         record.prefix = documentTextFromWire(*c.os(3));
                     if (c.os(4))
                         record.suffix = documentTextFromWire(*c.os(4));
                     // The count read above is passed back unchanged, so setting a level above n
                     // leaves the document's count as it was.
                     d.settings().setParagraphNumbering(std::move(table), n);
                 }, Edits});
    // The other five arguments are outputs. A level beyond the stored table reports a default
    // record, and a missing prefix or suffix is reported as an empty string.
    t.push_back({"paragraphNumberLevel:style:startNumber:prefix:suffix:attachPrevious:", Doc,
                 {K::Int, K::Any, K::Any, K::Any, K::Any, K::Any}, [](RemoteCall& c) {
                     const int level = c.i(0);
                     if (level < 0 || level > 32)
                         kit::Exception::raise("NSRangeException", "a numbering level outside 0 to 32");
                     const auto& table = document(c).settings().paragraphNumbering();
                     TextDocument::NumberingLevel record;
                     if (size_t(level) < table.size())
                         record = table[size_t(level)];
                     c.out(int(record.displayType));
                     c.out(int(record.start));
                     c.out(wireTextFromDocument(record.prefix.value_or("")));
                     c.out(wireTextFromDocument(record.suffix.value_or("")));
                     c.outBool(record.attachPrevious != 0);
                 }});
    t.push_back({"_recomputeDocument", Doc, {}, [](RemoteCall& c) { self(c)._recomputeDocument(); }});
    // The picture is loaded before any page is looked up. The target page is the page of the text
    // column that holds the active flow's current text point, and without one the call raises
    // after loading the picture.
    t.push_back({"insertPlacedGraphic:named:", Doc, {K::String, K::OptString}, [](RemoteCall& c) {
                     checkPath(c.s(0));
                     LayoutDocument& d = document(c);
                     std::string why;
                     std::shared_ptr<PlacedItem> item = PlacedItem::initWithContentsOfFile(c.s(0), false, &why);
                     if (!item)
                         kit::Exception::raise("NSInvalidArgumentException",
                                               why.empty() ? "the file is no picture" : why);
                     if (c.os(1))
                         item->setName(*c.os(1));
                     TextColumn* frame = nullptr;
                     if (TextItem* active = d.selection().activeTextItem(); active && active->flow()) {
                         textPoint point{};
                         active->flow()->getCurrentTextPoint(&point);
                         active->flow()->getXYFromTextPoint(&point, active, &frame);
                     }
                     Page* page = frame ? frame->page() : nullptr;
                     if (!page)
                         kit::Exception::raise("NSInvalidArgumentException", "no text frame is being edited");
                     // The item is placed at 200, 200 on that page, not at the insertion point,
                     // and then added to the page.
                     item->moveTo(200, 200, false);
                     page->addItems(item, true);
                     self(c).refresh();
                 }, Edits});
}
