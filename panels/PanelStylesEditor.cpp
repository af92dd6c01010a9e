// The paragraph style editor: set-up, the modal run and what it shows.

#include "panels/PanelStylesEditor.h"

#include "app/Layvane.h"
#include "appkit/Application.h"
#include "appkit/CellMatrix.h"
#include "appkit/ColorWell.h"
#include "appkit/PopUpButton.h"
#include "appkit/TextField.h"
#include "appkit/View.h"
#include "core/Encoding.h"
#include "core/NumberFormatter.h"
#include "document/LayoutDocument.h"
#include "foundation/Services.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraph.h"
#include "foundation/StyleParagraphNamed.h"
#include "foundation/Units.h"
#include "foundation/UnitsInfo.h"
#include "graphics/Font.h"
#include "panels/AutoLead.h"
#include "panels/PanelStylesEditorTabs.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "view/PageView.h"
#include "view/RulerViewInset.h"

#include <cmath>
#include <cstdio>

namespace {

// The colour a style without a font shows. It is made anew on each call, so compare it through
// sameColor rather than by identity.
kit::ColorRef black() { return kit::Color::colorWithDeviceCyan(0, 0, 0, 1, 1); }

// Two refs match when they are the same ref (both null included) or both are non-null and isEqual
// agrees. One null and one set never match.
bool sameColor(const kit::ColorRef& a, const kit::ColorRef& b)
{
    return a == b || (a && b && a->isEqual(*b));
}

// A value read from a document may be anything; the fields show numbers.
float shown(float value) { return std::isfinite(value) ? value : 0.0f; }

} // namespace

const std::vector<PanelStylesEditor::DefinedBox>& PanelStylesEditor::definedBoxes()
{
    static const std::vector<DefinedBox> boxes = {
        {"isRulerDefined", RulerBit},
        {"isSpaceBeforeDefined", SpaceBeforeBit},
        {"isSpaceAfterDefined", SpaceAfterBit},
        {"isSpaceBetweenDefined", SpaceBetweenBit},
        {"isBulletDefined", BulletBit},
        {"isParaFlagsDefined", ParaFlagsBit},
        {"isWidowControlDefined", WidowControlBit},
        {"isNextStyleDefined", NextStyleBit},
        {"isIndentDefined", IndentBit},
        {"isBasedOnStyleDefined", BasedOnStyleBit},
        {"isColumnStartDefined", ColumnStartBit},
        {"isAutonumberLevelDefined", AutonumberLevelBit},
        {"isAlignmentDefined", AlignmentBit},
        {"isFontDefined", FontBit},
        {"isWordSpaceDefined", WordSpaceBit},
        {"isLeadingDefined", LeadingBit},
        {"isLineSpacingDefined", LineSpacingBit},
        {"isTrackingDefined", TrackingBit},
        {"isColorDefined", ColorBit},
    };
    return boxes;
}

// The panel has a fixed content size and can be titled and closed. Its actions are registered
// here, by name, before any file wiring.
PanelStylesEditor::PanelStylesEditor()
    : kit::Panel(kit::makeRect(0, 0, ContentWidth, ContentHeight), kit::TitledWindowMask | kit::ClosableWindowMask)
{
    struct Entry {
        const char* name;
        void (PanelStylesEditor::*action)(kit::Object*);
    };
    // Each selector-style name maps to a member. The loop below turns each into a closure that
    // calls the member and answers the editor itself.
    static const Entry kActions[] = {
        {"saveAndApplyForced:", &PanelStylesEditor::saveAndApplyForced},
        {"saveAndApplyUnforced:", &PanelStylesEditor::saveAndApplyUnforced},
        {"saveOnly:", &PanelStylesEditor::saveOnly},
        {"cancel:", &PanelStylesEditor::cancel},
        {"setBasedOnStyle:", &PanelStylesEditor::setBasedOnStyle},
        {"setStyleAfter:", &PanelStylesEditor::setStyleAfter},
        {"changeName:", &PanelStylesEditor::changeName},
        {"changeFont:", &PanelStylesEditor::changeFont},
        {"runFontPanel:", &PanelStylesEditor::runFontPanel},
        {"windowChanged:", &PanelStylesEditor::windowChanged},
        {"viewFrameChanged:", &PanelStylesEditor::viewFrameChanged},
        {"updatePanel:", &PanelStylesEditor::updatePanel},
    };
    for (const Entry& entry : kActions) {
        const auto action = entry.action;
        // The member pointer is captured by value, with this, so each closure runs its own member
        // on this editor.
        setAction(entry.name, [this, action](kit::Object* sender) -> kit::Object* {
            (this->*action)(sender);
            return this;
        });
    }
}

