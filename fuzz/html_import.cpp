// Whole HTML imports into a word-processor document over any bytes: as a
// page being opened (in its web page contents, or those contents in their
// pasteboard form) or as pasted HTML (UTF-8).
// Whatever the bytes, the import leaves the keyword table as it was, the
// document writable and not dispatching, and a document that writes itself
// as RTF again.

#include "ImportHarness.h"

#include "bundles/convala/markup/LayoutDocumentIOMethods.h"
#include "document/ZynDocumentContents.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::ImportSetting s("fuzz-html-import");
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<LayoutDocument> document = fuzz::newWordProcessorDocument(*s.delegate);
    const ZynDispatchTable::Depths before = LayvaneIOMethods::markupDispatchTable()->depths();

    bool lost = false;
    // The first byte's low bit: pasted rather than opened.
    if (size > 0 && (data[0] & 1)) {
        (void)LayoutDocumentIOMethods::dispatchHTMLStream(*document, std::make_shared<const std::string>(bytes), &lost,
                                                          ZynImportOptions{}, std::string("UTF-8"));
    } else {
        auto contents = ZynDocumentContents::initType(ZynHTMLPboardType);
        contents->addFile("TXT.rtf", bytes);
        // The next bit: the contents in their pasteboard form rather than
        // opened where they are.
        if (size > 0 && (data[0] & 2))
            (void)LayoutDocumentIOMethods::dispatchMarkup(
                *document, ZynHTMLPboardType, contents->serializedRepresentation().value_or(""), &lost, true);
        else if (contents->fileWrapper())
            (void)LayoutDocumentIOMethods::dispatchHTMLContents(*document, *contents->fileWrapper(), &lost);
    }

    fuzz::checkRegistrationsAsBefore(before);
    if (document->isReadOnly() || document->textServices().isDispatching())
        fuzz::fail("the import left the document read-only or dispatching");
    fuzz::checkWritesItselfAgain(*document);
    return 0;
}
