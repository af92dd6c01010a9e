// The stored form of flows, their paragraphs and their tables. Words store
// themselves (TextWordArchiving.cpp). Every list read here is checked element by element
// before the flow or paragraph takes it, so a damaged stream fails the read
// instead of leaving a paragraph with a foreign object in its word list.

#include "text/TextFlow.h"
#include "text/TextParagraph.h"

#include "core/Archiver.h"
#include "core/Coder.h"
#include "core/Exception.h"
#include "core/Unarchiver.h"
#include "core/Values.h"
#include "foundation/ArrayExtensions.h"
#include "foundation/Border.h"
#include "foundation/StoredColor.h"
#include "foundation/StyleChar.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraph.h"
#include "text/TableDefinition.h"
#include "text/FlowsBeingRead.h"
#include "text/PackedWords.h"
#include "text/TableParagraph.h"
#include "text/TextColumn.h"
#include "text/TextWord.h"
#include "text/TextWordSpecial.h"
#include "text/WordBlocks.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>
#include <typeinfo>

namespace {

[[noreturn]] void damaged(const std::string& what, const std::string& why)
{
    kit::Exception::raise(kit::ArchiverArchiveInconsistencyException, "damaged " + what + ": " + why);
}

// A stored list (current files: an array; older files: an old list, which
// the platform reads as an array too), its elements claimed for the owner.
// nil answers an empty list.
template <class T>
std::vector<std::unique_ptr<T>> claimList(kit::Coder& coder, kit::Object* list, const kit::Object& owner,
                                          const char* what)
{
    std::vector<std::unique_ptr<T>> claimed;
    if (!list)
        return claimed;
    auto* array = dynamic_cast<kit::Array*>(list);
    if (!array)
        damaged(what, "a " + list->className() + " where a list was stored");
    const std::vector<T*> elements = initWithNXList<T>(array);
    claimed.reserve(elements.size());
    for (T* element : elements)
        claimed.push_back(coder.claim<T>(element, owner));
    return claimed;
}

bool cellFits(const TableDefinition& table, int row, int column)
{
    return row < table.rowCount() && column < table.columnCount();
}

// A weak link of a stored class: nil, or an object of that class.
template <class T>
T* decodeLink(kit::Object* object, const char* what)
{
    if (!object)
        return nullptr;
    T* typed = dynamic_cast<T*>(object);
    if (!typed)
        damaged(what, "a " + object->className() + " where a link was stored");
    return typed;
}

// What one read keeps for all its paragraphs: the blocks their words are
// made in, and the columns their links named lately. A paragraph links to
// its columns four times, and the paragraphs of a column one after another;
// finding a column in its item walks the item's classes, which is dear.
struct ParagraphsBeingRead {
    WordBlocks blocks;
    struct Link {
        const kit::Object* object = nullptr;
        // The object's class when it was linked: an address freed and made
        // again holds its column at the same place only in the same class.
        const std::type_info* type = nullptr;
        TextColumn* column = nullptr;
    };
    std::array<Link, 4> links{};
    std::size_t nextLink = 0;

    TextColumn* columnLink(kit::Object* object)
    {
        if (!object)
            return nullptr;
        const std::type_info* type = &typeid(*object);
        for (const Link& link : links)
            if (link.object == object && link.type == type)
                return link.column;
        auto* column = decodeLink<TextColumn>(object, "paragraph");
        links[nextLink] = {object, type, column};
        nextLink = (nextLink + 1) % links.size();
        return column;
    }
};

// A paragraph's words as its list is read: plain words read straight into
// words made here, every other element claimed and checked.
class WordListReader final : public kit::Unarchiver::ListReader {
public:
    WordListReader(kit::Unarchiver& decoder, const TextParagraph& paragraph, WordBlocks& blocks)
        : decoder_(decoder), paragraph_(paragraph), blocks_(blocks)
    {
    }
    const std::string& className() const override
    {
        static const std::string name = "TextWord";
        return name;
    }
    std::unique_ptr<kit::Object> make() override { return TextWord::madeInBlock(blocks_); }
    void read(kit::Object& element) override
    {
        static_cast<TextWord&>(element).readCurrentForm(decoder_, paragraph_);
    }
    void expect(std::size_t count) override { words.reserve(count); }
    void take(std::unique_ptr<kit::Object> element, bool made) override
    {
        auto* word = made ? static_cast<TextWord*>(element.get()) : kit::kindOf<TextWord>(element.get());
        if (!word)
            damaged("paragraph", "a " + element->className() + " in its list of words");
        element.release();
        words.emplace_back(word);
    }
    std::vector<std::unique_ptr<TextWord>> words;

private:
    kit::Unarchiver& decoder_;
    const TextParagraph& paragraph_;
    WordBlocks& blocks_;
};

} // namespace

