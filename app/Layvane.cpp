/*
 * Implements the layout application delegate: one-time class set-up, a constructor that claims
 * Main and the shared page-window services when neither is set, and a teardown that releases them.
 * Open documents are owned here as unique pointers, and the main page view's document supplies the
 * current print settings, undo, units, style and links. followMainWindow picks that view from the
 * key or main window, and documentDidClose clears it again. A process-wide units object made in
 * initialize stands in whenever no document's units apply. Preferences, named images, bundle
 * formats and the reported-font set are made when first needed.
 */
#include "app/Layvane.h"

#include "appkit/Application.h"
#include "appkit/Connection.h"
#include "appkit/Panel.h"
#include "appkit/Window.h"
#include "core/Bundle.h"
#include "core/StringTable.h"
#include "document/DocumentPanels.h"
#include "document/ItemClipboard.h"
#include "document/LayoutDocument.h"
#include "document/LinksInfo.h"
#include "document/Page.h"
#include "document/Undo.h"
#include "items/Item.h"
#include "text/TextSelection.h"
#include "view/RulerViewInset.h"
#include "document/UndoInfo.h"
#include "foundation/CMGeometry.h"
#include "foundation/Languages.h"
#include "foundation/Preferences.h"
#include "foundation/UnitsInfo.h"
#include "graphics/Image.h"
#include "graphics/PrintInfo.h"
#include "view/InfoBarInset.h"
#include "view/PageView.h"
#include "view/PageWindowDelegate.h"
#include "view/PanelToolbar.h"
#include "view/PanelZoomNib.h"
#include "view/ZynSizableSwapView.h"
#include "view/TimeDateTokenController.h"

#include <algorithm>

kit::Object* NoID = nullptr;

namespace {
// A function-local static, so the units object lives until program exit; initialize fills it and
// setUnitsInfo falls back to it.
std::unique_ptr<UnitsInfo>& applicationUnits()
{
    static std::unique_ptr<UnitsInfo> units;
    return units;
}
} // namespace

void Layvane::initialize()
{
    // A second call returns at once, so the set-up runs only once per process.
    static bool done = false;
    if (done)
        return;
    done = true;
    // The single static instance has static lifetime, so the NoID pointer to it stays valid for
    // the rest of the program.
    struct Marker : kit::Object {
        std::string className() const override { return "NSObject"; }
    };
    static Marker marker;
    NoID = &marker;
    // The classes of stored documents and pasteboard data, by name.
    LayoutDocument::initialize();
    TextSelection::initialize();
    Item::initialize();
    Page::initialize();
    Undo::initialize();
    // The document window's interface file.
    PageView::initialize();
    RulerViewInset::initialize();
    // The info bar's and the zoom panel's interface files.
    InfoBarInset::initialize();
    RegisterPanelZoomNib();
    // The tool palette's.
    RegisterPanelToolbarNib();
    // The panels' swap views and chained panels, by name.
    ZynSizableSwapView::initialize();
    UnitsInfo::initialize();
    // Made only when absent; with no Main yet, the units get null preferences.
    if (!applicationUnits())
        applicationUnits() = std::make_unique<UnitsInfo>(Main ? Main->preferences() : nullptr);
    // The largest cached image size follows the main screen's frame as it is at set-up time.
    const kit::Rect screen = kit::Window::mainScreenFrame();
    CMSetMaxImageSizeForScreen(screen.size);
    initLanguageStringTables();
    TimeDateTokenController::initialize();
}

UnitsInfo* Layvane::applicationUnitsInfo() { return applicationUnits().get(); }

Layvane::Layvane()
    : stringTable_(&kit::StringTable::applicationTable())
{
    // The registry takes this object in both roles it needs, with the framework's panel rows.
    panels_ = std::make_unique<PanelRegistry>(*this, *this, panelRows());
    addBundleFormats();
    // Only the first delegate becomes Main and the shared services and installs the document
    // panels; delegates made later keep to themselves.
    if (!Main) {
        Main = this;
        PageWindowServices::setShared(this);
        installDocumentPanels();
    }
    // Null if initialize has not run yet, since the application-wide units are made there.
    unitsInfo_ = applicationUnits().get();
    registerActions();
}

