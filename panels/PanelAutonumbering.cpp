/*
 * Runs a modal panel that edits a document's paragraph numbering levels on a working copy, writing
 * it back only on OK. runModalForDocument copies levels 1 to MaxLevel into paragraphNumbering_,
 * where slot 0 is unused, and sets aside any levels past MaxLevel in beyond_. The level selector
 * chooses which record the fields show. Switching levels first saves the fields into the current
 * record, and that save is refused when a prefix or suffix cannot be encoded. OK saves, writes the
 * table to the document's settings and stops the modal run with 1. Cancel drops the working copy
 * and stops with 0.
 */
#include "panels/PanelAutonumbering.h"

#include "app/PanelHost.h"
#include "appkit/Application.h"
#include "appkit/ButtonCell.h"
#include "appkit/Form.h"
#include "core/Alert.h"
#include "core/Encoding.h"
#include "document/LayoutDocument.h"
#include "foundation/Services.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Level buttons per row of the selector. A level's cell sits at row (level - 1) / 8 and column
// (level - 1) % 8, so level 10 is at row 1, column 1.
constexpr int LevelColumns = 8;

// Record texts are bytes of the documents' set; the fields show UTF-8.
std::string shown(const std::optional<std::string>& bytes)
{
    // An absent text shows as an empty field.
    return bytes ? kit::toUTF8(kit::Encoding::NeXTSTEP, *bytes) : std::string();
}

} // namespace

void PanelAutonumbering::initialize()
{
    kit::NibLoader::registerNib("PanelAutonumbering.nib", [](kit::NibLoad& load) {
        const PanelTexts text(load.ownerAs<PanelHost>());
        auto panel = std::make_unique<PanelAutonumbering>(text.strings());
        PanelAutonumbering* owner = panel.get();
        kit::View* content = panel->contentView();

        auto levels = std::make_unique<kit::CellMatrix>(kit::makeRect(16, 150, LevelColumns * 24, 80),
                                                        kit::MatrixMode::Radio, std::make_unique<kit::ButtonCell>(),
                                                        MaxLevel / LevelColumns, LevelColumns);
        levels->setCellSize({24, 20});
        levels->setIntercellSpacing({0, 0});
        // Each cell's tag is its level number, which is what inspectLevel and selectCellWithTag go
        // by.
        for (int level = 1; level <= MaxLevel; ++level) {
            kit::Cell* cell = levels->cellAtRow((level - 1) / LevelColumns, (level - 1) % LevelColumns);
            cell->setTitle(std::to_string(level));
            cell->setTag(level);
            static_cast<kit::ButtonCell*>(cell)->setButtonType(kit::ButtonType::PushOnPushOff);
        }
        levels->setTarget(owner);
        levels->setAction("inspectLevel:");
        owner->setOutlet("levelSelector", content->addSubview(std::move(levels)));

        static const char* const styleNames[][2] = {
            {"NumberStyleArabic", "1, 2, 3"},     {"NumberStyleLowerLetters", "a, b, c"},
            {"NumberStyleUpperLetters", "A, B, C"}, {"NumberStyleLowerRoman", "i, ii, iii"},
            {"NumberStyleUpperRoman", "I, II, III"}, {"NumberStyleOrdinal", "1st, 2nd, 3rd"},
        };
        auto prototype = std::make_unique<kit::ButtonCell>();
        prototype->setButtonType(kit::ButtonType::Radio);
        auto styles = std::make_unique<kit::CellMatrix>(kit::makeRect(232, 96, 170, 120), kit::MatrixMode::Radio,
                                                        std::move(prototype), 6, 1);
        styles->setCellSize({170, 20});
        styles->setIntercellSpacing({0, 0});
        for (int i = 0; i < 6; ++i) {
            kit::Cell* cell = styles->cellAtRow(i, 0);
            cell->setTitle(text(styleNames[i][0], styleNames[i][1]));
            // The tag is the value stored as a record's displayType, so showLevel can select a
            // style by it.
            cell->setTag(StyleTags[i]);
        }
        styles->setTarget(owner);
        // Changing the style or the check box only marks the window edited. The values are read
        // when the level is saved.
        styles->setAction("windowDidChange:");
        owner->setOutlet("styleMatrix", content->addSubview(std::move(styles)));

        auto form = std::make_unique<kit::Form>(kit::makeRect(16, 48, 200, 92));
        const char* const entries[][3] = {{"startNumberField", "StartNumber", "Start:"},
                                          {"numberWidthField", "NumberWidth", "Width:"},
                                          {"prefixField", "NumberPrefix", "Before:"},
                                          {"suffixField", "NumberSuffix", "After:"}};
        // Whatever addEntry returns is passed on; setOutlet accepts either a cell or a control
        // that stands for one.
        for (const auto& entry : entries)
            owner->setOutlet(entry[0], form->addEntry(text(entry[1], entry[2])));
        form->setEntryWidth(200);
        form->sizeToCells();
        // As the form's delegate, the panel marks itself edited on any typing.
        form->setDelegate(owner);
        content->addSubview(std::move(form));

        auto attach = std::make_unique<kit::Button>(kit::makeRect(232, 64, 180, 20),
                                                    text("AttachPrevious", "Include higher levels"),
                                                    kit::ButtonType::Switch);
        attach->setTarget(owner);
        attach->setAction("windowDidChange:");
        owner->setOutlet("attachPreviousCheckbox", content->addSubview(std::move(attach)));

        auto cancel = std::make_unique<kit::Button>(kit::makeRect(232, 12, 84, 24), text("Cancel", "Cancel"));
        // Escape cancels and Return confirms.
        cancel->setKeyEquivalent("\x1b");
        cancel->setTarget(owner);
        cancel->setAction("cancel:");
        owner->setOutlet("cancelButton", content->addSubview(std::move(cancel)));
        auto ok = std::make_unique<kit::Button>(kit::makeRect(322, 12, 84, 24), text("OK", "OK"));
        ok->setKeyEquivalent("\r");
        ok->setTarget(owner);
        ok->setAction("ok:");
        owner->setOutlet("okButton", content->addSubview(std::move(ok)));

        PanelAutonumbering* made = load.addTopLevelObject(std::move(panel));
        return load.connectOutlet("paragraphNumberingPanel", made);
    });
}

