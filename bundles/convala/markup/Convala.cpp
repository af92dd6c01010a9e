#include "bundles/convala/markup/Convala.h"

#include "bundles/convala/dbfile/DBFileFilter.h"
#include "bundles/convala/html/HTMLImportMethods.h"
#include "bundles/convala/icf/ICFImportMethods.h"
#include "bundles/convala/icf/ICFMergeDataImport.h"
#include "bundles/convala/icf/ScrivlyDocumentSaveMethods.h"
#include "bundles/convala/markup/ConvalaClasses.h"
#include "bundles/convala/markup/LayoutDocumentIOMethods.h"
#include "bundles/convala/markup/RTFContext.h"
#include "bundles/convala/rtf/RTFExportMethods.h"
#include "bundles/convala/rtf/RTFImportMethods.h"
#include "bundles/convala/rtf/RTFPlainTextFilter.h"
#include "bundles/convala/icf/ICFExportMethods.h"

#include "appkit/Application.h"
#include "core/FileWrapper.h"
#include "core/Pasteboard.h"
#include "app/MergeDataSource.h"
#include "document/LayoutDocument.h"
#include "document/ZynDocumentContents.h"
#include "foundation/FormatRegistry.h"
#include "foundation/PlainTextRTF.h"
#include "foundation/ZMemoryStream.h"
#include "text/TextSelection.h"
#include "view/PageScrollView.h"
#include "view/PageView.h"

#include <algorithm>
#include <cctype>
#include <string_view>

void Convala::installHooks()
{
    ConvalaClasses::initialize();
    RTFContext::initialize();
    RTFPlainTextFilter::registerService();
    DBFileFilter::registerService();
    RTFImportMethods::install();
    installHTMLHooks();
    ICFImportMethods::install();
    // A long read shows how far it is in its window's status line, and the
    // window stays alive meanwhile: it is drawn, and its close box can stop
    // the reading of a file being opened.
    RTFImportMethods::statusHook() = [](LayoutDocument& document, const std::string& status) {
        auto* view = dynamic_cast<PageView*>(document.display().mainView());
        if (auto* scroller = view ? dynamic_cast<PageScrollView*>(view->enclosingScrollView()) : nullptr)
            scroller->setStatusNoCopy(status);
        kit::Application::sharedApplication().displayDuringWork();
    };

    TextSelection::writeRTFHook() = [](TextSelection& selection, std::string& stream) {
        ZMemoryStream output;
        RTFExportRun run(output);
        RTFExportMethods::writeRTF(selection, run);
        stream += *output.data();
    };
    // The interchange writer's converters for the filter services: picture
    // streams, and the interchange file as a save type.
    ICFExportMethods::registerServices();
}

void Convala::installHTMLHooks() { HTMLImportMethods::install(); }

namespace {

bool startsWith(std::string_view head, std::string_view start) { return head.substr(0, start.size()) == start; }

// A web page by its first bytes: "<!DOCTYPE html" or "<html" in any case,
// after a byte-order mark and white space.
bool startsAsHTMLPage(std::string_view data)
{
    if (startsWith(data, "\xEF\xBB\xBF"))
        data.remove_prefix(3);
    while (!data.empty() && std::isspace(static_cast<unsigned char>(data.front())))
        data.remove_prefix(1);
    const auto startsAs = [&](std::string_view word) {
        return data.size() >= word.size() && std::equal(word.begin(), word.end(), data.begin(), [](char w, char c) {
                   return std::tolower(static_cast<unsigned char>(c)) == w;
               });
    };
    return startsAs("<!doctype html") || startsAs("<html");
}

// The format's row reads into documents only.
LayoutDocument* documentOf(FormatTarget& target)
{
    auto* file = dynamic_cast<DocumentFile*>(&target);
    return file ? &file->document() : nullptr;
}

// Every foreign save type is written by one operation, which goes by the
// type the document records.
int saveForeignFile(FormatTarget& target, const std::string& path, bool withBackup, bool* lostData)
{
    LayoutDocument* document = documentOf(target);
    if (!document)
        return ScrivlyDocumentSaveMethods::NoConverter;
    return ScrivlyDocumentSaveMethods::saveForeignFile(*document, path, withBackup, lostData);
}

// An RTFD folder being opened, read through the markup dispatcher as the
// type given. The read gets a copy of the folder: its pictures are read
// from it while the document, which may be closed meanwhile, holds the
// original.
Format::Open openSerializedContents(std::string type)
{
    return [type](FormatTarget& target, const std::string&, bool* lostData) {
        LayoutDocument* document = documentOf(target);
        ZynDocumentContents* contents = document ? document->file().activeDocumentContents() : nullptr;
        const std::optional<std::string> data = contents ? contents->serializedRepresentation() : std::nullopt;
        return data && LayoutDocumentIOMethods::dispatchMarkup(*document, type, *data, lostData, true);
    };
}

Format row(std::string name, std::vector<std::string> pboardTypes, std::vector<std::string> extensions,
           std::vector<std::string> saveTypes)
{
    Format format;
    format.name = std::move(name);
    format.pboardTypes = std::move(pboardTypes);
    format.extensions = std::move(extensions);
    format.saveTypes = std::move(saveTypes);
    return format;
}

bool pasteMarkup(FormatTarget& target, const std::string& type, const std::shared_ptr<const std::string>& data,
                 bool* lostData)
{
    LayoutDocument* document = documentOf(target);
    return document && data && LayoutDocumentIOMethods::dispatchMarkup(*document, type, *data, lostData);
}

} // namespace

