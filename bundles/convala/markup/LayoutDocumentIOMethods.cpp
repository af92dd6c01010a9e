#include "bundles/convala/markup/LayoutDocumentIOMethods.h"

#include "bundles/convala/html/ZynHTMLMarkupDispatcher.h"
#include "bundles/convala/markup/HTMLMarkupStream.h"
#include "bundles/convala/markup/LayvaneIOMethods.h"
#include "bundles/convala/markup/RTFContext.h"
#include "bundles/convala/markup/ZynDispatchTable.h"
#include "bundles/convala/icf/ICFFileSource.h"
#include "bundles/convala/markup/ZynICFMarkupDispatcher.h"
#include "bundles/convala/markup/ZynImportRun.h"
#include "bundles/convala/markup/ZynMarkupDispatcher.h"
#include "bundles/convala/markup/ZynMarkupStream.h"

#include "core/Exception.h"
#include "core/MemoryShortage.h"
#include "core/FileWrapper.h"
#include "core/Pasteboard.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "document/ZynDocumentContents.h"
#include "foundation/StyleGraphic.h"
#include "foundation/StyleChar.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraphNamed.h"
#include "items/PlacedItem.h"
#include "items/TextItem.h"
#include "text/DocumentView.h"
#include "text/TextFlow.h"

#include <algorithm>
#include <memory>
#include <unordered_set>

namespace {

// The types whose readers are not loaded yet: nothing of them is read.
constexpr const char* HTMLPboardType = "ZYN HTML pasteboard type";
constexpr const char* ICFPboardType = "ZYN ICF pasteboard type";

// An import into a document that is importing already is refused; other
// documents import as they please.
bool importRunning(const LayoutDocument& document)
{
    return document.textServices().isDispatching();
}

// The shared context serves one import at a time (what reads it after the
// import finds it there); an import into another document meanwhile reads
// with a context of its own.
class ContextForRun {
public:
    ContextForRun()
    {
        if (sharedInUse_)
            own_ = std::make_unique<RTFContext>();
        else
            sharedInUse_ = true;
    }
    ~ContextForRun()
    {
        if (!own_)
            sharedInUse_ = false;
    }
    ContextForRun(const ContextForRun&) = delete;
    ContextForRun& operator=(const ContextForRun&) = delete;
    RTFContext& context() { return own_ ? *own_ : *LayvaneIOMethods::rtfContext(); }

private:
    static inline bool sharedInUse_ = false;
    std::unique_ptr<RTFContext> own_;
};

// The document and the class-wide flags as they were before the import,
// given back by end() on every way out. Giving back the read-only flag and
// the pages may need memory, which may have run out: each goes back on its
// own, and none of it waits for a destructor, where a failure could not
// leave.
class ImportScope {
public:
    explicit ImportScope(LayoutDocument& document, int runKind)
        : document_(document), runKind_(runKind), readOnly_(document.isReadOnly()),
          force_(StyleParagraph::forceParagraphStyleDefinitions())
    {
        // The text is laid out paragraph by paragraph as it arrives, adding
        // page after page: the pages' rectangles (and the views' canvas) are
        // made once, at the end, instead of once a page over every page.
        document_.pageList().disableCalcPages();
    }
    ImportScope(const ImportScope&) = delete;
    ImportScope& operator=(const ImportScope&) = delete;

