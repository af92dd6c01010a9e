#pragma once

// The layout document: its pages and their items, views, stored form and undo
// stack. What the style sheet, the text engine and items ask of it, adapters
// it owns answer.

#include <cstdint>

#include "appkit/NibLoader.h"
#include "core/Geometry.h"
#include "core/WeakLink.h"
#include "document/DataLink.h"
#include "document/DocumentItemServices.h"
#include "document/DocumentLinks.h"
#include "document/DocumentClient.h"
#include "document/DocumentMasters.h"
#include "document/DocumentParagraphs.h"
#include "document/DocumentSelection.h"
#include "document/DocumentStyleSheetServices.h"
#include "document/DocumentTextServices.h"
#include "document/Document.h"
#include "document/DocumentFile.h"
#include "document/Guide.h"
#include "document/PageCanvas.h"
#include "foundation/FormatRegistry.h"
#include "items/ItemHost.h"

#include <climits>
#include <functional>
#include <map>
#include <string_view>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kit {
class Coder;
class Event;
class Object;
class PageLayout;
class Timer;
class PrintInfo;
class ScrollView;
class Unarchiver;
}
class Item;
class GraphicLink;
class Guide;
class Page;
class PageSet;
class DocumentView;
class PageLayoutAccessory;
class TextFlow;
class TextItem;
class TextParagraph;
class TextWord;
class TextWordSpecial;
class UndoInfo;
class UnitsInfo;
class ZynDocumentContents;
class Preferences;
class StyleGraphic;
class StyleInfo;
class StyleParagraph;
class StyleParagraphNamed;

// The area a change of a graphic or paragraph style redraws: none (the
// views are redrawn whole).
void getUpdateBoundsForGraphicStyle(kit::Rect* rect);
void getUpdateBoundsForParaStyle(kit::Rect* rect);

// The stored document's version is above what this program writes: asks
// whether to open it anyway (true) or not.
bool checkVersion(const Strings* strings, float version);
// Whether the view is one of the document's.
bool validView(const LayoutDocument* document, const DocumentView* view);
// The place on a page of a view's visible rectangle: its origin in the
// coordinates of the page (the size stays).
void convertVisibleRectToVisiblePage(const Page* page, kit::Rect* rect);
// A rectangle of the same size centred across the page, its top 5 points
// above the page's.
void getScrollRectForInitialPageRect(const kit::Rect& pageRect, kit::Rect* rect);
// Where the top-left corner of the window of the n-th open document goes:
// five steps down a diagonal, then again from a step further left.
kit::Point getWindowPosition(const kit::Rect& frame, int n);

class CanvasView;
// The guides of its pages ask it before they are dragged and tell it after
// (GuideDelegate); the page-layout document lets every drag go.
class LayoutDocument : public Document, public GuideDelegate, public kit::NibOwner, public FormatTarget {
public:
    // The services the application (or a test) hands in, not owned; the
    // style sheet's new styles take their defaults from their preferences.
    // None: the built-in values, and keys stand for their strings.
    explicit LayoutDocument(Services* services = nullptr);
    ~LayoutDocument() override;
    Services* services() const override { return services_; }
    // A document read from a coder without a context gets its reader's.
    void setServices(Services* services);
    // The preferences of the services (nil for none).
    const Preferences* preferences() const { return preferences_; }
    // The services' edition: every page carries automatic text columns;
    // false without services.
    bool prefersAutomaticTextItems() const;

    // ---- What the lower layers ask of the document, each answered by an
    // adapter the document owns, which forwards here: the text engine's
    // services (its markers refer to them weakly), the style sheet's and
    // those of items read into the document.
    TextDocument* textDocument() { return &textServices_; }
    const TextDocument* textDocument() const { return &textServices_; }
    StyleSheetDocument* styleSheetDocument() { return &styleSheetServices_; }
    ItemDocument* itemDocument() { return &itemServices_; }
    static constexpr int PageNotFound = TextDocument::PageNotFound;
    using NumberingLevel = TextDocument::NumberingLevel;

    // Class set-up: registers the document and its helpers with the archiver
    // and measures a window's title bar (the offset of a new view's window).
    static void initialize();
    static float newViewOffset();

    std::string className() const override { return "LayoutDocument"; }
    // A new, empty document of the same class, as reading makes one.
    virtual std::unique_ptr<LayoutDocument> makeDocument() const;

