/*
 * Default PanelHost behaviour: services come from the main document, there is no document class,
 * key maps use "keymap", and the shared font panel is brought forward. The free helpers reach
 * services and preferences through a host that may be null, and PanelTexts looks its texts up in
 * those services.
 */
#include "app/PanelHost.h"

#include "document/LayoutDocument.h"
#include "foundation/Preferences.h"
#include "foundation/Services.h"
#include "graphics/FontManager.h"

Services* PanelHost::services()
{
    LayoutDocument* document = mainDocument();
    return document ? document->services() : nullptr;
}

std::unique_ptr<LayoutDocument> PanelHost::documentClass() { return nullptr; }

std::string PanelHost::keymapFileExtension() const { return "keymap"; }

void PanelHost::runFontPanel(kit::Object* sender)
{
    (void)sender;
    kit::FontManager::sharedFontManager().orderFrontFontPanel();
}

const std::vector<std::string>& PanelHost::mergeTokens() const
{
    // A static empty list, so the returned reference outlives the call.
    static const std::vector<std::string> none;
    return none;
}

Services* servicesOf(PanelHost* host) { return host ? host->services() : nullptr; }

Preferences* preferencesOf(PanelHost* host)
{
    Services* services = servicesOf(host);
    return services ? services->preferences() : nullptr;
}

// The host's services serve as the string table; a null host or missing services leave it null.
PanelTexts::PanelTexts(PanelHost* host) : strings_(servicesOf(host)) {}

std::string PanelTexts::operator()(const std::string& key, const char* fallback) const
{
    return stringFor(strings_, key, fallback);
}
