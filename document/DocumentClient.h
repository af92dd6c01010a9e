#pragma once

// What a document tells the objects that follow it (a panel of the
// registry, a view): a small set of notices, each with what a client needs
// to show it. The model never calls a panel; it tells its clients, and each
// client decides what it shows.

#include <vector>

class LayoutDocument;
class LinksInfo;
class TextParagraph;
class TextSelection;
class Undo;

enum class DocumentNotice {
    // The items or the text selection changed.
    SelectionChanged,
    // The caret entered a paragraph, or the paragraph at the caret took new values.
    ParagraphAtCaretChanged,
    PagesChanged,
    EditedChanged,
    StylesChanged,
    UnitsChanged,
    ItemsChanged,
    // A record was pushed on the undo stack, undone or redone.
    UndoRecorded,
    // The graphic links list changed, or one listed picture did (row).
    LinksChanged,
    // The document is going: a client keeps nothing of it.
    DocumentClosing,
};

struct DocumentNews {
    DocumentNotice notice;
    // ParagraphAtCaretChanged: the paragraph; caretMoved is set when the
    // caret entered it (every follower shows it), clear when only its
    // values changed (only what shows them on screen reads it again).
    TextParagraph* paragraph = nullptr;
    bool caretMoved = false;
    // SelectionChanged from the text: the text selection (nil: none). Its
    // in-line graphics are read only by a client that shows them: listing
    // them walks every selected word.
    bool fromText = false;
    const TextSelection* textSelection = nullptr;
    // UndoRecorded: the record.
    Undo* record = nullptr;
    // LinksChanged: the list, and the row whose picture changed (-1: the
    // list itself changed).
    const LinksInfo* links = nullptr;
    int row = -1;
};

class DocumentClient {
public:
    virtual ~DocumentClient() = default;
    virtual void documentDidChange(LayoutDocument& document, const DocumentNews& news) = 0;
};

// The objects that follow one document (not owned; a client leaves before
// it goes). Each is told every notice once, in the order they came; one
// removed while a notice is told hears no more.
class DocumentClients {
public:
    explicit DocumentClients(LayoutDocument& document) : document_(document) {}
    DocumentClients(const DocumentClients&) = delete;
    DocumentClients& operator=(const DocumentClients&) = delete;

    void add(DocumentClient* client);
    void remove(DocumentClient* client);
    bool has(const DocumentClient* client) const;
    bool any() const { return !clients_.empty(); }
    void tell(const DocumentNews& news);
    void clear() { clients_.clear(); }

private:
    LayoutDocument& document_;
    // A client removed while notices are told leaves a nil slot, swept
    // once the outermost telling ends.
    std::vector<DocumentClient*> clients_;
    int telling_ = 0;
};