void TextFlow::initialize()
{
    TextWord::initialize();
    StyleParagraph::initialize();
    kit::registerClass<TextParagraph>("TextParagraph");
    kit::registerClass<TextFlow>("TextFlow");
    TableDefinition::initialize();
}

void TableDefinition::initialize()
{
    kit::registerClass<ColumnDefinition>("ColumnDefinition");
    kit::registerClass<TableDefinition>("TableDefinition");
    kit::registerClass<TableRow>("TableRow");
    kit::registerClass<TableParagraph>("TableParagraph");
}

// ---- Flows.

void TextFlow::encodeWithCoder(kit::Coder& coder) const
{
    coder.encodeArray(paragraphList_);
    coder.encodeConditionalObject(currentParagraph_);
    coder.encodeConditionalObject(columnObject(firstTextItem_));
    // No tables: nil, as flows without tables always stored.
    if (tables_.empty())
        coder.encodeObject(nullptr);
    else
        coder.encodeArray(tables_);
}

kit::Object* TextFlow::initWithCoder(kit::Coder& coder)
{
    const FlowsBeingRead::Reading reading(coder.readContext<FlowsBeingRead>(), this);
    const float v = coder.openFileVersion();
    kit::Object* list = nullptr;
    kit::Object* current = nullptr;
    kit::Object* item = nullptr;
    kit::Object* tables = nullptr;
    if (kit::isCurrentFileVersion(v)) {
        list = coder.decodeObject();
        current = coder.decodeObject();
        item = coder.decodeObject();
        tables = coder.decodeObject();
    } else if (v >= 2.2f) {
        current = coder.decodeObject();
        item = coder.decodeObject();
        list = coder.decodeObject();
        if (v >= 2.6f)
            tables = coder.decodeObject();
    } else {
        coder.decodeValuesOfObjCTypes("@@", &current, &item);
        (void)decodeNXColor(coder);
        list = coder.decodeObject();
    }

    currentParagraph_ = inspectedParagraph_ = nullptr;
    paragraphList_ = claimList<TextParagraph>(coder, list, *this, "flow");
    indexValidBelow_ = 0;
    firstTextItem_ = decodeLink<TextColumn>(item, "flow");
    tables_ = claimList<TableDefinition>(coder, tables, *this, "flow");
    // The current paragraph is a weak link: one that is not in the list would
    // be left pointing at an object nobody keeps.
    auto* stored = decodeLink<TextParagraph>(current, "flow");
    for (const auto& paragraph : paragraphList_)
        if (paragraph.get() == stored)
            currentParagraph_ = stored;
    // Every caller relies on a flow having a paragraph.
    if (paragraphList_.empty())
        currentParagraph_ = addParagraph(std::make_unique<TextParagraph>());

    if (!paragraphStyle_)
        paragraphStyle_ = std::make_unique<StyleParagraph>();
    if (currentParagraph_)
        paragraphStyle_->setFont(currentParagraph_->font());
    for (const auto& paragraph : paragraphList_) {
        paragraph->setFlow(this);
        paragraph->recomputeAllWords();
    }
    adoptTablesOfCells(coder);
    return this;
}

