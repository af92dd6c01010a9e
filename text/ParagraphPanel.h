#pragma once

// A panel that shows what the paragraph at the caret holds (the tabs
// panel): its registry row tells it when the caret of the document it
// follows enters another paragraph.

class TextParagraph;

class ParagraphPanel {
public:
    virtual ~ParagraphPanel() = default;
    // Nil shows nothing new.
    virtual void updateFromParagraph(TextParagraph* paragraph) = 0;
};
