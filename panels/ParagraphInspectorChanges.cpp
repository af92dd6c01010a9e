// The paragraph inspector's changes: each control's value written into the
// styles of the edited paragraphs, the steppers and the menu commands.

#include "panels/ParagraphInspector.h"

#include "app/PanelHost.h"
#include "appkit/CellMatrix.h"
#include "appkit/ColorWell.h"
#include "appkit/MenuItem.h"
#include "appkit/PopUpButton.h"
#include "appkit/TextField.h"
#include "appkit/Window.h"
#include "core/Alert.h"
#include "core/Encoding.h"
#include "document/LayoutDocument.h"
#include "foundation/FontAccessoryValues.h"
#include "foundation/Preferences.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraph.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"
#include "items/TextItem.h"
#include "panels/AutoLead.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextPrefetch.h"
#include "text/TextSelection.h"

#include <algorithm>
#include <cmath>
#include "view/PageItemCommands.h"

namespace {

// The class-wide switch that makes every setter define its attribute in
// the paragraph's own style: on for one write, then as it was, also when
// the write throws.
class ForcedDefinitions {
public:
    // The switch's prior value is kept here so the destructor can put it back, even if it was
    // already on when an outer write set it.
    ForcedDefinitions() : was_(StyleParagraph::forceParagraphStyleDefinitions())
    {
        StyleParagraph::setForceParagraphStyleDefinitions(true);
    }
    ~ForcedDefinitions() { StyleParagraph::setForceParagraphStyleDefinitions(was_); }
    // Copying is deleted so that only one object restores the saved value.
    ForcedDefinitions(const ForcedDefinitions&) = delete;
    ForcedDefinitions& operator=(const ForcedDefinitions&) = delete;

private:
    bool was_;
};

// Tracking beyond this is no setting a user means, and overflows layout.
constexpr float kMaxTracking = 10000.0f;
// The longest bullet text.
constexpr std::size_t kMaxBullet = 255;

// The tag and title of a menu item, or of the scratch item a page view
// sends in its place.
bool menuChoice(kit::Object* sender, int* tag, std::string* title)
{
    // A page view's command sender is tried before a real menu item. Each gives the same tag and
    // title pair, and any other sender returns false, which makes every caller beep.
    if (auto* command = dynamic_cast<CommandSender*>(sender)) {
        *tag = command->tag();
        *title = command->title();
        return true;
    }
    if (auto* item = dynamic_cast<kit::MenuItem*>(sender)) {
        *tag = item->tag();
        *title = item->title();
        return true;
    }
    return false;
}

// Gets the step size for one kind of stepper from the host's preferences, or 1 when there are
// none. A non-finite preference becomes 0, so a step changes nothing instead of spreading NaN into
// a field.
float increment(PanelHost* host, int type)
{
    const Preferences* prefs = preferencesOf(host);
    const float value = prefs ? prefs->flagsIncrement(type) : 1.0f;
    return std::isfinite(value) ? value : 0.0f;
}

} // namespace

// ---- Reading the fields.

float ParagraphInspector::largestLength() const
{
    LayoutDocument* doc = document();
    // Without a document the page is taken as 612 by 792, so the limit is 792.
    const kit::Size size = doc ? doc->pageList().pageSize() : kit::Size{612, 792};
    const float side = std::max(size.width, size.height);
    // A zero, negative or non-finite page side would reject every value, so 10000 is used in its
    // place.
    return std::isfinite(side) && side > 0.0f ? side : 10000.0f;
}

bool ParagraphInspector::readLength(kit::Control* field, float* points) const
{
    // The field holds current units. For example, with 72 points per unit, "2" reads as 144
    // points. On any failure *points is left untouched.
    const std::optional<float> value = parseFieldNumber(field->stringValue());
    if (!value)
        return false;
    const float p = *value * pointsPerUnit();
    if (!std::isfinite(p) || std::fabs(p) > largestLength())
        return false;
    *points = p;
    return true;
}

bool ParagraphInspector::readSpace(kit::Control* field, SpaceValue* value) const
{
    std::string text = field->stringValue();
    const std::size_t start = text.find_first_not_of(" \t");
    // The first non-blank character decides the form. Blank text gives '\0' and goes the plain way
    // through readLength.
    const char sign = start == std::string::npos ? '\0' : text[start];
    if (sign == '<' || sign == '>') {
        value->relative = sign == '<' ? -1 : 1;
        const std::string rest = text.substr(start + 1);
        if (rest.find_first_not_of(" \t") == std::string::npos) {
            // With 0 points, applySpace adds nothing, so each paragraph's own value comes back
            // unchanged.
            value->points = 0; // "<" alone: every paragraph keeps its own
            return true;
        }
        const std::optional<float> number = parseFieldNumber(rest);
        // The number after the sign is checked against the page's larger side, as a plain length
        // is.
        if (!number || !std::isfinite(*number) || std::fabs(*number) > largestLength())
            return false;
        value->points = *number;
        return true;
    }
    value->relative = 0;
    return readLength(field, &value->points);
}