void Convala::registerFormats(FormatRegistry& formats)
{
    // What a document could not hold the caller tells, naming where the
    // data came from. Pasting RTF and what is read through its dispatcher
    // waits for the RTF reader.
    const bool rtfReader = static_cast<bool>(LayoutDocumentIOMethods::rtfReader().registerWithMarkupDispatcher);

    // The interchange format: also what the filter services make other
    // types from, on the pasteboard and in a save. An opened file is read
    // where it is; only a converter's temporary output is removed.
    Format icf = row("ICF", {ZynICFPboardType}, {"icf"}, {});
    icf.throughFilters = true;
    icf.writesOtherTypes = true;
    icf.sniff = [](std::string_view head) { return startsWith(head, "\x1B\x1D"); };
    if (rtfReader)
        icf.read = pasteMarkup;
    icf.open = [](FormatTarget& target, const std::string&, bool* lostData) {
        LayoutDocument* document = documentOf(target);
        ZynDocumentContents* contents = document ? document->file().activeDocumentContents() : nullptr;
        return contents && ICFImportMethods::openInterchangeContents(*document, *contents, lostData, nullptr);
    };
    icf.write = saveForeignFile;
    formats.addFormat(std::move(icf));

    // An RTFD folder with its pictures, as one serialized folder.
    Format rtfd = row("RTFD", {kit::RTFDPboardType}, {"rtfd"}, {ScrivlyDocumentSaveMethods::RTFDFormat});
    rtfd.folders = true;
    if (rtfReader)
        rtfd.read = pasteMarkup;
    rtfd.open = openSerializedContents(kit::RTFDPboardType);
    rtfd.write = saveForeignFile;
    formats.addFormat(std::move(rtfd));

    Format rtf = row("RTF", {kit::RTFPboardType}, {"rtf"}, {ScrivlyDocumentSaveMethods::RTFFormat});
    rtf.sniff = [](std::string_view head) { return startsWith(head, "{\\rtf"); };
    if (rtfReader)
        rtf.read = [](FormatTarget& target, const std::string&, const std::shared_ptr<const std::string>& data,
                      bool* lostData) {
            LayoutDocument* document = documentOf(target);
            return document &&
                   LayoutDocumentIOMethods::dispatchRTFStream(*document, data, lostData, ZynImportOptions{});
        };
    // The file's bytes are handed to the read, which owns them: the
    // contents may go with a document closed while it is read, and a large
    // file is held once, its pages given back as they are read.
    rtf.open = [](FormatTarget& target, const std::string&, bool* lostData) {
        LayoutDocument* document = documentOf(target);
        ZynDocumentContents* contents = document ? document->file().activeDocumentContents() : nullptr;
        kit::FileWrapper* file = contents ? contents->fileWrapper() : nullptr;
        if (!file || !file->isRegularFile())
            return false;
        return LayoutDocumentIOMethods::dispatchRTFStream(*document, file->takeRegularFileContents(), lostData,
                                                          ZynImportOptions{true, nullptr});
    };
    rtf.write = saveForeignFile;
    formats.addFormat(std::move(rtf));

    // What a browser copies, and web pages: pasted markup is the
    // clipboard's UTF-8 whatever the page declares, and is read as an
    // opened page is.
    Format html = row("HTML", {kit::HTMLPboardType}, {"html", "htm"}, {});
    html.sniff = startsAsHTMLPage;
    html.read = [](FormatTarget& target, const std::string&, const std::shared_ptr<const std::string>& data,
                   bool* lostData) {
        LayoutDocument* document = documentOf(target);
        return document && LayoutDocumentIOMethods::dispatchHTMLStream(*document, data, lostData, ZynImportOptions{},
                                                                      std::string("UTF-8"));
    };
    // An opened page is held once: its folder hands the page over.
    html.open = [](FormatTarget& target, const std::string&, bool* lostData) {
        LayoutDocument* document = documentOf(target);
        ZynDocumentContents* contents = document ? document->file().activeDocumentContents() : nullptr;
        kit::FileWrapper* folder = contents ? contents->fileWrapper() : nullptr;
        return folder && LayoutDocumentIOMethods::dispatchHTMLContents(*document, *folder, lostData);
    };
    formats.addFormat(std::move(html));

    // The records of a mail merge, in the interchange format.
    Format merge = row(MergeDataFormat, {}, {}, {});
    merge.open = [](FormatTarget& target, const std::string& path, bool* lostData) {
        auto* records = dynamic_cast<MergeDataTarget*>(&target);
        return records && ICFMergeDataReader::readFile(*records, path, lostData);
    };
    formats.addFormat(std::move(merge));

    // Plain text, UTF-8: pasted through the RTF reader, which converts each
    // character to the documents' set once, leaves out those the set lacks
    // and says so; saved through the RTF-to-text filter.
    Format plain = row("Plain text", {kit::StringPboardType}, {"txt"}, {ScrivlyDocumentSaveMethods::ASCIIFormat});
    if (rtfReader)
        plain.read = [](FormatTarget& target, const std::string&, const std::shared_ptr<const std::string>& data,
                        bool* lostData) {
            LayoutDocument* document = documentOf(target);
            // The wrapped text is handed over, not copied again.
            return document && data &&
                   LayoutDocumentIOMethods::dispatchRTFStream(*document, PlainTextRTF::wrap("{\\rtf1\\ansi ", *data),
                                                              lostData, ZynImportOptions{});
        };
    plain.write = saveForeignFile;
    formats.addFormat(std::move(plain));
}

void Convala::provideFormats(FormatRegistry& formats) const { registerFormats(formats); }
