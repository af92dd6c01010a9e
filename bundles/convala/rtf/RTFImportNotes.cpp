// Groups that hold text apart from the running text around them:
// footnotes, read into paragraphs of their own after the paragraph that
// refers to them; fields, whose result is their text (a PAGE field is the
// page number); and "\upr", whose Unicode half ("\ud") is the one read.

#include "bundles/convala/markup/RTFContext.h"
#include "bundles/convala/markup/ZynDispatchTable.h"
#include "bundles/convala/rtf/RTFImportMethods.h"

#include "document/LayoutDocument.h"
#include "foundation/PageNumbers.h"
#include "foundation/StyleParagraph.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextWord.h"
#include "text/TextWordSpecial.h"

#include <algorithm>
#include <cctype>

namespace rtfimport {

TextFlow* textFlowOf(const ZynMarkupElement& element)
{
    ZynDispatchTable* table = tableOf(element);
    return table ? dynamic_cast<TextFlow*>(table->objectForKeyword(ZynTextKeyword)) : nullptr;
}

namespace {

const char* const instructionKeywordList[] = {"zyntext", nullptr};
const char* const unicodeHalfKeywordList[] = {"ud", nullptr};

bool holdsNothing(const TextParagraph& paragraph)
{
    for (int w = 0; w < paragraph.wordCount(); ++w) {
        const TextWord* word = paragraph.wordAtIndex(w);
        if (word->isSpecial() || word->length() > 0)
            return false;
    }
    return true;
}

// ---- Footnotes.

void openNote(RTFImportState& state, ZynDispatchTable& table, TextFlow* flow)
{
    RTFImportState::OpenNote note;
    TextParagraph* paragraph = flow ? flow->currentParagraph() : nullptr;
    if (!paragraph || !flow->paragraphStyle()) {
        // Nowhere to put it: its words go to nothing.
        RTFImportMethods::registerTextFlow(table, nullptr);
        state.openNotes.push_back(std::move(note));
        return;
    }
    note.flow = flow;
    note.paragraph = paragraph;
    note.word = paragraph->currentWord();
    note.insertPoint = note.word ? note.word->insertPoint() : 0;
    note.typing = flow->paragraphStyle()->copy();
    note.pageBreakEnded = state.pageBreakEnded;
    note.listTextEnd = state.listTextEnd;
    // After the notes this paragraph already has, or after the paragraph.
    TextParagraph* after = state.notesAfter == paragraph && state.lastNote ? state.lastNote : paragraph;
    note.first = after->breakAtPoint(std::max(0, after->wordCount() - 1), true);
    if (!note.first) {
        RTFImportMethods::registerTextFlow(table, nullptr);
        note.flow = nullptr;
    }
    state.pageBreakEnded = false;
    state.listTextEnd.reset();
    state.openNotes.push_back(std::move(note));
}

void closeNote(RTFImportState& state, ZynImportRun& run, ZynDispatchTable& table)
{
    RTFImportState::OpenNote note = std::move(state.openNotes.back());
    state.openNotes.pop_back();
    // The next note's number comes with its own reference.
    state.referenceNumber.reset();
    state.referenceMark.reset();
    if (!note.flow) {
        RTFImportMethods::unregisterTextFlow(table, nullptr);
        return;
    }
    TextFlow& flow = *note.flow;
    // The note's own last paragraph end leaves an empty paragraph: not one
    // of its paragraphs.
    TextParagraph* last = flow.currentParagraph();
    if (last && last != note.first && holdsNothing(*last) && flow.indexOfParagraph(last) > 0) {
        TextParagraph* before = flow.paragraphAtIndex(flow.indexOfParagraph(last) - 1);
        (void)flow.removeParagraph(last);
        last = before;
    } else if (last) {
        run.document().textServices().setDispatchingSuspended(true);
        last->recomputeAllWords();
        run.document().textServices().setDispatchingSuspended(false);
        last->setDirty(true);
    }
    state.notesAfter = note.paragraph;
    state.lastNote = last;
    // The interrupted text goes on where it was, in its own format.
    flow.setCurrentParagraph(note.paragraph, false);
    if (note.word && note.paragraph->indexOfWord(note.word) >= 0) {
        note.paragraph->setCurrentWord(note.word);
        note.word->setInsertPoint(std::min(note.insertPoint, int(note.word->length())));
    } else {
        note.paragraph->setInsertToEnd();
    }
    flow.paragraphStyle()->takeStyleValuesFrom(note.typing.get());
    state.pageBreakEnded = note.pageBreakEnded;
    state.listTextEnd = note.listTextEnd;
}

// The reference's number, written where `mark` says, becomes `number`
// in the same format: false when the text there is no longer the mark's.
bool renumberReference(RTFImportState::OpenNote& note, const RTFImportState::ReferenceMark& mark,
                       const std::string& number)
{
    TextWord* word = mark.word;
    if (!word || word != note.word || note.insertPoint != mark.end || !note.paragraph ||
        note.paragraph->indexOfWord(word) < 0 || mark.end > word->length() || number.empty() ||
        word->length() - int(mark.text.size()) + int(number.size()) > TextWord::MaxWordLength)
        return false;
    for (int i = mark.start; i < mark.end; ++i)
        if (*word->charAtIndex(i) != mark.text[std::size_t(i - mark.start)])
            return false;
    // The new number goes in after the old one's first letter, whose format
    // it takes; then the old letters go.
    const int n = int(number.size());
    word->setInsertPoint(mark.start + 1);
    word->addString(number.c_str(), false);
    if (mark.end - mark.start > 1)
        word->deleteFrom(mark.start + 1 + n, mark.end - 1 + n);
    word->deleteFrom(mark.start, mark.start);
    note.insertPoint = mark.start + n;
    word->setInsertPoint(note.insertPoint);
    note.paragraph->setDirty(true);
    return true;
}

// "\ftnalt" in a note: an endnote. Its reference took the footnotes' next
// number; it gives that back and takes the endnotes' next.
void becomeEndnote(RTFImportState& state)
{
    RTFImportState::OpenNote& note = state.openNotes.back();
    if (note.endnote)
        return;
    note.endnote = true;
    if (!state.referenceNumber)
        return;
    if (state.footnotesNumbered > 0 && *state.referenceNumber == state.footnoteStart + state.footnotesNumbered - 1)
        --state.footnotesNumbered;
    if (!takeNoteNumber(state, true)) {
        state.referenceNumber.reset();
        return;
    }
    if (state.referenceMark)
        renumberReference(note, *state.referenceMark,
                          pageNumberString(*state.referenceNumber, state.referenceFormat));
    state.referenceMark.reset();
}

void readFootnote(RTFImportState& state, ZynMarkupElement& element)
{
    ZynDispatchTable* table = tableOf(element);
    ZynImportRun* run = runOf(element);
    if (!table || !run)
        return;
    if (element.text() == "ftnalt") {
        if (!state.openNotes.empty() && state.nestedNotes == 0 && !element.isTerminator())
            becomeEndnote(state);
        return;
    }
    if (element.text() != "footnote")
        return;
    if (element.isIntroducer()) {
        // Not kept as a footnote: the user is told.
        setLostData(element);
        if (!state.openNotes.empty()) {
            ++state.nestedNotes;
            return;
        }
        // A note of text left out goes with it.
        openNote(state, *table, state.unshown.any() ? nullptr : textFlowOf(element));
    } else if (element.isTerminator()) {
        if (state.nestedNotes > 0) {
            --state.nestedNotes;
            return;
        }
        if (!state.openNotes.empty())
            closeNote(state, *run, *table);
    }
}

// ---- Fields.

void readFieldInstruction(RTFImportState& state, ZynMarkupElement& element)
{
    if (state.fields.empty() || !state.fields.back().readingInstruction || !element.hasTextValue())
        return;
    std::string& instruction = state.fields.back().instruction;
    // An instruction names its field first; the rest is not needed.
    if (instruction.size() < 256)
        instruction += element.textValue().substr(0, 256);
}

// The field's name: the instruction's first word, in capitals.
std::string fieldName(const std::string& instruction)
{
    std::size_t at = 0;
    while (at < instruction.size() && std::isspace(static_cast<unsigned char>(instruction[at])))
        ++at;
    std::string name;
    while (at < instruction.size() && std::isalpha(static_cast<unsigned char>(instruction[at])))
        name += char(std::toupper(static_cast<unsigned char>(instruction[at++])));
    return name;
}

void readField(RTFImportState& state, ZynMarkupElement& element)
{
    ZynDispatchTable* table = tableOf(element);
    ZynImportRun* run = runOf(element);
    if (!table || !run)
        return;
    const std::string& word = element.text();
    if (word == "field") {
        if (element.isIntroducer()) {
            state.fields.emplace_back();
        } else if (element.isTerminator() && !state.fields.empty()) {
            // A field other than the page number is not kept as a field.
            if (!state.fields.back().page)
                setLostData(element);
            state.fields.pop_back();
        }
        return;
    }
    if (state.fields.empty()) {
        // Half a field: its instruction is no text all the same (its result
        // is text).
        if (word == "fldinst" && element.isIntroducer()) {
            state.fields.emplace_back();
            state.fields.back().stray = true;
        } else {
            return;
        }
    }
    RTFImportState::Field& field = state.fields.back();
    if (word == "fldinst") {
        if (element.isIntroducer()) {
            // The instruction is no text: its words go to nothing, its text
            // to the field.
            RTFImportMethods::registerTextFlow(*table, nullptr);
            registerList(*table, &state, "__readFieldInstruction:", instructionKeywordList);
            field.readingInstruction = true;
            field.instruction.clear();
        } else if (element.isTerminator() && field.readingInstruction) {
            unregisterList(*table, &state, instructionKeywordList);
            RTFImportMethods::unregisterTextFlow(*table, nullptr);
            field.readingInstruction = false;
            field.page = fieldName(field.instruction) == "PAGE";
            if (field.stray)
                state.fields.pop_back();
        }
        return;
    }
    if (word != "fldrslt")
        return;
    if (element.isIntroducer()) {
        TextFlow* flow = textFlowOf(element);
        if (field.page && flow && flow->currentParagraph()) {
            beginSection(*flow, state, element);
            addSpecial(*flow->currentParagraph(), TextWordPageNumber);
            // The number the writer showed is the page number's own.
            RTFImportMethods::registerTextFlow(*table, nullptr);
            field.resultSwallowed = true;
        } else if (flow) {
            // The result's format ends with it, as any group's does.
            field.page = false;
            run->charStyleStack().push_back(savedTypingStyle(*flow, *run));
            field.resultFlow = flow;
        } else {
            field.page = false;
        }
    } else if (element.isTerminator()) {
        if (field.resultSwallowed) {
            RTFImportMethods::unregisterTextFlow(*table, nullptr);
            field.resultSwallowed = false;
        } else if (field.resultFlow) {
            restoreTypingStyle(*field.resultFlow, *run);
            field.resultFlow = nullptr;
        }
    }
}

// ---- "\upr": the ANSI half for readers without Unicode, then the same
// text in "{\*\ud ...}". The first goes to nothing, the second is read.

void readUnicodeAlternative(RTFImportState& state, ZynMarkupElement& element)
{
    ZynDispatchTable* table = tableOf(element);
    ZynImportRun* run = runOf(element);
    if (!table || !run)
        return;
    const std::string& word = element.text();
    if (word == "upr") {
        if (element.isIntroducer()) {
            TextFlow* flow = textFlowOf(element);
            state.uprFlows.push_back(flow);
            if (!flow)
                return;
            RTFImportMethods::registerTextFlow(*table, nullptr);
            registerList(*table, &state, "__readUnicodeAlternative:", unicodeHalfKeywordList);
        } else if (element.isTerminator() && !state.uprFlows.empty()) {
            TextFlow* flow = state.uprFlows.back();
            state.uprFlows.pop_back();
            if (!flow)
                return;
            unregisterList(*table, &state, unicodeHalfKeywordList);
            RTFImportMethods::unregisterTextFlow(*table, nullptr);
        }
        return;
    }
    if (word != "ud" || state.uprFlows.empty() || !state.uprFlows.back())
        return;
    TextFlow& flow = *state.uprFlows.back();
    if (element.isIntroducer()) {
        RTFImportMethods::registerTextFlow(*table, &flow);
        run->charStyleStack().push_back(savedTypingStyle(flow, *run));
    } else if (element.isTerminator()) {
        restoreTypingStyle(flow, *run);
        RTFImportMethods::unregisterTextFlow(*table, &flow);
    }
}

} // namespace

bool takeNoteNumber(RTFImportState& state, bool endnote)
{
    int& numbered = endnote ? state.endnotesNumbered : state.footnotesNumbered;
    if (numbered >= 9999)
        return false;
    state.referenceNumber = (endnote ? state.endnoteStart : state.footnoteStart) + numbered++;
    state.referenceFormat = endnote ? state.endnoteFormat : state.footnoteFormat;
    return true;
}

void installNoteHandlers()
{
    addHandler<RTFImportState>("__readFootnote:", &readFootnote);
    addHandler<RTFImportState>("__readField:", &readField);
    addHandler<RTFImportState>("__readFieldInstruction:", &readFieldInstruction);
    addHandler<RTFImportState>("__readUnicodeAlternative:", &readUnicodeAlternative);
}

} // namespace rtfimport
