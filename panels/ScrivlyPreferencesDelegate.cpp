/*
 * Binds the word processor's general-preference controls to ScrivlyPreferences. awakeFromNib fills
 * the save-format pop-up once the base class has woken. displayGeneral copies stored values into
 * the controls after the base shows its own, and setGeneral writes them back after the base stores
 * its own. Each control is optional: a missing outlet skips only its own value, and a missing
 * ScrivlyPreferences object skips them all. The native format title joins both directions, because
 * it is listed first and is stored as no format.
 */
#include "panels/ScrivlyPreferencesDelegate.h"

#include "app/ScrivlyPreferences.h"
#include "appkit/Button.h"
#include "appkit/CellMatrix.h"
#include "appkit/PopUpButton.h"
#include "document/LayoutDocument.h"
#include "document/ZynDocumentContents.h"

// Names not matched here go to the base delegate. A matched name returns true even when the cast
// yields null, and that control is then skipped wherever it is used.
bool ScrivlyPreferencesDelegate::setOutlet(const std::string& name, kit::Object* object)
{
    if (name == "saveFormatPopup")
        saveFormatPopup_ = dynamic_cast<kit::PopUpButton*>(object);
    else if (name == "marginLinesCheckbox")
        marginLinesCheckbox_ = dynamic_cast<kit::Button*>(object);
    else if (name == "rulersCheckbox")
        rulersCheckbox_ = dynamic_cast<kit::Button*>(object);
    else if (name == "untitledCheckBox")
        untitledCheckBox_ = dynamic_cast<kit::CellMatrix*>(object);
    else
        return LayvanePreferencesDelegate::setOutlet(name, object);
    return true;
}

// Null when the preferences object the base holds is not a ScrivlyPreferences; callers then leave
// every word-processor value alone.
ScrivlyPreferences* ScrivlyPreferencesDelegate::scrivlyPreferences() const
{
    return dynamic_cast<ScrivlyPreferences*>(preferencesObject());
}

// A probe document is made from the host's document class only to read its pasteboard type, and it
// is freed as soon as the title is taken.
std::string ScrivlyPreferencesDelegate::nativeFormatTitle(PanelHost* host)
{
    if (const std::unique_ptr<LayoutDocument> probe = host ? host->documentClass() : nullptr)
        return probe->documentPboardType();
    return "Scrivly Document (syb)";
}

void ScrivlyPreferencesDelegate::awakeFromNib()
{
    LayvanePreferencesDelegate::awakeFromNib();
    // Runs after the base so the outlets are connected before the pop-up is filled.
    setupSaveFormatPopup();
}

void ScrivlyPreferencesDelegate::setupSaveFormatPopup()
{
    if (!saveFormatPopup_)
        return;
    saveFormatPopup_->setTarget(this);
    saveFormatPopup_->setAction("windowDidChange:");
    // Cleared first, so running setup again does not list the items twice.
    saveFormatPopup_->removeAllItems();
    saveFormatPopup_->addItemWithTitle(nativeFormatTitle(host_));
    for (const std::string& type : ZynDocumentContents::saveFileTypesForType(ZynICFPboardType))
        saveFormatPopup_->addItemWithTitle(type);
    saveFormatPopup_->addItemWithTitle("Rich Text Format (rtf)");
    saveFormatPopup_->addItemWithTitle("Rich Text Format Directory (rtfd)");
    saveFormatPopup_->addItemWithTitle("ascii");
}

void ScrivlyPreferencesDelegate::displayGeneral()
{
    LayvanePreferencesDelegate::displayGeneral();
    // Runs before the check on prefs because it checks prefs itself.
    revertSaveFormatPreference();
    ScrivlyPreferences* prefs = scrivlyPreferences();
    if (!prefs)
        return;
    if (marginLinesCheckbox_)
        marginLinesCheckbox_->setState(prefs->marginLines() ? kit::OnState : kit::OffState);
    if (rulersCheckbox_)
        rulersCheckbox_->setState(prefs->rulers() ? kit::OnState : kit::OffState);
    if (untitledCheckBox_)
        untitledCheckBox_->selectCellWithTag(prefs->openUntitled());
}

void ScrivlyPreferencesDelegate::revertSaveFormatPreference()
{
    if (!saveFormatPopup_)
        return;
    ScrivlyPreferences* prefs = scrivlyPreferences();
    // Example: a stored "ascii" selects the last item; a stored title the pop-up no longer lists
    // gives -1 and so index 0, the native form.
    const int index = prefs && prefs->saveFormat() ? saveFormatPopup_->indexOfItemWithTitle(*prefs->saveFormat()) : -1;
    saveFormatPopup_->selectItemAtIndex(index < 0 ? 0 : index);
}

void ScrivlyPreferencesDelegate::setGeneral()
{
    LayvanePreferencesDelegate::setGeneral();
    ScrivlyPreferences* prefs = scrivlyPreferences();
    if (!prefs)
        return;
    if (marginLinesCheckbox_)
        prefs->setMarginLines(marginLinesCheckbox_->state() == kit::OnState);
    if (rulersCheckbox_)
        prefs->setRulers(rulersCheckbox_->state() == kit::OnState ? 1 : 0);
    // With no cell selected, the stored value stays as it was.
    if (untitledCheckBox_)
        if (const kit::Cell* cell = untitledCheckBox_->selectedCell())
            prefs->setOpenUntitled(cell->tag());
    setSaveFormatPreference();
}

void ScrivlyPreferencesDelegate::setSaveFormatPreference()
{
    ScrivlyPreferences* prefs = scrivlyPreferences();
    // An empty pop-up has no title, so returning keeps the stored format rather than clearing it.
    if (!saveFormatPopup_ || !prefs || saveFormatPopup_->numberOfItems() == 0)
        return;
    const std::string title = saveFormatPopup_->titleOfSelectedItem();
    // The title is rebuilt from the same host, so choosing the native item stores nullopt and the
    // default follows the document class.
    prefs->setSaveFormat(title == nativeFormatTitle(host_) ? std::nullopt : std::optional<std::string>(title));
}


// Registers the class by name so the kit can make it from an interface file.
void ScrivlyPreferencesDelegate::initialize()
{
    kit::registerClass<ScrivlyPreferencesDelegate>("ScrivlyPreferencesDelegate");
}