    // True when everything went back.
    bool end()
    {
        LayoutDocumentIOMethods::_resetAfterDispatch(document_, runKind_);
        StyleParagraph::setForceParagraphStyleDefinitions(force_);
        const bool flag = kit::ranWithinMemory([&] { document_.setReadOnly(readOnly_); });
        const bool pages = kit::ranWithinMemory([&] { document_.pageList().reenableCalcPages(); });
        return flag && pages;
    }

private:
    LayoutDocument& document_;
    int runKind_;
    bool readOnly_;
    bool force_;
};

// Imported text goes into the main text: the document's own view begins
// editing it when nothing is being edited (without a view the document
// takes it as its active text).
void beginEditingMainText(LayoutDocument& document)
{
    DocumentView* view = document.display().mainView();
    const TextItem* active = document.selection().activeTextItem();
    if (active && (!view || (active->isEditing() && active->editPageView() == view)))
        return;
    TextItem* column = document.pageList().numPages() > 0
                           ? LayoutDocumentIOMethods::mainTextItemForPage(document.pageList().pageAt(0))
                           : nullptr;
    if (!column)
        return;
    if (view)
        view->beginEditingItem(column);
    if (!document.selection().activeTextItem())
        document.selection().setActiveTextItem(column);
}

bool isExactlyNamed(const Item* item, const char* name)
{
    return item && item->name() && *item->name() == name;
}

// One import into the document, whichever reader: the scope, the context
// emptied, a run whose registrations go on every way out, the document held
// while the dispatch reads; then the styles met join the document and lost
// data is told. registerHandlers answers what must outlive the dispatch
// (a guard that unregisters, or nothing). False when memory ran out: the
// import ends there, as one that failed, and the caller drops what it
// read.
template <class Register, class Dispatch>
bool runImport(LayoutDocument& document, int runKind, const ZynImportOptions& options, bool* lostData,
               bool withExtension, Register&& registerHandlers, Dispatch&& dispatch)
{
    ZynDispatchTable* table = LayvaneIOMethods::markupDispatchTable();
    ContextForRun forRun;
    RTFContext& context = forRun.context();
    ImportScope scope(document, runKind);
    bool read = false;
    try {
        read = kit::ranWithinMemory([&] {
            beginEditingMainText(document);
            context.empty();
            if (withExtension)
                if (const ZynDocumentContents* contents = document.file().activeDocumentContents())
                    context.setExtension(contents->extension());
            ZynImportRun run(document, context, runKind);
            context.setBodyFont(run.bodyFont());
            run.setOptions(options);
            // What the document class registers goes when the run ends.
            ZynDispatchTable::Mark mark(*table);
            [[maybe_unused]] auto registered = registerHandlers(run, *table);
            run.setDispatchThreshold(ZynImportRun::InitialDispatchThreshold);
            document.textServices().setDispatching(true);
            document.setReadOnly(true);
            dispatch(run);
            if (run.lostData())
                context.setLostDataDuringImport(true);
        });
    } catch (...) {
        // Anything else goes on to the caller once the document is given
        // back.
        scope.end();
        throw;
    }
    if (!scope.end() || !read ||
        !kit::ranWithinMemory([&] { LayoutDocumentIOMethods::_integrateImportedStyleList(document, context); })) {
        context.empty();
        document.textServices().setImportRanOutOfMemory();
        return false;
    }
    if (lostData)
        *lostData = context.lostDataDuringImport();
    return true;
}

} // namespace

LayoutDocumentIOMethods::Reader& LayoutDocumentIOMethods::rtfReader()
{
    static Reader reader;
    return reader;
}

LayoutDocumentIOMethods::HTMLReader& LayoutDocumentIOMethods::htmlReader()
{
    static HTMLReader reader;
    return reader;
}

LayoutDocumentIOMethods::Reader& LayoutDocumentIOMethods::icfReader()
{
    static Reader reader;
    return reader;
}

bool LayoutDocumentIOMethods::dispatchICFSource(LayoutDocument& document, ICFByteSource& source, bool* lostData,
                                                const ZynImportOptions& options)
{
    const Reader& reader = icfReader();
    ZynICFMarkupDispatcher* dispatcher = LayvaneIOMethods::icfMarkupDispatcher();
    if (!reader.registerWithMarkupDispatcher || importRunning(document))
        return false;
    return runImport(
        document, ZynImportRun::ICFRun, options, lostData, false,
        [&](ZynImportRun& run, ZynDispatchTable& t) {
            reader.registerWithMarkupDispatcher(run, t);
            return 0;
        },
        [&](ZynImportRun& run) { dispatcher->dispatch(source, run); });
}

bool LayoutDocumentIOMethods::dispatchRTFStream(LayoutDocument& document, const std::optional<std::string>& data)
{
    return dispatchRTFStream(document, data, nullptr);
}

bool LayoutDocumentIOMethods::dispatchRTFStream(LayoutDocument& document, const std::optional<std::string>& data,
                                                bool* lostData)
{
    return dispatchRTFStream(document, data, lostData, ZynImportOptions{});
}