PanelAutonumbering::PanelAutonumbering(const Strings* strings)
    : kit::Panel(kit::makeRect(0, 0, 420, 244), kit::TitledWindowMask)
{
    // Each selector named by a control's setAction is bound here to its method.
    setTitle(stringFor(strings, "Autonumbering", "Autonumbering"));
    setAction("inspectLevel:", [this](kit::Object* sender) -> kit::Object* {
        inspectLevel(sender);
        return nullptr;
    });
    setAction("ok:", [this](kit::Object* sender) -> kit::Object* {
        ok(sender);
        return nullptr;
    });
    setAction("cancel:", [this](kit::Object* sender) -> kit::Object* {
        cancel(sender);
        return nullptr;
    });
    setAction("windowDidChange:", [this](kit::Object* sender) -> kit::Object* {
        windowDidChange(sender);
        return nullptr;
    });
}

PanelAutonumbering::~PanelAutonumbering() = default;

bool PanelAutonumbering::setOutlet(const std::string& name, kit::Object* object)
{
    auto cell = [object]() -> kit::Cell* {
        if (auto* c = dynamic_cast<kit::Cell*>(object))
            return c;
        // A control stands for its cell (the check box).
        if (auto* control = dynamic_cast<kit::Control*>(object))
            return control->cell();
        return nullptr;
    };
    // A wrong object type leaves that outlet empty instead of failing, and an unknown name returns
    // false.
    if (name == "okButton")
        okButton_ = kit::WeakRef<kit::Button>(dynamic_cast<kit::Button*>(object));
    else if (name == "cancelButton")
        cancelButton_ = kit::WeakRef<kit::Button>(dynamic_cast<kit::Button*>(object));
    else if (name == "levelSelector")
        levelSelector_ = kit::WeakRef<kit::CellMatrix>(dynamic_cast<kit::CellMatrix*>(object));
    else if (name == "styleMatrix")
        styleMatrix_ = kit::WeakRef<kit::CellMatrix>(dynamic_cast<kit::CellMatrix*>(object));
    else if (name == "startNumberField")
        startNumberField_ = kit::WeakRef<kit::Cell>(cell());
    else if (name == "numberWidthField")
        numberWidthField_ = kit::WeakRef<kit::Cell>(cell());
    else if (name == "prefixField")
        prefixField_ = kit::WeakRef<kit::Cell>(cell());
    else if (name == "suffixField")
        suffixField_ = kit::WeakRef<kit::Cell>(cell());
    else if (name == "attachPreviousCheckbox")
        attachPreviousCheckbox_ = kit::WeakRef<kit::Cell>(cell());
    else
        return false;
    return true;
}