    // ---- The names a stored document goes by.
    std::string documentExtension() const override { return "lvb"; }
    std::string templateExtension() const override { return "lvt"; }
    // The archive inside a folder of the older package form.
    virtual std::string docEmbeddedFilename() const { return "LayvaneDoc.lvb"; }
    virtual std::string documentPboardType() const { return "Layvane Document (lvb)"; }
    virtual std::string templatePboardType() const { return "Layvane Template (lvt)"; }

    // ---- Opening, reading, revert and writing: the document's file role
    // (DocumentFile), which asks the document for its names and readers.
    DocumentFile& file() { return file_; }
    const DocumentFile& file() const { return file_; }
    // The readers of files of the other private form and of foreign files,
    // for a subclass to replace. Foreign files: the word processor reads
    // them through the formats registry (and reports its own failures);
    // here nil, with the alert.
    virtual bool _canInitOtherType(const std::string& extension) const
    {
        return DocumentFile::_canInitOtherType(extension);
    }
    virtual LayoutDocument* _initFromOtherTypeFile(const std::string& path, bool view, bool forRevert)
    {
        return file_._initFromOtherTypeFile(path, view, forRevert);
    }
    virtual LayoutDocument* _initFromAlienTypeFile(const std::string& path, bool view, bool forRevert)
    {
        return file_._initFromAlienTypeFile(path, view, forRevert);
    }
    // After reading: lays out the master layer's text.
    virtual void documentDidRead(kit::Object* sender);

    // ---- Writing and closing. Writing is the file role's; these are the
    // base document's calls, which subclasses replace.
    using Document::saveFile;
    bool saveFile(const std::string& path, bool withBackup) override { return file_.saveFile(path, withBackup); }
    bool writeToPath(const std::string& path) override { return file_.writeToPath(path); }
    void documentDidSave(const std::string& path) override
    {
        Document::documentDidSave(path);
        file_.documentDidSave();
    }
    // Asks about unsaved changes; nil when the document closed (it is freed
    // when the delegate's list owned it), else the document.
    Document* close(kit::Object* sender) override;
    // The last view closed and the question was answered: off the list,
    // freed when the list owned it. nil.
    LayoutDocument* closeAndFree();
    // Marks the document unedited and closes it after the current event.
    void delayedCloseAndFree();
    // Closes the windows without a question and leaves the list; the
    // document is not freed (the program is stopping).
    Document* emergencyClose(kit::Object* sender) override;

    // The document's style sheet and units, made with the document.
    StyleInfo* styleInfo() const { return styleInfo_.get(); }
    UnitsInfo* unitsInfo() const { return unitsInfo_.get(); }
    // Every text flow: the master items' first, then each page's in page
    // order, each once.
    std::vector<TextFlow*> flows() const;

    // The style sheet's services.
    virtual void removeStyleReference(const StyleParagraph* style);
    virtual void removeGraphicStyle(const StyleGraphic* style);
    virtual StyleParagraph* currentParagraphStyle() const;
    virtual void setCurrentParagraphBasedOnStyle(StyleParagraphNamed* style);
    std::unique_ptr<StyleGraphic> graphicStyleOfSelection() const;

    // ---- Items found by name and by serial number, the object links the
    // items hold, and the graphic links of the pictures they show.
    DocumentLinks& links() { return links_; }
    const DocumentLinks& links() const { return links_; }
    // Breaks the item's object link on request: the item keeps its picture
    // and becomes a picture like any other. False when it had none.
    bool breakObjectLink(Item* item);

    // ---- Services of the text engine's words.
    // While an import dispatches into the document (and is not suspended),
    // its words are neither measured nor hyphenated. The flags belong to
    // the import in progress into this document, not to the process: other
    // documents are read and edited meanwhile as ever.
    bool isDispatching() const { return dispatching_; }
    bool isDispatchingSuspended() const { return dispatchingSuspended_; }
    void setDispatching(bool flag) { dispatching_ = flag; }
    void setDispatchingSuspended(bool flag) { dispatchingSuspended_ = flag; }
    // The user closed the window of a file being opened and said to stop:
    // the opening ends without a word more.
    bool importStoppedByUser() const { return importStoppedByUser_; }

    bool prefersScreenMetrics() const { return prefersScreenMetrics_; }
    void setPrefersScreenMetrics(bool flag);