float ParagraphInspector::applySpace(const SpaceValue& value, float current) const
{
    // A plain value replaces the current one whatever it was.
    if (value.relative == 0)
        return value.points;
    const float base = std::isfinite(current) ? current : 0.0f;
    // For example, current 12 with "<3" gives 12 + (-1 × 3) = 9. With ">3" it gives 15.
    const float result = base + float(value.relative) * value.points;
    // Relative spaces may go below 0 but stay within the page.
    return std::clamp(result, -largestLength(), largestLength());
}

void ParagraphInspector::refuse()
{
    kit::beep();
    TextFlow* flow = editedFlow();
    TextParagraph* paragraph = flow ? flow->currentParagraph() : nullptr;
    // With no paragraph at the caret, only the beep happens and the fields keep the refused text.
    if (!paragraph)
        return;
    // Every control shows the paragraph again, also one whose refused text
    // reads as the value it had.
    forceWrite_ = true;
    updateFromParagraph(paragraph);
    forceWrite_ = false;
}

TextFlow* ParagraphInspector::editedFlow() const
{
    PageView* view = pageView();
    LayoutDocument* doc = document();
    // A flow is returned only while the page view is editing text in an existing document. Callers
    // can therefore rely on document() being non-null whenever this returns a flow.
    if (!view || !view->isEditing() || !doc)
        return nullptr;
    return doc->selection().activeTextFlow();
}

// ---- The write path.

bool ParagraphInspector::_changeParagraphAttribute(StyleOperation operation, bool recomputeWords)
{
    PageView* view = pageView();
    LayoutDocument* doc = document();
    TextFlow* flow = editedFlow();
    // An empty flow is refused too, because the clamping below needs at least one paragraph.
    if (!flow || flow->paragraphCount() == 0)
        return false;
    TextItem* item = doc->selection().activeTextItem();
    int first = 0, last = 0;
    TextSelection* selection = flow->textSelection();
    // A text selection covers every paragraph from its start to its end. Without one, only the
    // caret's paragraph is changed.
    if (selection) {
        first = selection->start().paragraph;
        last = selection->end().paragraph;
    } else {
        first = last = flow->indexOfParagraph(flow->currentParagraph());
    }
    // Indexes are kept inside the flow. For example, with 5 paragraphs a selection ending in
    // paragraph 9 stops at 4. The last index is never below the first, so a reversed range changes
    // one paragraph.
    first = std::clamp(first, 0, flow->paragraphCount() - 1);
    last = std::clamp(last, first, flow->paragraphCount() - 1);
    DocumentParagraphs::ParagraphChange change;
    // The member operation is bound to this inspector, so the document can call it once per
    // paragraph style without knowing the inspector.
    change.apply = [this, operation](StyleParagraph* style) { (this->*operation)(style); };
    change.recomputeWords = recomputeWords;
    // Only a widow control change asks to keep lines together, and only a level change asks for
    // renumbering.
    change.keepTogether = operation == &ParagraphInspector::_changeWidowControl;
    change.renumber = operation == &ParagraphInspector::_changeAutonumberLevel;
    {
        // Forced definitions cover just the paragraph change. They are back as they were before
        // the font panel is updated.
        ForcedDefinitions forced;
        (void)doc->paragraphs().changeParagraphs(*flow, first, last, change, view);
    }
    flow->updateFontPanel(item);
    // With only a caret, relayout may move the caret into another linked item. Focus then follows
    // it, so later edits go to the item that holds the caret.
    if (!selection) {
        textPoint caret{};
        flow->getCurrentTextPoint(&caret);
        TextItem* holder = textItemOf(flow->item(caret));
        if (holder && holder != item)
            flow->refocusOnItem(holder, view);
    }
    // The document is marked edited even if the operation set an attribute to the value it already
    // had.
    doc->setEdited(true);
    // The fields show what the paragraphs now hold (a relative space goes).
    if (TextParagraph* current = flow->currentParagraph())
        updateFromParagraph(current);
    return true;
}

void ParagraphInspector::_changeAlignment(StyleParagraph* style) { style->setAlignment(alignment_->selectedTag()); }
void ParagraphInspector::_changeAutoKern(StyleParagraph* style) { style->setAutoKern(autoKern_->intValue() != 0); }
void ParagraphInspector::_changeAutonumberLevel(StyleParagraph* style) { style->setAutonumberLevel(pendingLevel_); }

