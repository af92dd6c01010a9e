#pragma once

// What the panels registry gives the panels it makes: the document they
// work on, reached without knowing the application delegate's class.

#include <memory>
#include <string>
#include <vector>

class LayoutDocument;
class PageView;
class Preferences;
class Services;
class Strings;
class StyleInfo;

namespace kit {
class Object;
}

class PanelHost {
public:
    virtual ~PanelHost() = default;
    // The main document and its page view; nil without one.
    virtual LayoutDocument* mainDocument() const = 0;
    virtual PageView* mainPageView() const = 0;
    // The style sheet taken from the main document (nil: none).
    virtual StyleInfo* styleInfo() const = 0;
    // Tab rulers are embedded in the document windows (the word processor).
    virtual bool prefersEmbeddedTabRulers() const = 0;
    // Another panel of the registry by its row's name (create: made when
    // it is not yet); nil when there is none.
    virtual kit::Object* panel(const std::string& name, bool create)
    {
        (void)name, (void)create;
        return nullptr;
    }
    // A panel names itself under an outlet of the registry (nil: the
    // outlet forgets it); false where the host keeps no such outlet.
    virtual bool setOutlet(const std::string& name, kit::Object* object)
    {
        (void)name, (void)object;
        return false;
    }

    // The program's services: its string table and preferences. By default
    // the main document's; nil without them (panels then show the keys).
    virtual Services* services();
    // A new, empty document of the class the program makes; nil for none.
    virtual std::unique_ptr<LayoutDocument> documentClass();
    // The extension of key-map files.
    virtual std::string keymapFileExtension() const;
    // The font panel brought forward for the sender.
    virtual void runFontPanel(kit::Object* sender);
    // The field names of the merge data loaded (the word processor's);
    // none by default.
    virtual const std::vector<std::string>& mergeTokens() const;
};

// The host's services and what panels take from them; nil without a host.
Services* servicesOf(PanelHost* host);
Preferences* preferencesOf(PanelHost* host);

// The texts a panel shows, from its host's string table: the fallback
// (else the key) without a host, without services or without the key.
class PanelTexts {
public:
    explicit PanelTexts(PanelHost* host);
    explicit PanelTexts(const Strings* strings) : strings_(strings) {}
    std::string operator()(const std::string& key, const char* fallback = nullptr) const;
    const Strings* strings() const { return strings_; }

private:
    const Strings* strings_ = nullptr;
};

// A panel that works on the main document: the registry hands it the host
// when it makes the panel, and the host outlives it.
class HostedPanel {
public:
    virtual ~HostedPanel() = default;
    virtual void setPanelHost(PanelHost* host) = 0;
};

// An object made by its class name for a group of the registry (an
// inspector): set up for the object that asked for the group (init:).
class GroupMember {
public:
    virtual ~GroupMember() = default;
    virtual kit::Object* init(kit::Object* owner) = 0;
};

// The panel that starts once the members of its group are made (the
// inspector window's runPanelFor:).
class GroupStarter {
public:
    virtual ~GroupStarter() = default;
    virtual void runPanelFor(kit::Object* sender) = 0;
};

// What makes the members of a group by their class names (the application
// delegate): the inspector window asks it for the inspectors.
class GroupLoader {
public:
    virtual ~GroupLoader() = default;
    // Makes each member, sets it up for the owner, then starts the owner
    // when it is a GroupStarter.
    virtual void loadClasses(const std::string& group, kit::Object* owner) = 0;
};