    // The pages in order and the master page, owned by the document; each
    // added page is told its document. Page numbering counts the pages only
    // (PageNotFound for the master page and foreign pages).
    Page* addPage(std::unique_ptr<Page> page);
    Page* masterPage() const { return masterPage_.get(); }
    Page* setMasterPage(std::unique_ptr<Page> page);
    int numPages() const { return static_cast<int>(pages_.size()); }
    int indexOfPage(const Page* page) const;
    // The number of the first page; FirstPageNumNotSet until set-up.
    int firstPageNum() const { return firstPageNum_; }
    // Kept in 16 bits, as stored: a number that does not fit is refused
    // (false) and the old one kept.
    bool setFirstPageNum(int number);
    int pageNumberFormat() const { return pageNumberFormat_; }
    void setPageNumberFormat(int format) { pageNumberFormat_ = static_cast<short>(format); }

    // Header and footer frames, and the marker words that hold them: the
    // masters' (masters()).
    const kit::Rect& headerFrame() const { return masters_.headerFrame(); }
    const kit::Rect& footerFrame() const { return masters_.footerFrame(); }
    void addHeader(TextWordSpecial* word) { masters_.addHeader(word); }
    void addFooter(TextWordSpecial* word) { masters_.addFooter(word); }
    void removeHeader(TextWordSpecial* word) { masters_.removeHeader(word); }
    void removeFooter(TextWordSpecial* word) { masters_.removeFooter(word); }
    void removeFootnote(TextWordSpecial* word) { masters_.removeFootnote(word); }

    // ---- Views. The document's page views (not owned: their windows own
    // them), in the order added.
    const std::vector<DocumentView*>& views() const { return views_; }
    // A new page view in a window of its own made from "Page.nib", showing
    // the page of that number: placed after the model view's window, or
    // where the document was last shown (the preferences' frame for a new
    // document), cascaded by the number of open documents. Every flow is
    // laid out again. Shown, made key and first responder, or kept off the
    // screen.
    DocumentView* newView(DocumentView* model, int number, bool forceToScreen);
    DocumentView* newView(DocumentView* model, int number) { return newView(model, number, true); }
    // Takes the view and labels the windows.
    void addView(DocumentView* view);
    // A window of the document is closing: the last view closes the
    // document after asking about unsaved changes. The view, or nil when
    // it stays (the question was cancelled, or an import is running).
    DocumentView* removeView(DocumentView* view);
    // Takes the view off the list without asking anything.
    void detachView(DocumentView* view);
    // The application's main view when it is one of these, else the last.
    DocumentView* mainView() const;
    // One view's window shows the file name alone; several are numbered 1, 2…
    void updateWindowTitles();
    void setFilename(const std::string& name) override;
    void invalidateCursorRectsForViews();
    // The scroll view of the page window loaded last ("Page.nib" fills it).
    kit::ScrollView* lastLoadedScrollView() const { return lastLoadedScrollView_; }
    bool setOutlet(const std::string& name, kit::Object* object) override;
    // The zoom and window frame the document was last shown with: read from
    // its file, or 1.0 and the preferences' frame for a new document;
    // written back while the document has no view.
    float storedZoom() const { return storedZoom_; }
    const kit::Rect& storedWindowFrame() const { return storedWindowFrame_; }
    void setStoredZoom(float zoom) { storedZoom_ = zoom; }
    void setStoredWindowFrame(const kit::Rect& frame) { storedWindowFrame_ = frame; }
    // Unless announcements are held back, the given view first and then
    // every other view refresh the items (nil: everything)...
    void notifyUpdate(DocumentView* view, const std::vector<kit::Object*>* items);
    // ...redisplay the rectangle (empty: all they show)...
    void notifyUpdate(DocumentView* view, const kit::Rect& rect);
    // ...or redraw the text of the columns from..to (nil: the chain's end),
    // paragraphs from..to, within the rectangle (empty: all they show).
    void notifyUpdate(DocumentView* view, const kit::Rect& rect, TextColumn* fromItem, TextColumn* toItem,
                      int fromParagraph, int toParagraph);
    // Every view, the given one first, marks the items' areas for redisplay
    // at its next refresh; what they showed is taken away then.
    void invalidate(DocumentView* view, const std::vector<Item*>& items);
    // Whether the last text redraw ran to its end (typing did not cut it short).
    bool lastTextDrawFinished() const { return lastTextDrawFinished_; }
    // The following are held back while announcements are, and need a view
    // list; the view given, when there is one, is told first, then the
    // others from the last to the first.
    // Every view drops what it keeps of drawn pages (not held back).
    void notifyUpdatePageCache(DocumentView* view);
    // The units changed: the tabs panel, the paragraph and placement
    // inspectors and every view show measurements anew.
    void notifyUpdateUnits(DocumentView* view);
    // Page numbers changed: the pages panel and every view show them anew.
    void notifyUpdatePageNumber(DocumentView* view);
    // Once, shortly, for the main view: a burst of changes redraws the page
    // numbers once.
    void notifyUpdatePageNumberLater();
    // A paragraph style changed: its panels, and every view.
    void notifyUpdateForParaStyle(DocumentView* view, const StyleParagraph* style);
    // A graphic style changed: master and page items that use it take its
    // values again (always), then its panels and every view.
    void notifyUpdateForGraphicStyle(DocumentView* view, const StyleGraphic* style);
    // The font panel follows the caret of the column being edited.
    void notifyUpdateFontPanel();
    // The visible inspectors and panels show the selection.
    void notifyInspectors();