void ParagraphInspector::_changeBullet(StyleParagraph* style)
{
    // An empty bullet text removes the bullet. Otherwise the bullet takes the field's own font and
    // text colour.
    if (pendingBullet_.empty())
        style->removeBullet();
    else
        style->updateBullet(pendingBullet_, bulletText_->font(), 18.0f, 0.0f, bulletText_->textColor());
}

void ParagraphInspector::_changeBulletPosition(StyleParagraph* style) { style->moveBulletBy(bulletMoveX_, bulletMoveY_); }

void ParagraphInspector::_changeColor(StyleParagraph* style)
{
    // When the well has no colour, the paragraph keeps its colour.
    if (textColor_ && textColor_->color())
        style->setColor(textColor_->color());
}

void ParagraphInspector::_changeColumnStart(StyleParagraph* style)
{
    // A checked box writes 3 and an unchecked one 0.
    style->setColumnStart(startColumnTop_->intValue() != 0 ? 3 : 0);
}

void ParagraphInspector::_changeFont(StyleParagraph* style)
{
    // The font manager converts each paragraph's own font, so mixed fonts keep their families and
    // only get the panel's change. A null conversion leaves the font as it was.
    if (kit::Font* font = kit::FontManager::sharedFontManager().convertFont(style->font()))
        style->setFont(font);
}

void ParagraphInspector::_changeHangPunct(StyleParagraph* style)
{
    style->setHungPunctuation(hungPunctuation_->intValue() != 0 ? 1 : 0);
}

void ParagraphInspector::_changeHyphenate(StyleParagraph* style) { style->setHyphenate(hyphenate_->intValue() != 0); }

void ParagraphInspector::_changeIndents(StyleParagraph* style)
{
    style->setIndents(pendingIndents_[0], pendingIndents_[1], pendingIndents_[2]);
}

void ParagraphInspector::_changeLigatures(StyleParagraph* style) { style->setLigatures(ligatures_->intValue() != 0); }

void ParagraphInspector::_changeLineSpacing(StyleParagraph* style)
{
    style->setLeading(pendingLeading_);
    style->setLineSpacing(pendingLineSpacing_);
}

void ParagraphInspector::_changeParagraphSpacing(StyleParagraph* style)
{
    // Each space is resolved against this paragraph's own value, so a relative entry shifts every
    // paragraph from where it stood.
    style->setSpaceBefore(applySpace(pendingSpaces_[0], style->spaceBefore()));
    style->setSpaceAfter(applySpace(pendingSpaces_[1], style->spaceAfter()));
    style->setSpaceBetween(applySpace(pendingSpaces_[2], style->spaceBetween()));
}

void ParagraphInspector::_changeStyleAfter(StyleParagraph* style) { style->setNextParagraphStyle(currentStyleAfter()); }
void ParagraphInspector::_changeTracking(StyleParagraph* style) { style->setTracking(pendingTracking_); }

void ParagraphInspector::_changeWidowControl(StyleParagraph* style)
{
    style->setWidowControl(static_cast<short>(widowControl_->selectedTag()));
}

void ParagraphInspector::_changeWordSpacing(StyleParagraph* style) { style->setWordSpace(pendingWordSpace_); }

// ---- The actions.

void ParagraphInspector::changeAlignment(kit::Object* sender)
{
    (void)sender;
    // Only tags 0 through 3 are written. A missing matrix reads as -1 and is refused.
    const int tag = alignment_ ? alignment_->selectedTag() : -1;
    if (tag < 0 || tag > 3) {
        refuse();
        return;
    }
    _changeParagraphAttribute(&ParagraphInspector::_changeAlignment, false);
}

void ParagraphInspector::changeAutoKern(kit::Object* sender)
{
    (void)sender;
    _changeParagraphAttribute(&ParagraphInspector::_changeAutoKern, true);
}

void ParagraphInspector::changeAutonumberLevel(kit::Object* sender)
{
    (void)sender;
    const std::optional<float> value = parseFieldNumber(autonumberLevel_->stringValue());
    if (!value) {
        refuse();
        return;
    }
    LayoutDocument* doc = document();
    // Without a document no level above 0 is allowed.
    const int levels = doc ? std::max(doc->settings().paragraphNumberingCount(), 0) : 0;
    // A level below 0 or past the document's numbering levels has no meaning.
    const int level = int(std::clamp(double(*value), 0.0, double(std::min(levels, 0x7FFF))));
    // The field is rewritten only when it does not already read as the clamped level, so a typed
    // "2" stays as typed.
    if (autonumberLevel_->intValue() != level || autonumberLevel_->stringValue() != std::to_string(level))
        autonumberLevel_->setIntValue(level);
    pendingLevel_ = static_cast<short>(level);
    _changeParagraphAttribute(&ParagraphInspector::_changeAutonumberLevel, true);
}

