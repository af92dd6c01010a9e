// The paragraph style editor: names, what typing and clicks tick, and
// writing the panel back into the style and the document.

#include "panels/PanelStylesEditor.h"

#include "app/PanelHost.h"
#include "appkit/Application.h"
#include "appkit/CellMatrix.h"
#include "appkit/ColorWell.h"
#include "appkit/PopUpButton.h"
#include "appkit/TextField.h"
#include "appkit/View.h"
#include "core/Alert.h"
#include "core/Encoding.h"
#include "document/LayoutDocument.h"
#include "foundation/FontAccessoryValues.h"
#include "foundation/Services.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraph.h"
#include "foundation/StyleParagraphNamed.h"
#include "foundation/StyleSheetEntry.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"
#include "panels/AutoLead.h"
#include "panels/FieldNumber.h"
#include "panels/PanelStylesEditorTabs.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "view/PageView.h"
#include "view/RulerViewInset.h"

#include <cmath>

namespace {

// The class-wide switch back to what it was however the scope ends.
class ForceDefinitions {
public:
    // Keeps the class-wide force switch as it was, sets the new value, and the destructor puts the
    // kept value back; copying is deleted so the value is restored exactly once.
    explicit ForceDefinitions(bool flag) : was_(StyleParagraph::forceParagraphStyleDefinitions())
    {
        StyleParagraph::setForceParagraphStyleDefinitions(flag);
    }
    ~ForceDefinitions() { StyleParagraph::setForceParagraphStyleDefinitions(was_); }
    ForceDefinitions(const ForceDefinitions&) = delete;
    ForceDefinitions& operator=(const ForceDefinitions&) = delete;

private:
    bool was_;
};

// The largest tracking the field accepts, either sign.
constexpr float kMaxTracking = 10000.0f;

} // namespace

// Everything the save needs from the ticked fields, gathered so a refused field stops the save
// before the style is touched. Fields of unticked groups keep these defaults and are not written.
struct PanelStylesEditor::PanelValues {
    StyleParagraph* basedOn = nullptr;
    StyleParagraph* next = nullptr;
    float wordSpace = 0;
    float tracking = 0;
    float leading = 0; // stored form
    float lineSpacing = 1;
    short level = 0;
    float indents[3] = {0, 0, 0}; // points: left, right, first-line delta
    float spaces[3] = {0, 0, 0};  // points: before, after, between
    std::string bullet;           // documents' set; empty: no bullet
    float bulletX = 0;
    float bulletY = 0;
};

// ---- Names.

bool PanelStylesEditor::isAcceptableName(const std::string& name)
{
    // The byte length is checked before any decoding; the localized "No Style" name is reserved.
    if (name.empty() || name.size() > MaxNameBytes || name == StyleSheetEntry::stringForKey("No Style"))
        return false;
    std::size_t pos = 0;
    while (pos < name.size()) {
        // nextUTF8 moves pos on; malformed UTF-8 refuses the name, as do C0 controls, DEL and the
        // C1 range 0x7F to 0x9F.
        const std::optional<char32_t> c = kit::nextUTF8(name, pos);
        if (!c || *c < 0x20 || (*c >= 0x7F && *c <= 0x9F))
            return false;
    }
    // A name that cannot be converted to the NeXTSTEP encoding is refused last.
    return kit::fromUTF8(kit::Encoding::NeXTSTEP, name).has_value();
}

bool PanelStylesEditor::renameTo(const std::string& name)
{
    // With no style or sheet the rename fails silently; an unacceptable name shows an alert first.
    StyleParagraph* style = currentStyle();
    StyleInfo* sheet = styleSheet();
    if (!style || !sheet)
        return false;
    if (!isAcceptableName(name)) {
        kit::runAlertPanel(StyleSheetEntry::stringForKey("RenameStyle"), StyleSheetEntry::stringForKey("StyleNameBad"),
                           "", "", "");
        return false;
    }
    // The sheet itself may refuse; then latestNameField_ keeps the previous name.
    if (sheet->renameStyle(style, name, sheet->paragraphStyles()) == StyleInfo::RenameResult::Refused)
        return false;
    // latestNameField_ holds the last accepted name, which changeName, updateStyleFromPanel and
    // cancel compare the name field against.
    latestNameField_->setStringValue(name);
    return true;
}