    // ---- Clients: the objects that follow the document.
    DocumentClients& clients() { return clients_; }
    const DocumentClients& clients() const { return clients_; }

    // ---- Paragraph changes, find and replace, and what the text engine
    // tells its document.
    DocumentParagraphs& paragraphs() { return paragraphs_; }
    const DocumentParagraphs& paragraphs() const { return paragraphs_; }

    // ---- Creation and set-up.
    // Completes a new, opened or reverted document, making only what is
    // missing; pages, settings and items already there are kept.
    virtual void setup();
    // An opened template or foreign document becomes a new untitled one:
    // not a template, not foreign, the next untitled name.
    virtual void transformToNewUntitled();
    static constexpr int FirstPageNumNotSet = -1000;
    // Marks the document edited only once it has its list of views, and
    // every window of it with it.
    void setEdited(bool flag) override;
    void _forceSetEdited(bool flag);
    // Drops pages, masters, markers, runs and named items (set-up makes
    // them again); the settings and the numbering table stay.
    void emptyDocument() override;
    // A listing of the style sheet, object links, master items and pages on
    // standard output.
    void audit(int indent) const override;

    // ---- The stored form: the root of the document's archive.
    void encodeWithCoder(kit::Coder& coder) const override;
    kit::Object* initWithCoder(kit::Coder& coder) override;
    // The serial-number table of files from 2.21 up to 3.0.
    void readObjectLinks(kit::Coder& coder);
    bool _readScrivlyDocumentStream(const std::string& data) { (void)data; return false; }
    // What the root read, before the document takes it.
    struct ReadRoot {
        kit::Object* units = nullptr;
        kit::Object* styles = nullptr;
        kit::Object* printInfo = nullptr;
        std::vector<Item*> masters;
        std::vector<Guide*> guides;
        std::vector<Page*> pages;
        std::vector<TextWordSpecial*> headers;
        std::vector<TextWordSpecial*> footers;
        std::vector<TextWordSpecial*> footnotes;
        std::vector<Item*> named;
        std::vector<std::pair<int, Item*>> serials;
        kit::Object* activeFlow = nullptr;
    };
    // The title of a window of the document: its file name and format, and
    // for one of several views the view's number (plus 1 when addOne).
    std::string labelViewInWindowTitle(int number, bool addOne) const;
    bool hasViewList() const { return hasViewList_; }

    // Outline numbering (TextDocument::NumberingLevel records).
    const std::vector<NumberingLevel>& paragraphNumbering() const { return paragraphNumbering_; }
    int paragraphNumberingCount() const { return paragraphNumberingCount_; }
    // The record of a level (levels count from 1); nil outside 1 to the count.
    const NumberingLevel* paragraphNumberingLevel(int level) const
    {
        return level >= 1 && level <= paragraphNumberingCount_ && std::size_t(level) < paragraphNumbering_.size()
                   ? &paragraphNumbering_[std::size_t(level)]
                   : nullptr;
    }
    // Takes the table (count + 1 records) and marks the document edited.
    void setParagraphNumbering(std::vector<NumberingLevel> table, int count);
    // The table changed: every flow numbers its paragraphs again and is laid
    // out anew (whether or not anyone is told), then every view redraws.
    void notifyParagraphNumberingChanged();