bool LayoutDocumentIOMethods::dispatchRTFStream(LayoutDocument& document, const std::optional<std::string>& data,
                                                bool* lostData, const ZynImportOptions& options)
{
    if (!data)
        return false;
    return dispatchRTFStream(document, std::make_shared<const std::string>(*data), lostData, options);
}

bool LayoutDocumentIOMethods::dispatchRTFStream(LayoutDocument& document, std::shared_ptr<const std::string> data,
                                                bool* lostData, const ZynImportOptions& options)
{
    if (!data || !rtfReader().registerWithMarkupDispatcher || importRunning(document))
        return false;
    ZynMarkupStream stream;
    if (!stream.initWithData(std::move(data)))
        return false;
    return dispatchRTFMarkup(document, stream, lostData, options);
}

bool LayoutDocumentIOMethods::dispatchRTFStream(LayoutDocument& document, std::string&& data, bool* lostData,
                                                const ZynImportOptions& options)
{
    if (!rtfReader().registerWithMarkupDispatcher || importRunning(document))
        return false;
    ZynMarkupStream stream;
    stream.initWithOwnedData(std::move(data));
    return dispatchRTFMarkup(document, stream, lostData, options);
}

bool LayoutDocumentIOMethods::dispatchRTFMarkup(LayoutDocument& document, ZynMarkupStream& stream, bool* lostData,
                                                const ZynImportOptions& options)
{
    const Reader& reader = rtfReader();
    ZynMarkupDispatcher* dispatcher = LayvaneIOMethods::markupDispatcher();
    return runImport(
        document, ZynImportRun::RTFRun, options, lostData, false,
        [&](ZynImportRun& run, ZynDispatchTable& t) {
            reader.registerWithMarkupDispatcher(run, t);
            return 0;
        },
        [&](ZynImportRun& run) {
            dispatcher->dispatch(&stream, run);
            if (ZynReaderState* state = run.readerState())
                state->dispatchEnded(run);
        });
}

bool LayoutDocumentIOMethods::dispatchHTMLStream(LayoutDocument& document, const std::optional<std::string>& data)
{
    if (!data)
        return false;
    return dispatchHTMLStream(document, std::make_shared<const std::string>(*data), nullptr, ZynImportOptions{},
                              std::nullopt);
}

bool LayoutDocumentIOMethods::dispatchHTMLStream(LayoutDocument& document, std::shared_ptr<const std::string> data,
                                                 bool* lostData, const ZynImportOptions& options,
                                                 const std::optional<std::string>& charset)
{
    const HTMLReader& reader = htmlReader();
    ZynHTMLMarkupDispatcher* dispatcher = LayvaneIOMethods::htmlMarkupDispatcher();
    if (!data || !reader.registerWithHTMLMarkupDispatcher || importRunning(document) || data->size() > MaxHTMLLength)
        return false;
    HTMLMarkupStream stream;
    if (!stream.initWithData(std::move(data)))
        return false;
    stream.setKnownCharset(charset);

    // The handlers go on every way out, before the run they act on.
    struct Unregister {
        Unregister(const HTMLReader& r, ZynImportRun& n, ZynDispatchTable& t) : reader(r), run(n), table(t) {}
        Unregister(const Unregister&) = delete;
        Unregister& operator=(const Unregister&) = delete;
        const HTMLReader& reader;
        ZynImportRun& run;
        ZynDispatchTable& table;
        ~Unregister()
        {
            if (reader.unregisterWithHTMLMarkupDispatcher)
                reader.unregisterWithHTMLMarkupDispatcher(run, table);
        }
    };
    return runImport(
        document, ZynImportRun::HTMLRun, options, lostData, true,
        [&](ZynImportRun& run, ZynDispatchTable& t) {
            reader.registerWithHTMLMarkupDispatcher(run, t, stream);
            return std::make_unique<Unregister>(reader, run, t);
        },
        [&](ZynImportRun& run) {
            dispatcher->dispatch(&stream, run);
            if (ZynReaderState* state = run.readerState())
                state->dispatchEnded(run);
        });
}