void PanelStylesEditor::changeName(kit::Object* sender)
{
    (void)sender;
    if (!currentStyle())
        return;
    const std::string typed = nameField_->stringValue();
    // Typing that ends with the accepted name changes nothing.
    if (typed == latestNameField_->stringValue())
        return;
    // What each pop-up chose, found again under its name after the rename.
    StyleParagraph* basedOn = styleForPopup(basedOnStylePopupButton_);
    StyleParagraph* next = styleForPopup(styleAfterPopupButton_);
    // A refused name is put back to the last accepted one in the field.
    if (!renameTo(typed)) {
        nameField_->setStringValue(latestNameField_->stringValue());
        return;
    }
    _loadStyleInfo();
    // A chosen style without a name is selected by the newly typed name.
    if (basedOnStylePopupButton_ && basedOn)
        basedOnStylePopupButton_->selectItemWithTitle(basedOn->styleName().value_or(typed));
    if (styleAfterPopupButton_ && next)
        styleAfterPopupButton_->selectItemWithTitle(next->styleName().value_or(typed));
    markEdited();
}

StyleParagraph* PanelStylesEditor::styleForPopup(kit::PopUpButton* popup) const
{
    StyleInfo* sheet = styleSheet();
    const StyleList* list = sheet ? sheet->stylesForType(StyleInfo::ParagraphStyleType) : nullptr;
    // Index 0 (the first item) and no selection both mean no style.
    if (!popup || !list || popup->indexOfSelectedItem() <= 0)
        return nullptr;
    // The selected title is looked up in the paragraph styles; anything not a StyleParagraph
    // answers nil.
    return dynamic_cast<StyleParagraph*>(sheet->styleWithName(popup->titleOfSelectedItem(), list));
}

// ---- Reading the panel.

bool PanelStylesEditor::readField(kit::Control* field, PanelValues* values)
{
    // The text is parsed once; a false answer leaves values untouched for that field, and a
    // control not handled below answers true.
    const std::optional<float> number = parseFieldNumber(field->stringValue());
    if (field == wordSpace_) {
        // The typed number's size is checked, but the stored value is what retrieveWordSpace
        // reads, which must be finite.
        if (!number || std::fabs(*number) > largestLength())
            return false;
        values->wordSpace = retrieveWordSpace();
        return std::isfinite(values->wordSpace);
    }
    if (field == tracking_) {
        if (!number || std::fabs(*number) > kMaxTracking)
            return false;
        values->tracking = *number;
        return true;
    }
    if (field == leading_) {
        if (!number)
            return false;
        // An absolute leading past the largest would read back as automatic.
        if (autoLeading_->intValue() != 0) {
            if (std::fabs(*number) > MaxLeading)
                return false;
            // The automatic form stores the extra added to AutoLeadingBase: typed "+2" is stored
            // as AutoLeadingBase + 2, and the extra may be negative.
            values->leading = AutoLeadingBase + *number;
        } else {
            if (*number < 0.0f || *number > MaxLeading)
                return false;
            values->leading = *number;
        }
        return true;
    }
    if (field == lineSpacing_) {
        // Written as !(x > 0) so that a NaN is refused along with zero and negatives.
        if (!number || !(*number > 0.0f) || *number > MaxLeading)
            return false;
        values->lineSpacing = *number;
        return true;
    }
    if (field == autonumberLevel_) {
        // Whole numbers 0 to 32 only: "3.5" and "33" are refused.
        if (!number || *number < 0.0f || *number > float(MaxAutonumberLevel) || *number != std::floor(*number))
            return false;
        values->level = static_cast<short>(*number);
        return true;
    }
    kit::Control* const lengths[] = {indentLeft_, indentRight_, indentDeltaFirst_,
                                     spaceBefore_, spaceAfter_, spaceBetween_};
    for (int i = 0; i < 6; ++i) {
        if (field != lengths[i])
            continue;
        if (!number)
            return false;
        // Lengths are typed in the panel's unit and kept in points: with 72 points per unit, 1.5
        // becomes 108.
        const float points = *number * pointsPerUnit();
        if (i < 3) {
            // No indent reaches past the page.
            LayoutDocument* doc = mainDocument();
            // With no document, or a page width of zero, the largest length stands in for the
            // width.
            const float width =
                doc && doc->pageList().pageSize().width > 0.0f ? doc->pageList().pageSize().width : largestLength();
            if (!std::isfinite(points) || std::fabs(points) > width)
                return false;
            values->indents[i] = points;
        } else {
            if (!std::isfinite(points) || std::fabs(points) > largestLength())
                return false;
            values->spaces[i - 3] = points;
        }
        return true;
    }
    if (field == bulletText_) {
        // The bullet is kept as NeXTSTEP bytes, at most 255 and without control bytes; an empty
        // bullet passes and removes the bullet on saving.
        const std::optional<std::string> bytes = kit::fromUTF8(kit::Encoding::NeXTSTEP, bulletText_->stringValue());
        if (!bytes || bytes->size() > MaxNameBytes)
            return false;
        for (unsigned char c : *bytes)
            if (c < 0x20 || c == 0x7F)
                return false;
        values->bullet = *bytes;
        return true;
    }
    if (field == bulletX_ || field == bulletY_) {
        float value = 0;
        // A blank offset reads as 0; anything else must parse and stay within the largest length.
        if (!trimmedFieldText(field->stringValue()).empty()) {
            if (!number || std::fabs(*number) > largestLength())
                return false;
            value = *number;
        }
        (field == bulletX_ ? values->bulletX : values->bulletY) = value;
        return true;
    }
    return true;
}