    // The print settings: paper as the printer sees it, orientation 0
    // portrait or 1 landscape.
    struct PrintInfo {
        kit::Size paperSize{};
        int orientation = 0;
        float scalingFactor = 0.0f;
    };
    const PrintInfo& printInfo() const { return printInfo_; }
    void setPrintInfo(const PrintInfo& info) { printInfo_ = info; }
    // What printing starts from and keeps between prints of the document
    // (printer, copies, range, the print accessory's fields); nil until the
    // first print makes it.
    const std::shared_ptr<kit::PrintInfo>& printSettings() const { return printSettings_; }
    void setPrintSettings(std::shared_ptr<kit::PrintInfo> settings) { printSettings_ = std::move(settings); }
    float pageScale() const { return pageScale_; }
    void setPageScale(float scale) { pageScale_ = scale; }
    float defaultTabSpacing() const { return defaultTabSpacing_; }
    void setDefaultTabSpacing(float spacing) { defaultTabSpacing_ = spacing; }

    // ---- Display and snapping switches. Setting one that shows or hides
    // something has every view repaint (unless announcements are held
    // back); each toggle sets the opposite of its getter.
    bool showGraphics() const { return showGraphics_; }
    void setShowGraphics(bool flag);
    void toggleShowGraphics(kit::Object* sender);
    bool showGuides() const { return showGuides_; }
    virtual void setShowGuides(bool flag);
    void toggleShowGuides(kit::Object* sender);
    bool showTextRects() const { return showTextRects_; }
    void setShowTextRects(bool flag);
    void toggleShowTextRects(kit::Object* sender);
    // Text markers (spaces, paragraph ends, breaks, tokens) on screen.
    bool showTextMarkers() const { return showTextMarkers_; }
    void setShowTextMarkers(bool flag);
    void toggleTextMarkers(kit::Object* sender);
    bool snapToGuides() const { return snapToGuides_; }
    void setSnapToGuides(bool flag) { snapToGuides_ = flag; }
    void toggleSnapToGuides(kit::Object* sender) { (void)sender, setSnapToGuides(!snapToGuides_); }
    bool snapToRulers() const { return snapToRulers_; }
    void setSnapToRulers(bool flag) { snapToRulers_ = flag; }
    void toggleSnapToRulers(kit::Object* sender) { (void)sender, setSnapToRulers(!snapToRulers_); }
    void toggleFontMetrics(kit::Object* sender);
    // Selected text columns show their knobs.
    virtual bool showTextKnobs() const { return true; }
    // Whether a drag from the rulers' corner may move the units origin.
    virtual bool viewWillChangeOrigin(DocumentView* view, kit::Point point)
    {
        (void)view, (void)point;
        return true;
    }

    // ---- Page list. Indexes are positions in the page list; the canvas
    // keeps the displayed list and where its entries stand.
    const std::vector<std::unique_ptr<Page>>& pages() const { return pages_; }
    PageCanvas& canvas() { return canvas_; }
    const PageCanvas& canvas() const { return canvas_; }
    // Throw std::out_of_range for a bad index.
    Page* pageAt(int i) const;

    // -1 (numbers) or PageNotFound (indexes) for an argument outside its list.
    int indexOfNumber(int n) const;
    int numberOfIndex(int i) const;

    Page* activePage() const { return activePage_; }
    DocumentView* activeView() const { return activeView_; }
    // A run makes its first page active; a nil page clears it.
    void setActivePage(Page* page);
    int activePageIndex() const;
    int activePageNumber() const;

    // ---- Canvas. tileMode 0 lays pages in a row, 1 and 2 in a column;
    // sidedMode 1 pairs them into spreads.
    virtual kit::Size canvasMargin() const { return canvasMargin_; }
    void setCanvasMargin(const kit::Size& margin) { canvasMargin_ = margin; }

