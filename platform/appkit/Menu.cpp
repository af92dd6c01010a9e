/*
 * Keeps a menu's owned items and mirrors them in Qt. Every change to the items calls rebuildQt,
 * which re-adds the items' actions to the lazily made QMenu and to the optional menu-bar window,
 * then rebuilds the supermenu. Items are validated before a menu shows (aboutToShow runs update)
 * and before a key equivalent or a chosen item acts. An item is enabled when a target responds to
 * its action and that target's MenuValidation, if it has one, agrees. The menu bar is its own
 * top-level Qt window in the screen's top strip, made only when a widgets application runs.
 */
#include "appkit/Menu.h"

#include "appkit/Application.h"
#include "appkit/MenuValidation.h"
#include "appkit/Window.h"
#include "appkit/XWindowSetup.h"
#include "core/ProcessInfo.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QVariant>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace kit {

namespace {
// Where a Qt menu keeps the menu it shows.
constexpr const char* OwnerProperty = "scrivlyMenu";
} // namespace

// Deleting the window also deletes the bar and the layout, which are its Qt children.
struct Menu::MenuBar {
    QWidget* window = nullptr;
    QMenuBar* bar = nullptr;
    ~MenuBar() { delete window; }
};

Menu::Menu(const std::string& title) : title_(title) {}

Menu::~Menu()
{
    menuBar_.reset();
    // The items' actions go with the items; the Qt menu goes last.
    items_.clear();
    delete qtMenu_;
}

void Menu::setTitle(const std::string& title)
{
    title_ = title;
    if (qtMenu_)
        qtMenu_->setTitle(QString::fromStdString(title));
}

// ---- Items.

MenuItem* Menu::addItem(std::unique_ptr<MenuItem> item)
{
    return insertItem(std::move(item), items_.size());
}

// Returns null for a null item or one that already has a menu; on success it links the item, and
// its submenu, back to this menu.
MenuItem* Menu::insertItem(std::unique_ptr<MenuItem> item, size_t index)
{
    if (!item || item->menu_)
        return nullptr;
    MenuItem* i = item.get();
    i->menu_ = this;
    if (i->submenu_)
        i->submenu_->supermenu_ = this;
    // An index past the end appends.
    items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(std::min(index, items_.size())), std::move(item));
    rebuildQt();
    return i;
}

MenuItem* Menu::addItemWithTitle(const std::string& title, const std::string& action, const std::string& keyEquivalent)
{
    return addItem(std::make_unique<MenuItem>(title, action, keyEquivalent));
}

MenuItem* Menu::insertItemWithTitle(const std::string& title, const std::string& action,
                                    const std::string& keyEquivalent, size_t index)
{
    return insertItem(std::make_unique<MenuItem>(title, action, keyEquivalent), index);
}

std::unique_ptr<MenuItem> Menu::removeItem(MenuItem* item)
{
    int index = indexOfItem(item);
    if (index < 0)
        return nullptr;
    return removeItemAtIndex(static_cast<size_t>(index));
}

// Ownership goes back to the caller, with the menu links cleared so the item can be inserted
// elsewhere.
std::unique_ptr<MenuItem> Menu::removeItemAtIndex(size_t index)
{
    if (index >= items_.size())
        return nullptr;
    std::unique_ptr<MenuItem> item = std::move(items_[index]);
    items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(index));
    item->menu_ = nullptr;
    if (item->submenu_)
        item->submenu_->supermenu_ = nullptr;
    rebuildQt();
    return item;
}

void Menu::removeAllItems()
{
    // Unlike removeItem, the items are destroyed here rather than returned.
    items_.clear();
    rebuildQt();
}

// Applies only to an item of this menu; otherwise the submenu is destroyed along with the
// argument.
void Menu::setSubmenu(std::unique_ptr<Menu> submenu, MenuItem* item)
{
    if (item && item->menu_ == this)
        item->setSubmenu(std::move(submenu));
}

MenuItem* Menu::itemAtIndex(size_t index) const
{
    return index < items_.size() ? items_[index].get() : nullptr;
}

std::vector<MenuItem*> Menu::itemArray() const
{
    std::vector<MenuItem*> out;
    out.reserve(items_.size());
    for (const auto& i : items_)
        out.push_back(i.get());
    return out;
}

MenuItem* Menu::itemWithTitle(const std::string& title) const
{
    int i = indexOfItemWithTitle(title);
    return i < 0 ? nullptr : items_[static_cast<size_t>(i)].get();
}

