#pragma once

// The layout document: its pages and their items, views, stored form and undo
// stack. What the style sheet, the text engine and items ask of it, adapters
// it owns answer.

#include <cstdint>

#include "core/Geometry.h"
#include "core/WeakLink.h"
#include "document/DataLink.h"
#include "document/DocumentItemServices.h"
#include "document/DocumentLinks.h"
#include "document/DocumentClient.h"
#include "document/DocumentDisplay.h"
#include "document/DocumentMasters.h"
#include "document/DocumentPages.h"
#include "document/DocumentSettings.h"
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

// The stored document's version is above what this program writes: asks
// whether to open it anyway (true) or not.
bool checkVersion(const Strings* strings, float version);

class CanvasView;
// The guides of its pages ask it before they are dragged and tell it after
// (GuideDelegate); the page-layout document lets every drag go.
class LayoutDocument : public Document, public GuideDelegate, public FormatTarget {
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

    // ---- The pages, their numbering and canvas, and the layer being edited.
    DocumentPages& pageList() { return pageList_; }
    const DocumentPages& pageList() const { return pageList_; }

    // Header and footer frames, and the marker words that hold them: the
    // masters' (masters()).
    const kit::Rect& headerFrame() const { return masters_.headerFrame(); }
    const kit::Rect& footerFrame() const { return masters_.footerFrame(); }
    void addHeader(TextWordSpecial* word) { masters_.addHeader(word); }
    void addFooter(TextWordSpecial* word) { masters_.addFooter(word); }
    void removeHeader(TextWordSpecial* word) { masters_.removeHeader(word); }
    void removeFooter(TextWordSpecial* word) { masters_.removeFooter(word); }
    void removeFootnote(TextWordSpecial* word) { masters_.removeFootnote(word); }

    // ---- Views and their windows, the announcements to them, and the
    // switches of what they show: the document's display.
    DocumentDisplay& display() { return display_; }
    const DocumentDisplay& display() const { return display_; }
    // One view's window shows the file name alone; several are numbered.
    void setFilename(const std::string& name) override;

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
    static constexpr int FirstPageNumNotSet = DocumentPages::FirstPageNumNotSet;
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

    // ---- How the document prints, and its outline numbering table.
    DocumentSettings& settings() { return settings_; }
    const DocumentSettings& settings() const { return settings_; }
    // The table changed: every flow numbers its paragraphs again and is laid
    // out anew (whether or not anyone is told), then every view redraws.
    void notifyParagraphNumberingChanged();

    // ---- What the display's switches leave to the document. Guides are
    // shown and hidden here: a subclass shows more with them.
    virtual void setShowGuides(bool flag) { display_.setGuidesShown(flag); }
    // Selected text columns show their knobs.
    virtual bool showTextKnobs() const { return true; }
    // Whether a drag from the rulers' corner may move the units origin.
    virtual bool viewWillChangeOrigin(DocumentView* view, kit::Point point)
    {
        (void)view, (void)point;
        return true;
    }

    // ---- Canvas: where the pages stand (pageList() holds the rest).
    PageCanvas& canvas() { return canvas_; }
    const PageCanvas& canvas() const { return canvas_; }
    // The margin around the pages; the word processor's canvas has none.
    virtual kit::Size canvasMargin() const { return pageList_.defaultCanvasMargin(); }
    // Every view takes the canvas size, and repaints unless announcements
    // are held back; the pages panel then reads the page list again.
    virtual void notifyDocumentDidChangeSize();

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
    void readNumberingTable(kit::Coder& coder);
    void adoptReadObjects(kit::Coder& coder, ReadRoot& read);
    // Stored lists checked for the class of their elements (a damaged file
    // raises).
    static std::vector<Item*> decodeItemList(kit::Object* object, const char* what);
    static std::vector<Guide*> decodeGuideList(kit::Object* object);
    static std::vector<Page*> decodePageList(kit::Object* object);
    static std::vector<TextWordSpecial*> decodeMarkerList(kit::Object* object, const char* what, int type);
    static void decodeUnitsAndStyles(kit::Object* units, kit::Object* styles, ReadRoot& read);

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
    // The display sets the active view when that view leaves, and marks an
    // import the user stopped by closing its window.
    friend class DocumentDisplay;
    void withdrawDelayedRequests();

    // A delayed request (a shortly repeated move-by), withdrawn when the
    // document goes, as the display's page-number redraw is.
    std::shared_ptr<kit::Timer> moveByAgain_;
    // The report's text.
    std::string resourceListReport(const std::string& name) const;
    // Revision marks of one flow; answers whether text was deleted.
    bool processTextMarkupInFlow(TextFlow* flow);
    std::unique_ptr<StyleInfo> styleInfo_;
    std::unique_ptr<UnitsInfo> unitsInfo_;
    // The serial-number table as written (numbers owned), rebuilt when the
    // table changed, so that every pass of one archive sees the same objects.
    mutable std::unique_ptr<kit::Object> storedSerialTable_;

    // Text engine state.
    DocumentPages pageList_{*this};
    bool prefersScreenMetrics_ = false;
    bool dispatching_ = false;
    bool dispatchingSuspended_ = false;
    bool importStoppedByUser_ = false;

    PageCanvas canvas_{*this};
    DocumentDisplay display_{*this};
    DocumentClients clients_{*this};
    // The names of the merge tokens in the text, as last listed (the word
    // processor's mail merge fills it); nil until then.
    std::unique_ptr<std::vector<std::string>> mergeTokenList_;
    DocumentMasters masters_{*this};
    Services* services_ = nullptr;
    const Preferences* preferences_ = nullptr;
    DocumentSettings settings_{*this};
    static inline std::uint32_t lastPasteSerial_ = 0;
    std::uint32_t pasteSerial_ = ++lastPasteSerial_;
    DocumentSelection selection_{*this};
    DocumentLinks links_{*this};
    DocumentParagraphs paragraphs_{*this};
    std::unique_ptr<UndoInfo> undoInfo_;
};
