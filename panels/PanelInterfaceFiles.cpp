/*
 * Gathers the static setup of the application's panels, inspectors and accessories into one call,
 * each class listed running its own initialize; for PanelInsertMerge and PanelLayoutAccessory that
 * call registers the builder of their interface file, and for the accessory its classes too.
 */
#include "panels/PanelInterfaceFiles.h"

#include "panels/CharacterSetPanel.h"
#include "panels/ColumnsInspector.h"
#include "panels/PanelAutonumbering.h"
#include "panels/FontAccessory.h"
#include "panels/GraphicsInspector.h"
#include "panels/LinksPanel.h"
#include "panels/PanelFind.h"
#include "panels/PanelImport.h"
#include "panels/PanelInfo.h"
#include "panels/PanelMergeDataNib.h"
#include "panels/PanelMoveBy.h"
#include "panels/PanelInsertMerge.h"
#include "panels/PanelLayoutAccessory.h"
#include "panels/PanelPages.h"
#include "panels/PanelPagesAdd.h"
#include "panels/PanelPagesGoto.h"
#include "panels/PanelSpellCheck.h"
#include "panels/PanelStyles.h"
#include "panels/PanelTabs.h"
#include "panels/ParagraphInspector.h"
#include "panels/PreferencesPanel.h"
#include "panels/PrintAccessory.h"
#include "panels/ZynInspectorPanel.h"

// Runs each listed initializer once per call, in this order; the insert-merge and layout-accessory
// builders exist only after their initialize has run, so this has to come before those interface
// files are loaded.
void registerPanelInterfaceFiles()
{
    PanelTabs::initialize();
    ColumnsInspector::initialize();
    LinksPanel::initialize();
    ZynInspectorPanel::initialize();
    GraphicsInspector::initialize();
    PanelFind::initialize();
    PanelSpellCheck::initialize();
    PanelStyles::initialize();
    ParagraphInspector::initialize();
    FontAccessory::initialize();
    PreferencesPanel::initialize();
    PrintAccessory::initialize();
    PanelImport::initialize();
    PanelInfo::initialize();
    PanelLayoutAccessory::initialize();
    PanelPages::initialize();
    PanelPagesGoto::initialize();
    PanelPagesAdd::initialize();
    CharacterSetPanel::initialize();
    PanelAutonumbering::initialize();
    PanelMergeDataNib::initialize();
    PanelInsertMerge::initialize();
    PanelMoveBy::initialize();
}