MenuItem* Menu::itemWithTag(int tag) const
{
    int i = indexOfItemWithTag(tag);
    return i < 0 ? nullptr : items_[static_cast<size_t>(i)].get();
}

int Menu::indexOfItem(const MenuItem* item) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i].get() == item)
            return static_cast<int>(i);
    return -1;
}

// Separators are skipped in title and tag lookups.
int Menu::indexOfItemWithTitle(const std::string& title) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (!items_[i]->isSeparatorItem() && items_[i]->title() == title)
            return static_cast<int>(i);
    return -1;
}

int Menu::indexOfItemWithTag(int tag) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (!items_[i]->isSeparatorItem() && items_[i]->tag() == tag)
            return static_cast<int>(i);
    return -1;
}

// An empty action matches any action of the target.
int Menu::indexOfItemWithTarget(const Receiver* target, const std::string& action) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->target() == target && (action.empty() || items_[i]->action() == action))
            return static_cast<int>(i);
    return -1;
}

// ---- Validation and choosing.

Receiver* Menu::targetForItem(const MenuItem* item)
{
    if (!item || item->action().empty())
        return nullptr;
    if (Receiver* t = item->target())
        return t->respondsToSelector(item->action()) ? t : nullptr;
    return Application::sharedApplication().targetForAction(item->action());
}

// Without auto-enabling, the item's stored flag stands; a submenu item is always enabled;
// otherwise the result is both stored on the item and returned.
bool Menu::validateItem(MenuItem* item)
{
    if (!item || item->isSeparatorItem())
        return false;
    if (!autoenablesItems_)
        return item->isEnabled();
    if (item->hasSubmenu()) {
        item->setEnabled(true);
        return true;
    }
    Receiver* target = targetForItem(item);
    bool enabled = target != nullptr;
    if (enabled) {
        if (MenuValidation* validator = MenuValidation::validatorOf(*target))
            enabled = validator->validateMenuItem(item);
    }
    item->setEnabled(enabled);
    return enabled;
}

void Menu::revalidateShownMenus()
{
    // Qt's active popup is the innermost open menu; its owner property leads back to its Menu,
    // from which the loop climbs through visible supermenus.
    auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    Menu* menu = shown ? static_cast<Menu*>(shown->property(OwnerProperty).value<void*>()) : nullptr;
    // The open submenu and the menus it hangs from; the windows list is
    // left alone, as rebuilding it would move the row under the pointer.
    for (; menu && menu->qtMenu_ && menu->qtMenu_->isVisible(); menu = menu->supermenu_)
        for (const auto& item : menu->items_)
            if (!item->isSeparatorItem() && !item->hasSubmenu())
                menu->validateItem(item.get());
}

// The windows menu is refreshed first so that its rows exist when they are validated; submenus are
// updated recursively.
void Menu::update()
{
    Application& app = Application::sharedApplication();
    if (app.windowsMenu() == this)
        app.updateWindowsMenu();
    for (size_t i = 0; i < items_.size(); ++i) {
        MenuItem* item = items_[i].get();
        validateItem(item);
        if (Menu* sub = item->submenu())
            sub->update();
    }
}

// Depth first, in item order: the first item whose key equivalent matches ends the search, even
// when validation then refuses it.
bool Menu::performKeyEquivalent(const Event& event)
{
    for (size_t i = 0; i < items_.size(); ++i) {
        MenuItem* item = items_[i].get();
        if (Menu* sub = item->submenu()) {
            if (sub->performKeyEquivalent(event))
                return true;
            continue;
        }
        if (!item->matchesKeyEquivalent(event))
            continue;
        return performActionForItem(item);
    }
    return false;
}

// Only a plain item of this menu that passes validation is sent. Without auto-enabling, validation
// never looked up a target, so the application's is looked up here.
bool Menu::performActionForItem(MenuItem* item)
{
    if (!item || item->menu_ != this || item->hasSubmenu() || item->isSeparatorItem())
        return false;
    if (!validateItem(item))
        return false;
    Receiver* target = item->target();
    if (!target && !autoenablesItems_)
        target = Application::sharedApplication().targetForAction(item->action());
    return Application::sharedApplication().sendAction(item->action(), target, item);
}

// ---- The screen's side.

QMenu* Menu::qtMenu()
{
    // Made on first use; the owner property lets revalidateShownMenus find this Menu from Qt's
    // open popup.
    if (!qtMenu_) {
        qtMenu_ = new QMenu(QString::fromStdString(title_));
        qtMenu_->setProperty(OwnerProperty, QVariant::fromValue(static_cast<void*>(this)));
        // Items are validated just before they show.
        QObject::connect(qtMenu_, &QMenu::aboutToShow, [this] { update(); });
        rebuildQt();
    }
    return qtMenu_;
}

