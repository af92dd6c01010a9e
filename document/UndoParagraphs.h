#pragma once

// The record of an edit of the paragraphs of one flow that text editing
// itself keeps no record of: a Replace All (42) or a named paragraph style
// applied (41). It holds the paragraphs the edit touched as they were; undo
// puts them back and keeps the edited ones, which redo puts back in turn.
// Either does nothing once the flow is gone or its paragraphs are no longer
// as the edit (or the undo) left them: typing since would be lost.

#include "document/Undo.h"

#include <memory>

class TextFlow;
class ReplacedParagraphs;

class UndoParagraphs : public Undo {
public:
    static constexpr int ParagraphStyleApplied = 41;
    static constexpr int TextReplaced = 42;

    // kept: the paragraphs before the edit, finished after it.
    UndoParagraphs(std::unique_ptr<ReplacedParagraphs> kept, int undoType);
    ~UndoParagraphs() override;

    // Nil once the flow is gone.
    TextFlow* flow() const;
    // Undo or redo would change the text now.
    bool canReplay() const;
    // The quick test of the menus (canReplay decides).
    bool mayReplay() const;

    bool needsPage(const Page* page) const override
    {
        (void)page;
        return false;
    }
    void undoInDocument(LayoutDocument* document) override;
    void redoInDocument(LayoutDocument* document) override { undoInDocument(document); }

    std::string className() const override { return "UndoParagraphs"; }

private:
    std::unique_ptr<ReplacedParagraphs> kept_;
};
