#pragma once

// The modal editor of a document's paragraph numbering table, as the
// application's command reaches it: the panel lives in panels/, the command
// in app/, which may not include it.

class LayoutDocument;

class ParagraphNumberingPanel {
public:
    virtual ~ParagraphNumberingPanel() = default;
    // Edits the document's table modally: 1 when OK handed it a new table,
    // 0 when nothing changed.
    virtual int runModalForDocument(LayoutDocument* document) = 0;
};