void ParagraphInspector::changeBullet(kit::Object* sender)
{
    (void)sender;
    const std::string typed = bulletText_->stringValue();
    // The typed UTF-8 text is converted to the NeXTSTEP encoding. Text that cannot be converted
    // gives no value and is refused.
    const std::optional<std::string> bytes = kit::fromUTF8(kit::Encoding::NeXTSTEP, typed);
    // The limit counts the converted bytes, not the typed characters.
    bool sound = bytes.has_value() && bytes->size() <= kMaxBullet;
    if (sound)
        for (unsigned char c : *bytes)
            if (c < 0x20 || c == 0x7F)
                sound = false;
    if (!sound) {
        refuse();
        return;
    }
    pendingBullet_ = *bytes;
    _changeParagraphAttribute(&ParagraphInspector::_changeBullet, false);
}

void ParagraphInspector::bulletZero(kit::Object* sender) { changeBullet(sender); }

void ParagraphInspector::bulletLeft(kit::Object* sender)
{
    (void)sender;
    // Left is a negative x move. Up, below, is a negative y move. Each press moves by one bullet
    // increment from the preferences.
    bulletMoveX_ = -increment(panelHost(), IncrementBullet);
    bulletMoveY_ = 0;
    _changeParagraphAttribute(&ParagraphInspector::_changeBulletPosition, false);
}

void ParagraphInspector::bulletRight(kit::Object* sender)
{
    (void)sender;
    bulletMoveX_ = increment(panelHost(), IncrementBullet);
    bulletMoveY_ = 0;
    _changeParagraphAttribute(&ParagraphInspector::_changeBulletPosition, false);
}

void ParagraphInspector::bulletUp(kit::Object* sender)
{
    (void)sender;
    bulletMoveX_ = 0;
    bulletMoveY_ = -increment(panelHost(), IncrementBullet);
    _changeParagraphAttribute(&ParagraphInspector::_changeBulletPosition, false);
}

void ParagraphInspector::bulletDown(kit::Object* sender)
{
    (void)sender;
    bulletMoveX_ = 0;
    bulletMoveY_ = increment(panelHost(), IncrementBullet);
    _changeParagraphAttribute(&ParagraphInspector::_changeBulletPosition, false);
}

void ParagraphInspector::changeColor(kit::Object* sender)
{
    (void)sender;
    _changeParagraphAttribute(&ParagraphInspector::_changeColor, true);
}

void ParagraphInspector::changeColumnStart(kit::Object* sender)
{
    (void)sender;
    _changeParagraphAttribute(&ParagraphInspector::_changeColumnStart, false);
}

void ParagraphInspector::changeFont(kit::Object* sender)
{
    (void)sender;
    // While the font panel serves the bullet, the bullet takes the font at
    // the end of its editing.
    if (fontDelegate_ == fontField_)
        _changeParagraphAttribute(&ParagraphInspector::_changeFont, true);
}

void ParagraphInspector::changeHangPunct(kit::Object* sender)
{
    (void)sender;
    _changeParagraphAttribute(&ParagraphInspector::_changeHangPunct, false);
}

void ParagraphInspector::changeHyphenate(kit::Object* sender)
{
    (void)sender;
    _changeParagraphAttribute(&ParagraphInspector::_changeHyphenate, false);
}

void ParagraphInspector::changeIndents(kit::Object* sender)
{
    (void)sender;
    // Fields are read in order left, right, first line. A failure refuses at once, but pending
    // values read before it stay overwritten. Nothing is applied then, so this is harmless.
    kit::Control* fields[] = {indentLeft_, indentRight_, indentDeltaFirst_};
    for (int i = 0; i < 3; ++i)
        if (!readLength(fields[i], &pendingIndents_[i])) {
            refuse();
            return;
        }
    _changeParagraphAttribute(&ParagraphInspector::_changeIndents, false);
}

void ParagraphInspector::changeLigatures(kit::Object* sender)
{
    (void)sender;
    _changeParagraphAttribute(&ParagraphInspector::_changeLigatures, true);
}

