/*
 * Builds and runs the shared font panel. The panel is made once on demand, shows the font
 * manager's selection, and keeps three flags recording which of family, typeface and size the user
 * has touched since a font was last shown. Each control's private action sets its flag and
 * refreshes the preview through panelConvertFont. Set builds a FontChange from the flagged parts
 * only, makes it the font manager's pending change, sends it, and then treats the converted font
 * as the one shown. panelConvertFont swaps its own change into the manager and restores the
 * previous one, so previewing leaves the manager's pending change as it was.
 */
#include "appkit/FontPanel.h"

#include "appkit/Application.h"
#include "appkit/Button.h"
#include "appkit/PopUpButton.h"
#include "appkit/TextField.h"
#include "appkit/View.h"
#include "core/Locale.h"
#include "core/NumberFormatter.h"
#include "graphics/Font.h"
#include "graphics/FontManager.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace kit {

namespace {

constexpr float PanelWidth = 320;
// Height of the fixed controls area; setAccessoryView adds the accessory's height to it to size
// the content.
constexpr float ControlsHeight = 170;
// Only the italic and bold bits are compared when matching faces and set or cleared by a typeface
// choice; other trait bits are left to the font manager.
constexpr int StyleTraits = ItalicFontMask | BoldFontMask;
// The size pop-up's fixed entries; showSize tells them apart from an inserted size by comparing
// against their std::to_string titles.
constexpr int StandardSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 24, 36, 48, 64, 72};

// A function-local static, so it is valid at any call; null until sharedFontPanel(true) makes the
// panel, and again after discardSharedFontPanelForTesting.
FontPanel*& sharedPanel()
{
    static FontPanel* panel = nullptr;
    return panel;
}

// The %g format drops trailing zeros (12.0 gives "12", 10.5 gives "10.5"), so whole sizes match
// the standard titles built with std::to_string.
std::string sizeText(float size)
{
    return Locale::formatFloat(size, "%g");
}

// addSubview takes ownership and hands back a View*; the cast restores the type of the view just
// passed in.
template <class T>
T* place(View* content, std::unique_ptr<T> view)
{
    return static_cast<T*>(content->addSubview(std::move(view)));
}

} // namespace

// With create false this only looks; it never makes the panel and answers null when there is none.
FontPanel* FontPanel::sharedFontPanel(bool create)
{
    if (!sharedPanel() && create) {
        // Lives as long as the program, as the platform's shared panel does.
        sharedPanel() = new FontPanel;
        FontManager& fm = FontManager::sharedFontManager();
        // A fresh panel shows the manager's current selection at once rather than starting empty.
        sharedPanel()->setPanelFont(fm.selectedFont(), fm.isMultiple());
    }
    return sharedPanel();
}

void FontPanel::discardSharedFontPanelForTesting()
{
    delete sharedPanel();
    sharedPanel() = nullptr;
}

void FontPanel::installFontManagerHooks()
{
    // Each handler looks the panel up when it runs, so they can be installed before the panel
    // exists; selection changes are dropped while there is no panel, and only ordering front makes
    // one.
    FontManager& fm = FontManager::sharedFontManager();
    fm.setChangeFontHandler([] {
        // To the first responder of the main window's chain (the panel
        // itself, when key, does not answer changeFont:).
        Application& app = Application::sharedApplication();
        app.sendAction("changeFont:", nullptr, sharedFontPanel(false));
    });
    fm.setSelectionChangedHandler([](Font* font, bool isMultiple) {
        if (FontPanel* panel = sharedFontPanel(false))
            panel->setPanelFont(font, isMultiple);
    });
    fm.setOrderFrontFontPanelHandler([] { sharedFontPanel(true)->orderFront(nullptr); });
}

// Frame origin 100,300 at the fixed width and the controls' height; the accessory is added later.
FontPanel::FontPanel() : Panel(makeRect(100, 300, PanelWidth, ControlsHeight))
{
    setTitle("Font");
    setFloatingPanel(true);
    setBecomesKeyOnlyIfNeeded(true);
    // A dialog run modally (the style editor) chooses its fonts here.
    setWorksWhenModal(true);
    build();
    // Wraps a font-manager call as a panel action whose argument is the sender's tag: a menu
    // item's tag, else a control's selected tag, else 0.
    auto forward = [this](const char* action, auto call) {
        setAction(action, [call](Object* sender) -> Object* {
            int tag = 0;
            if (auto* item = dynamic_cast<MenuItem*>(sender))
                tag = item->tag();
            else if (auto* control = dynamic_cast<Control*>(sender))
                tag = control->selectedTag();
            call(tag);
            return nullptr;
        });
    };
    forward("addFontTrait:", [](int tag) { FontManager::sharedFontManager().addFontTrait(tag); });
    forward("removeFontTrait:", [](int tag) { FontManager::sharedFontManager().removeFontTrait(tag); });
    forward("modifyFont:", [](int tag) { FontManager::sharedFontManager().modifyFont(tag); });
    setAction("orderFrontFontPanel:", [this](Object*) -> Object* {
        orderFront(nullptr);
        return nullptr;
    });
}

