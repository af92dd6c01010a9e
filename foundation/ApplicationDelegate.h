#pragma once

// The application's delegate: the services it hands to the documents it
// makes, and the panels the model still asks for. The application's
// delegate (Layvane) implements it and becomes Main.

#include "foundation/Services.h"

#include <string>

class ParagraphInspectorPanel;
class ParagraphStylesPanel;
class SelectionPanel;

class ApplicationDelegate : public Services {
public:
    ~ApplicationDelegate() override;

    // The graphics inspector and the links panel once made (never made on
    // request); nil without them.
    virtual SelectionPanel* graphicsInspectorPanel() { return nullptr; }
    virtual SelectionPanel* linksSelectionPanel() { return nullptr; }
    // The paragraph inspector once made; nil without it.
    virtual ParagraphInspectorPanel* paragraphInspectorPanel() { return nullptr; }
    // The paragraph styles list once made (never made on request); nil
    // without it.
    virtual ParagraphStylesPanel* paragraphStylesListPanel() { return nullptr; }
};

// The application delegate; nil until one is made (tests, tools).
extern ApplicationDelegate* Main;

// The application's text of the key; the fallback (else the key itself)
// without a delegate or without the key (panels built before the string
// table, and in tests).
std::string applicationString(const char* key, const char* fallback = nullptr);