void Menu::rebuildQt()
{
    // Actions are only detached, not deleted: an item's action belongs to its item, and a
    // submenu's QMenu to its Menu. Asking for a submenu's QMenu may create it here.
    if (qtMenu_) {
        // Submenus' menus belong to their Menu objects, not to this QMenu.
        for (QAction* a : qtMenu_->actions())
            qtMenu_->removeAction(a);
        for (const auto& item : items_) {
            if (item->isSeparatorItem())
                qtMenu_->addSeparator();
            else if (Menu* sub = item->submenu())
                qtMenu_->addAction(sub->qtMenu()->menuAction());
            else
                qtMenu_->addAction(item->qtAction());
            item->updateQtAction();
        }
    }
    if (menuBar_ && menuBar_->bar) {
        QMenuBar* bar = menuBar_->bar;
        for (QAction* a : bar->actions())
            bar->removeAction(a);
        // The bar shows no separators.
        for (const auto& item : items_) {
            if (item->isSeparatorItem())
                continue;
            if (Menu* sub = item->submenu())
                bar->addAction(sub->qtMenu()->menuAction());
            else
                bar->addAction(item->qtAction());
            item->updateQtAction();
        }
    }
    // Propagates up to the top menu, so every menu above re-adds its rows as well.
    if (supermenu_)
        supermenu_->rebuildQt();
}

namespace {
// Tells the window manager, wherever the bar comes, which strip it keeps.
class TopStripKeeper : public QObject {
public:
    using QObject::QObject;
    // Answers false, so the window still gets every event it filters.
    bool eventFilter(QObject* object, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize: detail::keepTopStrip(qobject_cast<QWidget*>(object)); break;
        default: break;
        }
        return false;
    }
};
} // namespace

void Menu::setMenuBarVisible(bool flag)
{
    // Hiding destroys the bar window; showing makes it once, and only under a QApplication, as
    // widgets need one.
    if (!flag) {
        menuBar_.reset();
        return;
    }
    if (menuBar_ || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    menuBar_ = std::make_unique<MenuBar>();
    // The bar takes no keyboard focus from the window being typed in: a
    // menu it opens takes the keys while it is open, and gives them back.
    // It stays above the document windows, and keeps its strip of the
    // screen: a maximized window leaves it free, so the menus can be
    // reached.
    menuBar_->window = new QWidget(nullptr, Qt::Window | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint);
    // The filter is parented to the window, so it is deleted along with it.
    menuBar_->window->installEventFilter(new TopStripKeeper(menuBar_->window));
    menuBar_->window->setAttribute(Qt::WA_ShowWithoutActivating);
    menuBar_->window->setWindowTitle(QString::fromStdString(ProcessInfo::processName()));
    auto* layout = new QVBoxLayout(menuBar_->window);
    layout->setContentsMargins(0, 0, 0, 0);
    menuBar_->bar = new QMenuBar(menuBar_->window);
    // The bar is drawn inside its own window and not handed to a desktop-wide menu.
    menuBar_->bar->setNativeMenuBar(false);
    layout->addWidget(menuBar_->bar);
    rebuildQt();
    menuBar_->window->move(0, 0);
    menuBar_->window->show();
}

bool Menu::isMenuBarVisible() const
{
    return menuBar_ != nullptr;
}

// Answers an empty rect while there is no visible bar. Converts Qt's top-down pixels to the kit's
// bottom-up coordinates on the main screen frame. Example: with a 1920 by 1080 main frame and a
// 24-high bar at the screen's top, this gives 0, 1056, 1920, 24.
Rect Menu::menuBarFrame() const
{
    if (!menuBar_ || !menuBar_->window || !menuBar_->window->isVisible())
        return {};
    // Placed from the screen's top: measured from the top of the screen the
    // windows are placed on.
    const QRect bar = menuBar_->window->frameGeometry();
    const QScreen* screen = menuBar_->window->screen();
    const int top = screen ? screen->geometry().top() : 0;
    const int left = screen ? screen->geometry().left() : 0;
    const Rect main = Window::mainScreenFrame();
    return makeRect(minX(main) + float(bar.left() - left), maxY(main) - float(bar.top() - top + bar.height()),
                    float(bar.width()), float(bar.height()));
}

} // namespace kit
