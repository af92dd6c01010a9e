/*
 * Keeps a pop-up button's items in a Menu and its selection in selected_, and mirrors both into a
 * QComboBox. updateWidget rebuilds that combo only when titles or separator positions differ. Item
 * edits go through itemsChanged, which clamps the selection before the widget is refreshed.
 * Selecting changes selected_ and the widget but sends no action. A choice in the Qt list, a click
 * tracked by trackList, a key equivalent or performClick all end in chooseItemAtIndex, which
 * selects the item and sends its action. PopUpCell lets cell-based callers read and set the
 * selection as a title, an index or a number.
 */
#include "appkit/PopUpButton.h"
#include "appkit/WidgetHost.h"
#include "core/MemoryShortage.h"

#include "appkit/Application.h"
#include "appkit/ControlWidgets.h"
#include "appkit/Window.h"
#include "appkit/WindowScreen.h"

#include <QComboBox>
#include <QStandardItemModel>

namespace kit {

namespace {

// The button's value is its selection.
class PopUpCell : public Cell {
public:
    explicit PopUpCell(PopUpButton& button) : button_(button) {}
    std::string className() const override { return "NSPopUpButtonCell"; }
    std::string stringValue() const override { return button_.titleOfSelectedItem(); }
    void setStringValue(const std::string& text) override { button_.selectItemWithTitle(text); }
    int intValue() const override { return button_.indexOfSelectedItem(); }
    void setIntValue(int value) override { button_.selectItemAtIndex(value); }
    // The number value is the index too, so index 2 reads as 2.0, and setDoubleValue(2.7) selects
    // index 2 by truncation.
    double doubleValue() const override { return button_.indexOfSelectedItem(); }
    void setDoubleValue(double value) override { button_.selectItemAtIndex(static_cast<int>(value)); }
    std::string title() const override { return button_.titleOfSelectedItem(); }
    // The button's setTitle adds an item of that title when none exists, so setting the cell's
    // title can grow the list.
    void setTitle(const std::string& title) override { button_.setTitle(title); }

private:
    PopUpButton& button_;
};

// The cast holds because the constructor installs a QComboBox as the widget; before that the
// widget is null, which updateWidget checks for.
QComboBox* comboOf(const Control& c)
{
    return static_cast<QComboBox*>(c.widget());
}

} // namespace

PopUpButton::PopUpButton(const Rect& frame, bool pullsDown)
    : Control(frame), menu_(std::make_unique<Menu>()), pullsDown_(pullsDown)
{
    // The platform's pop-up lists do not validate their items.
    menu_->setAutoenablesItems(false);
    setCell(std::make_unique<PopUpCell>(*this));
    const NoThrowCalls calls;
    auto* combo = new QComboBox(detail::WidgetHost::unplacedWidgets());
    // A choice in Qt's list is handled from the queue, as every event is.
    QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), [this](int index) {
        // Anything Qt reports while updateWidget is rewriting the combo's rows and index is
        // ignored.
        if (updating_)
            return;
        // The item, not its index, travels through the queue; _chooseItem: looks its index up
        // again, so an item removed meanwhile is dropped and one that moved is still found.
        if (MenuItem* item = itemAtIndex(index))
            performSelector("_chooseItem:", item, 0.0,
                            {DefaultRunLoopMode, ModalPanelRunLoopMode, EventTrackingRunLoopMode});
    });
    setAction("_chooseItem:", [this](Object* item) -> Object* {
        int index = indexOfItem(dynamic_cast<MenuItem*>(item));
        if (index >= 0)
            chooseItemAtIndex(index);
        return nullptr;
    });
    setWidget(combo);
}

PopUpButton::~PopUpButton()
{
    // Queued _chooseItem: requests name this button as their target; cancelling them keeps one
    // from running after the button is gone.
    Receiver::cancelPreviousPerformRequestsWithTarget(this);
}

void PopUpButton::setPullsDown(bool flag)
{
    pullsDown_ = flag;
    updateWidget();
}

// ---- Items.

MenuItem* PopUpButton::addItemWithTitle(const std::string& title)
{
    // Appending goes through insertItemWithTitle, so a title already present moves to the end
    // instead of being listed twice.
    return insertItemWithTitle(title, numberOfItems());
}

void PopUpButton::addItemsWithTitles(const std::vector<std::string>& titles)
{
    for (const std::string& t : titles)
        addItemWithTitle(t);
}

