// Saving as the interchange format and reading the file back into a new
// document, as an operation of the operations fuzzer: the text that comes
// back is the text written, paragraph by paragraph. Built only where the
// import/export bundle is.

#include "FuzzInput.h"
#include "OperationsModel.h"

#if SCRIVLY_OPERATIONS_ICF

#include "bundles/convala/icf/ICFExportMethods.h"
#include "bundles/convala/icf/ICFImportMethods.h"
#include "bundles/convala/markup/ICFMemoryStream.h"
#include "bundles/convala/markup/LayoutDocumentIOMethods.h"
#include "bundles/convala/markup/ZynICFMarkupDispatcher.h"
#include "bundles/convala/rtf/RTFExportMethods.h"

#include "app/Layvane.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextWord.h"
#include "text/TextWordSpecial.h"

#include <string>

namespace fuzz::ops {

namespace {

// The letters of a flow, a line a paragraph (a page break ends one, as it
// does when read), blanks left out: where a reader cuts words and how many
// blanks it keeps between them is its own affair. Empty paragraphs at the
// end are left out too.
std::string lettersOf(const TextFlow* flow)
{
    std::string out;
    if (!flow)
        return out;
    for (const auto& paragraph : flow->paragraphList()) {
        for (int i = 0; i < paragraph->wordCount(); ++i) {
            const TextWord* word = paragraph->wordAtIndex(i);
            if (!word)
                continue;
            if (word->isSpecial()) {
                if (word->isSpecialType(TextWordPageBreak))
                    out += '\n';
                continue;
            }
            const char* text = word->text();
            for (int k = 0; text && k < word->length(); ++k)
                if (text[k] != ' ')
                    out += text[k];
        }
        out += '\n';
    }
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

// The same letters, but that a character of the upper half may come back
// as another (the format's code pages do not carry every one).
bool sameLetters(const std::string& written, const std::string& read)
{
    if (written.size() != read.size())
        return false;
    for (std::size_t i = 0; i < written.size(); ++i) {
        const auto was = static_cast<unsigned char>(written[i]);
        if (was != static_cast<unsigned char>(read[i]) && (was < 0x80 || read[i] == '\n'))
            return false;
    }
    return true;
}

// The reader's hooks are the process's: set for the step, put back after,
// so that the other operations run as they did.
struct ReaderHooks {
    ReaderHooks()
        : icf(LayoutDocumentIOMethods::icfReader()), rtf(LayoutDocumentIOMethods::rtfReader()),
          addByte(TextParagraph::prepareForAddByteHook())
    {
        ICFImportMethods::install();
    }
    ~ReaderHooks()
    {
        LayoutDocumentIOMethods::icfReader() = icf;
        LayoutDocumentIOMethods::rtfReader() = rtf;
        TextParagraph::prepareForAddByteHook() = addByte;
    }
    ReaderHooks(const ReaderHooks&) = delete;
    ReaderHooks& operator=(const ReaderHooks&) = delete;

    LayoutDocumentIOMethods::Reader icf, rtf;
    TextParagraph::PrepareForAddByteHook addByte;
};

} // namespace

void saveAsInterchange(Model& model, fuzz::Input&)
{
    Trace::add("save as interchange and read back");
    if (!Checks::enabled().save || !Trace::checking())
        return;
    const LayoutDocument& document = model.document();
    // The flow the writer writes.
    const TextItem* frame = RTFExportMethods::isWordProcessorDocument(document)
                                ? (document.pageList().numPages() > 0
                                       ? LayoutDocumentIOMethods::mainTextItemForPage(document.pageList().pageAt(0))
                                       : nullptr)
                                : document.selection().activeTextItem();
    ICFMemoryStream stream;
    {
        ICFExportRun run(stream, document);
        ICFExportMethods::writeICF(document, run);
    }
    const std::string written = stream.data() ? *stream.data() : std::string();

    ReaderHooks hooks;
    LayoutDocument read(&model.delegate());
    read.pageList().setPageSize(kit::makeSize(612, 792));
    read.pageList().setPaperSize(kit::makeSize(612, 792));
    read.pageList().setFirstPageNum(1);
    read.pageList().setMasterPage(std::make_unique<Page>());
    auto master = std::make_unique<TextItem>();
    master->setFrame(kit::makeRect(72, 72, 468, 648), false);
    master->setTextType(1);
    master->setAutoFlowText(true);
    master->setMasterFlags(3);
    master->setName(std::string("MainText"));
    read.masters().addMasterItem(std::move(master));
    read.pageList().addPages(1, 0);
    TextItem* column = nullptr;
    for (const auto& item : read.pageList().pageAt(0)->pageItems())
        if (auto* each = dynamic_cast<TextItem*>(item.get()); each && !column)
            column = each;
    read.selection().setActiveTextItem(column);

    ICFDataSource source(written);
    bool lost = false;
    if (!LayoutDocumentIOMethods::dispatchICFSource(read, source, &lost, ZynImportOptions{true, nullptr}))
        failed("the interchange file written could not be read back");
    const std::string was = lettersOf(frame ? frame->flow() : nullptr);
    const std::string back = lettersOf(column ? column->flow() : nullptr);
    if (!sameLetters(was, back))
        failed("the text read back from the interchange format differs:\n" + firstDifference(was, back));
}

} // namespace fuzz::ops

#else

namespace fuzz::ops {

void saveAsInterchange(Model&, fuzz::Input&) { Trace::add("save as interchange (not built)"); }

} // namespace fuzz::ops

#endif
