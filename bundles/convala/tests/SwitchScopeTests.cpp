// Switches that once held for the whole process now hold for one document
// or one archive: setting one for a document (or an archive) leaves another
// document, or another archive made meanwhile, as it was. The table lives
// here because the import is the highest layer one of its rows needs.

#include "ExportTestSupport.h"

#include "bundles/convala/markup/LayoutDocumentIOMethods.h"
#include "bundles/convala/markup/ZynDispatchTable.h"
#include "bundles/convala/markup/ZynHandler.h"
#include "bundles/convala/markup/ZynImportRun.h"
#include "bundles/convala/markup/ZynMarkupElement.h"

#include "core/Archiver.h"
#include "document/DocumentFiles.h"
#include "foundation/Paint.h"
#include "graphics/RecordingContext.h"
#include "items/PlacedItem.h"
#include "view/PageView.h"

#include <functional>
#include <map>

using namespace convala_test;

namespace {

// The keywords each document's import received, and the text of all.
class KeywordsByDocument : public kit::Object {
public:
    std::string className() const override { return "SwitchScopeKeywordsByDocument"; }

    // Text runs add their text to text whatever dispatched them, but only keyword elements (not
    // text runs, not terminators) dispatched by a ZynImportRun are filed under that run's
    // document. The method always returns this.
    kit::Object* receive(ZynMarkupElement* element)
    {
        if (!element)
            return this;
        if (element->isTextRun())
            text += element->textValue();
        auto* run = dynamic_cast<ZynImportRun*>(element->dispatchRun());
        // A null run, a text run or a terminator ends here. So words never lists plain text or
        // group ends, and a dispatch outside an import adds no keyword.
        if (!run || element->isTextRun() || element->isTerminator())
            return this;
        words[&run->document()].push_back(element->text());
        if (onKeyword)
            onKeyword(element->text(), run->document());
        return this;
    }
    static ZynSelector selector()
    {
        // Each call passes the same method name to addMethod. The row below asks for the selector
        // once per registered keyword.
        return ZynHandler::addMethod("switchScopeReceive:", &KeywordsByDocument::receive);
    }

    std::string text;
    // Keyed by document address. A document that never received a keyword has no entry until
    // operator[] makes an empty one.
    std::map<const LayoutDocument*, std::vector<std::string>> words;
    std::function<void(const std::string&, LayoutDocument&)> onKeyword;
};

// A page view that counts the text redraws it is asked for.
class CountingView : public PageView {
public:
    // Only counts the request and reports success; nothing is drawn. That lets a test see whether
    // a redraw got through.
    bool drawSelf(const kit::Rect&, bool, TextColumn*, TextColumn*, int, int) override
    {
        ++draws;
        return true;
    }
    int draws = 0;
};

// The word types of a document's text that a template read changes.
std::vector<int> tokenTypes(const LayoutDocument& document)
{
    std::vector<int> types;
    // Only date and fixed-date words are collected, in flow, paragraph and word order. A document
    // holding one date word yields a one-element vector.
    for (TextFlow* flow : document.flows())
        for (const auto& paragraph : flow->paragraphList())
            for (int i = 0; i < paragraph->wordCount(); ++i)
                if (const int type = paragraph->wordAtIndex(i)->wordType();
                    type == TextWordDate || type == TextWordFixedDate)
                    types.push_back(type);
    return types;
}

// Rows of the test below share one fixture instance. Words that one row adds to the fixture's flow
// stay for the rows after it.
class SwitchScope : public ExportTest {
protected:
    // A second document made as the fixture's own: a page with the main
    // text column.
    MainTextDocument makeDocument()
    {
        MainTextDocument made = makeMainTextDocument();
        // EXPECT_NE does not stop the test. The document is returned even when it has no column.
        EXPECT_NE(made.column, nullptr);
        return made;
    }