void FontPanel::build()
{
    View* content = contentView();
    auto label = [content](const Rect& r, const std::string& text) {
        auto* t = place(content, std::make_unique<TextField>(r, text));
        t->setEditable(false);
        t->setSelectable(false);
        t->setBezeled(false);
        t->setDrawsBackground(false);
        return t;
    };
    // Rows are laid out down from the top (y grows upward): 140, 112 and 84 for the three rows,
    // the buttons at the bottom at 10.
    float top = ControlsHeight;
    label(makeRect(10, top - 30, 70, 20), "Family:");
    family_ = place(content, std::make_unique<PopUpButton>(makeRect(85, top - 30, 225, 22)));
    label(makeRect(10, top - 58, 70, 20), "Typeface:");
    face_ = place(content, std::make_unique<PopUpButton>(makeRect(85, top - 58, 225, 22)));
    label(makeRect(10, top - 86, 70, 20), "Size:");
    size_ = place(content, std::make_unique<TextField>(makeRect(85, top - 86, 60, 22)));
    sizes_ = place(content, std::make_unique<PopUpButton>(makeRect(150, top - 86, 70, 22)));
    preview_ = place(content, std::make_unique<TextField>(makeRect(10, top - 120, 300, 24)));
    preview_->setEditable(false);
    preview_->setSelectable(false);
    revert_ = place(content, std::make_unique<Button>(makeRect(140, 10, 80, 24), "Revert"));
    set_ = place(content, std::make_unique<Button>(makeRect(230, 10, 80, 24), "Set"));
    // Return presses Set.
    set_->setKeyEquivalent("\r");

    for (const std::string& f : FontManager::sharedFontManager().availableFontFamilies())
        family_->addItemWithTitle(f);
    for (int s : StandardSizes)
        sizes_->addItemWithTitle(std::to_string(s));
    // Only a size from 1 to 1000 with up to two decimals is accepted; changeSize, panelConvertFont
    // and apply count the size only when the cell holds a valid value.
    auto points = std::make_shared<NumberFormatter>();
    points->setMinimum(1.0);
    points->setMaximum(1000.0);
    points->setMaximumFractionDigits(2);
    size_->setFormatter(points);

    // The controls act through the panel's own private actions.
    setAction("_changeFamily:", [this](Object*) -> Object* {
        changeFamily();
        return nullptr;
    });
    setAction("_changeFace:", [this](Object*) -> Object* {
        changeFace();
        return nullptr;
    });
    setAction("_changeSize:", [this](Object*) -> Object* {
        changeSize();
        return nullptr;
    });
    setAction("_pickSize:", [this](Object*) -> Object* {
        size_->setStringValue(sizes_->titleOfSelectedItem());
        changeSize();
        return nullptr;
    });
    setAction("_set:", [this](Object*) -> Object* {
        apply();
        return nullptr;
    });
    setAction("_revert:", [this](Object*) -> Object* {
        revert();
        return nullptr;
    });
    // Every control targets the panel with its private action.
    for (auto [control, action] : std::initializer_list<std::pair<Control*, const char*>>{
             {family_, "_changeFamily:"}, {face_, "_changeFace:"}, {size_, "_changeSize:"},
             {sizes_, "_pickSize:"}, {set_, "_set:"}, {revert_, "_revert:"}}) {
        control->setTarget(this);
        control->setAction(action);
    }
    size_->setNextText(size_);
}

// Returns the removed accessory, so the caller takes it back. Example: replacing a 40-high
// accessory with a 60-high one moves each remaining subview up 20 and makes the content 320 by
// 230.
std::unique_ptr<View> FontPanel::setAccessoryView(std::unique_ptr<View> view)
{
    std::unique_ptr<View> old;
    float oldHeight = accessoryView_ ? height(accessoryView_->frame()) : 0;
    if (accessoryView_)
        old = accessoryView_->removeFromSuperview();
    accessoryView_ = nullptr;
    float newHeight = view ? height(view->frame()) : 0;
    float shift = newHeight - oldHeight;
    // The panel grows at the bottom: everything moves up by the difference.
    for (const auto& sub : contentView()->subviews()) {
        Point o = sub->frame().origin;
        sub->setFrameOrigin({o.x, o.y + shift});
    }
    setContentSize({PanelWidth, ControlsHeight + newHeight});
    if (view) {
        view->setFrameOrigin({0, 0});
        accessoryView_ = contentView()->addSubview(std::move(view));
    }
    return old;
}

