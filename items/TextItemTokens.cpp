// Merge tokens typed at the caret, and the word count of the selection or
// of the whole text.

#include "items/TextItem.h"

#include "core/Alert.h"
#include "core/Exception.h"
#include "foundation/Services.h"
#include "foundation/StyleChar.h"
#include "text/DocumentView.h"
#include "text/TextDocument.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextSelection.h"
#include "text/TextWordSpecial.h"

TextWordSpecial* TextItem::insertMergeTokenNamed(const std::string& name, DocumentView* view)
{
    if (!isEditing() || !flow_)
        return nullptr;
    TextSelection* selection = flow_->textSelection();
    if (selection && !selection->canDelete())
        return nullptr;
    if (selection)
        selection->deleteFromItem(this, false, true);
    TextParagraph* paragraph = flow_->currentParagraph();
    if (!paragraph)
        return nullptr;
    textPoint before{};
    flow_->getCurrentTextPoint(&before);
    if (StyleChar* style = flow_->styleCharAt(&before))
        flow_->setCharStyle(style->copy());
    auto* word = dynamic_cast<TextWordSpecial*>(paragraph->addSpecialWord(TextWordMergeToken));
    if (!word)
        return nullptr;
    try {
        word->setText(("\xAB" + name + "\xBB").c_str());
    } catch (const kit::Exception&) {
        // Longer than a word can hold: the token stays, nameless, and the
        // user sees it and can remove it.
    }
    word->setInsertToEnd();
    paragraph->recompute();
    textPoint after{};
    flow_->getCurrentTextPoint(&after);
    flow_->_finishModifyingInView(view, this, &before, &after, true);
    if (TextDocument* document = textDocument())
        document->setEdited(true);
    return word;
}

void TextItem::_nickNegOnes(textPoint* point)
{
    if (!point)
        return;
    if (point->paragraph == -1)
        point->paragraph = 0;
    if (point->word == -1)
        point->word = 0;
    if (point->letter == -1)
        point->letter = 0;
}

TextItem::WordCount TextItem::countWordsInFlow(const TextFlow& flow, textPoint start, textPoint end)
{
    _nickNegOnes(&start);
    _nickNegOnes(&end);
    WordCount count;
    flowPointer reader{};
    reader.point = start;
    bool inWord = false;
    // The stream passes each word's end (where the blank after it is read)
    // before the next word's start, so its points compare in reading order.
    while (TextPointCmp(&reader.point, &end) < 0 && !flow.textFlowAtEnd(&reader)) {
        const textPoint was = reader.point;
        const std::uint16_t c = flow.textFlowGetc(&reader);
        if (reader.point.paragraph == was.paragraph && reader.point.word == was.word &&
            reader.point.letter == was.letter)
            break; // nothing more to read
        if (c == 10) {
            ++count.paragraphs;
            inWord = false;
            continue;
        }
        ++count.characters;
        if (c == 9 || c == 32) {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++count.words;
        }
    }
    return count;
}

void TextItem::countWords(kit::Object* sender, DocumentView* view)
{
    (void)sender, (void)view;
    if (!flow_)
        return;
    textPoint start{};
    textPoint end{};
    if (TextSelection* selection = flow_->textSelection()) {
        start = *selection->startPoint();
        end = *selection->endPoint();
    } else {
        flow_->firstTextPoint(&start);
        flow_->lastTextPoint(&end);
    }
    const WordCount count = countWordsInFlow(*flow_, start, end);
    // The table's text is filled by hand: a "%s" in it must not read a
    // number as a pointer.
    std::string message;
    const std::string format = stringFor(services(), "WordCountFormat");
    const int values[] = {count.paragraphs, count.words, count.characters};
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == '%' && i + 1 < format.size() && format[i + 1] == 'd' && next < 3) {
            message += std::to_string(values[next++]);
            ++i;
        } else {
            message += format[i];
        }
    }
    kit::runAlertPanel(stringFor(services(), "CountWords"), message, std::string(), std::string(), std::string());
}
