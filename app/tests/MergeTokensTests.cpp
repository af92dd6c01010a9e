// Merge tokens typed at the caret, the document's list of them, the reading
// of IF tokens and the word count.

#include "app/MergeTokens.h"
#include "WordProcessorFixture.h"
#include "document/Page.h"
#include "core/Pasteboard.h"
#include "core/StringTable.h"
#include "text/TextSelection.h"
#include "text/DocumentView.h"
#include "text/TextWordSpecial.h"
#include "document/CanvasView.h"

#include <algorithm>

namespace {

// The bytes of every merge token in the main text, in order.
std::vector<std::string> tokenTexts(const ScrivlyDocument& document)
{
    // Each token's bytes are copied by pointer and length, so exactly textLength bytes are kept,
    // not bytes up to a terminator.
    std::vector<std::string> texts;
    for (TextWord* word : document.wordsOfType(TextWordMergeToken))
        texts.emplace_back(word->text(), std::size_t(word->textLength()));
    return texts;
}

} // namespace

class MergeTokenTest : public WordProcessorTest {
protected:
    // A new document whose main text is being edited.
    ScrivlyDocument* editedDocument()
    {
        ScrivlyDocument* document = newDocument();
        DocumentView* view = document->display().mainView();
        // Editing is ended first so that the key press below starts editing from a known state,
        // whatever newDocument left open.
        view->endEditingIfNeeded();
        // The key press goes through the document's key handling; the next check confirms it left
        // the main view editing.
        EXPECT_TRUE(document->keyDown(key(u"\x1b"), dynamic_cast<CanvasView*>(view)));
        EXPECT_TRUE(view->isEditing());
        return document;
    }
};

TEST_F(MergeTokenTest, ATokenIsItsNameBetweenGuillemetsOfTheDocumentsSet)
{
    ScrivlyDocument* document = editedDocument();
    // Clearing the flag here means the later isEdited check shows that the insertion itself marked
    // the document as edited.
    document->setEdited(false);
    TextItem* column = document->selection().activeTextItem();
    ASSERT_NE(column->insertMergeTokenNamed("Name", document->display().mainView()), nullptr);
    EXPECT_EQ(tokenTexts(*document), std::vector<std::string>{"\xAB\x4E\x61\x6D\x65\xBB"});
    EXPECT_TRUE(document->isEdited());
    // The name list is only rebuilt on request, so it must be built before it is read. It holds
    // the bare name, without the bytes that surround it in the text.
    document->buildMergeTokenList_();
    EXPECT_EQ(document->mergeTokenList(), std::vector<std::string>{"Name"});
}

TEST_F(MergeTokenTest, AnInsertReplacesTheSelectionAndTheDeletionUndoes)
{
    ScrivlyDocument* document = editedDocument();
    typeText(*document, "abc def");
    TextItem* column = document->selection().activeTextItem();
    DocumentView* view = document->display().mainView();
    column->selectAll(nullptr, view);
    // The named pasteboard is emptied by declaring no types, so any types found afterwards can
    // only come from the deletion done by the insert.
    kit::Pasteboard& kept = kit::Pasteboard::pasteboardWithName(ZYN_PRIVATEKILL);
    kept.declareTypes({}, nullptr);
    ASSERT_NE(column->insertMergeTokenNamed("City", view), nullptr);
    // The typed text is gone. textOf leaves the token word out, so only the paragraph end remains.
    EXPECT_EQ(textOf(*document), "\n");
    EXPECT_EQ(tokenTexts(*document), std::vector<std::string>{"\xAB" "City\xBB"});
    // The deleted text is kept for undelete.
    EXPECT_FALSE(kept.types().empty());

    // Not editing: nothing goes in.
    view->endEditingIfNeeded();
    ASSERT_FALSE(column->isEditing());
    // Outside editing the insert returns null, and the token count stays at the single token
    // inserted above.
    EXPECT_EQ(column->insertMergeTokenNamed("Other", view), nullptr);
    EXPECT_EQ(tokenTexts(*document).size(), 1u);
}