// Unhooks the ruler from the tabs panel while both still exist. The tabs panel itself is destroyed
// with tabsPanel_ after this body.
PanelStylesEditor::~PanelStylesEditor()
{
    if (tabsPanel_)
        tabsPanel_->setRuler(nullptr);
}

bool PanelStylesEditor::setOutlet(const std::string& name, kit::Object* object)
{
    auto* control = dynamic_cast<kit::Control*>(object);
    for (const DefinedBox& box : definedBoxes())
        if (name == box.outlet) {
            defined_[box.bit] = control;
            return true;
        }
    if (setParagraphControl(name, object))
        return true;
    if (name == "bulletX" || name == "bulletY") {
        (name == "bulletX" ? bulletX_ : bulletY_) = control;
        return true;
    }
    if (name == "incomingNameField")
        incomingNameField_ = dynamic_cast<kit::TextField*>(object);
    else if (name == "latestNameField")
        latestNameField_ = dynamic_cast<kit::TextField*>(object);
    else if (name == "nameField")
        nameField_ = dynamic_cast<kit::TextField*>(object);
    else if (name == "basedOnStylePopupButton")
        basedOnStylePopupButton_ = dynamic_cast<kit::PopUpButton*>(object);
    else if (name == "styleAfterPopupButton")
        styleAfterPopupButton_ = dynamic_cast<kit::PopUpButton*>(object);
    else if (name == "alignment")
        alignment_ = dynamic_cast<kit::CellMatrix*>(object);
    else if (name == "widowControl")
        widowControl_ = dynamic_cast<kit::CellMatrix*>(object);
    else if (name == "fontField")
        fontField_ = dynamic_cast<kit::TextField*>(object);
    else if (name == "textColor")
        textColor_ = dynamic_cast<kit::ColorWell*>(object);
    else if (name == "bulletText")
        bulletText_ = dynamic_cast<kit::TextField*>(object);
    else if (name == "ruler")
        ruler_ = dynamic_cast<kit::View*>(object);
    else
        return false;
    return true;
}

// Resolves an outlet name in the same order as setOutlet. It answers nullptr for any name outside
// the defined boxes, the shared paragraph controls and the five own fields listed, so the popups,
// matrices and ruler cannot be reached this way.
kit::Control* PanelStylesEditor::control(const std::string& outlet) const
{
    for (const DefinedBox& box : definedBoxes())
        if (outlet == box.outlet)
            return defined_[box.bit];
    if (kit::Control* shared = paragraphControl(outlet))
        return shared;
    const std::pair<const char*, kit::Control*> own[] = {
        {"bulletX", bulletX_},
        {"bulletY", bulletY_},
        {"nameField", nameField_},
        {"incomingNameField", incomingNameField_},
        {"latestNameField", latestNameField_},
    };
    for (const auto& [name, control] : own)
        if (outlet == name)
            return control;
    return nullptr;
}

