/*
 * Supplies the standard behaviour of the printable's hooks by handing each step to the PostScript
 * writer of the print operation now running. Each hook does nothing when no operation runs or the
 * operation has no writer, so overrides may always call them.
 */
#include "appkit/Printable.h"

#include "appkit/PrintOperation.h"
#include "graphics/PostScriptContext.h"

namespace kit {

// Answers no and leaves first and last untouched, so the operation prints printBounds() as page 1.
bool Printable::knowsPagesFirst(int& first, int& last)
{
    (void)first;
    (void)last;
    return false;
}

void Printable::beginPrologueBBox(const Rect& boundingBox, const std::string& creationDate,
                                  const std::string& createdBy, const std::string& fonts, const std::string& forWhom,
                                  int pages, const std::string& title)
{
    // The writer lists the fonts and counts the pages itself; the count
    // asked for only makes room.
    (void)fonts;
    PrintOperation* op = PrintOperation::currentOperation();
    if (!op || !op->context())
        return;
    PostScriptDocumentInfo info;
    info.boundingBox = boundingBox;
    info.creationDate = creationDate;
    info.creator = createdBy;
    info.forWhom = forWhom;
    info.title = title;
    info.pages = pages;
    // Fonts are not passed on, since the writer collects them itself.
    op->context()->beginDocument(info);
}

void Printable::endPrologue()
{
    if (PrintOperation* op = PrintOperation::currentOperation(); op && op->context())
        op->context()->endPrologue();
}

void Printable::addToPageSetup() {}

void Printable::endPage()
{
    if (PrintOperation* op = PrintOperation::currentOperation(); op && op->context())
        op->context()->endPage();
}

} // namespace kit