void ParagraphInspector::changeLineSpacing(kit::Object* sender)
{
    (void)sender;
    const bool automatic = autoLeading_->intValue() != 0;
    const std::optional<float> number = parseFieldNumber(leading_->stringValue());
    const std::optional<float> spacing = parseFieldNumber(lineSpacing_->stringValue());
    // The spacing must be above 0. A NaN fails that test and is refused.
    if (!number || !spacing || !(*spacing > 0.0f)) {
        refuse();
        return;
    }
    // An automatic leading is stored as an offset from AutoLeadingBase, and a fixed one as typed.
    const float stored = automatic ? AutoLeadingBase + *number : *number;
    // Past these bounds a leading would silently change meaning.
    const bool sound = automatic ? std::isfinite(stored) && stored > MaxFixedLeading
                                 : *number >= 0.0f && *number <= MaxFixedLeading;
    if (!sound) {
        refuse();
        return;
    }
    pendingLeading_ = stored;
    pendingLineSpacing_ = *spacing;
    _changeParagraphAttribute(&ParagraphInspector::_changeLineSpacing, false);
}

void ParagraphInspector::changeParagraphSpacing(kit::Object* sender)
{
    (void)sender;
    kit::Control* fields[] = {spaceBefore_, spaceAfter_, spaceBetween_};
    for (int i = 0; i < 3; ++i)
        if (!readSpace(fields[i], &pendingSpaces_[i])) {
            refuse();
            return;
        }
    if (!_changeParagraphAttribute(&ParagraphInspector::_changeParagraphSpacing, false)) {
        // Nothing edited: a relative text must not stay to mislead.
        if (TextFlow* flow = editedFlow(); flow && flow->currentParagraph())
            updateFromParagraph(flow->currentParagraph());
    }
}

void ParagraphInspector::changeTracking(kit::Object* sender)
{
    (void)sender;
    const std::optional<float> value = parseFieldNumber(tracking_->stringValue());
    // Tracking is taken as the field reads, with no unit conversion, and limited to kMaxTracking
    // either way.
    if (!value || std::fabs(*value) > kMaxTracking) {
        refuse();
        return;
    }
    pendingTracking_ = *value;
    _changeParagraphAttribute(&ParagraphInspector::_changeTracking, true);
}

void ParagraphInspector::changeWidowControl(kit::Object* sender)
{
    (void)sender;
    const int tag = widowControl_ ? widowControl_->selectedTag() : 99;
    if (tag < -2 || tag > 1) {
        refuse();
        return;
    }
    _changeParagraphAttribute(&ParagraphInspector::_changeWidowControl, false);
}

void ParagraphInspector::changeWordSpacing(kit::Object* sender)
{
    (void)sender;
    const std::optional<float> value = parseFieldNumber(wordSpace_->stringValue());
    // The parse only checks that the text is a number within the page. The value written comes
    // from retrieveWordSpace.
    if (!value || std::fabs(*value) > largestLength()) {
        refuse();
        return;
    }
    pendingWordSpace_ = retrieveWordSpace();
    _changeParagraphAttribute(&ParagraphInspector::_changeWordSpacing, false);
}

void ParagraphInspector::setStyleAfter(kit::Object* sender)
{
    (void)sender;
    // A style to follow is set only while a named style is shown.
    if (!currentNamedStyle() || !styleAfterPopupButton_)
        return;
    const int index = styleAfterPopupButton_->indexOfSelectedItem();
    StyleParagraph* chosen = nullptr;
    // Index 0 means no following style, so chosen stays null. A title whose style is gone also
    // gives null through liveStyle.
    if (index > 0)
        if (StyleInfo* sheet = styleSheet())
            chosen = liveStyle(dynamic_cast<StyleParagraph*>(
                sheet->styleWithName(styleAfterPopupButton_->titleOfSelectedItem(), sheet->stylesForType(0))));
    currentStyleAfter_ = chosen;
    _changeParagraphAttribute(&ParagraphInspector::_changeStyleAfter, false);
}

