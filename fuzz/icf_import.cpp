// Whole interchange-format imports into a word-processor document over any
// bytes, as a file being opened (page set-up codes apply) or as pasted
// data. Whatever the bytes, the import leaves the keyword table as it was,
// the document's pages inside their limits with the main column inside the
// page, and a document that writes itself as RTF again.

#include "ImportHarness.h"

#include "bundles/convala/icf/ICFImportMethods.h"
#include "bundles/convala/markup/LayoutDocumentIOMethods.h"
#include "bundles/convala/markup/ZynICFMarkupDispatcher.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::ImportSetting s("fuzz-icf-import");
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<LayoutDocument> document = fuzz::newWordProcessorDocument(*s.delegate);
    const ZynDispatchTable::Depths before = LayvaneIOMethods::markupDispatchTable()->depths();

    bool lost = false;
    // The first byte's low bit: pasted rather than opened.
    const bool opening = size == 0 || (data[0] & 1) == 0;
    ICFDataSource source(bytes);
    if (!LayoutDocumentIOMethods::dispatchICFSource(*document, source, &lost, ZynImportOptions{opening, nullptr}))
        fuzz::fail("the interchange reader read nothing");

    fuzz::checkRegistrationsAsBefore(before);
    fuzz::checkPagesInsideLimits(*document);
    fuzz::checkWritesItselfAgain(*document);
    return 0;
}