// A cell's table is a weak link: one that the flow's tables do not hold
// would be freed with the decoder. The flow takes it (a table owned
// elsewhere makes the claim fail: the stream is damaged).
void TextFlow::adoptTablesOfCells(kit::Coder& coder)
{
    for (const auto& paragraph : paragraphList_) {
        auto* cell = dynamic_cast<TableParagraph*>(paragraph.get());
        TableDefinition* table = cell ? cell->table() : nullptr;
        if (!table)
            continue;
        if (!cellFits(*table, cell->row(), cell->column()))
            damaged("table cell", "row " + std::to_string(cell->row()) + ", column " +
                                      std::to_string(cell->column()) + " outside its table");
        const bool held = std::any_of(tables_.begin(), tables_.end(),
                                      [&](const auto& owned) { return owned.get() == table; });
        if (!held)
            tables_.push_back(coder.claim<TableDefinition>(table, *this));
    }
    // The room above a row for its cells' top borders is not stored: without
    // it the rows of a table read from the interchange format, saved and
    // opened again, would close up.
    for (const auto& table : tables_)
        for (int r = 0; r < table->rowCount(); ++r)
            if (TableRow* row = table->rowAtIndex(r))
                row->setThickestTopBorder(0.0f);
    for (const auto& paragraph : paragraphList_) {
        const auto* cell = dynamic_cast<const TableParagraph*>(paragraph.get());
        TableRow* row = cell ? cell->tableRow() : nullptr;
        const Border* border = row && cell->paragraphStyle() ? cell->paragraphStyle()->border() : nullptr;
        if (border && border->topStyle() != 0 && border->topWidth() > row->thickestTopBorder())
            row->setThickestTopBorder(border->topWidth());
    }
}

// ---- Paragraphs.

namespace {

// A packed paragraph's words, written as the Array of them is (its count,
// then each word) by words made for the writing alone: the archive would
// otherwise unpack a long document's every word and keep them all, with an
// entry each in its table, until it is written. The caret's word is written
// under a key the caret's reference then names.
class PackedWordArray final : public kit::Object {
public:
    PackedWordArray(const std::vector<std::unique_ptr<TextWord>>& words, const TextWord* caret, const void* key)
        : words_(words), caret_(caret), key_(key)
    {
    }
    std::string className() const override { return "Array"; }
    void encodeWithCoder(kit::Coder& coder) const override
    {
        int n = int(words_.size());
        coder.encodeValueOfObjCType("i", &n);
        for (const auto& word : words_) {
            // A break kept whole is the very word: written as an unpacked
            // paragraph writes it.
            if (typeid(*word) != typeid(TextWord))
                coder.encodeObject(word.get());
            else
                coder.encodeTemporaryObjectAs(*word, word.get() == caret_ ? key_ : nullptr);
        }
    }

private:
    const std::vector<std::unique_ptr<TextWord>>& words_;
    const TextWord* caret_;
    const void* key_;
};

} // namespace

void TextParagraph::encodeWithCoder(kit::Coder& coder) const
{
    // The words stay packed: made for the writing, then gone.
    const void* caretKey = nullptr;
    if (packed_) {
        // Plain words hold no object written unconditionally: only the
        // breaks kept whole are noted.
        if (!coder.notesObjectsOnly()) {
            std::vector<std::unique_ptr<TextWord>> words;
            // The breaks go back to the packed form however the writing ends.
            struct Lent {
                const PackedWords& packed;
                std::vector<std::unique_ptr<TextWord>>& words;
                ~Lent() { packed.lendBack(words); }
            } lent{*packed_, words};
            const TextWord* caret = packed_->unpack(words, const_cast<TextParagraph&>(*this));
            caretKey = caret && caret != packed_->keptCaret() ? &packed_ : nullptr;
            coder.encodeTemporaryObject(PackedWordArray(words, caret, caretKey));
        } else {
            for (const PackedWords::Kept& kept : packed_->keptWords())
                coder.encodeObject(kept.word.get());
        }
    } else if (coder.openFileVersion() != kit::OpenFileVersionIdle) {
        // In a stored document nothing but its paragraph names a plain
        // word, and the paragraph only its caret's: the words are written
        // as the packed ones are, without an entry each in the archive's
        // table (a long document's words would fill it, a save needing
        // memory in proportion to the text), the caret's under its own
        // address. Copies keep the entries: a selection names its words.
        coder.encodeTemporaryObject(PackedWordArray(ownWords(), currentWord(), currentWord()));
    } else {
        coder.encodeArray(ownWords());
    }
    coder.encodeObject(paragraphStyle_.get());
    coder.encodeConditionalObject(flow_);
    if (packed_ && packed_->keptCaret())
        coder.encodeConditionalObject(packed_->keptCaret());
    else if (packed_)
        coder.encodeConditionalKey(caretKey);
    else
        coder.encodeConditionalObject(currentWord());
    coder.encodeConditionalObject(columnObject(currentItem_));
    coder.encodeConditionalObject(columnObject(firstItem_));
    coder.encodeConditionalObject(columnObject(lastItem_));
    coder.encodeConditionalObject(columnObject(prevParaLastItem_));
    const char containsWordTokens = containsWordTokens_, hasIntruders = hasIntruders_;
    coder.encodeValuesOfObjCTypes("fcc", prevParaLastY_, containsWordTokens, hasIntruders);
    coder.encodeRect(box_);
}