void ParagraphInspector::setStyle(kit::Object* sender)
{
    (void)sender;
    if (!stylePopupButton_)
        return;
    const int index = stylePopupButton_->indexOfSelectedItem();
    PageView* view = pageView();
    // A named style is stored first, because applyStyle reads it back from this inspector as its
    // style source. The early return leaves marking the document edited to applyStyle.
    if (index > 0) {
        StyleInfo* sheet = styleSheet();
        currentNamedStyle_ = sheet ? dynamic_cast<StyleParagraph*>(sheet->styleWithName(
                                         stylePopupButton_->titleOfSelectedItem(), sheet->stylesForType(0)))
                                   : nullptr;
        if (view)
            view->itemCommands().applyStyle(this);
        return;
    }
    LayoutDocument* doc = document();
    if (view && doc) {
        std::vector<Item*> items;
        // The first pop-up entry makes every selected text item's paragraphs keep their look with
        // no named style.
        for (Item* item : doc->selection().selected())
            if (dynamic_cast<TextItem*>(item))
                items.push_back(item);
        const TextFlow* previous = nullptr;
        for (Item* item : items) {
            TextFlow* flow = static_cast<TextItem*>(item)->flow();
            // A flow seen in the item just before is skipped, so a flow threaded through
            // consecutive selected items is localized once.
            if (!flow || flow == previous)
                continue;
            previous = flow;
            if (TextSelection* selection = flow->textSelection()) {
                // The selection's range is clamped to the flow's paragraphs before indexing.
                const int last = std::min(selection->end().paragraph, flow->paragraphCount() - 1);
                for (int i = std::max(selection->start().paragraph, 0); i <= last; ++i)
                    flow->paragraphAtIndex(i)->localizeNamedParaStyle();
            } else if (TextParagraph* paragraph = flow->currentParagraph()) {
                paragraph->localizeNamedParaStyle();
            }
        }
        // The changed items are redrawn and announced, so other panels showing them update.
        doc->display().invalidate(view, items);
        std::vector<kit::Object*> objects(items.begin(), items.end());
        doc->display().notifyUpdate(view, &objects);
    }
    if (doc)
        doc->setEdited(true);
}

void ParagraphInspector::setAutoleading(kit::Object* sender)
{
    (void)sender;
    // Turning automatic off writes the panel font's natural height as a fixed leading. Turning it
    // on writes a zero offset. Either way, changeLineSpacing then applies and checks the result.
    if (autoLeading_->intValue() == 0) {
        if (panelFont_)
            leading_->setFloatValue(panelFont_->naturalHeight());
    } else {
        leading_->setFloatValue(0);
    }
    changeLineSpacing(this);
}

void ParagraphInspector::setAlignmentFromMenu(kit::Object* sender)
{
    int tag = 0;
    std::string title;
    // The tag must name a cell of the matrix. Otherwise nothing is selected and the menu beeps.
    if (!menuChoice(sender, &tag, &title) || !alignment_ || !alignment_->cellWithTag(tag)) {
        kit::beep();
        return;
    }
    alignment_->selectCellWithTag(tag);
    changeAlignment(alignment_);
}

void ParagraphInspector::setLeadingFromMenu(kit::Object* sender)
{
    int tag = 0;
    std::string title;
    if (!menuChoice(sender, &tag, &title)) {
        kit::beep();
        return;
    }
    // The menu acts on the paragraph at the caret, whatever the fields
    // were left showing.
    if (TextFlow* flow = editedFlow(); flow && flow->currentParagraph())
        updateFromParagraph(flow->currentParagraph());
    // Tags 71 and 72 step the leading up and down. Tags 73 to 75 set an automatic offset of -2, +0
    // or +2. Any other item's title is read as a fixed leading.
    switch (tag) {
    case 71:
        step(0, +1, sender);
        return;
    case 72:
        step(0, -1, sender);
        return;
    case 73:
    case 74:
    case 75:
        autoLeading_->setIntValue(1);
        leading_->setStringValue(tag == 73 ? "-2.0" : tag == 74 ? "+0.0" : "+2.0");
        break;
    default: {
        const std::optional<float> value = parseFieldNumber(title);
        // A title that is no number, or lies outside the fixed range, is refused before any field
        // changes.
        if (!value || *value < 0.0f || *value > MaxFixedLeading) {
            kit::beep();
            return;
        }
        autoLeading_->setIntValue(0);
        leading_->setFloatValue(*value);
        break;
    }
    }
    changeLineSpacing(sender);
}

// ---- Field helpers and steppers.

bool ParagraphInspector::changeLeadingBy(float delta)
{
    const std::string text = leading_->stringValue();
    std::optional<float> offset;
    // An automatic string gives its offset. For example, "+2.00" stepped by 1 becomes "+3.00", and
    // -1.5 stepped by 1 becomes "-0.50".
    if (isAutoLeadString(text, &offset)) {
        const float moved = offset ? *offset + delta : NAN;
        // A step is refused when the offset is unreadable or not finite, or when it would bring
        // the stored value down into the fixed range.
        if (!offset || !std::isfinite(moved) || AutoLeadingBase + moved <= MaxFixedLeading) {
            kit::beep();
            return false;
        }
        leading_->setStringValue(formatNumber(moved >= 0.0f ? "+%3.2f" : "%3.2f", moved));
        return true;
    }
    const std::optional<float> fixed = parseFieldNumber(text);
    const float moved = fixed ? *fixed + delta : NAN;
    // A fixed leading must stay within 0 to MaxFixedLeading after the step. NaN fails this test.
    if (!fixed || !(moved >= 0.0f && moved <= MaxFixedLeading)) {
        kit::beep();
        return false;
    }
    leading_->setStringValue(formatNumber("%3.2f", moved));
    return true;
}