bool PanelStylesEditor::readPanel(PanelValues* values)
{
    StyleParagraph* style = currentStyle();
    if (!style)
        return false;
    struct Group {
        int bit;
        std::vector<kit::Control*> fields;
    };
    // Each group is one defined bit and every field it covers: ticking the indents reads all
    // three, ticking the bullet reads its text and both offsets.
    const Group groups[] = {
        {WordSpaceBit, {wordSpace_}},
        {TrackingBit, {tracking_}},
        {LeadingBit, {leading_}},
        {LineSpacingBit, {lineSpacing_}},
        {AutonumberLevelBit, {autonumberLevel_}},
        {IndentBit, {indentLeft_, indentRight_, indentDeltaFirst_}},
        {SpaceBeforeBit, {spaceBefore_}},
        {SpaceAfterBit, {spaceAfter_}},
        {SpaceBetweenBit, {spaceBetween_}},
        {BulletBit, {bulletText_, bulletX_, bulletY_}},
    };
    for (const Group& group : groups) {
        if (!isTicked(group.bit))
            continue;
        for (kit::Control* field : group.fields)
            if (!readField(field, values)) {
                // The first refused field stops the read; later groups are not read.
                refuse(field);
                return false;
            }
    }
    if (isTicked(IndentBit)) {
        LayoutDocument* doc = mainDocument();
        const float width =
            doc && doc->pageList().pageSize().width > 0.0f ? doc->pageList().pageSize().width : largestLength();
        // The fields are checked together too: with a 612-point page, left 300 and right 350 make
        // 650 and are refused, as is a first line reaching past the page either way.
        if (std::fabs(values->indents[0] + values->indents[2]) > width ||
            values->indents[0] + values->indents[1] > width) {
            refuse(indentLeft_);
            return false;
        }
    }
    if (isTicked(BasedOnStyleBit)) {
        StyleParagraph* chosen = styleForPopup(basedOnStylePopupButton_);
        // Itself stands for none; a style based on it would close a loop.
        if (chosen == style)
            chosen = nullptr;
        // A chosen style already based on this one would make a loop: after the beep the pop-up
        // goes back to the live based-on style, or to the style itself (none) when it has none in
        // the sheet.
        if (chosen && chosen->isBasedOnStyle(style)) {
            kit::beep();
            if (basedOnStylePopupButton_) {
                const StyleParagraph* was = liveStyle(style->basedOnStyle());
                basedOnStylePopupButton_->selectItemWithTitle(
                    (was ? was : style)->styleName().value_or(latestNameField_->stringValue()));
            }
            return false;
        }
        values->basedOn = chosen;
    }
    if (isTicked(NextStyleBit))
        values->next = styleForPopup(styleAfterPopupButton_);
    return true;
}