// The words become this paragraph's, whatever paragraph they named: a word
// must never point at a paragraph that does not hold it.
void TextParagraph::takeWordList(kit::Coder& coder, kit::Object* list)
{
    takeWords(claimList<TextWord>(coder, list, *this, "paragraph"));
}

void TextParagraph::takeWords(std::vector<std::unique_ptr<TextWord>> words)
{
    setCurrentWord(nullptr);
    ownWords() = std::move(words);
    lastFoundWord_ = 0;
    noteWordsChangedFrom(0);
    for (const auto& word : ownWords())
        word->setParagraph(this);
}

kit::Object* TextParagraph::initWithCoder(kit::Coder& coder)
{
    const float v = coder.openFileVersion();
    // The flow links its paragraphs to itself once it has them all; when the
    // flow is reached through this paragraph, that happens while this one is
    // still being read.
    flow_ = nullptr;
    kit::Object* current = nullptr;
    if (kit::isCurrentFileVersion(v)) {
        // Read straight into words where the decoder can, else the list as
        // any object, whose words are claimed below.
        std::optional<WordListReader> reader;
        kit::Object* list = nullptr;
        ParagraphsBeingRead* reading = nullptr;
        if (auto* decoder = dynamic_cast<kit::Unarchiver*>(&coder)) {
            reading = &decoder->readContext<ParagraphsBeingRead>();
            reader.emplace(*decoder, *this, reading->blocks);
            if (!decoder->decodeListInto(*this, *reader))
                reader.reset();
        }
        auto columnLink = [&](kit::Object* object) {
            return reading ? reading->columnLink(object) : decodeLink<TextColumn>(object, "paragraph");
        };
        if (!reader)
            list = coder.decodeObject();
        std::unique_ptr<StyleParagraph> style = coder.decodeOwnedObject<StyleParagraph>();
        (void)decodeLink<TextFlow>(coder.decodeObject(), "paragraph");
        current = coder.decodeObject();
        currentItem_ = columnLink(coder.decodeObject());
        firstItem_ = columnLink(coder.decodeObject());
        lastItem_ = columnLink(coder.decodeObject());
        prevParaLastItem_ = columnLink(coder.decodeObject());
        char containsWordTokens = 0, hasIntruders = 0;
        coder.decodeValuesOfObjCTypes("fcc", &prevParaLastY_, &containsWordTokens, &hasIntruders);
        containsWordTokens_ = containsWordTokens != 0;
        hasIntruders_ = hasIntruders != 0;
        box_ = coder.decodeRect();
        if (!style)
            damaged("paragraph", "no paragraph style");
        paragraphStyle_ = std::move(style);
        if (reader)
            takeWords(std::move(reader->words));
        else
            takeWordList(coder, list);
    } else {
        readOlderForm(coder, v);
        return this;
    }
    auto* stored = decodeLink<TextWord>(current, "paragraph");
    if (stored && stored->paragraph() == this)
        setCurrentWord(stored);
    if (ownWords().empty())
        createCurrentWord();
    // Reached first through a word of this paragraph (a header or footer
    // marker's frame), the flow was read, and measured its paragraphs,
    // before this one had its words: they are measured now.
    if (flow_)
        recomputeAllWords();
    return this;
}