bool ParagraphInspector::changeTrackingBy(float delta)
{
    const std::optional<float> value = parseFieldNumber(tracking_->stringValue());
    if (!value || std::fabs(*value + delta) > kMaxTracking) {
        kit::beep();
        return false;
    }
    // Only the field changes here. The caller applies it.
    tracking_->setFloatValue(*value + delta);
    return true;
}

bool ParagraphInspector::changeWordSpaceBy(float delta)
{
    const std::optional<float> value = parseFieldNumber(wordSpace_->stringValue());
    if (!value || std::fabs(*value + delta) > largestLength()) {
        kit::beep();
        return false;
    }
    // The step is added to the converted word space and shown through displayWordSpace, so the
    // field keeps its own display form.
    displayWordSpace(retrieveWordSpace() + delta);
    return true;
}

bool ParagraphInspector::changeIndentsBy(float left, float right, float first)
{
    // Deltas come in points and are divided by the factor into field units. For example, with a
    // factor of 72, 18 points adds 0.25, so "1.00" becomes "1.25".
    const float factor = pointsPerUnit();
    kit::Control* fields[] = {indentLeft_, indentRight_, indentDeltaFirst_};
    const float deltas[] = {left, right, first};
    std::string texts[3];
    for (int i = 0; i < 3; ++i) {
        texts[i] = fields[i]->stringValue();
        // A field with a zero delta keeps its text exactly, even text that is not a number.
        if (deltas[i] == 0.0f)
            continue;
        const std::optional<float> value = parseFieldNumber(texts[i]);
        const float moved = value ? *value + deltas[i] / factor : NAN;
        if (!value || !std::isfinite(moved) || std::fabs(moved * factor) > largestLength()) {
            kit::beep();
            return false;
        }
        texts[i] = formatNumber("%3.2f", moved);
    }
    // The fields are written only after every changed one has passed, so a refusal leaves all
    // three as they were.
    for (int i = 0; i < 3; ++i)
        fields[i]->setStringValue(texts[i]);
    changeIndents(this);
    return true;
}

bool ParagraphInspector::changeParagraphSpacingBy(float before, float after, float between)
{
    const float factor = pointsPerUnit();
    kit::Control* fields[] = {spaceBefore_, spaceAfter_, spaceBetween_};
    const float deltas[] = {before, after, between};
    std::string texts[3];
    for (int i = 0; i < 3; ++i) {
        texts[i] = fields[i]->stringValue();
        if (deltas[i] == 0.0f)
            continue;
        const std::optional<float> value = parseFieldNumber(texts[i]);
        if (!value) {
            kit::beep();
            return false;
        }
        // Unlike indents, a space that would step out of range is clamped, from 0 to the page side
        // in field units, instead of refused.
        const float moved = std::clamp(*value + deltas[i] / factor, 0.0f, largestLength() / factor);
        texts[i] = formatNumber("%3.2f", moved);
    }
    for (int i = 0; i < 3; ++i)
        fields[i]->setStringValue(texts[i]);
    changeParagraphSpacing(this);
    return true;
}

void ParagraphInspector::step(int which, int sign, kit::Object* sender)
{
    (void)sender;
    const float s = float(sign);
    switch (which) {
    case 0:
        // The leading is applied only when the field accepted the step.
        if (changeLeadingBy(s * increment(panelHost(), IncrementLeading)))
            changeLineSpacing(this);
        break;
    case 1: {
        // Tracking and word space step by the same amount. If either step is refused, the word
        // space field gets its old text back.
        const float d = s * increment(panelHost(), IncrementSpacing);
        const std::string before = wordSpace_->stringValue();
        if (changeTrackingBy(d) && changeWordSpaceBy(d))
            changeTracking(this);
        else
            wordSpace_->setStringValue(before);
        break;
    }
    case 2:
        if (changeWordSpaceBy(s * increment(panelHost(), IncrementSpacing)))
            changeWordSpacing(this);
        break;
    case 3:
        changeIndentsBy(s * increment(panelHost(), IncrementIndents), 0, 0);
        break;
    case 4:
        // Increasing the right indent moves the right edge in.
        changeIndentsBy(0, -s * increment(panelHost(), IncrementIndents), 0);
        break;
    case 5:
        changeIndentsBy(0, 0, s * increment(panelHost(), IncrementIndents));
        break;
    case 6:
    case 7:
    case 8: {
        // Only the chosen field gets the mark and the number. The other two get a bare mark, which
        // readSpace takes as 0 points, so those paragraphs keep their spaces. For example, a plus
        // step of 2 on "after" writes ">", ">2.000000", ">".
        const char mark = sign > 0 ? '>' : '<';
        kit::Control* fields[] = {spaceBefore_, spaceAfter_, spaceBetween_};
        const float stepBy = increment(panelHost(), IncrementAboveBelow);
        for (int i = 0; i < 3; ++i)
            fields[i]->setStringValue(i == which - 6 ? mark + formatNumber("%f", stepBy) : std::string(1, mark));
        kit::Window* pane = inspectorView();
        // Window flushing is held off while the fields briefly show relative text, so the pane is
        // drawn once, after they show the new values again.
        if (pane)
            pane->disableFlushWindow();
        changeParagraphSpacing(this);
        if (pane) {
            pane->enableFlushWindow();
            pane->flushWindow();
        }
        break;
    }
    default:
        break;
    }
}

