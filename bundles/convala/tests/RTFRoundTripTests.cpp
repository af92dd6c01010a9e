// Documents written as RTF, read back into a new document as when the file
// is opened, and written again: the two writings are the same, so the text,
// character and paragraph formats, tabs, styles, headers and page set-up
// came back as the writer sees them.

#include "ImportTestSupport.h"

#include "core/Color.h"
#include "foundation/StyleInfo.h"

#include <functional>

using namespace convala_test;

namespace {

// Checks that each of several small documents survives an RTF write, read and second write
// unchanged. Each case is a named lambda that fills the fixture's current document. The loop gives
// every case a fresh document, builds it, writes it, and passes the writing to roundTrip, which
// imports it into another fresh document and writes that. The two strings must match exactly. The
// helper styled creates character styles the fixture keeps in styles_, so the raw pointers handed
// to words stay valid for the rest of the test.
class RTFRoundTrip : public ImportTest {
protected:
    // Writes the document, reads it into a new one, writes that; the
    // second writing.
    std::string roundTrip(const std::string& first)
    {
        fresh();
        // lost starts true, so the EXPECT_FALSE below passes only if the import itself clears it.
        bool lost = true;
        // EXPECT rather than ASSERT: a failed import still yields a second writing, and the
        // caller's comparison under the case's trace shows what went missing.
        EXPECT_TRUE(import(first, &lost, true));
        EXPECT_FALSE(lost) << first;
        // The second writing is returned for the caller to compare with the first.
        return exportRTF();
    }