    // Mode 1 lays out with the collapsed runs, any other mode every page
    // singly (the runs list is kept). Nothing while disabled.
    void calcPageRectsFor(int mode);
    void disableCalcPages() { ++disableCalcPages_; }
    // The last enable makes the rectangles of pages added or removed
    // meanwhile and tells the views, once.
    void enableCalcPages();
    void reenableCalcPages() { enableCalcPages(); }
    // Announcements to the views are held back while the counter is above 0.
    void disableNotify() { ++disableNotify_; }
    void reenableNotify() { disableNotify_ = disableNotify_ > 0 ? short(disableNotify_ - 1) : short(0); }
    bool isNotifyDisabled() const { return disableNotify_ > 0; }
    // Every view takes the canvas size, and repaints unless announcements
    // are held back; the pages panel then reads the page list again.
    virtual void notifyDocumentDidChangeSize();
    kit::Rect paperRect() const { return {{0, 0}, paperSize_}; }
    kit::Size maxPageSize() const { return pageSize_; }
    kit::Size pageSize() const { return pageSize_; }
    void setPageSize(const kit::Size& size) { pageSize_ = size; }
    kit::Size paperSize() const { return paperSize_; }
    void setPaperSize(const kit::Size& size) { paperSize_ = size; }
    // A new mode lays the pages out again and tells the views the canvas
    // size; the modes keep 2 bits.
    int tileMode() const { return tileMode_; }
    void setTileMode(int mode);
    int sidedMode() const { return sidedMode_; }
    void setSidedMode(int mode);

    // ---- Changing the page list. Each answers whether it changed anything.
    bool addPages(int count, int index);
    bool insertPages(std::vector<std::unique_ptr<Page>> pages, int index);
    // Takes the pages out of the list without touching their items.
    std::vector<std::unique_ptr<Page>> removePages(const std::vector<Page*>& pages);
    // The removed pages; empty when nothing was deleted.
    std::vector<std::unique_ptr<Page>> deletePages(int count, int index);
    bool collapsePages(int count, int index);
    // In the word processor: drops trailing pages (never the first) that
    // hold only page copies of master columns that received no text. The
    // layout that empties them runs inside some command on one of their
    // columns: the pages are kept until the current event is done.
    void deleteEmptyPages();
    // The same after an undo or redo: a page that a record of the stack
    // puts items on or takes them from stays for it.
    void deleteEmptyPagesNotNeededBy(const UndoInfo& stack);
    // A count of -1 expands the run that starts at the index.
    bool expandPages(int count, int index);

    // ---- Layers. In the master layer pages list, take and give up the
    // document's master items and guides instead of their own.
    static constexpr int PagesLayer = ItemHost::PagesLayer;
    static constexpr int MasterLayer = ItemHost::MasterLayer;
    int getEditingLayer() const { return whichLayer_; }
    // Any other layer is refused (false) and the layer kept.
    bool setEditingLayer(int layer);
    int visibilityOfElements() const { return elementsVisibility_; }
    void setVisibilityOfElements(int v) { elementsVisibility_ = static_cast<short>(v); }

    // The merge tokens' names as the word processor last listed them.
    std::unique_ptr<std::vector<std::string>>& mergeTokenListField() { return mergeTokenList_; }

    // ---- Master items, guides, and the header, footer and footnote markers.
    DocumentMasters& masters() { return masters_; }
    const DocumentMasters& masters() const { return masters_; }
    // The document's guides that a page draws, snaps to and hits: here every
    // master guide, whatever the page. A new list each call, so a caller may
    // keep it while it asks again.
    virtual std::vector<Guide*> guidesForPage(const Page* page) const;

    // ---- The selection and the text column being edited.
    DocumentSelection& selection() { return selection_; }
    const DocumentSelection& selection() const { return selection_; }
    // The document's undo stack, made with the document.
    UndoInfo* undoInfo() const { return undoInfo_.get(); }

    // The page's main text column: none here (the word processor's
    // document has one on every page).
    virtual TextItem* mainTextItemForPage(Page* page) const { (void)page; return nullptr; }
    // Items that deleting the selection leaves in place: none here (the
    // word processor keeps its main text's master columns).
    virtual bool keepsItemOnDelete(const Item* item) const { (void)item; return false; }

    // ---- Events of a canvas (LayoutDocumentEvents.cpp). Each mouse down
    // goes to the text tool, a loop of the selection tool or the active
    // tool; nothing while an import dispatches.
    virtual void mouseDown(const kit::Event& event, CanvasView* view);
    // A document that must not be changed: drags, reshapes and deletes are
    // refused.
    // Tells documents apart on the pasteboard: numbered from 1 in the
    // order made, never reused while the program runs.
    std::uint32_t pasteSerial() const { return pasteSerial_; }
    // The views' windows take drops only while the document may change.
    void setReadOnly(bool flag) override;
    // False for a key it does not handle (it then goes up the responder
    // chain).
    virtual bool keyDown(const kit::Event& event, CanvasView* view);