void PanelStylesEditor::refuse(kit::Control* field)
{
    // The beep is always given; only a text field in this window gets its text selected.
    kit::beep();
    // The text stays, selected, for the user to put right.
    if (auto* text = dynamic_cast<kit::TextField*>(field); text && text->window() == this)
        text->selectText(this);
}

// ---- Writing.

PanelStylesEditor* PanelStylesEditor::updateStyleFromPanel()
{
    StyleParagraph* style = currentStyle();
    if (!style)
        return nullptr;
    // Every value is read before the style changes: saving never half-writes.
    PanelValues values;
    if (!readPanel(&values))
        return nullptr;
    // The rename comes after every value has been read and before any is written, so a refused
    // name also leaves the attributes as they were.
    const std::string name = nameField_->stringValue();
    if (name != latestNameField_->stringValue() && !renameTo(name)) {
        nameField_->setStringValue(latestNameField_->stringValue());
        return nullptr;
    }
    // The defined flags are zeroed, then only the ticked attributes are written below while the
    // force switch is on; it returns to its previous value when the method ends.
    const ForceDefinitions forced(true);
    style->setDefinedFlags(0);
    // Set only when the level is ticked and differs from the level the style had, compared before
    // it is written.
    autonumberingChanged_ = false;
    if (isTicked(BasedOnStyleBit))
        style->setBasedOnStyle(values.basedOn);
    if (isTicked(NextStyleBit))
        style->setNextParagraphStyle(values.next);
    if (isTicked(AlignmentBit) && alignment_)
        style->setAlignment(alignment_->selectedTag());
    if (isTicked(FontBit))
        style->setFont(panelFont_);
    if (isTicked(ParaFlagsBit)) {
        style->setLigatures(ligatures_->intValue() != 0);
        style->setHungPunctuation(hungPunctuation_->intValue() != 0 ? 1 : 0);
        style->setHyphenate(hyphenate_->intValue() != 0);
        style->setAutoKern(autoKern_->intValue() != 0);
    }
    if (isTicked(ColumnStartBit))
        style->setColumnStart(startColumnTop_->intValue() != 0 ? ColumnStartTop : 0);
    if (isTicked(AutonumberLevelBit)) {
        autonumberingChanged_ = values.level != style->autonumberLevel();
        style->setAutonumberLevel(values.level);
    }
    if (isTicked(WordSpaceBit))
        style->setWordSpace(values.wordSpace);
    if (isTicked(TrackingBit))
        style->setTracking(values.tracking);
    if (isTicked(LeadingBit))
        style->setLeading(values.leading);
    if (isTicked(LineSpacingBit))
        style->setLineSpacing(values.lineSpacing);
    if (isTicked(WidowControlBit) && widowControl_)
        style->setWidowControl(static_cast<short>(widowControl_->selectedTag()));
    if (isTicked(SpaceBeforeBit))
        style->setSpaceBefore(values.spaces[0]);
    if (isTicked(SpaceAfterBit))
        style->setSpaceAfter(values.spaces[1]);
    if (isTicked(SpaceBetweenBit))
        style->setSpaceBetween(values.spaces[2]);
    if (isTicked(ColorBit) && textColor_)
        style->setColor(textColor_->color());
    // The tabs come from the editor's tabs panel, whose records the ruler edits.
    if (isTicked(RulerBit) && tabsPanel_)
        tabsPanel_->updateTabsForParagraphStyle(style, false);
    if (isTicked(IndentBit)) {
        // The fields and the ruler's markers show the same indents.
        style->setIndents(values.indents[0], values.indents[1], values.indents[2]);
        if (tabsPanel_)
            tabsPanel_->setWorkingIndents(values.indents[0], values.indents[1], values.indents[2]);
    }
    if (isTicked(BulletBit)) {
        // The bullet's font and colour are those of its field, which the end of editing takes from
        // the field editor and the font accessory.
        if (values.bullet.empty())
            style->removeBullet();
        else
            style->updateBullet(values.bullet, bulletText_->font(), values.bulletX, values.bulletY,
                                bulletText_->textColor());
    }
    return this;
}

