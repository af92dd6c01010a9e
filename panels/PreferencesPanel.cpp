/*
 * Registers the preferences panel class, then both preference delegates, then the panel's
 * interface file; the constructor only forwards its content rectangle.
 */
#include "panels/PreferencesPanel.h"

#include "panels/LayvanePreferencesDelegate.h"
#include "panels/ScrivlyPreferencesDelegate.h"

PreferencesPanel::PreferencesPanel(const kit::Rect& contentRect) : PanelSubClass(contentRect) {}

void PreferencesPanel::initialize()
{
    kit::registerClass<PreferencesPanel>("PreferencesPanel");
    LayvanePreferencesDelegate::initialize();
    ScrivlyPreferencesDelegate::initialize();
    registerInterfaceFile();
}