bool ParagraphInspector::controlTextShouldEndEditing(kit::Control* control)
{
    // Fields other than the bullet end their editing with no extra work.
    if (control != bulletText_)
        return true;
    PanelHost* host = panelHost();
    // The bullet takes the font accessory's colour only when that panel exists and has a colour.
    if (auto* values = dynamic_cast<FontAccessoryValues*>(host ? host->panel("fontAccessory", false) : nullptr))
        if (kit::ColorRef color = values->color())
            bulletText_->setTextColor(color);
    if (kit::FieldEditor* editor = bulletText_->currentEditor(); editor && editor->font())
        bulletText_->setFont(editor->font());
    changeBullet(this);
    // The bullet counts as applied, so it leaves the typed list.
    didApply(bulletText_);
    return true;
}

void ParagraphInspector::controlTextDidChange(kit::Control* control)
{
    if (!control)
        return;
    // Each field is recorded once, at the time it was first typed into.
    const bool known =
        std::any_of(typed_.begin(), typed_.end(), [control](const auto& ref) { return ref.get() == control; });
    if (!known)
        typed_.emplace_back(control);
    // The edited mark is what enables the window's OK and Revert.
    if (InspectorWindow* window = inspectorWindow())
        window->setDocumentEdited(true);
}

void ParagraphInspector::didApply(kit::Object* sender)
{
    auto* control = dynamic_cast<kit::Control*>(sender);
    if (!control || typed_.empty())
        return;
    // One action reads every field it serves (the three indents, the
    // three spaces): all of them are in.
    const std::string action = control->action();
    // Entries whose field is gone are dropped as well. So are fields that share the sender's
    // non-empty action. For example, with left and right indent both typed, Return in one applies
    // both, so both leave the list.
    std::erase_if(typed_, [&](const auto& ref) {
        kit::Control* field = ref.get();
        return !field || field == control || (!action.empty() && field->action() == action);
    });
    if (typed_.empty())
        if (InspectorWindow* window = inspectorWindow())
            window->setDocumentEdited(false);
}

void ParagraphInspector::forgetTyped()
{
    // An empty list returns early, so the window's edited mark is not touched.
    if (typed_.empty())
        return;
    typed_.clear();
    if (InspectorWindow* window = inspectorWindow())
        window->setDocumentEdited(false);
}

void ParagraphInspector::ok(kit::Object* sender)
{
    (void)sender;
    // The field typed into ends its editing as Return would (a bullet
    // applies itself then); a text its formatter refuses stays.
    const std::vector<kit::WeakRef<kit::Control>> pending = typed_;
    for (const auto& ref : pending)
        if (auto* text = dynamic_cast<kit::TextField*>(ref.get()); text && text->currentEditor())
            if (!text->validateEditing())
                return;
    // What was typed is taken first: applying one field shows the new
    // format in the others.
    std::vector<std::pair<kit::Control*, std::string>> typed;
    // Every typed text is read before any action runs. An action refreshes the other fields from
    // the paragraph and would overwrite what was typed there.
    for (const auto& ref : typed_)
        if (kit::Control* field = ref.get())
            typed.emplace_back(field, field->stringValue());
    // The list is emptied before the replay, so the actions find nothing pending.
    typed_.clear();
    for (const auto& [field, value] : typed) {
        // Each field gets its typed text back before its action runs. The bullet goes through
        // changeBullet directly.
        field->setStringValue(value);
        if (field == bulletText_)
            changeBullet(field);
        else
            (void)field->sendAction();
    }
}