void PanelAutonumbering::awakeFromNib()
{
    // Any field or check box left unconnected gets a spare cell, kept in spareCells_. showLevel's
    // values then round-trip through it, and _saveSelectedRow reads them back unchanged instead of
    // seeing nothing.
    for (kit::WeakRef<kit::Cell>* outlet :
         {&startNumberField_, &numberWidthField_, &prefixField_, &suffixField_, &attachPreviousCheckbox_})
        if (!outlet->get()) {
            spareCells_.push_back(std::make_unique<kit::Cell>(std::string()));
            *outlet = kit::WeakRef<kit::Cell>(spareCells_.back().get());
        }
}

// Reads the leading number of the text, ignoring what follows, truncates it and clamps it to least
// through 32767. For example, "12.9" gives 12, "7x" gives 7, "abc" or "nan" gives 0 raised to
// least, "1e9" gives 32767, and "-inf" gives least.
short PanelAutonumbering::clampedShort(const std::string& field, int least)
{
    const char* begin = field.c_str();
    char* end = nullptr;
    double value = std::strtod(begin, &end);
    if (end == begin || !std::isfinite(value))
        value = std::isinf(value) ? value : 0.0;
    value = std::trunc(value);
    return static_cast<short>(std::clamp(value, double(least), 32767.0));
}

int PanelAutonumbering::runModalForDocument(LayoutDocument* document)
{
    // Without a document nothing is shown and the result is 0.
    if (!document)
        return 0;
    document_ = document;
    // Slot 0 is unused, so a level indexes the vector directly. A level the settings lack keeps a
    // default record.
    paragraphNumbering_.assign(MaxLevel + 1, NumberingLevel{});
    const int count = std::min(document->settings().paragraphNumberingCount(), MaxLevel);
    for (int level = 1; level <= count; ++level)
        if (const NumberingLevel* record = document->settings().paragraphNumberingLevel(level))
            paragraphNumbering_[std::size_t(level)] = *record;
    paragraphNumberingCount_ = count;
    beyond_.clear();
    // Levels past MaxLevel cannot be edited here. They are kept so that ok can write them back.
    for (int level = MaxLevel + 1; level <= document->settings().paragraphNumberingCount(); ++level)
        if (const NumberingLevel* record = document->settings().paragraphNumberingLevel(level))
            beyond_.push_back(*record);
    // With no level selected, the first inspectLevel has nothing to save and just shows level 1.
    selectedRow_ = 0;
    // Clears the window's edited mark for the new run.
    setDocumentEdited(false);
    if (kit::CellMatrix* levels = levelSelector_.get()) {
        (void)levels->selectCellWithTag(1);
        inspectLevel(levels);
    } else {
        showLevel(1);
    }
    makeKeyAndOrderFront();
    const int code = kit::Application::sharedApplication().runModalForWindow(this);
    orderOut();
    // Any other end of the run changes nothing.
    if (code != 1)
        _freeLocals();
    document_ = nullptr;
    return code == 1 ? 1 : 0;
}

void PanelAutonumbering::inspectLevel(kit::Object* sender)
{
    auto* matrix = dynamic_cast<kit::CellMatrix*>(sender);
    const kit::Cell* chosen = matrix ? matrix->selectedCell() : nullptr;
    // A level the working copy does not hold.
    if (!chosen || chosen->tag() < 1 || chosen->tag() > MaxLevel) {
        if (matrix && selectedRow_ > 0)
            (void)matrix->selectCellWithTag(selectedRow_);
        return;
    }
    // When the current level's texts cannot be encoded, the selector goes back to that level, so
    // it still matches the fields on screen. matrix is non-null here because chosen is.
    if (!_saveSelectedRow()) {
        (void)matrix->selectCellWithTag(selectedRow_);
        return;
    }
    showLevel(chosen->tag());
}

void PanelAutonumbering::showLevel(int level)
{
    // Before a run, and after _freeLocals, the vector is empty and nothing is shown.
    if (level < 1 || level > MaxLevel || paragraphNumbering_.size() <= std::size_t(level))
        return;
    selectedRow_ = level;
    const NumberingLevel& record = paragraphNumbering_[std::size_t(level)];
    if (kit::CellMatrix* styles = styleMatrix_.get())
        (void)styles->selectCellWithTag(record.displayType);
    if (kit::Cell* field = startNumberField_.get())
        field->setStringValue(std::to_string(record.start));
    if (kit::Cell* field = numberWidthField_.get())
        field->setStringValue(std::to_string(record.width));
    if (kit::Cell* field = prefixField_.get())
        field->setStringValue(shown(record.prefix));
    if (kit::Cell* field = suffixField_.get())
        field->setStringValue(shown(record.suffix));
    if (kit::Cell* box = attachPreviousCheckbox_.get())
        box->setState(record.attachPrevious ? kit::OnState : kit::OffState);
}

