#pragma once

// The layout document: its pages and their items, views, stored form and undo
// stack. What the style sheet, the text engine and items ask of it, adapters
// it owns answer.

#include "core/Geometry.h"
#include "document/DocumentArchive.h"
#include "document/DocumentCommands.h"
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
#include "document/PageCanvas.h"
#include "items/ItemHost.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kit {
class Coder;
class Event;
class Object;
class PageLayout;
}
class Item;
class Guide;
class Page;
class CanvasView;
class DocumentView;
class PageLayoutAccessory;
class TextFlow;
class TextItem;
class UndoInfo;
class UnitsInfo;
class Preferences;
class StyleGraphic;
class StyleInfo;
class StyleParagraph;
class StyleParagraphNamed;

class LayoutDocument : public Document {
public:
    // The services (not owned) give the style sheet's new styles their
    // defaults; none: the built-in values, and keys stand for their strings.
    explicit LayoutDocument(Services* services = nullptr);
    ~LayoutDocument() override;
    Services* services() const override { return services_; }
    // A document read from a coder without a context gets its reader's.
    void setServices(Services* services);
    // The preferences of the services (nil for none).
    const Preferences* preferences() const { return preferences_; }
    // The services' edition: every page carries automatic text columns.
    bool prefersAutomaticTextItems() const;

    // ---- What the text engine (its markers refer to it weakly), the style
    // sheet and items ask of the document: adapters it owns answer.
    TextDocument* textDocument() { return &textServices_; }
    const TextDocument* textDocument() const { return &textServices_; }
    // The text services themselves: an import's state and the metrics.
    DocumentTextServices& textServices() { return textServices_; }
    const DocumentTextServices& textServices() const { return textServices_; }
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

    // ---- Opening, reading, revert and writing: the file role.
    DocumentFile& file() { return file_; }
    const DocumentFile& file() const { return file_; }
    // The readers of files of the other private form and of foreign files,
    // for a subclass to replace (the word processor reads foreign files
    // through the formats registry); here nil, with the alert.
    virtual bool _canInitOtherType(const std::string& extension) const;
    virtual LayoutDocument* _initFromOtherTypeFile(const std::string& path, bool view, bool forRevert);
    virtual LayoutDocument* _initFromAlienTypeFile(const std::string& path, bool view, bool forRevert);
    // After reading: lays out the master layer's text.
    virtual void documentDidRead(kit::Object* sender);

    // ---- Writing (the file role's, as the base document calls it), closing.
    using Document::saveFile;
    bool saveFile(const std::string& path, bool withBackup) override { return file_.saveFile(path, withBackup); }
    bool writeToPath(const std::string& path) override { return file_.writeToPath(path); }
    void documentDidSave(const std::string& path) override;
    // Asks about unsaved changes; nil when the document closed (it is freed
    // when the delegate's list owned it), else the document.
    Document* close(kit::Object* sender) override;
    // The last view closed, the question answered: off the list, freed if the list owned it (nil).
    LayoutDocument* closeAndFree();
    // Marks the document unedited and closes it after the current event.
    void delayedCloseAndFree();
    // Closes the windows without a question and leaves the list; the
    // document is not freed (the program is stopping).
    Document* emergencyClose(kit::Object* sender) override;

    // The document's style sheet and units, made with the document.
    StyleInfo* styleInfo() const { return styleInfo_.get(); }
    UnitsInfo* unitsInfo() const { return unitsInfo_.get(); }
    // Every text flow, the master items' first, then the pages' in order, once.
    std::vector<TextFlow*> flows() const;

    // The style sheet's services.
    virtual void removeStyleReference(const StyleParagraph* style);
    virtual void removeGraphicStyle(const StyleGraphic* style);
    virtual StyleParagraph* currentParagraphStyle() const;
    virtual void setCurrentParagraphBasedOnStyle(StyleParagraphNamed* style);
    std::unique_ptr<StyleGraphic> graphicStyleOfSelection() const;

    // ---- Named and numbered items, object links and graphic links.
    DocumentLinks& links() { return links_; }
    const DocumentLinks& links() const { return links_; }
    // Breaks the item's object link on request: the item keeps its picture
    // and becomes a picture like any other. False when it had none.
    bool breakObjectLink(Item* item);

    // ---- The pages, their numbering and canvas, and the layer being edited.
    DocumentPages& pageList() { return pageList_; }
    const DocumentPages& pageList() const { return pageList_; }

    // ---- Views, their windows, the notices to them and the display switches.
    DocumentDisplay& display() { return display_; }
    const DocumentDisplay& display() const { return display_; }
    // One view's window shows the file name alone; several are numbered.
    void setFilename(const std::string& name) override;

    // ---- Clients: the objects that follow the document.
    DocumentClients& clients() { return clients_; }
    const DocumentClients& clients() const { return clients_; }