TEST_F(MergeTokenTest, WordsAreListedFromTheMastersLastToFirstThenThePagesEachFlowOnce)
{
    ScrivlyDocument* document = newDocument();
    // The main flow is reached from the master column and the page's
    // column: it is listed once.
    typeText(*document, "x");
    TextFlow* flow = document->mainTextItemForPage(document->pageList().pageAt(0))->flow();
    TextParagraph* paragraph = flow->paragraphAtIndex(0);
    // The tokens are added straight to the first paragraph as special words, bypassing insertion,
    // so a duplicate name can be planted.
    for (const char* name : {"\xABZeta\xBB", "\xAB" "Alpha\xBB", "\xABZeta\xBB"})
        paragraph->addSpecialWord(TextWordMergeToken)->setText(name);
    EXPECT_EQ(tokenTexts(*document),
              (std::vector<std::string>{"\xABZeta\xBB", "\xAB" "Alpha\xBB", "\xABZeta\xBB"}));

    // Duplicates stay and the list is sorted; no tokens: nil, then empty.
    document->buildMergeTokenList_();
    // The list is sorted by name and the second Zeta stays.
    EXPECT_EQ(document->mergeTokenList(), (std::vector<std::string>{"Alpha", "Zeta", "Zeta"}));
    ScrivlyDocument* empty = newDocument();
    empty->buildMergeTokenList_();
    EXPECT_TRUE(empty->mergeTokenList().empty());
    // An empty input gives null rather than an empty list.
    EXPECT_EQ(ScrivlyDocument::uniqueListOfStrings({}), nullptr);
}

TEST(MergeTokenGrammar, IfExpressionsCompareBytes)
{
    // Cases hold pointers so that null can stand for a missing field or value; empty is a real,
    // zero-length string.
    const std::string ten = "10", nine = "9", empty, paris = "Paris";
    struct Case {
        const std::string* field;
        const std::string* value;
        const char* op;
        bool result;
    } cases[] = {
        {&paris, &paris, "==", true}, {&paris, &nine, "==", false}, {&paris, &nine, "!=", true},
        {&paris, &paris, "!=", false}, {&ten, &nine, "<", true},     {&ten, &nine, ">", false},
        {&nine, &ten, ">", true},      {&nine, &nine, ">=", true},   {&ten, &nine, ">=", false},
        {&ten, &nine, "<=", true},     {&ten, &ten, "<=", true},     {&nine, &ten, "<=", false},
        {nullptr, &empty, "==", true}, {nullptr, &ten, "<", true},   {&ten, nullptr, "==", false},
        {&ten, nullptr, "!=", false},  {&ten, &nine, "=<", false},   {&ten, &ten, "=", false},
    };
    // Comparison is bytewise, not numeric. For example, "10" < "9" is true because '1' sorts
    // before '9'. A null field behaves like an empty string. A null value makes even != false, and
    // an unknown operator such as "=<" gives false.
    for (const Case& c : cases)
        EXPECT_EQ(MergeTokens::evaluateIfExpression(c.field, c.value, c.op), c.result)
            << (c.field ? *c.field : "nil") << " " << c.op << " " << (c.value ? *c.value : "nil");
}

TEST(MergeTokenGrammar, IfTokensReadFieldsAndValuesWithSpaces)
{
    const std::vector<std::string> fields = {"City", "First", "First Name", "Age"};
    struct Case {
        const char* name;
        bool wellFormed;
        const char* field;
        const char* op;
        bool hasValue;
        const char* value;
    } cases[] = {
        {"IF City == Paris", true, "City", "==", true, "Paris"},
        {"IF First Name == Zoë Ann", true, "First Name", "==", true, "Zoë Ann"},
        {"IF City == New York", true, "City", "==", true, "New York"},
        {"IF First Name !=", true, "First Name", "!=", false, ""},
        {"IF Age ==", true, "Age", "==", false, ""},
        {"IF Age == ", true, "Age", "==", true, ""},
        // Four one-word parts read as four parts, whatever the fields.
        {"IF Unknown > 3", true, "Unknown", ">", true, "3"},
        {"IF Unknown Field == x", true, "Unknown", "Field", true, "== x"},
        {"IF", false, "", "", false, ""},
        {"IF Name", false, "", "", false, ""},
        {"IF First Name", true, "First", "Name", false, ""},
        {"IFFY", false, "", "", false, ""},
    };
    for (const Case& c : cases) {
        // Known field names may contain spaces, so "First Name" is matched as one field. A name
        // that matches no field splits at spaces, so "IF Unknown Field == x" gives the field
        // Unknown, the operator Field and the value "== x". A trailing space after the operator
        // yields a present but empty value, while no space yields no value.
        const MergeTokens::IfToken token = MergeTokens::parseIf(c.name, fields);
        EXPECT_EQ(token.wellFormed, c.wellFormed) << c.name;
        if (!c.wellFormed)
            continue;
        EXPECT_EQ(token.field, c.field) << c.name;
        EXPECT_EQ(token.op, c.op) << c.name;
        EXPECT_EQ(token.hasValue, c.hasValue) << c.name;
        EXPECT_EQ(token.value, c.value) << c.name;
    }
    // Only the exact word IF is an If token. "IFFY" is read as a field, just as parseIf refuses
    // it.
    EXPECT_EQ(MergeTokens::kindOfName("IF"), MergeTokens::Kind::If);
    EXPECT_EQ(MergeTokens::kindOfName("IFFY"), MergeTokens::Kind::Field);
    EXPECT_EQ(MergeTokens::kindOfName("ENDIF"), MergeTokens::Kind::EndIf);
    EXPECT_EQ(MergeTokens::kindOfName("NEXTREC"), MergeTokens::Kind::NextRec);
}