MenuItem* PopUpButton::insertItemWithTitle(const std::string& title, int index)
{
    // One item of a title: adding it again moves it.
    if (int old = indexOfItemWithTitle(title); old >= 0) {
        removeItemAtIndex(old);
        // Removing the old item shifts later positions down by one. With [X,A,B,C], inserting A at
        // 3 removes it to give [X,B,C], then inserts at 2, giving [X,B,A,C]: A lands just before
        // C, as asked.
        if (index > old)
            --index;
    }
    // An out-of-range index, including -1, appends.
    if (index < 0 || index > numberOfItems())
        index = numberOfItems();
    MenuItem* item = menu_->insertItemWithTitle(title, std::string(), std::string(), static_cast<size_t>(index));
    // An item inserted at or before the selected one shifts the selection, so the same item stays
    // selected. The first item put into an empty button becomes the selection.
    if (selected_ >= index)
        ++selected_;
    if (selected_ < 0)
        selected_ = 0;
    itemsChanged();
    return item;
}

void PopUpButton::addSeparator()
{
    menu_->addItem(MenuItem::separatorItem());
    itemsChanged();
}

void PopUpButton::removeItemWithTitle(const std::string& title)
{
    // A title that is not found gives -1, which removeItemAtIndex ignores.
    removeItemAtIndex(indexOfItemWithTitle(title));
}

void PopUpButton::removeItemAtIndex(int index)
{
    if (index < 0 || index >= numberOfItems())
        return;
    menu_->removeItemAtIndex(static_cast<size_t>(index));
    // A selection after the removed item moves down with it. When the selected last item itself
    // goes, the one before it is selected. With C (index 2) selected in [A,B,C], removing A leaves
    // C selected at index 1, and removing C selects B.
    if (selected_ > index || selected_ >= numberOfItems())
        --selected_;
    // An emptied button keeps -1 here; one that still has items gets item 0.
    if (selected_ < 0 && numberOfItems() > 0)
        selected_ = 0;
    itemsChanged();
}

void PopUpButton::removeAllItems()
{
    menu_->removeAllItems();
    // -1 means no selection; selectedItem, titleOfSelectedItem and selectedTag then answer null,
    // an empty title and -1.
    selected_ = -1;
    itemsChanged();
}

MenuItem* PopUpButton::itemAtIndex(int index) const
{
    // Negative indices, including the -1 of no selection, answer null before the menu is asked.
    return index < 0 ? nullptr : menu_->itemAtIndex(static_cast<size_t>(index));
}

MenuItem* PopUpButton::itemWithTitle(const std::string& title) const
{
    return menu_->itemWithTitle(title);
}

std::vector<std::string> PopUpButton::itemTitles() const
{
    std::vector<std::string> out;
    for (MenuItem* i : menu_->itemArray())
        out.push_back(i->title());
    return out;
}

std::string PopUpButton::itemTitleAtIndex(int index) const
{
    MenuItem* i = itemAtIndex(index);
    return i ? i->title() : std::string();
}

// ---- Selection.

MenuItem* PopUpButton::selectedItem() const
{
    return itemAtIndex(selected_);
}

std::string PopUpButton::titleOfSelectedItem() const
{
    MenuItem* i = selectedItem();
    return i ? i->title() : std::string();
}

void PopUpButton::selectItem(MenuItem* item)
{
    int index = indexOfItem(item);
    if (index >= 0)
        selectItemAtIndex(index);
}

void PopUpButton::selectItemAtIndex(int index)
{
    MenuItem* item = itemAtIndex(index);
    // Separators and missing items leave the selection as it was.
    if (!item || item->isSeparatorItem())
        return;
    selected_ = index;
    updateWidget();
}

void PopUpButton::selectItemWithTitle(const std::string& title)
{
    selectItemAtIndex(indexOfItemWithTitle(title));
}

bool PopUpButton::selectItemWithTag(int tag)
{
    int i = indexOfItemWithTag(tag);
    if (i < 0)
        return false;
    selectItemAtIndex(i);
    return true;
}

int PopUpButton::selectedTag() const
{
    MenuItem* item = selectedItem();
    // -1 stands both for no selection and for an item whose tag is -1.
    return item ? item->tag() : -1;
}

void PopUpButton::setTitle(const std::string& title)
{
    // A title not yet listed is appended first, so the title asked for ends up selected.
    if (indexOfItemWithTitle(title) < 0)
        addItemWithTitle(title);
    selectItemWithTitle(title);
}

// ---- Choosing.

void PopUpButton::chooseItemAtIndex(int index)
{
    MenuItem* item = itemAtIndex(index);
    // Separators, disabled items and a disabled button do nothing, not even select.
    if (!item || item->isSeparatorItem() || !item->isEnabled() || !isEnabled())
        return;
    selectItemAtIndex(index);
    // The selection is updated before the action is sent, so the action can read it. An item with
    // its own action sends it to its own target; otherwise the button's action and target are
    // used.
    if (!item->action().empty())
        Control::sendAction(item->action(), item->target());
    else
        Control::sendAction(action(), target());
}