void PanelStylesEditor::awakeFromNib()
{
    // The tabs panel works on this editor and the file's ruler. Apply stays disabled, so stop
    // changes stay in the editor until it saves.
    tabsPanel_ = std::make_unique<PanelStylesEditorTabs>(*this);
    tabsPanel_->init(this, ruler_);
    tabsPanel_->setPanelHost(host_);
    tabsPanel_->setDisableApply(true);
    if (auto* ruler = dynamic_cast<RulerViewInset*>(ruler_))
        ruler->setTabPanel(tabsPanel_.get());
    // The file labels the lengths in points; the first style shown brings
    // them to the document's unit.
    myUnitsInfo_ = std::make_unique<UnitsInfo>(nullptr);
    // Marks the labels as holding points. Since -1 matches no units, the first updatePanel always
    // relabels and rescales.
    myUnitsInfo_->setUnits(UNITS_POINTS);
    currentUnits_ = -1;

    auto standIn = [this]() -> kit::TextField* {
        standIns_.push_back(std::make_unique<kit::TextField>());
        return static_cast<kit::TextField*>(standIns_.back().get());
    };
    kit::Control** fields[] = {&ligatures_,   &hungPunctuation_, &autoKern_,        &hyphenate_,   &wordSpace_,
                               &tracking_,    &leading_,         &autoLeading_,     &lineSpacing_, &indentLeft_,
                               &indentRight_, &indentDeltaFirst_, &spaceBefore_,    &spaceAfter_,  &spaceBetween_,
                               &startColumnTop_, &autonumberLevel_, &bulletX_,      &bulletY_};
    for (kit::Control** field : fields)
        if (!*field)
            *field = standIn();
    for (kit::TextField** field : {&incomingNameField_, &latestNameField_, &nameField_, &fontField_, &bulletText_})
        if (!*field)
            *field = standIn();
    // Every defined bit gets a box, so definedBox only answers null for a bit outside 0–31.
    for (const DefinedBox& box : definedBoxes())
        if (!defined_[box.bit])
            defined_[box.bit] = standIn();

    // Two digits before the point and two after.
    for (kit::Control* field : {bulletX_, bulletY_}) {
        // Each bullet field gets its own formatter. Empty values are allowed so that a style with
        // no bullet can show blank offsets.
        auto format = std::make_shared<kit::NumberFormatter>();
        format->setMinimumFractionDigits(2);
        format->setMaximumFractionDigits(2);
        format->setAllowsEmpty(true);
        field->setFormatter(format);
    }
    // The editor becomes delegate of every typed field, including the name, bullet text and
    // lengths, so it hears about their edits.
    for (kit::Control* field : {static_cast<kit::Control*>(nameField_), wordSpace_, tracking_, leading_, lineSpacing_,
                                indentLeft_, indentRight_, indentDeltaFirst_, spaceBefore_, spaceAfter_,
                                spaceBetween_, autonumberLevel_, static_cast<kit::Control*>(bulletText_), bulletX_,
                                bulletY_})
        field->setDelegate(this);
}

// ---- What the editor works on, checked at use.

LayoutDocument* PanelStylesEditor::mainDocument() const { return host_ ? host_->mainDocument() : nullptr; }

// Null when no host is set, like mainDocument above.
PageView* PanelStylesEditor::mainPageView() const { return host_ ? host_->mainPageView() : nullptr; }

// The main document's sheet comes first. Without a document, the host's sheet is used, and with no
// host the answer is null.
StyleInfo* PanelStylesEditor::styleSheet() const
{
    if (LayoutDocument* doc = mainDocument())
        return doc->styleInfo();
    return host_ ? host_->styleInfo() : nullptr;
}

// Answers the style only if it is, by address, one of the current sheet's paragraph entries. A
// null style, a missing sheet, or a style not in that list gives null. The const_cast hands back
// the same object as mutable.
StyleParagraph* PanelStylesEditor::liveStyle(const StyleParagraph* style) const
{
    StyleInfo* sheet = style ? styleSheet() : nullptr;
    const StyleList* list = sheet ? sheet->stylesForType(StyleInfo::ParagraphStyleType) : nullptr;
    if (!list)
        return nullptr;
    for (const auto& entry : *list)
        if (entry.get() == static_cast<const StyleSheetEntry*>(style))
            return const_cast<StyleParagraph*>(style);
    return nullptr;
}

PanelTabs* PanelStylesEditor::tabsPanel() const { return tabsPanel_.get(); }