bool PanelAutonumbering::_saveSelectedRow()
{
    const int level = selectedRow_;
    // With no level shown there is nothing to save, and the switch goes ahead.
    if (level < 1 || level > MaxLevel || paragraphNumbering_.size() <= std::size_t(level))
        return true;
    // Texts first: a character the documents' set lacks refuses the save.
    std::optional<std::string> texts[2];
    kit::Cell* fields[2] = {prefixField_.get(), suffixField_.get()};
    for (int i = 0; i < 2; ++i) {
        const std::string typed = fields[i] ? fields[i]->stringValue() : std::string();
        if (typed.empty())
            continue;
        texts[i] = kit::fromUTF8(kit::Encoding::NeXTSTEP, typed);
        if (!texts[i]) {
            // Beeps and selects the offending field's text in its form, so the user can correct
            // it.
            kit::beep();
            if (auto* form = dynamic_cast<kit::Form*>(fields[i]->controlView()))
                for (int index = 0; form->cellAtIndex(index); ++index)
                    if (form->cellAtIndex(index) == fields[i])
                        form->selectTextAtIndex(index);
            return false;
        }
    }
    NumberingLevel& record = paragraphNumbering_[std::size_t(level)];
    if (const kit::CellMatrix* styles = styleMatrix_.get(); styles && styles->selectedCell())
        record.displayType = static_cast<char>(styles->selectedCell()->tag());
    if (const kit::Cell* field = startNumberField_.get())
        record.start = clampedShort(field->stringValue(), -32768);
    if (const kit::Cell* field = numberWidthField_.get())
        record.width = clampedShort(field->stringValue(), 0);
    record.prefix = std::move(texts[0]);
    record.suffix = std::move(texts[1]);
    const kit::Cell* box = attachPreviousCheckbox_.get();
    // Level 1 has no higher level to include, so its flag is always 0.
    record.attachPrevious = level > 1 && box && box->state() == kit::OnState ? 1 : 0;
    // Editing a level defines every level up to it.
    paragraphNumberingCount_ = std::max(paragraphNumberingCount_, level);
    return true;
}

void PanelAutonumbering::ok(kit::Object*)
{
    // A refused save keeps the panel open on the level in error.
    if (!_saveSelectedRow())
        return;
    if (document_) {
        if (paragraphNumberingCount_ == 0) {
            document_->settings().setParagraphNumbering({}, 0);
        } else {
            // The table holds slots 0 through the count. For example, a count of 3 gives 4 entries
            // and a written count of 3.
            std::vector<NumberingLevel> table(paragraphNumbering_.begin(),
                                              paragraphNumbering_.begin() + paragraphNumberingCount_ + 1);
            // Only when every editable level is defined are the kept levels past MaxLevel
            // appended. With two of them, the written count is MaxLevel + 2. Below MaxLevel they
            // are not written.
            if (paragraphNumberingCount_ == MaxLevel)
                table.insert(table.end(), beyond_.begin(), beyond_.end());
            const int count = int(table.size()) - 1;
            document_->settings().setParagraphNumbering(std::move(table), count);
        }
    }
    _freeLocals();
    kit::Application::sharedApplication().stopModalWithCode(1);
}

void PanelAutonumbering::cancel(kit::Object*)
{
    _freeLocals();
    kit::Application::sharedApplication().stopModalWithCode(0);
}

bool PanelAutonumbering::textShouldEndEditing(kit::Object*)
{
    // Ending a field's editing is always allowed. It only marks the window edited.
    setDocumentEdited(true);
    return true;
}

// The target of the style matrix and the check box.
void PanelAutonumbering::windowDidChange(kit::Object*) { setDocumentEdited(true); }

bool PanelAutonumbering::controlTextShouldEndEditing(kit::Control* control) { return textShouldEndEditing(control); }

void PanelAutonumbering::controlTextDidChange(kit::Control*) { setDocumentEdited(true); }

void PanelAutonumbering::_freeLocals()
{
    // After this, showLevel and _saveSelectedRow do nothing until the next run fills the copy
    // again.
    paragraphNumbering_.clear();
    beyond_.clear();
    paragraphNumberingCount_ = 0;
    selectedRow_ = 0;
}
