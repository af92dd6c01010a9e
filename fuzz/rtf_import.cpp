// Whole RTF imports into a word-processor document over any bytes: as a
// file being opened (the page words apply), as pasted text, or as an RTFD
// folder in its pasteboard form ("RTFD" then the text up to a NUL byte,
// then the bytes of its one picture "pic.tiff"). Whatever the bytes, the
// import leaves the keyword table as it was, the document's pages inside
// their limits with the main column inside the page, and a document that
// writes itself as RTF again.

#include "ImportHarness.h"

#include "bundles/convala/markup/LayoutDocumentIOMethods.h"
#include "core/FileWrapper.h"
#include "core/Pasteboard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::ImportSetting s("fuzz-rtf-import");
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<LayoutDocument> document = fuzz::newWordProcessorDocument(*s.delegate);
    const ZynDispatchTable::Depths before = LayvaneIOMethods::markupDispatchTable()->depths();

    bool lost = false;
    if (bytes.rfind("RTFD", 0) == 0) {
        const std::size_t nul = bytes.find('\0', 4);
        kit::FileWrapper::Wrappers files;
        files.emplace("TXT.rtf", kit::FileWrapper::initRegularFileWithContents(bytes.substr(4, nul - 4)));
        if (nul != std::string::npos)
            files.emplace("pic.tiff", kit::FileWrapper::initRegularFileWithContents(bytes.substr(nul + 1)));
        const std::string folder = kit::FileWrapper::initDirectoryWithFileWrappers(std::move(files))->serializedRepresentation();
        (void)LayoutDocumentIOMethods::dispatchMarkup(*document, kit::RTFDPboardType, folder, &lost, true);
    } else {
        // The first byte's low bit: pasted rather than opened. An opened
        // file's bytes are handed to the read, as the program hands them.
        const bool opening = size == 0 || (data[0] & 1) == 0;
        if (opening)
            (void)LayoutDocumentIOMethods::dispatchRTFStream(*document, std::string(bytes), &lost,
                                                             ZynImportOptions{true, nullptr});
        else
            (void)LayoutDocumentIOMethods::dispatchRTFStream(*document, bytes, &lost, ZynImportOptions{false, nullptr});
    }

    fuzz::checkRegistrationsAsBefore(before);
    fuzz::checkPagesInsideLimits(*document);
    fuzz::checkWritesItselfAgain(*document);
    return 0;
}