namespace {

template <class T>
void appendValue(std::string& out, T value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Reads the short form front to back, every count checked against what is
// left.
class PlainFormReader {
public:
    explicit PlainFormReader(std::string_view bytes) : bytes_(bytes) {}
    template <class T>
    T value()
    {
        T v;
        std::memcpy(&v, take(sizeof v).data(), sizeof v);
        return v;
    }
    std::string_view take(std::size_t n)
    {
        if (n > bytes_.size())
            damaged("paragraph", "a short form cut off");
        std::string_view part = bytes_.substr(0, n);
        bytes_.remove_prefix(n);
        return part;
    }
    bool atEnd() const { return bytes_.empty(); }

private:
    std::string_view bytes_;
};

} // namespace

bool TextParagraph::appendPlainForm(std::string& out) const
{
    if (typeid(*this) != typeid(TextParagraph) || !paragraphStyle_)
        return false;
    if (packed_ ? !packed_->keptWords().empty()
                : std::any_of(wordList_.begin(), wordList_.end(), [](const auto& word) {
                      return typeid(*word) != typeid(TextWord) || word->hasStyles() ||
                             word->length() > std::numeric_limits<std::uint16_t>::max();
                  }))
        return false;
    const std::string style = kit::Archiver::archivedDataWithRootObject(paragraphStyle_.get());
    appendValue(out, std::uint32_t(style.size()));
    out.append(style);
    appendValue(out, prevParaLastY_);
    appendValue(out, static_cast<unsigned char>(containsWordTokens_));
    appendValue(out, static_cast<unsigned char>(hasIntruders_));
    appendValue(out, box_.origin.x);
    appendValue(out, box_.origin.y);
    appendValue(out, box_.size.width);
    appendValue(out, box_.size.height);
    const std::size_t caretAt = out.size();
    appendValue(out, std::int32_t(-1));
    auto word = [&out](const char* letters, std::size_t length) {
        appendValue(out, std::uint16_t(length));
        out.append(letters, length);
    };
    std::int32_t caret = -1;
    if (packed_) {
        appendValue(out, std::uint32_t(packed_->wordCount()));
        caret = packed_->caretIndex();
        packed_->eachWord(word, [](const TextWord&) {});
    } else {
        appendValue(out, std::uint32_t(wordList_.size()));
        for (std::size_t i = 0; i < wordList_.size(); ++i) {
            const TextWord& each = *wordList_[i];
            if (&each == currentWord_)
                caret = std::int32_t(i);
            word(each.text(), std::size_t(each.length()));
        }
    }
    std::memcpy(out.data() + caretAt, &caret, sizeof caret);
    return true;
}

std::unique_ptr<TextParagraph> TextParagraph::fromPlainForm(std::string_view bytes, const StyleInfo* sheet)
{
    PlainFormReader in(bytes);
    auto paragraph = std::make_unique<TextParagraph>(kit::ForDecoding);
    const std::string_view style = in.take(in.value<std::uint32_t>());
    {
        kit::Unarchiver decoder(style, kit::Unarchiver::BorrowBytes{});
        paragraph->paragraphStyle_ = decoder.decodeOwnedObject<StyleParagraph>();
        if (!paragraph->paragraphStyle_)
            damaged("paragraph", "no paragraph style");
        // The styles read with it go with the reader: the paragraph takes
        // the sheet's own first.
        StyleInfo::resolveStyleReferences(paragraph->paragraphStyle_.get(), sheet);
    }
    paragraph->prevParaLastY_ = in.value<float>();
    paragraph->containsWordTokens_ = in.value<unsigned char>() != 0;
    paragraph->hasIntruders_ = in.value<unsigned char>() != 0;
    paragraph->box_.origin.x = in.value<float>();
    paragraph->box_.origin.y = in.value<float>();
    paragraph->box_.size.width = in.value<float>();
    paragraph->box_.size.height = in.value<float>();
    const auto caret = in.value<std::int32_t>();
    const auto count = in.value<std::uint32_t>();
    // Each word takes at least its length's two bytes.
    if (count > bytes.size() / 2)
        damaged("paragraph", "a count of " + std::to_string(count) + " words");
    WordBlocks blocks(count);
    std::vector<std::unique_ptr<TextWord>> words;
    words.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::string_view letters = in.take(in.value<std::uint16_t>());
        std::unique_ptr<TextWord> word = TextWord::madeInBlock(blocks);
        word->readLetters(letters.data(), int(letters.size()));
        words.push_back(std::move(word));
    }
    if (!in.atEnd())
        damaged("paragraph", "bytes after its words");
    TextWord* current = caret >= 0 && std::uint32_t(caret) < count ? words[std::size_t(caret)].get() : nullptr;
    paragraph->takeWords(std::move(words));
    if (current)
        paragraph->setCurrentWord(current);
    if (paragraph->ownWords().empty())
        paragraph->createCurrentWord();
    return paragraph;
}