void PopUpButton::performClick(Object*)
{
    // Chooses the current selection again and resends its action; with no selection (-1), nothing
    // happens.
    chooseItemAtIndex(selected_);
}

Rect PopUpButton::listItemRect(int index) const
{
    Rect button = convertRectToView(bounds(), nullptr);
    float step = height(button);
    // The selected item lies over the button, those before it above.
    float offset = static_cast<float>(std::max(selected_, 0) - index) * step;
    return makeRect(minX(button), minY(button) + offset, width(button), step);
}

void PopUpButton::mouseDown(const Event& event)
{
    if (!isEnabled() || numberOfItems() == 0)
        return;
    menu_->update();
    // On a real display, with the button in a window on a screen, Qt's own popup is shown and its
    // choice arrives through activated. Otherwise the list is tracked from events here.
    if (detail::WindowScreen::isRealDisplay() && window() && window()->screen()) {
        updateWidget();
        comboOf(*this)->showPopup();
        return;
    }
    trackList(event);
}

void PopUpButton::trackList(const Event& event)
{
    Application& app = Application::sharedApplication();
    int under = -1;
    auto itemAt = [&](Point p) {
        for (int i = 0; i < numberOfItems(); ++i)
            if (kit::mouseInRect(p, listItemRect(i), false))
                return i;
        return -1;
    };
    under = itemAt(event.locationInWindow());
    for (;;) {
        // Events are taken in event-tracking mode until the mouse goes up; a null event ends the
        // tracking without a choice.
        std::optional<Event> e = app.nextEventMatchingMask(LeftMouseUpMask | LeftMouseDraggedMask,
                                                           Date::distantFuture(), EventTrackingRunLoopMode, true);
        if (!e)
            return;
        // Only events in the button's own window count; releasing the mouse elsewhere chooses
        // nothing.
        under = e->windowNumber() == event.windowNumber() ? itemAt(e->locationInWindow()) : -1;
        if (e->type() == EventType::LeftMouseUp)
            break;
    }
    if (under >= 0)
        chooseItemAtIndex(under);
}

bool PopUpButton::performKeyEquivalent(const Event& event)
{
    if (!isEnabled())
        return false;
    // The first enabled item whose key equivalent matches is chosen. A disabled button passes
    // every key on.
    for (int i = 0; i < numberOfItems(); ++i) {
        MenuItem* item = itemAtIndex(i);
        if (item->matchesKeyEquivalent(event) && item->isEnabled()) {
            chooseItemAtIndex(i);
            return true;
        }
    }
    return false;
}

// ---- The widget.

void PopUpButton::itemsChanged()
{
    // Keeps selected_ inside the list after changes: with 3 items and a selection of 5, it becomes
    // 2; an empty list gives -1.
    if (selected_ >= numberOfItems())
        selected_ = numberOfItems() - 1;
    updateWidget();
}

void PopUpButton::updateWidget()
{
    QComboBox* combo = comboOf(*this);
    if (!combo || !menu_)
        return;
    const NoThrowCalls calls;
    // updating_ stays true for the whole rewrite, so the activated handler ignores anything Qt
    // emits meanwhile.
    updating_ = true;
    // Items may have been retitled or disabled directly: compare each time.
    int count = numberOfItems();
    // The combo is rebuilt only when its count, a title or a separator's place differs; otherwise
    // its rows are kept.
    bool same = combo->count() == count;
    for (int i = 0; same && i < count; ++i) {
        MenuItem* item = itemAtIndex(i);
        // Separator rows are recognised by the value insertSeparator leaves in
        // AccessibleDescriptionRole.
        same = item->isSeparatorItem() ? combo->itemData(i, Qt::AccessibleDescriptionRole).toString() == "separator"
                                       : combo->itemText(i) == QString::fromStdString(item->title());
    }
    if (!same) {
        combo->clear();
        // Separators take a row too, so combo rows and menu indices match one to one.
        for (int i = 0; i < count; ++i) {
            MenuItem* item = itemAtIndex(i);
            if (item->isSeparatorItem())
                combo->insertSeparator(i);
            else
                combo->addItem(QString::fromStdString(item->title()));
        }
    }
    // Enabling is not part of the comparison, so it is applied every time, even to rows that were
    // kept; this needs the combo's default QStandardItemModel.
    if (auto* model = qobject_cast<QStandardItemModel*>(combo->model())) {
        for (int i = 0; i < count; ++i) {
            MenuItem* item = itemAtIndex(i);
            if (QStandardItem* row = model->item(i); row && !item->isSeparatorItem())
                row->setEnabled(item->isEnabled());
        }
    }
    // A selection of -1 leaves the combo with no current row.
    combo->setCurrentIndex(selected_);
    combo->setEnabled(isEnabled());
    detail::applyFont(combo, font());
    updating_ = false;
}

} // namespace kit