    // ---- Paragraph changes, Replace All, and the text engine's notices.
    DocumentParagraphs& paragraphs() { return paragraphs_; }
    const DocumentParagraphs& paragraphs() const { return paragraphs_; }

    // ---- Set-up: completes a new, opened or reverted document, making only what is
    // missing; pages, settings and items already there are kept.
    virtual void setup();
    // An opened template or foreign document becomes a new untitled one:
    // not a template, not foreign, the next untitled name.
    virtual void transformToNewUntitled();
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

    // ---- The stored form's root, which the archive writes and reads.
    void encodeWithCoder(kit::Coder& coder) const override;
    kit::Object* initWithCoder(kit::Coder& coder) override;
    DocumentArchive& archive() { return archive_; }
    const DocumentArchive& archive() const { return archive_; }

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
    virtual bool viewWillChangeOrigin(DocumentView* view, kit::Point point);

    // ---- Canvas: where the pages stand (pageList() holds the rest).
    PageCanvas& canvas() { return canvas_; }
    const PageCanvas& canvas() const { return canvas_; }
    // The margin around the pages; the word processor's canvas has none.
    virtual kit::Size canvasMargin() const { return pageList_.defaultCanvasMargin(); }
    // Every view takes the canvas size, and repaints unless announcements
    // are held back; the pages panel then reads the page list again.
    virtual void notifyDocumentDidChangeSize();

    // The merge tokens' names as the word processor's mail merge last listed
    // them; nil until then.
    std::unique_ptr<std::vector<std::string>>& mergeTokenListField() { return mergeTokenList_; }

    // ---- Master items, guides, and the header, footer and footnote markers.
    DocumentMasters& masters() { return masters_; }
    const DocumentMasters& masters() const { return masters_; }
    // The guides a page draws, snaps to and hits: here every master guide. A
    // new list each call, so a caller may keep it while it asks again.
    virtual std::vector<Guide*> guidesForPage(const Page* page) const;
    // A guide's drag, as the masters (its delegate) pass it on: asked before
    // (limits may be narrowed) and told after; here every drag goes.
    virtual bool guideWillDrag(Guide* guide, kit::Point fromPoint, kit::Rect* inRect, bool isNew);
    virtual void guideDidDrag(Guide* guide, bool willFree) { (void)guide, (void)willFree; }

    // ---- The selection and the text column being edited.
    DocumentSelection& selection() { return selection_; }
    const DocumentSelection& selection() const { return selection_; }
    // The document's undo stack, made with the document.
    UndoInfo* undoInfo() const { return undoInfo_.get(); }

    // The page's main text column: none here (the word processor's has one).
    virtual TextItem* mainTextItemForPage(Page* page) const { (void)page; return nullptr; }
    // Items that deleting the selection leaves in place: none here (the
    // word processor keeps its main text's master columns).
    virtual bool keepsItemOnDelete(const Item* item) const { (void)item; return false; }

    // ---- Events of a canvas. Each mouse down goes to the text tool, a loop of
    // the selection tool or the active tool; nothing while an import dispatches.
    virtual void mouseDown(const kit::Event& event, CanvasView* view);
    // Tells documents apart on the pasteboard: numbered from 1 in the
    // order made, never reused while the program runs.
    std::uint32_t pasteSerial() const { return pasteSerial_; }
    // The views' windows take drops only while the document may change.
    void setReadOnly(bool flag) override;
    // False for a key it does not handle (it then goes up the responder chain).
    virtual bool keyDown(const kit::Event& event, CanvasView* view);

    // ---- Commands the page view forwards, and those a subclass extends.
    DocumentCommands& commands() { return commands_; }
    // Ends text editing in the view, or begins it again at the caret of
    // the flow edited last (a beep when there is none to begin).
    virtual void toggleTextEditing(DocumentView* view);
    // The page layout panel's set-up and what it took: the commands' own.
    virtual void setupPageLayout(kit::PageLayout* panel, PageLayoutAccessory* accessory, bool* paperFollowsPage);
    virtual void processPageLayout(PageLayoutAccessory* accessory, bool paperFollowsPage);

protected:
    // Drags the guide under the point, when guides show; false for none.
    bool dragGuideAt(const kit::Event& event, CanvasView* view, kit::Point point);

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

    // The display sets the active view when that view leaves; the archive
    // fills the fields it reads.
    friend class DocumentDisplay;
    friend class DocumentArchive;
    void withdrawDelayedRequests();

    // Delayed requests (a shortly repeated move-by) are withdrawn when the
    // document goes, as the display's page-number redraw is.
    DocumentCommands commands_{*this};
    std::unique_ptr<StyleInfo> styleInfo_;
    std::unique_ptr<UnitsInfo> unitsInfo_;
    DocumentArchive archive_{*this};
    DocumentPages pageList_{*this};
    PageCanvas canvas_{*this};
    DocumentDisplay display_{*this};
    DocumentClients clients_{*this};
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
