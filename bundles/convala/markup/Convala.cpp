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
#include "document/LayoutDocument.h"
#include "document/ZynDocumentContents.h"
#include "foundation/ZMemoryStream.h"
#include "text/TextSelection.h"
#include "view/PageScrollView.h"
#include "view/PageView.h"

void Convala::installHooks()
{
    ConvalaClasses::initialize();
    RTFContext::initialize();
    RTFPlainTextFilter::registerService();
    DBFileFilter::registerService();
    RTFImportMethods::install();
    installHTMLHooks();
    ICFMergeDataReader::installHook();
    ICFImportMethods::install();
    // A long read shows how far it is in its window's status line, and the
    // window stays alive meanwhile: it is drawn, and its close box can stop
    // the reading of a file being opened.
    RTFImportMethods::statusHook() = [](LayoutDocument& document, const std::string& status) {
        auto* view = dynamic_cast<PageView*>(document.mainView());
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
    LayoutDocument::saveForeignFileHook() = [](LayoutDocument& document, const std::string& path, bool backup,
                                               bool* lostData) {
        return ScrivlyDocumentSaveMethods::saveForeignFile(document, path, backup, lostData);
    };
    // A foreign file being opened: RTF, an RTFD folder with its pictures, or
    // an interchange file the contents name (read where it is; only a
    // converter's temporary output is removed).
    LayoutDocument::dispatchContentsHook() = [](LayoutDocument& document, bool interchange, bool* lostData) {
        ZynDocumentContents* contents = document.activeDocumentContents();
        // A web page: its folder holds the page as "TXT.rtf".
        if (contents && contents->currentType() == ZynHTMLPboardType) {
            kit::FileWrapper* folder = contents->fileWrapper();
            return folder && LayoutDocumentIOMethods::dispatchHTMLContents(document, *folder, lostData);
        }
        if (!contents)
            return false;
        if (interchange)
            return ICFImportMethods::openInterchangeContents(document, *contents, lostData, nullptr);
        if (contents->isWrapper()) {
            const std::optional<std::string> data = contents->serializedRepresentation();
            if (!data)
                return false;
            return LayoutDocumentIOMethods::dispatchMarkup(document, kit::RTFDPboardType, *data, lostData, true);
        }
        // The file's bytes are handed to the read, which owns them: the
        // contents may go with a document closed while it is read, and a
        // large file is held once, its pages given back as they are read.
        kit::FileWrapper* file = contents->fileWrapper();
        if (!file || !file->isRegularFile())
            return false;
        return LayoutDocumentIOMethods::dispatchRTFStream(document, file->takeRegularFileContents(), lostData,
                                                          ZynImportOptions{true, nullptr});
    };
    if (LayoutDocumentIOMethods::rtfReader().registerWithMarkupDispatcher) {
        // What the document could not hold the caller tells, naming where
        // the data came from.
        LayoutDocument::dispatchRTFStreamHook() = [](LayoutDocument& document, const std::string& data,
                                                     bool* lostData) {
            return LayoutDocumentIOMethods::dispatchRTFStream(document, data, lostData);
        };
        LayoutDocument::dispatchMarkupHook() = [](LayoutDocument& document, const std::string& type,
                                                  const std::string& data, bool* lostData) {
            return LayoutDocumentIOMethods::dispatchMarkup(document, type, data, lostData);
        };
    }
    // The interchange writer's converters for the filter services: picture
    // streams, and the interchange file as a save type.
    ICFExportMethods::registerServices();
}

void Convala::installHTMLHooks()
{
    HTMLImportMethods::install();
    // Pasted HTML is the clipboard's UTF-8, whatever the page declares.
    LayoutDocument::dispatchHTMLStreamHook() = [](LayoutDocument& document, const std::string& data,
                                                  bool* lostData) {
        return LayoutDocumentIOMethods::dispatchHTMLStream(document, std::make_shared<const std::string>(data),
                                                           lostData, ZynImportOptions{}, std::string("UTF-8"));
    };
}
