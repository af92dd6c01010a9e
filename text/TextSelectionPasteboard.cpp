// Copying a selection: the private archive at once, the string and RTF
// forms only when a paste or another program asks for them.

#include "text/TextSelection.h"

#include "core/Archiver.h"
#include "core/Encoding.h"
#include "core/Exception.h"
#include "core/Pasteboard.h"
#include "core/Unarchiver.h"
#include "text/TextParagraph.h"
#include "text/TextWord.h"
#include "text/TextWordSpecial.h"
#include "text/TypedSpaces.h"

#include <algorithm>

namespace {

// The selection class stands as the owner of what it declares.
class SelectionPasteboardOwner : public kit::PasteboardOwner {
public:
    // Forwards to the static TextSelection handler, so the data for a type declared at copy time
    // is built from the private archive on the pasteboard and needs no live selection.
    void pasteboardProvideDataForType(kit::Pasteboard& pboard, const std::string& type) override
    {
        TextSelection::pasteboardProvideDataForType(pboard, type);
    }
};

// The pointer given to declareTypes is this one function-local static, which lives until the
// program exits, so requests can still arrive after the copying selection is gone.
SelectionPasteboardOwner& owner()
{
    static SelectionPasteboardOwner theOwner;
    return theOwner;
}

// Maps a pasteboard type to the export code passed to writeTextToStream; 0 marks a type this code
// never produces, and both the provider and convert stop on it.
int exportCodeFor(const std::string& type)
{
    if (type == kit::StringPboardType)
        return TextSelection::ExportPlain;
    if (type == kit::RTFPboardType)
        return TextSelection::ExportRTF;
    if (type == kit::RTFDPboardType)
        return TextSelection::ExportRTFD;
    return 0;
}

// Letters [from, to) of a word as plain text; a special word writes itself whole.
void writeLetters(const TextWord* word, std::string& stream, int from, int to)
{
    if (word->isSpecial()) {
        word->writeTextToStream(stream, TextSelection::ExportPlain);
        return;
    }
    // Clamping keeps the range inside the word before the inclusive end to - 1 is passed on: for
    // "hello" with from 2 and to WholeWord, to becomes 5 and letters 2 to 4, "llo", are written.
    from = std::max(from, 0);
    to = std::min(to, word->length());
    // The word's own writer takes an empty range as "the whole word".
    if (to > from)
        word->writeTextToStream(stream, TextSelection::ExportPlain, from, to - 1);
}

} // namespace

// One hook serves all selections; until something assigns it, it tests false and writeRTF appends
// nothing, so the RTF data stays empty.
TextSelection::WriteRTFHook& TextSelection::writeRTFHook()
{
    static WriteRTFHook hook;
    return hook;
}

void TextSelection::writeRTF(std::string& stream)
{
    if (writeRTFHook())
        writeRTFHook()(*this, stream);
}

// An archiving exception becomes an empty string, which copyToPasteboard reads as nothing to copy.
std::string TextSelection::archivedData()
{
    try {
        return kit::Archiver::archivedDataWithRootObject(this);
    } catch (const kit::Exception&) {
        return {};
    }
}

void TextSelection::copyToPasteboard(kit::Pasteboard& pboard, const std::vector<std::string>* types)
{
    (void)types;
    const std::string data = archivedData();
    // With no archive the pasteboard is left as it was, with no type declared.
    if (data.empty())
        return;
    // A selection in a flow asks the flow-wide check; one without a flow, such as one built from
    // plain text, looks for a graphic word in its own word list.
    bool graphics = false;
    if (flow_)
        graphics = hasEmbeddedGraphics();
    else
        for (const TextWord* word : wordList_)
            graphics = graphics || word->isSpecialType(TextWordGraphic);
    // The private type comes first, and RTFD only when graphics are present; only the private data
    // is set now, while the RTFD, RTF and string forms are made on request through owner().
    std::vector<std::string> declared{LayvanePboardTypeTEXT};
    if (graphics)
        declared.push_back(kit::RTFDPboardType);
    declared.push_back(kit::RTFPboardType);
    declared.push_back(kit::StringPboardType);
    pboard.declareTypes(declared, &owner());
    pboard.setData(data, LayvanePboardTypeTEXT);
}