void TextParagraph::readOlderForm(kit::Coder& coder, float v)
{
    kit::Object* current = nullptr;
    kit::Object* items[4] = {};
    kit::Object* flow = nullptr;
    if (v >= 2.2f) {
        current = coder.decodeObject();
        for (kit::Object*& item : items)
            item = coder.decodeObject();
        flow = coder.decodeObject();
    } else if (v >= 1.02f) {
        coder.decodeValuesOfObjCTypes("@@@", &current, &items[0], &flow);
    } else {
        coder.decodeValuesOfObjCTypes("@", &current);
    }
    (void)decodeLink<TextFlow>(flow, "paragraph");
    currentItem_ = decodeLink<TextColumn>(items[0], "paragraph");
    firstItem_ = decodeLink<TextColumn>(items[1], "paragraph");
    lastItem_ = decodeLink<TextColumn>(items[2], "paragraph");
    prevParaLastItem_ = decodeLink<TextColumn>(items[3], "paragraph");

    kit::Object* styleObject = coder.decodeObject();
    auto* style = decodeLink<StyleParagraph>(styleObject, "paragraph");
    if (!style)
        damaged("paragraph", "no paragraph style");
    // A named style belongs to the document's style sheet: the paragraph
    // gets its own style based on it instead (files before 2.55).
    if (v < 2.55f && style->isNamedStyle()) {
        auto own = std::make_unique<StyleParagraph>();
        own->takeStyleValuesFrom(style);
        own->setBasedOnStyle(style);
        own->setDefinedFlags(0);
        paragraphStyle_ = std::move(own);
    } else {
        paragraphStyle_ = coder.claim<StyleParagraph>(styleObject);
    }

    if (v >= 2.2f) {
        char containsWordTokens = 0, hasIntruders = 0;
        coder.decodeValuesOfObjCTypes("fcc", &prevParaLastY_, &containsWordTokens, &hasIntruders);
        containsWordTokens_ = containsWordTokens != 0;
        hasIntruders_ = hasIntruders != 0;
    } else {
        (void)coder.decodePoint();
    }
    box_ = coder.decodeRect();
    if (v < 2.2f) {
        int dropped = 0;
        coder.decodeValuesOfObjCTypes("i", &dropped);
    }
    kit::Object* list = coder.decodeObject();
    if (v >= 2.0f && v < 2.2f) {
        float dropped = 0;
        coder.decodeValuesOfObjCTypes("f", &dropped);
    }
    if (!list)
        std::printf("creating a wordList\n");
    takeWordList(coder, list);
    flow_ = nullptr;
    auto* stored = decodeLink<TextWord>(current, "paragraph");
    if (stored && stored->paragraph() == this)
        setCurrentWord(stored);

    // Type-4 special words are no longer kept (files before 2.2).
    if (v < 2.2f)
        for (int i = wordCount() - 1; i >= 0; --i) {
            TextWord* word = ownWords()[std::size_t(i)].get();
            if (!word->isSpecialType(4))
                continue;
            if (currentWord() == word)
                setCurrentWord(nullptr);
            removeWord(word);
        }
    // The style after a word's last letter ended where the next word set
    // none; it now carries on, so it is spelled out (files before 2.3).
    if (v < 2.3f) {
        const auto& list = ownWords();
        for (std::size_t i = 0; i + 1 < list.size(); ++i) {
            TextWord* word = list[i].get();
            const TextWord* next = list[i + 1].get();
            if (!word->hasStyles() || word->styleAt(word->textLength()))
                continue;
            if (next->hasStyles() && next->styleAt(0))
                continue;
            auto& styles = word->createStylesIfNeeded();
            const auto at = std::size_t(word->textLength());
            if (at < styles.size() && charStyle())
                styles[at] = charStyle()->copy();
        }
    }
}