    // ---- Commands the page view forwards.
    // Ends text editing in the view, or begins it again at the caret of
    // the flow edited last (a beep when there is none to begin).
    virtual void toggleTextEditing(DocumentView* view);
    // The page layout panel with the page-layout accessory: the page size
    // (the shared print settings), the arrangement, the first page number,
    // its format and the default tab spacing.
    void runPageLayout(kit::Object* sender);
    // The shared print settings show the page size; paperFollowsPage tells
    // whether the paper equals the page size.
    virtual void setupPageLayout(kit::PageLayout* panel, PageLayoutAccessory* accessory, bool* paperFollowsPage);
    // Takes what the panel and accessory hold; a size that is not finite
    // and positive and a first page number out of range are refused.
    virtual void processPageLayout(PageLayoutAccessory* accessory, bool paperFollowsPage);
    // The paper panel: the paper the document prints on.
    void runPaper(kit::Object* sender);
    // The move-by panel: moves the selection, or clones it and moves the
    // clone, after which the panel comes back until OK or Cancel.
    void runMoveBy(kit::Object* sender);
    // A plain-text report of the pages, pictures, colours and fonts, saved
    // where the user says and opened in the desktop's viewer.
    void generateResourceList(kit::Object* sender);
    // Struck-out text is deleted and inserted text loses its mark.
    void processTextMarkup(kit::Object* sender);
    // Where the desktop opens a file for the user (the report): given the
    // path as an argument, never through a shell. Replaced by tests.
    using FileOpener = std::function<bool(const std::string& path)>;
    static FileOpener& fileOpener();

protected:
    // Drags the guide under the point, when guides show; false for none.
    bool dragGuideAt(const kit::Event& event, CanvasView* view, kit::Point point);
    // ---- Reading the root, for subclasses with a root of their own.
    // The document-wide version, which becomes the coder's unless an old
    // package's preset stands; false when the user refused a newer file.
    bool readDocumentVersion(kit::Coder& coder);
    // The framework's record after the version.
    kit::Object* initWithCurrentCoder(kit::Coder& coder);
    // The fields of this class in the stored form, before a subclass's.
    void encodeLayoutFields(kit::Coder& coder) const;
    // The object links, after every other field of the document (a file
    // written before they were kept has none).
    void encodeObjectLinks(kit::Coder& coder) const;
    void decodeObjectLinks(kit::Coder& coder);
    void readObjectLinks(kit::Coder& coder, ReadRoot& read);
    void readViewPlace(float zoom, const kit::Rect& frame);
    void readNumberingTable(kit::Coder& coder);
    void adoptReadObjects(kit::Coder& coder, ReadRoot& read);
    // Stored lists checked for the class of their elements (a damaged file
    // raises).
    static std::vector<Item*> decodeItemList(kit::Object* object, const char* what);
    static std::vector<Guide*> decodeGuideList(kit::Object* object);
    static std::vector<Page*> decodePageList(kit::Object* object);
    static std::vector<TextWordSpecial*> decodeMarkerList(kit::Object* object, const char* what, int type);
    static void decodeUnitsAndStyles(kit::Object* units, kit::Object* styles, ReadRoot& read);
    void setPageAndPaperSize(const kit::Size& page, const kit::Size& paper);
    void setModes(int tile, int sided)
    {
        tileMode_ = tile & 3;
        sidedMode_ = sided & 3;
    }

private:
    // The adapters go after every member, as the interfaces did when they
    // were bases: whatever goes with the members may still ask them.
    DocumentTextServices textServices_{*this};
    DocumentStyleSheetServices styleSheetServices_{*this};
    DocumentItemServices itemServices_{*this};
    // The file role holds the objects of the archive this document was read
    // from that nothing claimed: items, styles and words may still point at
    // them. Declared first, so they go last. Revert hands this document's
    // views and windows to the document read, so it reaches them.
    friend class DocumentFile;
    DocumentFile file_{*this};

    kit::Object* initWithOldCoder(kit::Coder& coder, float version);
    // After the word processor's pages were added: each flow's last
    // paragraph is laid out again (later), which drops empty pages.
    void layOutEndsOfFlows();
    // The zoom and window frame of the first view, when there is one.
    void firstViewPlace(float* zoom, kit::Rect* frame) const;
    static void initializeViews();
    void withdrawDelayedRequests();
    // Views.
    void closeViews(kit::Object* sender);
    // Before the document goes: its views forget it, its windows go once
    // the run loop comes back.
    void dropViewsAndWindows();

