// The readers and writers take the body font, the language, the date
// format and the edition from the document they work on, not from the
// application: the test's document has services of its own that differ
// from the application delegate's.

#include "ImportTestSupport.h"

#include "bundles/convala/rtf/RTFExportMethods.h"
#include "foundation/tests/TestServices.h"

using namespace convala_test;

namespace {

class DocumentServices : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        document_->setServices(&services_);
    }

    const TextWord* wordAt(int paragraph, int word) const
    {
        return flow_->paragraphAtIndex(paragraph)->wordAtIndex(word);
    }

    Preferences& ownPreferences() { return *services_.preferences(); }
    Preferences& applicationPreferences() { return *delegate_->preferences(); }

    TestServices services_{true};
};

TEST_F(DocumentServices, AFontNumberTheTableLacksIsReadInTheDocumentsBodyFont)
{
    ownPreferences().setBodyFont(font("Courier", 12));
    ASSERT_NE(applicationPreferences().bodyFont()->familyName(), "Courier");

    ASSERT_TRUE(import("{\\rtf1 {\\f7 x}}"));
    textPoint point{};
    setTextPoint(&point, 0, 0, 0);
    const StyleChar* style = flow_->styleCharAt(&point);
    ASSERT_NE(style, nullptr);
    ASSERT_NE(style->font(), nullptr);
    EXPECT_EQ(style->font()->familyName(), "Courier");
}

TEST_F(DocumentServices, WordsAndFieldsReadTakeTheDocumentsLanguageAndDateFormat)
{
    ownPreferences().setLanguage(std::string("German"));
    const short german = short(ownPreferences().languageId());
    ASSERT_NE(german, 0);
    ASSERT_NE(german, applicationPreferences().languageId());

    // The word after the tab is made where the reader adds its first
    // letter; the date is placed by the reader itself.
    ASSERT_TRUE(import("{\\rtf1 a\\tab b \\chdate}"));
    ASSERT_EQ(textOf(flow_), "a <tab>b <date>");
    const TextParagraph* paragraph = flow_->paragraphAtIndex(0);
    int plain = 0;
    const TextWordSpecial* date = nullptr;
    for (int w = 0; w < paragraph->wordCount(); ++w) {
        const TextWord* word = paragraph->wordAtIndex(w);
        if (!word->isSpecial()) {
            ++plain;
            EXPECT_EQ(word->langId(), german) << "word " << w;
        } else if (const auto* special = dynamic_cast<const TextWordSpecial*>(word);
                   special && special->wordType() == TextWordDate) {
            date = special;
        }
    }
    EXPECT_GE(plain, 2);
    ASSERT_NE(date, nullptr);
    EXPECT_EQ(date->formatString(), std::optional<std::string>(ownPreferences().defaultDateFormat()));
}

TEST_F(DocumentServices, TheWordProcessorsFormatFollowsTheDocumentsEdition)
{
    // The application is the word processor's throughout.
    ASSERT_TRUE(delegate_->prefersAutomaticTextItems());
    for (const bool wordProcessor : {false, true}) {
        SCOPED_TRACE(wordProcessor ? "word processor" : "page layout");
        TestServices edition(wordProcessor);
        document_->setServices(&edition);
        EXPECT_EQ(RTFExportMethods::isWordProcessorDocument(*document_), wordProcessor);
        // A page-layout document's pages are set up by RTF only in the
        // word processor's edition.
        EXPECT_EQ(RTFImportMethods::pageSetupMaker()(*document_) != nullptr, wordProcessor);
        document_->setServices(&services_);
    }
}

} // namespace