// currentStyle_ is filtered through liveStyle, so this turns null once the style is no longer in
// the sheet's list.
StyleParagraph* PanelStylesEditor::currentStyle() const { return liveStyle(currentStyle_); }

// The document's units come first; without a document, the application's units apply.
UnitsInfo* PanelStylesEditor::unitsInfo() const
{
    if (LayoutDocument* doc = mainDocument())
        return doc->unitsInfo();
    return Layvane::applicationUnitsInfo();
}

// Converts one display unit to points. For example, if the units give 72, a 36-point indent shows
// as 0.5. A non-finite or non-positive result falls back to 1, so showLength never divides by
// zero.
float PanelStylesEditor::pointsPerUnit() const
{
    float points = 1.0f;
    if (UnitsInfo* units = unitsInfo())
        units->convertFloatValueFromUnits(1.0f, &points);
    return std::isfinite(points) && points > 0.0f ? points : 1.0f;
}

// The longer page side, taking 612 × 792 when there is no document. That gives 792, with 10000
// used if the side is not a positive finite number.
float PanelStylesEditor::largestLength() const
{
    LayoutDocument* doc = mainDocument();
    const kit::Size size = doc ? doc->pageList().pageSize() : kit::Size{612, 792};
    const float side = std::max(size.width, size.height);
    return std::isfinite(side) && side > 0.0f ? side : 10000.0f;
}

// Bits outside 0–31 answer null, so tick and isTicked ignore them.
kit::Control* PanelStylesEditor::definedBox(int bit) const
{
    return bit >= 0 && bit < 32 ? defined_[bit] : nullptr;
}

bool PanelStylesEditor::isTicked(int bit) const
{
    kit::Control* box = definedBox(bit);
    return box && box->intValue() != 0;
}

// The box is written only when its state changes, which avoids needless redraws.
void PanelStylesEditor::tick(int bit, bool flag)
{
    if (kit::Control* box = definedBox(bit); box && (box->intValue() != 0) != flag)
        box->setIntValue(flag ? 1 : 0);
}

void PanelStylesEditor::markEdited() { setDocumentEdited(true); }

void PanelStylesEditor::setIfDiffers(kit::Control* control, const std::string& text)
{
    if (control && control->stringValue() != text)
        control->setStringValue(text);
}

// A blank field is rewritten even when its intValue already matches, so the number shows instead
// of nothing.
void PanelStylesEditor::setIfDiffers(kit::Control* control, int value)
{
    if (control && (control->intValue() != value || control->stringValue().empty()))
        control->setIntValue(value);
}

// ---- The modal run.

bool PanelStylesEditor::runModalForStyle(StyleParagraph* style)
{
    // A null, unnamed or no-longer-listed style is refused without showing the panel.
    if (!style || !style->isNamedStyle() || !liveStyle(style))
        return false;
    // The edited mark is cleared here and is set again by markEdited as the user changes fields
    // during the run.
    setDocumentEdited(false);
    inspectStyle(style);
    // The first run takes a free place on the screen (not over the styles
    // list or another panel); later runs come where it was.
    makeKeyAndOrderFront(nullptr);
    nameField_->selectText(this);
    // Blocks until the run is stopped. Only SavedResponse counts as kept.
    const int response = kit::Application::sharedApplication().runModalForWindow(this);
    // Closed or escaped: as Cancel, the name goes back.
    if (response != SavedResponse && currentStyle() && nameField_->stringValue() != incomingNameField_->stringValue()) {
        // The field and the style's name both go back to the name recorded in incomingNameField_
        // at entry.
        nameField_->setStringValue(incomingNameField_->stringValue());
        renameTo(incomingNameField_->stringValue());
    }
    // Runs whatever the response, so the shared tabs panel shows the text being edited again
    // rather than the style's stops.
    reloadTabsFromEditedText();
    orderOut(nullptr);
    return response == SavedResponse;
}