    // Delayed requests (a shortly repeated move-by, a page-number redraw),
    // withdrawn when the document goes.
    std::shared_ptr<kit::Timer> pageNumberRedraw_;
    std::shared_ptr<kit::Timer> moveByAgain_;
    // Whether there is a view list to announce to.
    bool hasViews() const { return hasViewList_ || !views_.empty(); }
    // The report's text.
    std::string resourceListReport(const std::string& name) const;
    // Revision marks of one flow; answers whether text was deleted.
    bool processTextMarkupInFlow(TextFlow* flow);
    void pagesChanged();
    // A page leaves the document (it may come back by undo): its items leave
    // the document's lists, and master items last hit on it go back to the
    // master page. pageReturns undoes the bookkeeping.
    void pageLeaves(Page* page);
    void pageReturns(Page* page);
    int activePageIndexInPages() const;
    std::unique_ptr<StyleInfo> styleInfo_;
    std::unique_ptr<UnitsInfo> unitsInfo_;
    float storedZoom_ = 1.0f;
    kit::Rect storedWindowFrame_{};
    // The zoom and frame came from a file.
    bool hasStoredPlace_ = false;
    kit::ScrollView* lastLoadedScrollView_ = nullptr; // not owned
    // The page windows made for the views, with what each window holds.
    std::vector<std::unique_ptr<kit::Object>> windows_;
    // The serial-number table as written (numbers owned), rebuilt when the
    // table changed, so that every pass of one archive sees the same objects.
    mutable std::unique_ptr<kit::Object> storedSerialTable_;

    // Text engine state.
    std::vector<std::unique_ptr<Page>> pages_;
    // Pages that left during the current event, released after it.
    std::vector<std::unique_ptr<Page>> retiredPages_;
    std::shared_ptr<kit::Timer> releaseRetired_;
    // Where indexOfPage last found a page: page tokens and header lookups ask
    // for the same or the next page again and again.
    mutable std::size_t pageIndexHint_ = 0;
    std::unique_ptr<Page> masterPage_;
    bool prefersScreenMetrics_ = false;
    bool dispatching_ = false;
    bool dispatchingSuspended_ = false;
    bool importStoppedByUser_ = false;
    short firstPageNum_ = FirstPageNumNotSet;
    short pageNumberFormat_ = 0;

    PageCanvas canvas_{*this};
    Page* activePage_ = nullptr; // not owned
    DocumentView* activeView_ = nullptr;
    std::vector<DocumentView*> views_;
    DocumentClients clients_{*this};
    bool lastTextDrawFinished_ = true;
    kit::Size canvasMargin_{50.0f, 50.0f};
    kit::Size pageSize_{};
    kit::Size paperSize_{};
    int tileMode_ = 0;
    int sidedMode_ = 0;
    short disableCalcPages_ = 0;
    // Pages came or went while their rectangles were held back.
    bool pagesChangedWhileHeld_ = false;
    short disableNotify_ = 0;
    // The names of the merge tokens in the text, as last listed (the word
    // processor's mail merge fills it); nil until then.
    std::unique_ptr<std::vector<std::string>> mergeTokenList_;
    short whichLayer_ = 1;
    short elementsVisibility_ = 0;
    DocumentMasters masters_{*this};
    Services* services_ = nullptr;
    const Preferences* preferences_ = nullptr;
    bool hasViewList_ = false;
    std::vector<NumberingLevel> paragraphNumbering_;
    int paragraphNumberingCount_ = 0;
    PrintInfo printInfo_;
    std::shared_ptr<kit::PrintInfo> printSettings_;
    float pageScale_ = 0.0f;
    float defaultTabSpacing_ = 36.0f;
    bool showGraphics_ = false;
    bool showGuides_ = false;
    bool showTextRects_ = false;
    static inline std::uint32_t lastPasteSerial_ = 0;
    std::uint32_t pasteSerial_ = ++lastPasteSerial_;
    bool showTextMarkers_ = false;
    bool snapToGuides_ = false;
    bool snapToRulers_ = false;
    DocumentSelection selection_{*this};
    DocumentLinks links_{*this};
    DocumentParagraphs paragraphs_{*this};
    std::unique_ptr<UndoInfo> undoInfo_;
    void deleteTrailingEmptyPages(const std::function<bool(const Page*)>& keeps);
};