PanelStylesEditor* PanelStylesEditor::_saveAndApply(kit::Object* sender, bool forced)
{
    (void)sender;
    // The document and style are fetched before the save; a refused save returns nil before any
    // flow is touched.
    LayoutDocument* doc = mainDocument();
    StyleParagraph* style = currentStyle();
    if (!updateStyleFromPanel())
        return nullptr;
    if (doc && style) {
        // Apply to All runs with the force switch on, Apply with it off, while each flow converts
        // the paragraphs of this style.
        const ForceDefinitions force(forced);
        for (TextFlow* flow : doc->flows())
            flow->convertStyleAttributes(style);
    }
    // The paragraphs hear of the edit after the flows, with whether the autonumber level changed.
    if (doc)
        doc->paragraphs().paragraphStyleEdited(style, autonumberingChanged_, mainPageView());
    return this;
}

void PanelStylesEditor::saveAndApplyForced(kit::Object* sender)
{
    // The modal run ends only when this window is the modal one and the save went through; a
    // refused save keeps the panel open.
    if (_saveAndApply(sender, true) && kit::Application::sharedApplication().modalWindow() == this)
        kit::Application::sharedApplication().stopModalWithCode(SavedResponse);
}

void PanelStylesEditor::saveAndApplyUnforced(kit::Object* sender)
{
    if (_saveAndApply(sender, false) && kit::Application::sharedApplication().modalWindow() == this)
        kit::Application::sharedApplication().stopModalWithCode(SavedResponse);
}

void PanelStylesEditor::saveOnly(kit::Object* sender)
{
    (void)sender;
    // Saving writes the style but does not reformat any flow.
    if (!updateStyleFromPanel())
        return;
    // The sheet is part of the file: a changed style is a changed document.
    if (LayoutDocument* doc = mainDocument())
        doc->setEdited(true);
    if (kit::Application::sharedApplication().modalWindow() == this)
        kit::Application::sharedApplication().stopModalWithCode(SavedResponse);
}

void PanelStylesEditor::cancel(kit::Object* sender)
{
    (void)sender;
    // A rename made during the run is undone by renaming back to incomingNameField_'s text;
    // attributes are not written. If that rename is refused, the name field shows whichever name
    // latestNameField_ still holds.
    const std::string incoming = incomingNameField_->stringValue();
    if (currentStyle() && latestNameField_->stringValue() != incoming)
        renameTo(incoming);
    nameField_->setStringValue(latestNameField_->stringValue());
    if (kit::Application::sharedApplication().modalWindow() == this)
        kit::Application::sharedApplication().stopModalWithCode(CancelledResponse);
}

// ---- Pop-ups, buttons and the ruler.

void PanelStylesEditor::setBasedOnStyle(kit::Object* sender)
{
    (void)sender;
    // Choosing from a pop-up ticks its defined checkbox, so the save writes the choice.
    tick(BasedOnStyleBit);
    markEdited();
}

void PanelStylesEditor::setStyleAfter(kit::Object* sender)
{
    (void)sender;
    tick(NextStyleBit);
    markEdited();
}