// Empty or unknown types get nothing; otherwise the private archive already on this pasteboard is
// read back, so the answer is the selection as it was archived at copy time.
void TextSelection::pasteboardProvideDataForType(kit::Pasteboard& pboard, const std::string& type)
{
    if (type.empty() || exportCodeFor(type) == 0)
        return;
    // Without the private type's data there is nothing to convert from.
    const std::optional<std::string> data = pboard.dataForType(LayvanePboardTypeTEXT);
    if (!data)
        return;
    try {
        kit::Unarchiver unarchiver(*data);
        convert(&unarchiver, type, pboard);
    } catch (const kit::Exception&) {
        // Damaged private data leaves the type without data.
    }
}

// Decodes an owned selection from the archive and exports it in the requested form; a decoding or
// writing exception leaves the type without data.
void TextSelection::convert(kit::Unarchiver* unarchiver, const std::string& type, kit::Pasteboard& pboard)
{
    if (!unarchiver)
        return;
    std::string output;
    std::unique_ptr<TextSelection> selection;
    try {
        selection = unarchiver->decodeOwnedObject<TextSelection>();
    } catch (const kit::Exception&) {
        return;
    }
    const int code = exportCodeFor(type);
    if (!selection || code == 0)
        return;
    try {
        selection->writeTextToStream(output, code);
    } catch (const kit::Exception&) {
        return;
    }
    // Plain text is converted from the NeXTSTEP encoding to UTF-8 and set as a string; RTF and
    // RTFD bytes go in unchanged.
    if (code == ExportPlain)
        pboard.setString(kit::toUTF8(kit::Encoding::NeXTSTEP, output), type);
    else
        pboard.setData(output, type);
}

// Returns true in every case; a selection whose word list can't be built writes nothing.
bool TextSelection::writeTextToStream(std::string& stream, int type)
{
    const std::vector<TextWord*>* words = _buildWordList();
    if (!words)
        return true;
    if (type == ExportPlain) {
        // The spaces as typed (TypedSpaces.h).
        const std::size_t n = words->size();
        // endLetter is the exclusive end in the last word, and at() gives null outside the list so
        // the typed-space check can look past either end.
        const int endLetter = listEnd().letter;
        const auto at = [words, n](int i) { return i >= 0 && std::size_t(i) < n ? (*words)[std::size_t(i)] : nullptr; };
        for (std::size_t i = 0; i < n; ++i) {
            const TextWord* word = (*words)[i];
            // A page break ends its paragraph: one line end for both.
            if (i > 0 && word->isSpecialType(TextWordParagraphEnd) && (*words)[i - 1]->isSpecialType(TextWordPageBreak))
                continue;
            if (i > 0 && (typedspaces::between((*words)[i - 1], word) || typedspaces::before(at, int(i))))
                stream += ' ';
            // Only the first word starts at start_.letter and only the last stops at endLetter; a
            // lone word uses both. Example: "hello world" from letter 2 to letter 3 of the second
            // word writes "llo", a space, then "wor".
            if (i == 0)
                writeLetters(word, stream, start_.letter, n == 1 ? endLetter : TextWord::WholeWord);
            else if (i == n - 1)
                writeLetters(word, stream, 0, endLetter);
            else
                word->writeTextToStream(stream, ExportPlain);
        }
    } else if (type == ExportRTF) {
        std::string rtf;
        writeRTF(rtf);
        stream += rtf;
    } else if (type == ExportRTFD) {
        // The RTFD wrapper is the main document's contents with the RTF
        // added; documents carry no such contents yet, so the data is empty.
    }
    return true;
}