void FontPanel::setEnabled(bool flag)
{
    // Only Set is disabled; the other controls still change what is shown, but apply does nothing
    // while disabled.
    enabled_ = flag;
    set_->setEnabled(flag);
}

// ---- Showing a font.

void FontPanel::setPanelFont(Font* font, bool isMultiple)
{
    font_ = font;
    multiple_ = isMultiple;
    // Showing a font discards any unapplied choice.
    familyChanged_ = faceChanged_ = sizeChanged_ = false;
    showFont(font);
}

void FontPanel::showFont(Font* font)
{
    // With no font the family pop-up keeps its selection, the faces and size are emptied, and the
    // preview says "Several fonts" or "No font" depending on multiple_.
    if (!font) {
        face_->removeAllItems();
        size_->setStringValue("");
        updatePreview();
        return;
    }
    family_->selectItemWithTitle(font->familyName());
    loadFaces(font->familyName(), font);
    size_->setStringValue(sizeText(font->pointSize()));
    showSize(font->pointSize());
    updatePreview();
}

// Example: showing 13 first removes any earlier odd size, then inserts "13" before the first title
// larger than 13, that is, between 12 and 14.
void FontPanel::showSize(float size)
{
    // The list holds the standard sizes and, among them in order, the size
    // shown when it is none of them (one at a time).
    const auto standard = [](const std::string& title) {
        return std::any_of(std::begin(StandardSizes), std::end(StandardSizes),
                           [&](int s) { return std::to_string(s) == title; });
    };
    // Walks backwards so removing an item does not shift the ones still to be checked.
    for (int i = sizes_->numberOfItems() - 1; i >= 0; --i)
        if (!standard(sizes_->itemTitleAtIndex(i)))
            sizes_->removeItemAtIndex(i);
    const std::string title = sizeText(size);
    if (sizes_->indexOfItemWithTitle(title) < 0) {
        int at = 0;
        // A title that does not parse counts as 0 and is passed over.
        while (at < sizes_->numberOfItems() && Locale::parseFloat(sizes_->itemTitleAtIndex(at)).value_or(0) < size)
            ++at;
        sizes_->insertItemWithTitle(title, at);
    }
    sizes_->selectItemWithTitle(title);
}

// The face pop-up and faceTraits_ are rebuilt together so that pop-up index i has its traits at
// faceTraits_[i]; panelConvertFont and apply rely on that.
void FontPanel::loadFaces(const std::string& family, Font* like)
{
    face_->removeAllItems();
    faceTraits_.clear();
    // The italic and bold bits to match; plain (0) when there is no font to match.
    int wanted = like ? (like->traits() & StyleTraits) : 0;
    int exact = -1, sameTraits = -1;
    for (const FontFaceInfo& member : FontManager::sharedFontManager().availableMembersOfFontFamily(family)) {
        face_->addItemWithTitle(member.faceName);
        // Two faces of one name would be one item.
        if (face_->numberOfItems() <= static_cast<int>(faceTraits_.size()))
            continue;
        int index = face_->numberOfItems() - 1;
        faceTraits_.push_back(member.traits & StyleTraits);
        // A face with the same font name wins over the first face with the same traits.
        if (like && member.fontName == like->fontName())
            exact = index;
        if (sameTraits < 0 && (member.traits & StyleTraits) == wanted)
            sameTraits = index;
    }
    // The face of the font shown, else one with its traits, else the first.
    face_->selectItemAtIndex(exact >= 0 ? exact : sameTraits >= 0 ? sameTraits : 0);
}