void PanelStylesEditor::windowChanged(kit::Object* sender)
{
    // Any of the four typesetting toggles ticks the one flags bit; a defined checkbox matches no
    // branch and only marks the panel edited.
    kit::Object* const flags[] = {ligatures_, hungPunctuation_, hyphenate_, autoKern_};
    if (sender && sender == alignment_)
        tick(AlignmentBit);
    else if (sender && sender == widowControl_)
        tick(WidowControlBit);
    else if (sender && sender == textColor_)
        tick(ColorBit);
    else if (sender && sender == startColumnTop_)
        tick(ColumnStartBit);
    else if (sender && std::find(std::begin(flags), std::end(flags), sender) != std::end(flags))
        tick(ParaFlagsBit);
    else if (sender && sender == autoLeading_) {
        // Switching automatic leading on shows an extra of "+0.0"; switching it off shows the
        // font's natural height as the absolute leading.
        tick(LeadingBit);
        if (autoLeading_->intValue() != 0)
            leading_->setStringValue("+0.0");
        else if (panelFont_)
            leading_->setFloatValue(panelFont_->naturalHeight());
    }
    markEdited();
}

void PanelStylesEditor::rulerChanged(bool isIndent)
{
    // An indent drag copies the ruler's working indents into the three fields and ticks the
    // indents; any other drag ticks the tabs.
    if (isIndent && tabsPanel_) {
        float indents[3];
        tabsPanel_->workingIndents(&indents[0], &indents[1], &indents[2]);
        kit::Control* const fields[] = {indentLeft_, indentRight_, indentDeltaFirst_};
        for (int i = 0; i < 3; ++i)
            showLength(fields[i], indents[i]);
        tick(IndentBit);
    } else {
        tick(RulerBit);
    }
    markEdited();
}

// ---- Fonts.

void PanelStylesEditor::changeFont(kit::Object* sender)
{
    (void)sender;
    kit::FontManager& fonts = kit::FontManager::sharedFontManager();
    // While the bullet text is edited the choice is its field editor's.
    if (kit::Font* font = fonts.convertFont(panelFont_)) {
        loadFont(font);
        tick(FontBit);
    }
    markEdited();
}

void PanelStylesEditor::runFontPanel(kit::Object* sender)
{
    // After the font panel is run, the font field takes the keyboard, so makeFirstResponder loads
    // the panel with the style's font.
    if (host_)
        host_->runFontPanel(sender);
    fontField_->selectText(this);
    makeFirstResponder(fontField_);
}

bool PanelStylesEditor::makeFirstResponder(kit::Responder* responder)
{
    // Only the bullet field and the font field prime the font panel: its selection becomes the
    // field's font, and the accessory (made if needed) gets the matching colour, message and
    // condense.
    const bool bullet = responder && responder == bulletText_;
    const bool font = responder && responder == fontField_;
    if (bullet || font) {
        auto* values = dynamic_cast<FontAccessoryValues*>(host_ ? host_->panel("fontAccessory", true) : nullptr);
        kit::Font* shownFont = bullet ? bulletText_->font() : panelFont_;
        if (shownFont)
            kit::FontManager::sharedFontManager().setSelectedFont(shownFont, false);
        if (values) {
            values->setColor(bullet ? bulletText_->textColor() : (textColor_ ? textColor_->color() : nullptr));
            values->setMessage(tableString(servicesOf(host_), bullet ? "SetFontBullet" : "SetFontParagraph"));
            values->setNewCondense(panelFontCondense_);
        }
    }
    return kit::Panel::makeFirstResponder(responder);
}

kit::FieldEditor* PanelStylesEditor::fieldEditorForObject(kit::Window* window, bool create, kit::Object* object)
{
    (void)window;
    (void)object;
    // One field editor serves every object; it is made only when asked to create, so until then
    // the answer may be nil.
    if (!fieldEditor_ && create) {
        fieldEditor_ = std::make_unique<kit::FieldEditor>();
        fieldEditor_->setUsesFontPanel(true);
    }
    return fieldEditor_.get();
}

// ---- Typing.