namespace {

// The page a folder holds as "TXT.rtf", read into the document as RTF or as
// an HTML page. Its bytes are taken out of the folder and handed to the
// read, which owns them: a large page is held once. False when there is
// none, when nothing was read or the document was closed meanwhile, and for
// a damaged folder, which holds nothing to read.
bool readFolderPage(LayoutDocument& document, kit::FileWrapper& folder, bool html, const ZynImportOptions& options,
                    bool* lostData)
{
    try {
        if (!folder.isDirectory())
            return false;
        const auto& files = folder.fileWrappers();
        const auto it = files.find("TXT.rtf");
        if (it == files.end() || !it->second->isRegularFile())
            return false;
        auto page = std::make_shared<const std::string>(it->second->takeRegularFileContents());
        bool lost = false;
        if (html ? !LayoutDocumentIOMethods::dispatchHTMLStream(document, std::move(page), &lost, options, std::nullopt)
                 : !LayoutDocumentIOMethods::dispatchRTFStream(document, std::move(page), &lost, options))
            return false;
        if (lostData)
            *lostData = lost;
        return true;
    } catch (const kit::Exception& exception) {
        if (exception.name() == LayoutDocumentIOMethods::ClosedDuringImport ||
            exception.name() == kit::ArchiverArchiveInconsistencyException)
            return false;
        throw;
    }
}

} // namespace

bool LayoutDocumentIOMethods::dispatchMarkup(LayoutDocument& document, const std::string& type,
                                             const std::string& data, bool* lostData)
{
    return dispatchMarkup(document, type, data, lostData, false);
}

bool LayoutDocumentIOMethods::dispatchMarkup(LayoutDocument& document, const std::string& type,
                                             const std::string& data, bool* lostData, bool openingFile)
{
    if (type == ICFPboardType) {
        // The value names the file; it is read where it is and left there.
        ICFFileSource source(data);
        if (!source.open())
            return false;
        try {
            return dispatchICFSource(document, source, lostData, ZynImportOptions{openingFile, nullptr});
        } catch (const kit::Exception& exception) {
            if (exception.name() == ClosedDuringImport)
                return false;
            throw;
        }
    }
    const bool html = type == HTMLPboardType;
    if (type != kit::RTFDPboardType && !html)
        return true;
    std::unique_ptr<kit::FileWrapper> folder;
    try {
        folder = kit::FileWrapper::initWithSerializedRepresentation(data);
    } catch (const kit::Exception& exception) {
        // A damaged folder holds nothing to read.
        if (exception.name() == kit::ArchiverArchiveInconsistencyException)
            return false;
        throw;
    }
    return folder && readFolderPage(document, *folder, html, ZynImportOptions{openingFile, folder.get()}, lostData);
}

bool LayoutDocumentIOMethods::dispatchHTMLContents(LayoutDocument& document, kit::FileWrapper& folder,
                                                   bool* lostData)
{
    // The folder stays the contents': the read holds nothing of it, as the
    // document may be closed while it reads.
    return readFolderPage(document, folder, true, ZynImportOptions{true, nullptr}, lostData);
}

void LayoutDocumentIOMethods::_resetAfterDispatch(LayoutDocument& document, int runKind)
{
    (void)runKind;
    document.textServices().setDispatching(false);
}