Layvane::~Layvane()
{
    // No remote request arrives while the program takes itself apart.
    remoteConnection_.reset();
    // Delayed performs aimed at this delegate are cancelled so none fires on a destroyed object.
    kit::Receiver::cancelPreviousPerformRequestsWithTarget(this);
    removeDocumentPanels();
    // The documents go while Main still answers them, the last opened first.
    while (!documents_.empty())
        documents_.pop_back();
    mainDocument_ = nullptr;
    mainPageView_ = nullptr;
    // Main and the shared services are cleared only when this delegate holds them, so tearing down
    // a second delegate leaves the first in place.
    if (Main == this)
        Main = nullptr;
    if (PageWindowServices::shared() == this)
        PageWindowServices::setShared(nullptr);
    ItemClipboard::forgetPasteboardServices(this);
}

kit::Image* Layvane::namedImage(const std::string& name)
{
    // try_emplace adds an empty entry only for a new name, so the image is looked up once; a
    // missing image stays stored as null and is not searched for again.
    auto [it, added] = namedImages_.try_emplace(name);
    if (added)
        it->second = kit::Image::imageNamed(name);
    return it->second.get();
}

void Layvane::setMainPageView(PageView* view)
{
    LayoutDocument* document = view ? view->document() : nullptr;
    // The full switch runs when the view is cleared or shows another document; a second window on
    // the main document only replaces the stored view and keeps the derived state.
    if (!view || document != mainDocument_) {
        mainPageView_ = view;
        mainDocument_ = document;
        if (document) {
            // The shared print info changes only when the document has print settings; otherwise
            // the previous one stays.
            if (document->settings().printSettings())
                kit::PrintInfo::setSharedPrintInfo(document->settings().printSettings());
            undoInfo_ = document->undoInfo();
            setUnitsInfo(document->unitsInfo());
            styleInfo_ = document->styleInfo();
            linksInfo_ = &document->links().linksInfo();
        } else {
            undoInfo_ = nullptr;
            setUnitsInfo(nullptr);
            styleInfo_ = nullptr;
            linksInfo_ = nullptr;
        }
        showMainDocumentInPanels(document);
        return;
    }
    mainPageView_ = view;
}

// Null means no document units: the process-wide object is used instead.
void Layvane::setUnitsInfo(UnitsInfo* units) { unitsInfo_ = units ? units : applicationUnits().get(); }

PageView* Layvane::mainPageView() const { return mainPageView_.get(); }

DocumentView* Layvane::mainDocumentView() const { return mainPageView_.get(); }

// A document view that is not a PageView casts to null and so clears the main view.
void Layvane::setMainDocumentView(DocumentView* view) { setMainPageView(dynamic_cast<PageView*>(view)); }

void Layvane::followMainWindow()
{
    // The document commands act on the window the user works in: the key
    // window's document, else (a panel is key) the main window's.
    kit::Application& application = kit::Application::sharedApplication();
    // A view is accepted only if its document is in this delegate's list, so a view of a document
    // never added or already removed is skipped.
    const auto list = documents();
    for (kit::Window* window : {application.keyWindow(), application.mainWindow()}) {
        // A closed window, or one whose delegate is not a page-window delegate, is passed over; if
        // neither window qualifies the main view stays as it was.
        kit::Receiver* delegate = window && !window->isClosed() ? window->delegate() : nullptr;
        auto* ofView = dynamic_cast<PageWindowDelegate*>(delegate);
        PageView* view = ofView ? &ofView->view() : nullptr;
        if (!view || !view->document() || std::find(list.begin(), list.end(), view->document()) == list.end())
            continue;
        // setMainPageView runs only on a real change, so the panels are not refreshed for the same
        // view and document.
        if (view != mainPageView_.get() || view->document() != mainDocument_)
            setMainPageView(view);
        return;
    }
}

std::vector<LayoutDocument*> Layvane::documents() const
{
    // Non-owning pointers, in the order the documents were added.
    std::vector<LayoutDocument*> list;
    list.reserve(documents_.size());
    for (const auto& document : documents_)
        list.push_back(document.get());
    return list;
}

void Layvane::addDocument(std::unique_ptr<LayoutDocument> document)
{
    if (!document)
        return;
    const bool listed = std::any_of(documents_.begin(), documents_.end(),
                                    [&](const auto& d) { return d.get() == document.get(); });
    // Released rather than destroyed, since destroying it would free the object the list still
    // owns.
    if (listed) {
        (void)document.release(); // the list holds it already
        return;
    }
    documents_.push_back(std::move(document));
}

// Hands ownership back to the caller; null when the document is not listed.
std::unique_ptr<LayoutDocument> Layvane::removeDocument(LayoutDocument* document)
{
    auto at = std::find_if(documents_.begin(), documents_.end(), [&](const auto& d) { return d.get() == document; });
    if (at == documents_.end())
        return nullptr;
    std::unique_ptr<LayoutDocument> taken = std::move(*at);
    documents_.erase(at);
    return taken;
}