// Unlike convert, this lets decoding exceptions reach the caller and raises its own when the
// archive holds no selection.
std::unique_ptr<TextSelection> TextSelection::selectionFromData(const std::string& data, kit::Pasteboard* pboard,
                                                                TextDocument* document)
{
    // Reading attaches no word to a document: the paste that inserts the
    // words names it.
    (void)pboard;
    (void)document;
    kit::Unarchiver unarchiver(data);
    std::unique_ptr<TextSelection> selection = unarchiver.decodeOwnedObject<TextSelection>();
    if (!selection)
        kit::Exception::raise(kit::ArchiverArchiveInconsistencyException, "no selection in the data");
    // Whatever the unarchiver releases as unclaimed is kept in keepAlive_, tying its lifetime to
    // the returned selection.
    selection->keepAlive_ = unarchiver.releaseUnclaimed();
    return selection;
}

// Builds a selection with no document: one TextParagraph per line, one word per space-separated
// piece, and a paragraph-end word after every line but the last; empty text gives null.
std::unique_ptr<TextSelection> TextSelection::selectionFromPlainText(const std::string& text,
                                                                    const Preferences* preferences)
{
    if (text.empty())
        return nullptr;
    auto selection = std::make_unique<TextSelection>();
    // Carriage returns go wherever they are; without one the text is read in place.
    std::string withoutReturns;
    std::string_view rest(text);
    // The copy and erase happen only when a carriage return exists; "a\r\nb" reads as "a\nb".
    if (text.find('\r') != std::string::npos) {
        withoutReturns = text;
        std::erase(withoutReturns, '\r');
        rest = withoutReturns;
    }
    TextWord* last = nullptr;
    int lines = 0;
    for (;;) {
        const std::size_t newline = rest.find('\n');
        // Without a newline substr takes the whole rest, so the last line needs no special case.
        const std::string_view line = rest.substr(0, newline);
        auto paragraph = std::make_unique<TextParagraph>();
        // Each space is a word boundary; a run of spaces keeps its empty words.
        std::size_t from = 0;
        for (;;) {
            const std::size_t space = line.find(' ', from);
            // Example: "a  b" gives the pieces "a", "" and "b", three words with an empty one
            // between.
            const std::string_view piece = line.substr(from, space == std::string_view::npos ? space : space - from);
            auto add = [&](std::string_view part) {
                last = paragraph->insertWord(TextWord::wordForText(part, preferences), paragraph->wordCount());
                selection->wordList_.push_back(last);
            };
            // A longer piece is cut into MaxWordLength chunks, the last shorter; a piece two and a
            // half times that length becomes three words.
            if (piece.size() <= std::size_t(TextWord::MaxWordLength))
                add(piece);
            else
                for (const std::string& part : TextWord::splitIntoWordTexts(std::string(piece)))
                    add(part);
            if (space == std::string_view::npos)
                break;
            from = space + 1;
        }
        ++lines;
        const bool more = newline != std::string_view::npos;
        if (more) {
            // The paragraph-end word is only pointed at its paragraph, not inserted into it; the
            // selection owns it through ownedWords_.
            auto end = std::make_unique<TextWordSpecial>(TextWordParagraphEnd);
            end->setParagraph(paragraph.get());
            selection->wordList_.push_back(end.get());
            selection->ownedWords_.push_back(std::move(end));
        }
        // A text ending in a newline ends with an empty paragraph holding one empty word, since
        // every line adds at least one word.
        selection->paragraphList_.push_back(paragraph.get());
        selection->ownedParagraphs_.push_back(std::move(paragraph));
        if (!more)
            break;
        rest.remove_prefix(newline + 1);
    }
    selection->listsBuilt_ = true;
    selection->endType_ = SelectionChar;
    // end_ points after the last letter of the last word. Example: "ab cd\nxyz" gives two lines
    // and end_ of paragraph 1, word 0, letter 3.
    selection->end_ = {lines - 1, selection->paragraphList_.back()->wordCount() - 1, last ? last->length() : 0};
    return selection;
}