// Answers null for a null font. Only flagged parts go into the change; the rest of each font is
// kept by convertFont.
Font* FontPanel::panelConvertFont(Font* font) const
{
    if (!font)
        return nullptr;
    FontManager& fm = FontManager::sharedFontManager();
    FontChange saved = fm.pendingChange();
    FontChange c;
    c.action = FontAction::ViaPanel;
    if (familyChanged_ || faceChanged_)
        c.family = family_->titleOfSelectedItem();
    // A family alone keeps each font's traits; a typeface sets them.
    if (faceChanged_) {
        int index = face_->indexOfSelectedItem();
        // An index outside faceTraits_ is treated as plain. Example: choosing a bold face gives
        // addTraits Bold and removeTraits Italic.
        int traits = index >= 0 && index < static_cast<int>(faceTraits_.size()) ? faceTraits_[static_cast<size_t>(index)] : 0;
        c.addTraits = traits;
        c.removeTraits = StyleTraits & ~traits;
    }
    if (sizeChanged_ && size_->cell()->hasValidObjectValue() && size_->floatValue() > 0)
        c.size = size_->floatValue();
    // Installed only for this one conversion; the manager's own pending change is put back right
    // after.
    fm.setPendingChange(c);
    Font* converted = fm.convertFont(font);
    fm.setPendingChange(saved);
    return converted;
}

Font* FontPanel::panelFont() const
{
    return panelConvertFont(font_);
}

// The preview names the converted font and is drawn in it, capped at 18 points so large sizes fit
// the field.
void FontPanel::updatePreview()
{
    Font* f = panelFont();
    if (!f) {
        preview_->setStringValue(multiple_ ? "Several fonts" : "No font");
        return;
    }
    std::string text = f->familyName() + " " + face_->titleOfSelectedItem() + " " + sizeText(f->pointSize()) + " pt";
    // "(and others)" appears only while several fonts are selected and nothing has been changed.
    if (multiple_ && !familyChanged_ && !faceChanged_ && !sizeChanged_)
        text += " (and others)";
    preview_->setStringValue(text);
    preview_->setFont(Font::fontWithName(f->fontName(), std::min(f->pointSize(), 18.0f)));
}

// ---- The user's changes.

void FontPanel::changeFamily()
{
    // Set before panelFont, so the conversion already uses the new family and the faces are
    // matched to the traits of the font that would result.
    familyChanged_ = true;
    Font* shown = panelFont();
    loadFaces(family_->titleOfSelectedItem(), shown);
    updatePreview();
}

void FontPanel::changeFace()
{
    faceChanged_ = true;
    updatePreview();
}

void FontPanel::changeSize()
{
    // Invalid text leaves the flag as it was, so an earlier valid size change still counts.
    if (size_->cell()->hasValidObjectValue())
        sizeChanged_ = true;
    updatePreview();
}

void FontPanel::apply()
{
    // Set while disabled leaves everything, flags included, as it was.
    if (!enabled_)
        return;
    // The size being typed counts, as Set ends its editing.
    if (size_->validateEditing() && size_->cell()->hasValidObjectValue() &&
        (!font_ || size_->floatValue() != font_->pointSize()))
        sizeChanged_ = true;
    FontManager& fm = FontManager::sharedFontManager();
    FontChange c;
    c.action = FontAction::ViaPanel;
    if (familyChanged_ || faceChanged_)
        c.family = family_->titleOfSelectedItem();
    if (faceChanged_) {
        int index = face_->indexOfSelectedItem();
        int traits = index >= 0 && index < static_cast<int>(faceTraits_.size()) ? faceTraits_[static_cast<size_t>(index)] : 0;
        c.addTraits = traits;
        c.removeTraits = StyleTraits & ~traits;
    }
    if (sizeChanged_)
        c.size = size_->floatValue();
    // A typeface change always sets the family, so this returns only when neither family, face nor
    // size was changed.
    if (c.family.empty() && c.size <= 0)
        return; // nothing was changed
    fm.setPendingChange(c);
    fm.sendAction();
    // The panel took the keys only for its size field: the text it set goes
    // on being typed in, and only the key window shows its caret. While a
    // dialog runs modally (the style editor) the keys go back to it, not to
    // the document behind it, which a desktop would bring over the dialog.
    Application& app = Application::sharedApplication();
    // The modal window comes first, then the main window; keys move back only if the panel is key
    // and the other window is a different, visible window.
    Window* back = app.modalWindow() ? app.modalWindow() : app.mainWindow();
    if (isKeyWindow() && back && back != this && back->isVisible())
        back->makeKeyWindow();
    // What was set is now what the panel shows.
    Font* shown = panelConvertFont(font_);
    if (shown) {
        font_ = shown;
        showSize(shown->pointSize());
    }
    familyChanged_ = faceChanged_ = sizeChanged_ = false;
    updatePreview();
}

void FontPanel::revert()
{
    // Shows the last shown or applied font again, discarding every unapplied choice.
    setPanelFont(font_, multiple_);
}

} // namespace kit