std::unique_ptr<LayoutDocument> Layvane::documentDidClose(LayoutDocument* document)
{
    // The main state is cleared when the closing document is either the recorded main one or the
    // main view's.
    if (mainDocument_ == document || (mainPageView_ && mainPageView()->document() == document)) {
        mainDocument_ = nullptr;
        mainPageView_ = nullptr;
        undoInfo_ = nullptr;
        styleInfo_ = nullptr;
        linksInfo_ = nullptr;
        setUnitsInfo(nullptr);
    }
    // The panels forget first, the pages panel is told only if already made, and the document
    // leaves the list last; it is destroyed unless the caller keeps the returned pointer.
    forgetDocumentInPanels();
    if (documentPanels_)
        if (PagesPanel* pages = documentPanels_->pagesPanel(false))
            pages->documentDidClose(document);
    return removeDocument(document);
}

void Layvane::setSaveAsAccessoryPanel(std::unique_ptr<kit::Panel> panel) { saveAsAccessoryPanel_ = std::move(panel); }

void Layvane::setSaveAsTemplateAccessoryPanel(std::unique_ptr<kit::Panel> panel)
{
    saveAsTemplateAccessoryPanel_ = std::move(panel);
}

const std::string& Layvane::valueForStringKey(const std::string& key) const
{
    return stringTable_->valueForStringKey(key);
}

Preferences* Layvane::preferences()
{
    // Built through the virtual makePreferences, so a subclass's kind is used; the preferences
    // then take this delegate as their services.
    if (!preferences_) {
        preferences_ = makePreferences();
        preferences_->setServices(this);
    }
    return preferences_.get();
}

namespace {

// The resource name both loading and format collection look the bundle up by.
constexpr const char* ImportExportBundle = "Convala";

} // namespace

bool Layvane::loadImportExportBundle()
{
    kit::Bundle* bundle = kit::Bundle::bundleForResource(ImportExportBundle);
    // False when the bundle or its principal class is absent. Only a Main that is a Layvane gets
    // the formats here; delegates made later collect them in their constructors.
    if (!bundle || !bundle->principalClass())
        return false;
    if (auto* delegate = dynamic_cast<Layvane*>(Main))
        delegate->addBundleFormats();
    return true;
}

void Layvane::addBundleFormats()
{
    // Only a bundle already loaded: making a delegate never loads one.
    kit::Bundle* bundle = kit::Bundle::bundleForResource(ImportExportBundle);
    const kit::BundleClass* principal = bundle && bundle->isLoaded() ? bundle->principalClass() : nullptr;
    if (!principal || !principal->create)
        return;
    // A temporary instance is made only to ask for formats and ends with the call; an object that
    // is not a FormatProvider adds nothing.
    const std::unique_ptr<kit::Object> object = principal->create();
    if (const auto* provider = dynamic_cast<const FormatProvider*>(object.get()))
        provider->provideFormats(formats_);
}

std::unique_ptr<Preferences> Layvane::makePreferences() { return Preferences::create<Preferences>(); }

bool Layvane::haveSeenBogusFont(const std::string& name)
{
    if (!bogusFonts_)
        bogusFonts_ = std::make_unique<std::set<std::string>>();
    // insert reports false for a name already present, so the first report of a name answers false
    // and every later one true.
    return !bogusFonts_->insert(name).second;
}

void Layvane::destroyBogusFontList()
{
    // Empties the set but keeps it, so later reports start afresh.
    if (bogusFonts_)
        bogusFonts_->clear();
}

std::unique_ptr<LayoutDocument> Layvane::documentClass() { return std::make_unique<LayoutDocument>(this); }

std::vector<std::string> Layvane::openTypes()
{
    // A throwaway document is made only to read its two extensions; "syb" is offered as a third
    // type.
    const std::unique_ptr<LayoutDocument> probe = documentClass();
    return {probe->documentExtension(), probe->templateExtension(), "syb"};
}

std::vector<std::string> Layvane::packageTypes()
{
    const std::unique_ptr<LayoutDocument> probe = documentClass();
    std::vector<std::string> types{probe->documentExtension(), probe->templateExtension()};
    // Only formats stored as folders add their extensions.
    for (const Format& format : formats_.formats())
        if (format.folders)
            types.insert(types.end(), format.extensions.begin(), format.extensions.end());
    return types;
}