TEST_F(MergeTokenTest, WordsAreRunsBetweenBlanksAndParagraphEnds)
{
    struct Case {
        const char* text;
        int paragraphs, words, characters;
    } cases[] = {
        {"abc def", 0, 2, 7},     {"abc  def", 0, 2, 8},   {"abc def ", 0, 2, 8},
        {"", 0, 0, 0},            {"one\n\ntwo", 2, 2, 6},
        {"  lead", 0, 1, 6},      {"x\n", 1, 1, 1},
    };
    // Newlines count as paragraph breaks and are not characters. For example, "one\n\ntwo" gives 2
    // breaks, 2 words and 3+3 = 6 characters, while spaces inside or around words are counted as
    // characters.
    for (const Case& c : cases) {
        ScrivlyDocument* document = newDocument();
        TextFlow* flow = document->mainTextItemForPage(document->pageList().pageAt(0))->flow();
        typeText(*document, "");
        for (const char* p = c.text; *p; ++p)
            flow->currentParagraph()->addByte(static_cast<unsigned char>(*p));
        textPoint start{}, end{};
        flow->firstTextPoint(&start);
        flow->lastTextPoint(&end);
        // The count spans the whole flow, from its first text point to its last.
        const TextItem::WordCount count = TextItem::countWordsInFlow(*flow, start, end);
        EXPECT_EQ(count.paragraphs, c.paragraphs) << c.text;
        EXPECT_EQ(count.words, c.words) << c.text;
        EXPECT_EQ(count.characters, c.characters) << c.text;
    }
}

// The program's string table gives the word count's format.
class MergeTokenStringsTest : public MergeTokenTest {
protected:
    void SetUp() override
    {
        // The fixtures folder need not exist: its path names the tree.
        const std::string fixtures = SCRIVLY_FIXTURES_DIR;
        if (const char* given = std::getenv("SCRIVLY_RESOURCES"))
            savedResources_ = given;
        // The resources folder is derived from the fixtures path. For example,
        // "/src/app/tests/fixtures" becomes "/src/resources". If "/app/tests/" is absent, rfind
        // gives npos and the whole path is kept.
        setenv("SCRIVLY_RESOURCES", (fixtures.substr(0, fixtures.rfind("/app/tests/")) + "/resources").c_str(), 1);
        // The table is reset after the variable changes and before the base SetUp, so it loads
        // from the new folder.
        kit::StringTable::resetApplicationTable();
        MergeTokenTest::SetUp();
    }
    void TearDown() override
    {
        // The base fixture is torn down first. The environment is then restored and the table
        // reset again, so later tests read the original resources.
        MergeTokenTest::TearDown();
        // The resources the run was given come back.
        if (savedResources_)
            setenv("SCRIVLY_RESOURCES", savedResources_->c_str(), 1);
        else
            unsetenv("SCRIVLY_RESOURCES");
        kit::StringTable::resetApplicationTable();
    }

    // This stays empty when the variable was unset at SetUp, and TearDown then unsets it instead
    // of restoring it.
    std::optional<std::string> savedResources_;
};

TEST_F(MergeTokenStringsTest, TheWordCountShowsTheSelectionsFigures)
{
    ScrivlyDocument* document = editedDocument();
    typeText(*document, "abc def");
    TextItem* column = document->selection().activeTextItem();
    // The figures are reported in an alert. For "abc def" they are 0 breaks, 2 words and 7
    // characters, as in the counting table above.
    column->countWords(nullptr, document->display().mainView());
    ASSERT_FALSE(alerts_->shown().empty());
    const std::string& message = alerts_->shown().back().message;
    EXPECT_NE(message.find("Paragraph breaks: 0"), std::string::npos) << message;
    EXPECT_NE(message.find("Words: 2"), std::string::npos) << message;
    EXPECT_NE(message.find("Characters: 7"), std::string::npos) << message;
}

TEST(MergeTokenGrammar, NegativeComponentsBecomeZero)
{
    // The fields are paragraph, word and letter. Only the -1 parts become 0, so the word index 3
    // is kept.
    textPoint point{-1, 3, -1};
    TextItem::_nickNegOnes(&point);
    EXPECT_EQ(point.paragraph, 0);
    EXPECT_EQ(point.word, 3);
    EXPECT_EQ(point.letter, 0);
    // A null point must be accepted without touching anything.
    TextItem::_nickNegOnes(nullptr);
}