void PanelStylesEditor::reloadTabsFromEditedText()
{
    if (!tabsPanel_)
        return;
    LayoutDocument* doc = mainDocument();
    PageView* view = mainPageView();
    // Only a page view that is editing text gives a caret paragraph whose stops the tabs panel
    // should show.
    TextFlow* flow = doc && view && view->isEditing() ? doc->selection().activeTextFlow() : nullptr;
    if (TextParagraph* paragraph = flow ? flow->currentParagraph() : nullptr) {
        tabsPanel_->updateFromParagraph(paragraph);
        return;
    }
    // No text edited: no stop of the style may stay behind.
    const StyleParagraph plain;
    // An empty default paragraph style, built on the stack, clears every stop.
    tabsPanel_->updateFromParagraphStyle(&plain);
}

// ---- Loading a style.

void PanelStylesEditor::_loadStyleInfo()
{
    StyleInfo* sheet = styleSheet();
    std::vector<std::string> names;
    if (const StyleList* list = sheet ? sheet->stylesForType(StyleInfo::ParagraphStyleType) : nullptr) {
        names.reserve(list->size());
        for (const auto& entry : *list)
            names.push_back(entry->styleName().value_or(std::string()));
    }
    // Both popups get the same names, in sheet order, with an empty title for a nameless style.
    // With no sheet, both are emptied.
    for (kit::PopUpButton* popup : {basedOnStylePopupButton_, styleAfterPopupButton_}) {
        if (!popup)
            continue;
        popup->removeAllItems();
        popup->addItemsWithTitles(names);
    }
}

void PanelStylesEditor::showLength(kit::Control* field, float points)
{
    // For example, 36 points with 72 points a unit shows 0.5. A non-finite result shows 0.
    const float value = shown(points / pointsPerUnit());
    if (field->floatValue() != value || field->stringValue().empty())
        field->setFloatValue(value);
}

void PanelStylesEditor::showLeading(float stored)
{
    // A stored value above MaxFixedLeading stands for automatic leading: the box is ticked and the
    // field shows autoLeadText's wording.
    if (std::isfinite(stored) && stored > MaxFixedLeading) {
        setIfDiffers(autoLeading_, 1);
        setIfDiffers(leading_, autoLeadText(stored));
    } else {
        setIfDiffers(autoLeading_, 0);
        const float value = shown(stored);
        // An auto-lead string left in the field must be replaced even if it reads as the same
        // number.
        if (leading_->floatValue() != value || leading_->stringValue().empty() ||
            isAutoLeadString(leading_->stringValue()))
            leading_->setFloatValue(value);
    }
}

