#pragma once

// A panels host that is not the running application: strings and
// preferences of its own, a font accessory that keeps what it is told, and
// a record of the font panel runs and outlets asked of it. A panel that
// reached for the application instead of its host shows the application's.

#include "app/PanelHost.h"
#include "core/Object.h"
#include "foundation/FontAccessoryValues.h"
#include "foundation/tests/TestServices.h"

#include <map>
#include <string>
#include <utility>

class OwnStringsHost : public PanelHost {
public:
    class Strings : public TestServices {
    public:
        const std::string& valueForStringKey(const std::string& key) const override
        {
            static const std::string missing = "Missing String Key";
            const auto found = texts.find(key);
            return found == texts.end() ? missing : found->second;
        }
        std::map<std::string, std::string> texts;
    };

    class Accessory : public kit::Object, public FontAccessoryValues {
    public:
        std::string className() const override { return "OwnStringsAccessory"; }
        float condense() const override { return 1; }
        float tracking() const override { return 0; }
        float leading() const override { return 0; }
        float vertical() const override { return 0; }
        float wordSpaceOnly() const override { return 0; }
        void setMessage(const std::string& text) override { message = text; }
        std::string message;
    };

    explicit OwnStringsHost(std::map<std::string, std::string> texts) { strings.texts = std::move(texts); }

    LayoutDocument* mainDocument() const override { return nullptr; }
    PageView* mainPageView() const override { return nullptr; }
    StyleInfo* styleInfo() const override { return nullptr; }
    bool prefersEmbeddedTabRulers() const override { return false; }
    Services* services() override { return &strings; }
    kit::Object* panel(const std::string& name, bool create) override
    {
        return name == "fontAccessory" && (create || made) ? (made = true, &accessory) : nullptr;
    }
    bool setOutlet(const std::string& name, kit::Object* object) override
    {
        outlets[name] = object;
        return true;
    }
    void runFontPanel(kit::Object* sender) override
    {
        (void)sender;
        ++fontPanelRuns;
    }

    Strings strings;
    Accessory accessory;
    bool made = false;
    int fontPanelRuns = 0;
    std::map<std::string, kit::Object*> outlets;
};