    TextWordSpecial* addDate()
    {
        auto date = std::make_unique<TextWordSpecial>(TextWordDate);
        date->setFormatString(std::string("%Y"));
        // addWord hands back its stored word as a base pointer. The cast recovers the
        // TextWordSpecial just made.
        return static_cast<TextWordSpecial*>(flow_->firstParagraph()->addWord(std::move(date)));
    }
};

TEST_F(SwitchScope, ASwitchSetForOneDocumentOrArchiveLeavesTheOtherAsItWas)
{
    const struct {
        const char* name;
        std::function<void()> check;
    } rows[] = {
        {"whether columns carry their flows",
         [this] {
             kit::Archiver without;
             // Only without has the switch cleared; with keeps the default. Encoding the same
             // column into each archive shows one archive's setting does not reach the other.
             TextItem::setArchiveTextFlows(without, false);
             kit::Archiver with;
             without.encodeRootObject(column_);
             with.encodeRootObject(column_);
             EXPECT_FALSE(TextItem::archiveTextFlows(without));
             EXPECT_TRUE(TextItem::archiveTextFlows(with));
             // Equality with a default archive shows that the default carries flows.
             EXPECT_EQ(with.data(), kit::Archiver::archivedDataWithRootObject(column_));
             EXPECT_NE(without.data(), with.data());
         }},
        {"date tokens made fixed by a template's read",
         [this] {
             addDate();
             const std::optional<std::string> stored = writeDocumentData(*document_);
             ASSERT_TRUE(stored);
             LayoutDocument templateReader(delegate_.get());
             // Both readers read the same stored bytes. Only templateReader has fixed-token
             // conversion turned on, so any difference in token types comes from that switch.
             templateReader.file().setConvertToFixedTokens(true);
             LayoutDocument plainReader(delegate_.get());
             std::unique_ptr<LayoutDocument> fixed = templateReader.file().initFromStream(*stored, false);
             std::unique_ptr<LayoutDocument> kept = plainReader.file().initFromStream(*stored, false);
             ASSERT_NE(fixed, nullptr);
             ASSERT_NE(kept, nullptr);
             // setup runs before the words are read, because tokenTypes walks the laid-out flows.
             fixed->setup();
             kept->setup();
             EXPECT_EQ(tokenTypes(*fixed), std::vector<int>{TextWordFixedDate});
             EXPECT_EQ(tokenTypes(*kept), std::vector<int>{TextWordDate});
         }},
        {"an updating token refreshed by a save",
         [this] {
             addDate();
             MainTextDocument other = makeDocument();
             ASSERT_TRUE(document_->writeToPath(folder_ + "/dated.lay"));
             ASSERT_TRUE(other.document->writeToPath(folder_ + "/undated.lay"));
             // By this row the fixture's document holds the dates added here and by the previous
             // row. The undated document must not pick up its flag from that save.
             EXPECT_TRUE(document_->file().hasUpdatingTokens());
             EXPECT_FALSE(other.document->file().hasUpdatingTokens());
         }},
        {"the document a pasted marker joins",
         [this] {
             MainTextDocument other = makeDocument();
             auto* pasted = static_cast<TextWordSpecial*>(
                 flow_->firstParagraph()->addWord(std::make_unique<TextWordSpecial>(TextWordHeaderMarker)));
             // Only the fixture's marker is joined to its text document. The other document's
             // marker is added as a plain word, so its header list must stay empty.
             pasted->addToDocument(document_->textDocument());
             // Meanwhile a marker goes into the other document's text.
             other.column->flow()->firstParagraph()->addWord(std::make_unique<TextWordSpecial>(TextWordHeaderMarker));
             EXPECT_EQ(document_->masters().headers(), std::vector<TextWordSpecial*>{pasted});
             EXPECT_TRUE(other.document->masters().headers().empty());
             // Taken out again so that later rows start with the fixture's header list as before
             // this row.
             pasted->removeFromDocument(document_->textDocument());
         }},
        {"redraws held back during a paste",
         [this] {
             MainTextDocument other = makeDocument();
             CountingView pasting, elsewhere;
             pasting.setDocument(document_.get());
             document_->display().addView(&pasting);
             elsewhere.setDocument(other.document.get());
             other.document->display().addView(&elsewhere);
             // Redraw is held back only on the fixture's text document. The other column's quick
             // redraw still reaches its view once: 0 draws against 1.
             document_->textDocument()->setDisableRedraw(true);
             column_->redrawQuickInView(&pasting);
             other.column->redrawQuickInView(&elsewhere);
             document_->textDocument()->setDisableRedraw(false);
             EXPECT_EQ(pasting.draws, 0);
             EXPECT_EQ(elsewhere.draws, 1);
             // The views live on the stack. They are removed from the displays before they go out
             // of scope.
             document_->display().removeView(&pasting);
             other.document->display().removeView(&elsewhere);
         }},
        {"pictures shown or hidden",
         [this] {
             MainTextDocument other = makeDocument();
             document_->display().setShowGraphics(false);
             other.document->display().setShowGraphics(true);
             PageView hiding, showing;
             hiding.setDocument(document_.get());
             showing.setDocument(other.document.get());
             kit::RecordingContext context;
             // The current draw context is replaced for the paints and restored at the end of the
             // row.
             kit::DrawContext* const wasCurrent = kit::DrawContext::current();
             kit::DrawContext::setCurrent(&context);
             // The view that took the focus last hides its document's pictures.
             hiding.lockFocus(context);
             const auto loose = std::make_shared<PlacedItem>(PlacedItem::Defaults::None);
             // The same loose item asks each view's paint. The hidden flag follows the view's
             // document, not the view that last locked focus.
             EXPECT_TRUE(loose->paintFor(showing.paint(context, {})).showGraphics);
             EXPECT_FALSE(loose->paintFor(hiding.paint(context, {})).showGraphics);
             kit::DrawContext::setCurrent(wasCurrent);
             hiding.setDocument(nullptr);
             showing.setDocument(nullptr);
         }},
        {"an import running",
         [this] {
             MainTextDocument other = makeDocument();
             KeywordsByDocument receiver;
             // A copy of the reader is restored after the dispatch, so later rows and tests see
             // its original registration.
             const LayoutDocumentIOMethods::Reader saved = LayoutDocumentIOMethods::rtfReader();
             LayoutDocumentIOMethods::rtfReader().registerWithMarkupDispatcher = [&](ZynImportRun&,
                                                                                     ZynDispatchTable& table) {
                 // Each of the four keywords in every import run is routed to receiver, whichever
                 // document imports.
                 for (const char* word : {"rtf", "zyntext", "b", "par"})
                     table.registerObject(&receiver, KeywordsByDocument::selector(), word);
             };
             // sameRead starts true. Its expected false shows that the nested dispatch into the
             // already-importing document ran and was refused.
             bool otherRead = false, sameRead = true;
             receiver.onKeyword = [&](const std::string& word, LayoutDocument& importing) {
                 // Only the outer document's "b" triggers the nested reads. The nested import's
                 // own keywords cannot start more imports.
                 if (word != "b" || &importing != document_.get())
                     return;
                 otherRead = LayoutDocumentIOMethods::dispatchRTFStream(*other.document, std::string("{\\rtf1 nested}"));
                 sameRead = LayoutDocumentIOMethods::dispatchRTFStream(*document_, std::string("{\\rtf1 again}"));
             };
             // Trace: "rtf" is filed for the fixture's document, and "b" starts the other
             // document's import, which files "rtf", adds "nested", then returns. The nested
             // dispatch back into the fixture's document returns false, and the outer import goes
             // on to add "outer".
             EXPECT_TRUE(LayoutDocumentIOMethods::dispatchRTFStream(*document_, std::string("{\\rtf1 {\\b outer}}")));
             LayoutDocumentIOMethods::rtfReader() = saved;
             EXPECT_TRUE(otherRead);
             EXPECT_FALSE(sameRead);
             // The other document's import ran inside this one's, which went on.
             EXPECT_EQ(receiver.text, "nestedouter");
             EXPECT_EQ(receiver.words[document_.get()], (std::vector<std::string>{"rtf", "b"}));
             EXPECT_EQ(receiver.words[other.document.get()], std::vector<std::string>{"rtf"});
             // Neither document is left marked as dispatching once the nested and outer imports
             // end.
             EXPECT_FALSE(other.document->textServices().isDispatching());
             EXPECT_FALSE(document_->textServices().isDispatching());
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        row.check();
        // A failed ASSERT inside a row stops the remaining rows, since they share the fixture's
        // state.
        if (HasFatalFailure())
            return;
    }
}

} // namespace
