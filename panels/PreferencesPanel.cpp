#include "panels/PreferencesPanel.h"

PreferencesPanel::PreferencesPanel(const kit::Rect& contentRect) : PanelSubClass(contentRect) {}

void PreferencesPanel::initialize() { kit::registerClass<PreferencesPanel>("PreferencesPanel"); }