    StyleChar* styled(kit::Font* f, unsigned short special = 0)
    {
        // Each call makes a new style, even for the same font and flags, so words never share one.
        auto style = std::make_unique<StyleChar>();
        style->setFont(f);
        style->setSpecial(special);
        // The fixture keeps ownership, and the returned pointer lives as long as styles_.
        styles_.push_back(std::move(style));
        return styles_.back().get();
    }
};

TEST_F(RTFRoundTrip, DocumentsReadBackAsTheyWereWritten)
{
    // Each entry pairs the case's name, used in the failure trace, with the code that fills the
    // document.
    const std::pair<const char*, std::function<void()>> documents[] = {
        {"words and paragraphs",
         [this] {
             setWords(0, {{"Hello"}, {"world"}});
             setWords(1, {{"second"}, {"paragraph"}});
             // Braces and a backslash are RTF syntax and must come back as text, not as groups or
             // control words.
             setWords(2, {{"caf\xDD"}, {"{braces}"}, {"back\\slash"}});
         }},
        {"type styles, sizes, colours and offsets",
         [this] {
             StyleChar* red = styled(font("Times-Bold", 14), StyleBoldFlag);
             red->setColor(kit::Color::colorWithDeviceRed(1, 0, 0));
             StyleChar* raised = styled(font("Helvetica-Oblique", 9), StyleItalicFlag | StyleUnderlineFlag);
             raised->setVertical(3);
             StyleChar* wide = styled(font("Courier", 12), StyleDoubleUnderlineFlag | StyleSmallCapsFlag);
             wide->setTracking(1.5f);
             StyleChar* struck = styled(font("Helvetica", 12), StyleStrikeoutFlag | StyleOutlineFlag |
                                                                      StyleShadowFlag | StyleRedlineFlag);
             setWords(0, {{"plain"}, {"bold", red}, {"raised", raised}, {"wide", wide}, {"struck", struck},
                            {"plain", styled(font("Helvetica", 12))}});
         }},
        {"alignment, spacing, indents, line spacing and tabs",
         [this] {
             StyleParagraph* first = setWords(0, {{"Name"}})->paragraphStyle();
             first->setAlignment(2);
             first->setSpaceBefore(12);
             first->setSpaceAfter(6);
             first->setIndents(36, 18, -18);
             first->charStyle()->setLeading(18.0f);
             addSpecial(0, TextWordTab);
             paragraph(0)->addWord(std::make_unique<TextWord>("page"));
             // Four stops, one for each second-field value from 0 to 3, each with a different
             // leader byte, so every combination is written and must read back the same.
             const StyleTabStop tabs[] = {{72, 0, 0}, {144, 1, '.'}, {216, 2, '-'}, {288, 3, '_'}};
             first->setTabs(tabs, 4);
             StyleParagraph* second = setWords(1, {{"justified"}})->paragraphStyle();
             second->setAlignment(3);
             second->setWidowControl(-2);
             second->charStyle()->setLeading(111116.0f);
             setWords(2, {{"right"}})->paragraphStyle()->setAlignment(1);
         }},
        {"fields and breaks",
         [this] {
             setWords(0, {{"Page"}});
             addSpecial(0, TextWordPageNumber);
             paragraph(0)->addWord(std::make_unique<TextWord>("on"));
             addSpecial(0, TextWordDate);
             addSpecial(0, TextWordTime);
             addSpecial(0, TextWordPageBreak);
             setWords(1, {{"after"}, {"the"}, {"break"}});
         }},
        {"a named style",
         [this] {
             StyleInfo* sheet = document_->styleInfo();
             // addNewStyleInStyles returns the general style type, and the cast reaches the
             // named-style setters.
             auto* heading = static_cast<StyleParagraphNamed*>(sheet->addNewStyleInStyles(sheet->paragraphStyles()));
             (void)sheet->renameStyle(heading, std::string("Heading"), sheet->paragraphStyles());
             // With the defined flags cleared, only the alignment and font set below belong to the
             // style's definition.
             heading->setDefinedFlags(0);
             // The switch is static and so affects every paragraph style, which is why it is
             // turned off before any paragraph uses the style.
             StyleParagraph::setForceParagraphStyleDefinitions(true);
             heading->setAlignment(2);
             heading->setFont(font("Times-Roman", 18));
             StyleParagraph::setForceParagraphStyleDefinitions(false);
             // The paragraph is based on the named style, so the writer must refer to it by name.
             setWords(0, {{"Title"}})->setBasedOnStyle(heading);
             setWords(1, {{"body"}});
         }},
        {"the Symbol font",
         [this] {
             setWords(0, {{"x"}, {"abg", styled(font("Symbol", 12))}, {"y", styled(font("Helvetica", 12))}});
         }},
        {"a header",
         [this] {
             // The header is shared because the marker holds it as a kit::Object.
             auto header = std::make_shared<TextItem>();
             header->initFlow();
             header->flow()->firstParagraph()->paragraphStyle()->setFont(helvetica_);
             header->flow()->firstParagraph()->addWord(std::make_unique<TextWord>("Running"));
             setWords(0, {{"before"}});
             TextWordSpecial* marker = addSpecial(0, TextWordHeaderMarker);
             marker->setObjectReference(std::static_pointer_cast<kit::Object>(header));
             // The marker is registered with the document's masters, and the header points back to
             // it, so the two are linked in both directions.
             document_->masters().addHeader(marker);
             header->setMyMaster(marker);
             header->setMasterFlags(3);
             paragraph(0)->addWord(std::make_unique<TextWord>("after"));
         }},
        {"a header's marker at the start of a later paragraph",
         [this] {
             auto header = std::make_shared<TextItem>();
             header->initFlow();
             header->flow()->firstParagraph()->addWord(std::make_unique<TextWord>("Running"));
             setWords(0, {{"before"}});
             // An empty paragraph, so the marker becomes its first word.
             setWords(1, {});
             TextWordSpecial* marker = addSpecial(1, TextWordHeaderMarker);
             marker->setObjectReference(std::static_pointer_cast<kit::Object>(header));
             document_->masters().addHeader(marker);
             header->setMyMaster(marker);
             header->setMasterFlags(3);
             paragraph(1)->addWord(std::make_unique<TextWord>("First"));
             paragraph(1)->addWord(std::make_unique<TextWord>("paragraph"));
         }},
        {"a header in a size of its own, \\plain at its start, text of other sizes around it",
         [this] {
             auto header = std::make_shared<TextItem>();
             header->initFlow();
             TextParagraph* running = header->flow()->firstParagraph();
             running->paragraphStyle()->setFont(font("Times-Bold", 18));
             running->addWord(std::make_unique<TextWord>("Running"))
                 ->addCharStyle(styled(font("Times-Bold", 18), StyleBoldFlag)->copy(), 0);
             setWords(0, {{"before"}, {"small", styled(font("Helvetica", 9))}});
             TextWordSpecial* marker = addSpecial(0, TextWordHeaderMarker);
             marker->setObjectReference(std::static_pointer_cast<kit::Object>(header));
             document_->masters().addHeader(marker);
             header->setMyMaster(marker);
             header->setMasterFlags(3);
             paragraph(0)->addWord(std::make_unique<TextWord>("large"))
                 ->addCharStyle(styled(font("Times-Roman", 16))->copy(), 0);
         }},
        {"page set-up",
         [this] {
             document_->pageList().setPageNumberFormat(2);
             document_->pageList().setFirstPageNum(7);
             document_->settings().setDefaultTabSpacing(54);
             // One word gives the page set-up some body text to write.
             setWords(0, {{"x"}});
         }},
    };
    for (const auto& [name, build] : documents) {
        SCOPED_TRACE(name);
        // Each case starts from a new document, so styles, headers and settings from earlier cases
        // do not carry over.
        fresh();
        build();
        const std::string first = exportRTF();
        const std::string second = roundTrip(first);
        // The writings are compared whole. The first difference is reported under the case's name
        // through SCOPED_TRACE.
        EXPECT_EQ(second, first);
    }
}

} // namespace
