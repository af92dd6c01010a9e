#pragma once

// The modal editor of a document's paragraph numbering table: for each
// outline level (1 to 32) the style of its numbers, the first number, the
// width, the text before and after, and whether the numbers of the levels
// above are joined in front. It edits a working copy of 33 records (record
// 0 unused) and hands the document a new table on OK.

#include "appkit/Button.h"
#include "appkit/CellMatrix.h"
#include "appkit/ControlTextDelegate.h"
#include "appkit/NibLoader.h"
#include "appkit/Panel.h"
#include "document/ParagraphNumberingPanel.h"
#include "text/TextDocument.h"

#include <memory>
#include <string>
#include <vector>

class LayoutDocument;
class Strings;

class PanelAutonumbering : public kit::Panel,
                           public kit::NibAwaking,
                           public kit::ControlTextDelegate,
                           public ParagraphNumberingPanel {
public:
    using NumberingLevel = TextDocument::NumberingLevel;
    static constexpr int MaxLevel = 32;
    // The text engine's numbering styles, in the order the panel lists them.
    static constexpr int StyleTags[] = {0, 2, 3, 4, 5, 8};

    // The builder of "PanelAutonumbering.nib", which fills the owner's
    // outlet "paragraphNumberingPanel".
    static void initialize();

    // strings: the title's; nil for the fallback text.
    explicit PanelAutonumbering(const Strings* strings = nullptr);
    ~PanelAutonumbering() override;
    std::string className() const override { return "PanelAutonumbering"; }

    // Copies the document's table, shows level 1 and runs modally: 1 after
    // OK, 0 after Cancel (or any other end of the run).
    int runModalForDocument(LayoutDocument* document) override;
    // Saves the level shown, then shows the level of the sender's selected
    // cell; a tag outside 1 to 32 is ignored.
    void inspectLevel(kit::Object* sender);
    // Saves the level shown and hands the table to the document; ends the
    // run with 1. A prefix or suffix the documents' set cannot hold is
    // refused (a beep, the field selected) and the run goes on.
    void ok(kit::Object* sender);
    void cancel(kit::Object* sender);
    bool textShouldEndEditing(kit::Object* sender);
    void windowDidChange(kit::Object* sender);
    // Any value outlet the file left empty gets an empty cell of its own.
    void awakeFromNib() override;

    // ---- The file's outlets.
    bool setOutlet(const std::string& name, kit::Object* object);

    // ---- What the tests look at.
    int paragraphNumberingCount() const { return paragraphNumberingCount_; }
    const std::vector<NumberingLevel>& paragraphNumbering() const { return paragraphNumbering_; }
    int selectedRow() const { return selectedRow_; }
    kit::CellMatrix* levelSelector() const { return levelSelector_.get(); }
    kit::CellMatrix* styleMatrix() const { return styleMatrix_.get(); }
    kit::Cell* startNumberField() const { return startNumberField_.get(); }
    kit::Cell* numberWidthField() const { return numberWidthField_.get(); }
    kit::Cell* prefixField() const { return prefixField_.get(); }
    kit::Cell* suffixField() const { return suffixField_.get(); }
    kit::Cell* attachPreviousCheckbox() const { return attachPreviousCheckbox_.get(); }
    kit::Button* okButton() const { return okButton_.get(); }
    kit::Button* cancelButton() const { return cancelButton_.get(); }

    // A field's number as the record keeps it: finite, whole, within 16 bits.
    static short clampedShort(const std::string& text, int least);

    bool controlTextShouldEndEditing(kit::Control* control) override;
    void controlTextDidChange(kit::Control* control) override;

private:
    void showLevel(int level);
    // False (nothing saved) when the prefix or suffix has a character the
    // documents' set lacks.
    bool _saveSelectedRow();
    void _freeLocals();

    int paragraphNumberingCount_ = 0;
    std::vector<NumberingLevel> paragraphNumbering_;
    LayoutDocument* document_ = nullptr; // only during a run
    int selectedRow_ = 0;
    kit::WeakRef<kit::Button> okButton_;
    kit::WeakRef<kit::Button> cancelButton_;
    kit::WeakRef<kit::CellMatrix> levelSelector_;
    kit::WeakRef<kit::CellMatrix> styleMatrix_;
    kit::WeakRef<kit::Cell> startNumberField_;
    kit::WeakRef<kit::Cell> numberWidthField_;
    kit::WeakRef<kit::Cell> prefixField_;
    kit::WeakRef<kit::Cell> suffixField_;
    kit::WeakRef<kit::Cell> attachPreviousCheckbox_;
    // Levels past 32 of a document's table: the panel cannot show them,
    // and OK keeps them.
    std::vector<NumberingLevel> beyond_;
    // The cells made for outlets the file left empty.
    std::vector<std::unique_ptr<kit::Cell>> spareCells_;
};