void PanelStylesEditor::inspectStyle(StyleParagraph* style)
{
    if (!style || !style->isNamedStyle() || !liveStyle(style))
        return;
    // Window flushing is held off until the end, so the whole style appears in one redraw.
    disableFlushWindow();
    // Brings the unit labels, length scaling and ruler width in line with the document before any
    // lengths are shown.
    updatePanel(this);
    currentStyle_ = style;
    const std::string name = style->styleName().value_or(std::string());
    nameField_->setStringValue(name);
    // The incoming name is what a cancelled run restores.
    incomingNameField_->setStringValue(name);
    latestNameField_->setStringValue(name);
    const int flags = style->definedFlags();
    auto bit = [flags](int b) { return (flags & (1 << b)) != 0; };
    // The popups must be refilled before their titles can be selected below.
    _loadStyleInfo();

    // When the based-on or next style is null or no longer listed, the popup shows the style
    // itself.
    const StyleParagraph* basedOn = liveStyle(style->basedOnStyle());
    if (basedOnStylePopupButton_)
        basedOnStylePopupButton_->selectItemWithTitle((basedOn ? basedOn : style)->styleName().value_or(name));
    tick(BasedOnStyleBit, bit(BasedOnStyleBit));
    const StyleParagraph* next = liveStyle(style->nextParagraphStyle());
    if (styleAfterPopupButton_)
        styleAfterPopupButton_->selectItemWithTitle((next ? next : style)->styleName().value_or(name));
    tick(NextStyleBit, bit(NextStyleBit));

    if (alignment_ && alignment_->selectedTag() != style->alignment())
        alignment_->selectCellWithTag(style->alignment());
    tick(AlignmentBit, bit(AlignmentBit));
    loadFont(style->font());
    tick(FontBit, bit(FontBit));
    // These four checkboxes share the single ParaFlagsBit box.
    setIfDiffers(ligatures_, style->ligatures() ? 1 : 0);
    setIfDiffers(hungPunctuation_, style->hungPunctuation() ? 1 : 0);
    setIfDiffers(hyphenate_, style->hyphenate() ? 1 : 0);
    setIfDiffers(autoKern_, style->autoKern() ? 1 : 0);
    tick(ParaFlagsBit, bit(ParaFlagsBit));
    // The checkbox is on only for ColumnStartTop; any other column start shows off.
    setIfDiffers(startColumnTop_, style->columnStart() == ColumnStartTop ? 1 : 0);
    tick(ColumnStartBit, bit(ColumnStartBit));
    setIfDiffers(autonumberLevel_, int(style->autonumberLevel()));
    tick(AutonumberLevelBit, bit(AutonumberLevelBit));

    // Must follow loadFont, because the word space is shown relative to the width of a space in
    // panelFont_.
    displayWordSpace(style->wordSpace());
    tick(WordSpaceBit, bit(WordSpaceBit));
    if (const float tracking = shown(style->tracking()); tracking_->floatValue() != tracking)
        tracking_->setFloatValue(tracking);
    tick(TrackingBit, bit(TrackingBit));
    // The absolute leading is passed, so showLeading can tell the automatic case by its size.
    showLeading(style->absoluteLeading());
    tick(LeadingBit, bit(LeadingBit));
    if (const float spacing = shown(style->lineSpacing()); lineSpacing_->floatValue() != spacing)
        lineSpacing_->setFloatValue(spacing);
    tick(LineSpacingBit, bit(LineSpacingBit));
    if (widowControl_ && widowControl_->selectedTag() != style->widowControl())
        widowControl_->selectCellWithTag(style->widowControl());
    tick(WidowControlBit, bit(WidowControlBit));

    showLength(indentLeft_, style->indentLeft());
    showLength(indentRight_, style->indentRight());
    showLength(indentDeltaFirst_, style->indentDeltaFirst());
    tick(IndentBit, bit(IndentBit));
    showLength(spaceBefore_, style->spaceBefore());
    showLength(spaceAfter_, style->spaceAfter());
    showLength(spaceBetween_, style->spaceBetween());
    tick(SpaceBeforeBit, bit(SpaceBeforeBit));
    tick(SpaceAfterBit, bit(SpaceAfterBit));
    tick(SpaceBetweenBit, bit(SpaceBetweenBit));

    // A style without a colour leaves the well showing its previous colour.
    if (textColor_ && style->color() && !sameColor(textColor_->color(), style->color()))
        textColor_->setColor(style->color());
    tick(ColorBit, bit(ColorBit));

    const StyleBullet* bullet = style->bullet();
    if (bullet && !bullet->text.empty()) {
        // The bullet text is stored in the NeXTSTEP encoding and shown as UTF-8. Its font and
        // colour are applied only when set.
        setIfDiffers(bulletText_, kit::toUTF8(kit::Encoding::NeXTSTEP, bullet->text));
        if (bullet->font)
            bulletText_->setFont(bullet->font);
        if (bullet->color)
            bulletText_->setTextColor(bullet->color);
        bulletX_->setFloatValue(shown(bullet->offset.x));
        bulletY_->setFloatValue(shown(bullet->offset.y));
    } else {
        // No bullet, or one with empty text, blanks all three fields. The formatters allow the
        // blank offsets.
        setIfDiffers(bulletText_, std::string());
        setIfDiffers(bulletX_, std::string());
        setIfDiffers(bulletY_, std::string());
    }
    tick(BulletBit, bit(BulletBit));

    // The ruler and stops show the style's own tabs until the run ends.
    if (tabsPanel_)
        tabsPanel_->updateFromParagraphStyle(style);
    tick(RulerBit, bit(RulerBit));
    enableFlushWindow();
}

// ---- Fonts and word space.

