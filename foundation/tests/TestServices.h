#pragma once

// The services a test of the model hands its documents instead of making
// the whole application: the program's string table, preferences of their
// own, the edition the test asks for, no key map, and fonts remembered as
// the application remembers them.

#include "core/StringTable.h"
#include "foundation/Preferences.h"
#include "foundation/Services.h"

#include <memory>
#include <set>
#include <string>

class TestServices : public Services {
public:
    explicit TestServices(bool wordProcessor = false) : wordProcessor_(wordProcessor) {}
    // Hands out the preferences given (not owned) instead of its own.
    explicit TestServices(Preferences* preferences, bool wordProcessor = false)
        : wordProcessor_(wordProcessor), given_(preferences)
    {
    }

    const std::string& valueForStringKey(const std::string& key) const override
    {
        return kit::StringTable::applicationTable().valueForStringKey(key);
    }
    Preferences* preferences() override
    {
        if (given_)
            return given_;
        if (!preferences_) {
            preferences_ = Preferences::create<Preferences>();
            preferences_->setServices(this);
        }
        return preferences_.get();
    }
    bool prefersAutomaticTextItems() const override { return wordProcessor_; }
    bool pastesItemsAsPictures() const override { return wordProcessor_; }

    void setKeymapName(const std::optional<std::string>& name) override { keymapName_ = name; }
    bool findKeymappingForEvent(const kit::Event&, std::uint16_t*, std::string*) const override { return false; }

    kit::Font* font() const override { return font_; }
    void setFont(kit::Font* font) override { font_ = font; }
    bool haveSeenBogusFont(const std::string& name) override { return !bogusFonts_.insert(name).second; }

    const std::optional<std::string>& keymapName() const { return keymapName_; }

private:
    bool wordProcessor_;
    Preferences* given_ = nullptr;
    std::unique_ptr<Preferences> preferences_;
    std::optional<std::string> keymapName_;
    kit::Font* font_ = nullptr;
    std::set<std::string> bogusFonts_;
};
