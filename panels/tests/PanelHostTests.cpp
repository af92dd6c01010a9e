// Panels take their texts and preferences from the host that made them, not
// from whatever application happens to be running: a panel file loaded by a
// host shows that host's strings, and one loaded by an owner that is no host
// shows its fallback texts.

#include "app/tests/AppTestSupport.h"

#include "app/PanelHost.h"
#include "appkit/NibLoader.h"
#include "appkit/Window.h"
#include "core/StringTable.h"
#include "document/LayoutDocument.h"
#include "foundation/tests/TestServices.h"
#include "panels/CharacterSetPanel.h"
#include "panels/LearnedWords.h"
#include "panels/PanelAutonumbering.h"
#include "panels/PanelImport.h"
#include "panels/PanelInfo.h"
#include "panels/PanelInsertMerge.h"
#include "panels/PanelPagesGoto.h"
#include "panels/PanelSpellCheck.h"
#include "panels/PanelTabs.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// The program's strings, each bracketed, so that a text taken from them
// cannot be mistaken for the table's own or a fallback.
class BracketedServices : public TestServices {
public:
    const std::string& valueForStringKey(const std::string& key) const override
    {
        const std::string& value = TestServices::valueForStringKey(key);
        if (value == "Missing String Key")
            return value;
        auto [at, added] = bracketed_.try_emplace(key);
        if (added)
            at->second = "[" + value + "]";
        return at->second;
    }

private:
    mutable std::map<std::string, std::string> bracketed_;
};

// Keeps what a panel file fills, by outlet name.
class OutletOwner : public kit::Responder, public kit::NibOwner {
public:
    std::string className() const override { return "OutletOwner"; }
    bool setOutlet(const std::string& name, kit::Object* object) override
    {
        outlets[name] = object;
        return true;
    }
    std::map<std::string, kit::Object*> outlets;
};

class BracketingHost : public OutletOwner, public PanelHost {
public:
    bool setOutlet(const std::string& name, kit::Object* object) override
    {
        return OutletOwner::setOutlet(name, object);
    }
    LayoutDocument* mainDocument() const override { return nullptr; }
    PageView* mainPageView() const override { return nullptr; }
    StyleInfo* styleInfo() const override { return nullptr; }
    bool prefersEmbeddedTabRulers() const override { return false; }
    Services* services() override { return &services_; }

private:
    BracketedServices services_;
};

// A host that keeps no services of its own.
class DocumentHost : public PanelHost {
public:
    LayoutDocument* mainDocument() const override { return document; }
    PageView* mainPageView() const override { return nullptr; }
    StyleInfo* styleInfo() const override { return nullptr; }
    bool prefersEmbeddedTabRulers() const override { return false; }
    LayoutDocument* document = nullptr;
};

std::string tableText(const std::string& key) { return kit::StringTable::applicationTable().valueForStringKey(key); }

class PanelHostTest : public AppTest {};

TEST_F(PanelHostTest, APanelFileShowsTheStringsOfTheHostThatLoadsItAndItsFallbackWithoutOne)
{
    struct Case {
        const char* file;
        void (*initialize)();
        const char* outlet;
        const char* key;
        const char* fallback; // the title without a host
    };
    const Case cases[] = {
        {"CharacterSetPanel.nib", CharacterSetPanel::initialize, "characterSetPanel", "CharacterSet", "Character Set"},
        {"PanelTabs.nib", PanelTabs::initialize, "tabsPanel", "Tabs", "Tabs"},
        {"PanelInfo.nib", PanelInfo::initialize, "infoPanel", "InfoTitle", "About Scrivly"},
        {"PanelImport.nib", PanelImport::initialize, "importPanel", "ImportOptions", "Import Options"},
        {"PanelPagesGoto.nib", PanelPagesGoto::initialize, "gotoPagesPanel", "GotoPage", "Go to Page"},
        {"PanelAutonumbering.nib", PanelAutonumbering::initialize, "paragraphNumberingPanel", "Autonumbering",
         "Autonumbering"},
        {"PanelSpellCheck.nib", PanelSpellCheck::initialize, "spellPanel", "Spelling", "Spelling"},
        {"PanelInsertMerge.nib", PanelInsertMerge::initialize, "tokenPanel", "MergeToken", "MergeToken"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        c.initialize();
        ASSERT_NE(tableText(c.key), "Missing String Key");

        BracketingHost host;
        std::vector<std::unique_ptr<kit::Object>> made;
        ASSERT_TRUE(kit::NibLoader::loadNibFile(c.file, &host, &made));
        auto* hosted = dynamic_cast<kit::Window*>(host.outlets[c.outlet]);
        ASSERT_NE(hosted, nullptr);
        EXPECT_EQ(hosted->title(), "[" + tableText(c.key) + "]");

        OutletOwner plain;
        std::vector<std::unique_ptr<kit::Object>> alone;
        ASSERT_TRUE(kit::NibLoader::loadNibFile(c.file, &plain, &alone));
        auto* unhosted = dynamic_cast<kit::Window*>(plain.outlets[c.outlet]);
        ASSERT_NE(unhosted, nullptr);
        EXPECT_EQ(unhosted->title(), c.fallback);
    }
}

// A host without services of its own lends its main document's; without
// either, a panel has no strings and no preferences.
TEST_F(PanelHostTest, AHostLendsItsMainDocumentsServicesAndNoneWithoutOne)
{
    TestServices services;
    LayoutDocument document(&services);
    DocumentHost host;
    EXPECT_EQ(host.services(), nullptr);
    EXPECT_EQ(preferencesOf(&host), nullptr);
    EXPECT_EQ(PanelTexts(&host)("InfoTitle", "fallback"), "fallback");
    EXPECT_EQ(PanelTexts(&host)("InfoTitle"), "InfoTitle");

    host.document = &document;
    EXPECT_EQ(host.services(), &services);
    EXPECT_EQ(preferencesOf(&host), services.preferences());
    EXPECT_EQ(PanelTexts(&host)("InfoTitle", "fallback"), tableText("InfoTitle"));
    // A key the table lacks still shows its fallback.
    EXPECT_EQ(PanelTexts(&host)("NoSuchKeyAnywhere", "fallback"), "fallback");

    EXPECT_EQ(servicesOf(nullptr), nullptr);
    EXPECT_EQ(PanelTexts(static_cast<PanelHost*>(nullptr))("InfoTitle"), "InfoTitle");
}

// A learn refused for a damaged file tells the user in the strings the
// panel handed in.
TEST_F(PanelHostTest, ARefusedLearnIsToldInTheStringsGiven)
{
    ASSERT_TRUE(LearnedWords::createLearnPath());
    const std::string path = LearnedWords::learnFilename();
    ASSERT_TRUE(kit::FileManager::writeFileAtomically(path, "\"good\" = \"good\";\nnot a line at all\n"));
    BracketedServices strings;
    LearnedWords words;
    EXPECT_FALSE(words.learn({"new"}, &strings));
    ASSERT_EQ(alerts_->shown().size(), 1u);
    EXPECT_EQ(alerts_->shown()[0].title, "[" + tableText("Spelling") + "]");
    const std::string& message = alerts_->shown()[0].message;
    EXPECT_EQ(message.front(), '[') << message;
    EXPECT_NE(message.find(path), std::string::npos) << message;
}

} // namespace