void PanelStylesEditor::loadFont(kit::Font* font)
{
    // With no font, the field goes blank, the colour well falls back to black and the condense
    // factor to 1.
    if (!font) {
        fontField_->setStringValue("");
        if (textColor_ && !sameColor(textColor_->color(), black()))
            textColor_->setColor(black());
        panelFontCondense_ = 1.0f;
    } else if (font != panelFont_ || fontField_->stringValue().empty()) {
        char text[512];
        std::snprintf(text, sizeof text, "%3.1f pt %s", double(shown(font->pointSize())), font->fontName().c_str());
        fontField_->setStringValue(text);
    }
    // Recorded even when null, so displayWordSpace and retrieveWordSpace measure against the font
    // shown.
    panelFont_ = font;
}

void PanelStylesEditor::displayWordSpace(float points)
{
    // The field holds the space added to a plain space. For example, a stored 3.5 with a 3-point
    // space shows "0.500"; without a font the space counts as 0.
    const float space = panelFont_ ? panelFont_->widthOfString(" ") : 0.0f;
    wordSpace_->setStringValue(formatNumber("%5.3f", shown(points - space)));
}

float PanelStylesEditor::retrieveWordSpace() const
{
    const float space = panelFont_ ? panelFont_->widthOfString(" ") : 0.0f;
    // The inverse of displayWordSpace: the typed value plus the space width gives the stored word
    // space.
    return wordSpace_->floatValue() + space;
}

// ---- Units.

void PanelStylesEditor::updatePanel(kit::Object* sender)
{
    (void)sender;
    UnitsInfo* units = unitsInfo();
    if (!units || !myUnitsInfo_)
        return;
    // The work runs only when the document's units differ from those the labels and fields were
    // last written in.
    if (units->units() != currentUnits_) {
        const std::string caption = UnitsAbbreviationText(units->units(), servicesOf(host_));
        // Walks children before the view itself, setting every control tagged UNITS_LABEL_TAG to
        // the new abbreviation.
        auto relabel = [&](auto& self, kit::View* view) -> void {
            for (const auto& sub : view->subviews())
                self(self, sub.get());
            if (auto* label = dynamic_cast<kit::Control*>(view); label && label->tag() == UNITS_LABEL_TAG)
                label->setStringValue(caption);
        };
        if (kit::View* content = contentView())
            relabel(relabel, content);
        float mine = 1.0f, theirs = 1.0f;
        myUnitsInfo_->convertFloatValueFromUnits(1.0f, &mine);
        units->convertFloatValueFromUnits(1.0f, &theirs);
        // The ratio of points per old unit to points per new unit rescales the six length fields.
        // For example, from points (1) to a unit of 72 points, 36 becomes 0.5. Fields that do not
        // parse are left alone.
        const float factor = theirs > 0.0f && std::isfinite(mine / theirs) ? mine / theirs : 1.0f;
        for (kit::Control* field :
             {indentLeft_, indentRight_, indentDeltaFirst_, spaceBefore_, spaceAfter_, spaceBetween_})
            if (const std::optional<float> value = parseFieldNumber(field->stringValue()))
                field->setFloatValue(*value * factor);
        currentUnits_ = units->units();
        // The field values are now in the new units, so the stored units follow them.
        myUnitsInfo_->setUnits(currentUnits_);
    }
    // The ruler tracks the page width. A resize also asks its holder to redraw.
    if (LayoutDocument* doc = mainDocument(); doc && ruler_) {
        const float width = doc->pageList().pageSize().width;
        if (std::isfinite(width) && width > 0.0f && ruler_->frame().size.width != width) {
            ruler_->setFrameSize({width, ruler_->frame().size.height});
            viewFrameChanged(ruler_);
        }
    }
}

void PanelStylesEditor::viewFrameChanged(kit::Object* sender)
{
    (void)sender;
    // Redraws the ruler's superview. Without a ruler or a superview, nothing happens.
    if (kit::View* holder = ruler_ ? ruler_->superview() : nullptr)
        holder->setNeedsDisplay(true);
}