bool PanelStylesEditor::controlTextShouldBeginEditing(kit::Control* control)
{
    struct Tie {
        kit::Control* field;
        int bit;
    };
    const Tie ties[] = {
        {wordSpace_, WordSpaceBit},     {tracking_, TrackingBit},         {leading_, LeadingBit},
        {lineSpacing_, LineSpacingBit}, {indentLeft_, IndentBit},         {indentRight_, IndentBit},
        {indentDeltaFirst_, IndentBit}, {spaceBefore_, SpaceBeforeBit},   {spaceAfter_, SpaceAfterBit},
        {spaceBetween_, SpaceBetweenBit}, {autonumberLevel_, AutonumberLevelBit},
    };
    // Starting to type in a field ticks its defined bit; the three indent fields share one.
    for (const Tie& tie : ties)
        if (control && control == tie.field)
            tick(tie.bit);
    if (control && control == bulletText_) {
        // Beginning to edit the bullet text always sets the x offset to 18; editing an offset sets
        // it only when x is blank, unreadable or zero.
        bulletX_->setFloatValue(18.0f);
        tick(BulletBit);
    } else if (control && (control == bulletX_ || control == bulletY_)) {
        const std::optional<float> x = parseFieldNumber(bulletX_->stringValue());
        if (!x || *x == 0.0f)
            bulletX_->setFloatValue(18.0f);
        tick(BulletBit);
    }
    markEdited();
    return true;
}

bool PanelStylesEditor::controlTextShouldEndEditing(kit::Control* control)
{
    if (!control)
        return true;
    // The name is taken when its editing ends; editing always ends, as a refused name is put back
    // by changeName.
    if (control == nameField_) {
        changeName(control);
        return true;
    }
    if (control == bulletText_) {
        // The accessory is only looked up here, not made; its colour and the field editor's font
        // become the bullet's.
        auto* values = dynamic_cast<FontAccessoryValues*>(host_ ? host_->panel("fontAccessory", false) : nullptr);
        if (kit::ColorRef color = values ? values->color() : nullptr)
            bulletText_->setTextColor(color);
        if (kit::FieldEditor* editor = bulletText_->currentEditor(); editor && editor->font())
            bulletText_->setFont(editor->font());
        tick(BulletBit);
    }
    // A value that cannot be taken is refused at once, not at the save, and
    // stays in the field to be put right: the field keeps the keyboard, and
    // a Return that brought it here goes no further.
    PanelValues values;
    // Every other field is checked with the same rules as the save; the name and font fields fall
    // through readField and pass.
    if (!readField(control, &values)) {
        kit::beep();
        return false;
    }
    // The ruler's markers follow the indent fields only when all three read without refusal.
    if ((control == indentLeft_ || control == indentRight_ || control == indentDeltaFirst_) && tabsPanel_) {
        PanelValues all;
        if (readField(indentLeft_, &all) && readField(indentRight_, &all) && readField(indentDeltaFirst_, &all))
            tabsPanel_->setWorkingIndents(all.indents[0], all.indents[1], all.indents[2]);
    }
    return true;
}

// ---- The editor's tabs panel.

void PanelStylesEditorTabs::apply(RulerViewInset* ruler, bool isIndent, bool adjustAutonumber)
{
    (void)ruler;
    (void)adjustAutonumber;
    // Only whether the drag was on the indents reaches the editor; the ruler and the autonumber
    // flag are not used.
    editor_.rulerChanged(isIndent);
}

void PanelStylesEditorTabs::workingIndents(float* left, float* right, float* deltaFirst)
{
    // Records 3 and 4 are the positions the left and right indents are measured from: with records
    // 3, 0, 2 at 0, 36, 54 and 1, 4 at 504, 540, left is 36, right 36 and the first-line delta 18.
    const StyleTabStop* records = indents();
    *left = records[0].location - records[3].location;
    *right = records[4].location - records[1].location;
    *deltaFirst = records[2].location - records[0].location;
}

void PanelStylesEditorTabs::setWorkingIndents(float left, float right, float deltaFirst)
{
    StyleTabStop* records = indents();
    // The inverse of workingIndents, leaving records 3 and 4 where they are; record 0 is set
    // before record 2 because the first line is placed from the new left indent.
    records[0].location = records[3].location + left;
    records[1].location = records[4].location - right;
    records[2].location = records[0].location + deltaFirst;
    // The ruler, when there is one, is redrawn to show the moved markers.
    if (kit::View* view = PanelTabs::ruler())
        view->setNeedsDisplay(true);
}