// ---- Tables.

void ColumnDefinition::encodeWithCoder(kit::Coder& coder) const
{
    coder.encodeValuesOfObjCTypes("sccc", columnCount_, flowType_, hasLinesBetween_, isBalanced_);
    for (const Margin& margin : margins_)
        coder.encodeValuesOfObjCTypes("ff", margin.first, margin.second);
}

kit::Object* ColumnDefinition::initWithCoder(kit::Coder& coder)
{
    short count = 0;
    coder.decodeValuesOfObjCTypes("sccc", &count, &flowType_, &hasLinesBetween_, &isBalanced_);
    if (count < 0)
        damaged("column definition", std::to_string(count) + " columns");
    coder.checkUnitCount("ff", std::size_t(count));
    columnCount_ = count;
    margins_.assign(std::size_t(count), Margin{});
    for (Margin& margin : margins_)
        coder.decodeValuesOfObjCTypes("ff", &margin.first, &margin.second);
    return this;
}

void TableDefinition::encodeWithCoder(kit::Coder& coder) const
{
    ColumnDefinition::encodeWithCoder(coder);
    coder.encodeValuesOfObjCTypes("c", justification_);
    coder.encodeArray(rows_);
}

kit::Object* TableDefinition::initWithCoder(kit::Coder& coder)
{
    ColumnDefinition::initWithCoder(coder);
    coder.decodeValuesOfObjCTypes("c", &justification_);
    // Current files store an array, older ones an old list: both read as one.
    rows_ = claimList<TableRow>(coder, coder.decodeObject(), *this, "table");
    return this;
}

void TableRow::encodeWithCoder(kit::Coder& coder) const
{
    coder.encodeValuesOfObjCTypes("sccf", columnCount_, justification_, isAutoHeight_, height_);
}

kit::Object* TableRow::initWithCoder(kit::Coder& coder)
{
    coder.decodeValuesOfObjCTypes("sccf", &columnCount_, &justification_, &isAutoHeight_, &height_);
    if (columnCount_ < 0)
        damaged("table row", std::to_string(columnCount_) + " cells");
    return this;
}

void TableParagraph::encodeWithCoder(kit::Coder& coder) const
{
    TextParagraph::encodeWithCoder(coder);
    coder.encodeConditionalObject(table_);
    const std::array<char, 6> flags = {char(flags_.columnSpan),   char(flags_.rowSpan),
                                       char(flags_.horizAlign),   char(flags_.vertAlign),
                                       char(flags_.decimalPlaces), char(flags_.isVirtual)};
    coder.encodeValuesOfObjCTypes("ii[6c]", row_, column_, flags);
}

kit::Object* TableParagraph::initWithCoder(kit::Coder& coder)
{
    TextParagraph::initWithCoder(coder);
    kit::Object* table = nullptr;
    int row = 0, column = 0;
    std::array<char, 6> flags{};
    if (kit::isCurrentFileVersion(coder.openFileVersion())) {
        table = coder.decodeObject();
        coder.decodeValuesOfObjCTypes("ii[6c]", &row, &column, &flags);
    } else {
        coder.decodeValuesOfObjCTypes("@ii[6c]", &table, &row, &column, &flags);
    }
    table_ = decodeLink<TableDefinition>(table, "table cell");
    // Every cell operation indexes the table's rows and margins by these. A
    // table whose units come further on is checked by the flow that holds
    // both, once it has them.
    if (row < 0 || column < 0 || (table_ && !kit::unitsToCome(coder, table_) && !cellFits(*table_, row, column)))
        damaged("table cell", "row " + std::to_string(row) + ", column " + std::to_string(column) +
                                  " outside its table");
    row_ = row;
    column_ = column;
    setColumnSpan(static_cast<unsigned char>(flags[0]));
    setRowSpan(static_cast<unsigned char>(flags[1]));
    flags_.horizAlign = static_cast<unsigned char>(flags[2]) & 0x7u;
    setVerticalAlignment(static_cast<unsigned char>(flags[3]));
    setDecimalPlaces(static_cast<unsigned char>(flags[4]));
    setVirtual((flags[5] & 1) != 0);
    return this;
}