namespace {

void joinImportedStyles(LayoutDocument& document, RTFContext& context)
{
    StyleInfo* sheet = document.styleInfo();
    if (!sheet)
        return;
    // Styles are numbered from 1. Every named style the sheet has no style
    // of that name for joins it; then the added ones take their based-on
    // and next styles from the sheet by name, which the added styles now
    // are part of.
    auto named = [sheet](const std::optional<std::string>& name) -> StyleParagraph* {
        return name ? dynamic_cast<StyleParagraphNamed*>(sheet->styleWithName(name, sheet->paragraphStyles()))
                    : nullptr;
    };
    std::vector<std::pair<StyleParagraphNamed*, const StyleParagraph*>> added;
    for (const auto& [number, style] : context.styleList()) {
        auto* imported = dynamic_cast<StyleParagraphNamed*>(style);
        if (number < 1 || !imported || !imported->styleName() || named(imported->styleName()))
            continue;
        std::unique_ptr<StyleParagraphNamed> copy = imported->copyNamed();
        copy->setBasedOnStyle(nullptr);
        copy->setNextParagraphStyle(nullptr);
        StyleParagraphNamed* kept = copy.get();
        if (!sheet->addStyle(std::move(copy), sheet->paragraphStyles()))
            added.emplace_back(kept, imported);
    }
    for (const auto& [kept, imported] : added) {
        if (const StyleParagraph* base = imported->basedOnStyle())
            kept->setBasedOnStyle(named(base->styleName()));
        if (const StyleParagraph* next = imported->nextParagraphStyle())
            kept->setNextParagraphStyle(named(next->styleName()));
    }
}

void resolveImportedFlows(LayoutDocument& document, RTFContext& context)
{
    const auto& resolve = LayoutDocumentIOMethods::rtfReader().resolveRTFStyleListFrom;
    if (!resolve)
        return;
    std::vector<TextFlow*> flows;
    LayoutDocumentIOMethods::walkItemsForObject(document, [&flows](Item* item) {
        auto* column = dynamic_cast<TextItem*>(item);
        if (column && column->flow() && std::find(flows.begin(), flows.end(), column->flow()) == flows.end())
            flows.push_back(column->flow());
    });
    for (TextFlow* flow : flows)
        resolve(*flow, context);
    context.forgetMeasuredParagraphs();
}

} // namespace

void LayoutDocumentIOMethods::_integrateImportedStyleList(LayoutDocument& document, RTFContext& context)
{
    // The flows take the imported styles once the sheet holds them.
    joinImportedStyles(document, context);
    resolveImportedFlows(document, context);
}

// ---- Before an export.

void LayoutDocumentIOMethods::buildMarkupLists(const LayoutDocument& document, RTFContext& context,
                                               std::vector<TextFlow*>& flowList)
{
    context.empty();
    if (StyleInfo* sheet = document.styleInfo()) {
        std::vector<StyleParagraph*> styles;
        for (const auto& entry : *sheet->paragraphStyles())
            if (auto* style = dynamic_cast<StyleParagraph*>(entry.get()); style && style->isNamedStyle())
                styles.push_back(style);
        context.buildStylesheetFrom(styles);
    }
    walkItemsForObject(document, [&](Item* item) { buildInitialLists(item, context, flowList); });
    for (TextFlow* flow : flowList)
        for (const auto& paragraph : flow->paragraphList())
            context.buildListsFromParagraphs(paragraph.get());
}

void LayoutDocumentIOMethods::buildInitialLists(Item* item, RTFContext& context, std::vector<TextFlow*>& flowList)
{
    if (!item)
        return;
    if (auto* column = dynamic_cast<TextItem*>(item); column && column->flow()) {
        if (std::find(flowList.begin(), flowList.end(), column->flow()) == flowList.end())
            flowList.push_back(column->flow());
    }
    if (auto* picture = dynamic_cast<PlacedItem*>(item)) {
        auto& pictures = context.placedGraphicList();
        if (std::find(pictures.begin(), pictures.end(), picture) == pictures.end())
            pictures.push_back(picture);
    }
    if (const StyleGraphic* style = item->graphicStyle()) {
        if (style->hasLine())
            context.addColorIfAbsent(style->lineColor());
        if (style->hasFill())
            context.addColorIfAbsent(style->fillColor());
    }
}

void LayoutDocumentIOMethods::walkItemsForObject(const LayoutDocument& document,
                                                 const std::function<void(Item*)>& perform)
{
    for (const auto& item : document.masters().masterItems())
        perform(item.get());
    for (const auto& page : document.pageList().pages())
        for (const auto& item : page->pageItems())
            perform(item.get());
}

TextItem* LayoutDocumentIOMethods::mainTextItemForPage(const Page* page)
{
    if (!page)
        return nullptr;
    TextItem* automatic = nullptr;
    TextItem* first = nullptr;
    for (const auto& item : page->pageItems()) {
        auto* column = dynamic_cast<TextItem*>(item.get());
        if (!column || !column->flow())
            continue;
        const TextItem* master = column->masterColumn();
        if (isExactlyNamed(column, "MainText") || isExactlyNamed(master, "MainText"))
            return column;
        if (!automatic && master && master->autoFlowMaster())
            automatic = column;
        if (!first)
            first = column;
    }
    return automatic ? automatic : first;
}
