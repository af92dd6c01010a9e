// Every road by which the program writes a file, each against what may
// stand at the path: a plain file or nothing is written; a folder of other
// files, a pipe, a socket, a device, a link to a folder, a file nobody may
// write, or a folder that is not there is refused, told, and left exactly as
// it was, nothing else made beside it.

#include "SaveRouteTesting.h"

#include "appkit/Button.h"
#include "appkit/PopUpButton.h"
#include "appkit/PrintOperation.h"
#include "bundles/convala/icf/ScrivlyDocumentSaveMethods.h"
#include "core/UserDefaults.h"
#include "graphics/PrintInfo.h"
#include "panels/LearnedWords.h"
#include "panels/PreferencesPanel.h"
#include "panels/ScrivlyPreferencesDelegate.h"
#include "platform/core/tests/SaveTargets.h"
#include "view/PagePrinting.h"
#include "view/PageView.h"

#include <functional>

namespace {

using savetargets::Target;

// What the route answers and how it tells a refusal.
struct Route {
    const char* name;
    // The file's name, and the settings folder it sits in ("" for a
    // document's own folder).
    std::string file;
    std::string settingsFolder;
    // Readies the document (nullptr for the settings) for a save to path,
    // in the row's folder.
    std::function<void(ScrivlyDocument&, const std::string& folder, const std::string& path)> prepare;
    // Saves; answers what the route answered.
    std::function<bool(ScrivlyDocument*, const std::string& path)> save;
    // What an existing plain file there holds.
    std::string contents = "old";
    bool usesDocument = true;
    // A crash copy never writes over anything: it takes the next free name
    // beside what is there ("-2"), and when its folder is gone it only
    // prints that it was cancelled.
    bool takesAFreeName = false;
    // A link there is followed (the learned words take no link).
    bool followsLinks = true;
};

void noPreparation(ScrivlyDocument&, const std::string&, const std::string&) {}

} // namespace

class SaveTargetTest : public SaveRouteTest {
protected:
    void SetUp() override
    {
        SaveRouteTest::SetUp();
        // Print to a file: the path comes from the print panel.
        kit::PrintOperation::setPanelRunner([this](kit::PrintOperation& op) {
            op.printInfo().setSavePath(printPath_);
            return true;
        });
    }

    void TearDown() override
    {
        kit::PrintOperation::setPanelRunner(nullptr);
        RemoteTest::TearDown();
    }

    // Info > Preferences…, a setting changed, OK.
    bool setPreferences()
    {
        PreferencesPanel::initialize();
        delegate_->performSelector("runPreferences:", nullptr);
        auto* window = dynamic_cast<PreferencesPanel*>(delegate_->panel("preferencesPanel", false));
        auto* controller = window ? dynamic_cast<ScrivlyPreferencesDelegate*>(window->delegate()) : nullptr;
        auto* units = controller ? dynamic_cast<kit::PopUpButton*>(controller->outletNamed("gUnitsPopUp")) : nullptr;
        if (!units) {
            ADD_FAILURE() << "no preferences window";
            return false;
        }
        units->chooseItemAtIndex((units->indexOfSelectedItem() + 1) % 4);
        controller->okButton()->performClick();
        return kit::UserDefaults::standardUserDefaults().synchronize();
    }

    std::vector<Route> menuRoutes()
    {
        auto named = [](ScrivlyDocument& d, const std::string& folder, const std::string&) {
            ASSERT_TRUE(d.saveFile(folder + "/own.syb", false));
            d.setEdited(true);
        };
        auto saveToRoute = [&](const char* name, const char* type, const char* file) {
            return Route{name, file, "", named, [this, type](ScrivlyDocument*, const std::string& p) { return saveTo(type, p); }};
        };
        return {
            {"Save", "target.syb", "",
             [](ScrivlyDocument& d, const std::string&, const std::string& p) { d.setFilename(p), d.setEdited(true); },
             [](ScrivlyDocument* d, const std::string&) { return d->save(nullptr); }},
            {"Save of an RTFD document", "target.rtfd", "",
             [](ScrivlyDocument& d, const std::string&, const std::string& p) {
                 d.setFileFormat(ScrivlyDocumentSaveMethods::RTFDFormat);
                 d.setFilename(p);
                 d.setEdited(true);
             },
             [](ScrivlyDocument* d, const std::string&) { return d->save(nullptr); }},
            {"Save As", "target.syb", "",
             [](ScrivlyDocument& d, const std::string&, const std::string&) { d.setEdited(true); },
             [this](ScrivlyDocument* d, const std::string& p) {
                 panels_->pushAnswer({1, {p}, {}});
                 return d->saveAs(nullptr);
             }},
            saveToRoute("Save To syb", "Scrivly Document (syb)", "target.syb"),
            saveToRoute("Save To syt", "Scrivly Template (syt)", "target.syt"),
            saveToRoute("Save To icf", "Quorlen Interchange Format (icf)", "target.icf"),
            saveToRoute("Save To rtf", "Rich Text Format (rtf)", "target.rtf"),
            saveToRoute("Save To rtfd", "Rich Text Format Directory (rtfd)", "target.rtfd"),
            saveToRoute("Save To ascii", "ascii", "target.txt"),
        };
    }

    std::vector<Route> remoteRoutes()
    {
        auto call = [this](const char* op) {
            return [this, op](ScrivlyDocument*, const std::string& p) { return remote(op, {p}); };
        };
        auto edited = [](ScrivlyDocument& d, const std::string&, const std::string&) { d.setEdited(true); };
        return {
            {"saveToFile:", "target.syb", "", edited, call("saveToFile:")},
            {"saveToTemplateFile:", "target.syt", "", edited, call("saveToTemplateFile:")},
            {"saveToRTF:", "target.rtf", "", edited, call("saveToRTF:")},
            {"saveToRTFD:", "target.rtfd", "", edited, call("saveToRTFD:")},
            {"saveToASCII:", "target.txt", "", edited, call("saveToASCII:")},
            {"saveToFile:documentFormat:", "target.icf", "", edited,
             [this](ScrivlyDocument*, const std::string& p) {
                 return remote("saveToFile:documentFormat:", {p, "Quorlen Interchange Format (icf)"});
             }},
            {"save", "target.syb", "",
             [](ScrivlyDocument& d, const std::string&, const std::string& p) { d.setFilename(p), d.setEdited(true); },
             [this](ScrivlyDocument*, const std::string&) { return remote("save", {}); }},
        };
    }

    std::vector<Route> otherRoutes()
    {
        Route print{"print to a file", "target.ps", "", noPreparation,
                    [this](ScrivlyDocument* d, const std::string& p) {
                        auto* view = dynamic_cast<PageView*>(d->display().mainView());
                        if (!view)
                            return false;
                        printPath_ = p;
                        view->printing().printDocument(nullptr);
                        return view->printing().printer().lastPrintSuccessful();
                    }};
        Route crash{"crash copy", "target_CRASH.syb", "",
                    [](ScrivlyDocument& d, const std::string& folder, const std::string& p) {
                        // The copy goes beside the document's file, which
                        // need not exist.
                        d.setFilename(kit::FileManager::stringByDeletingLastPathComponent(p) + "/target.syb");
                        (void)folder;
                        d.setEdited(true);
                    },
                    [](ScrivlyDocument* d, const std::string&) { return d->crashAs(nullptr); }};
        crash.takesAFreeName = true;
        Route learned{"learned words", "LearnedWords", "Scrivly", noPreparation, [this](ScrivlyDocument*, const std::string& p) {
                          LearnedWords words;
                          words.loadLearnedWords(p);
                          return words.learn({"zyxomma"}, p, delegate_.get());
                      }};
        learned.contents = "\"alpha\" = \"alpha\";\n";
        learned.usesDocument = false;
        learned.followsLinks = false;
        Route preferences{"preferences", "", "Scrivly", noPreparation,
                          [this](ScrivlyDocument*, const std::string&) { return setPreferences(); }};
        preferences.file = kit::UserDefaults::standardUserDefaults().applicationDomain() + ".defaults";
        preferences.contents = "\"Units\" = \"1\";\n";
        preferences.usesDocument = false;
        return {print, crash, learned, preferences};
    }

    // Each route against each target, in a folder of the row's own.
    void walk(const std::vector<Route>& routes)
    {
        int row = 0;
        for (const Route& route : routes)
            for (const Target target : savetargets::allTargets) {
                const std::string what = std::string(route.name) + " over " + savetargets::nameOf(target);
                SCOPED_TRACE(what);
                const std::string folder = path("row" + std::to_string(++row));
                ASSERT_TRUE(kit::FileManager::createDirectoryAtPath(folder));
                const bool missing = target == Target::MissingParent;
                const bool settings = !route.settingsFolder.empty();
                std::string parent = folder;
                if (settings) {
                    // The settings live in $XDG_CONFIG_HOME/Scrivly.
                    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
                    kit::UserDefaults::resetStandardUserDefaults();
                    parent += "/" + route.settingsFolder;
                    if (!missing) {
                        ASSERT_TRUE(kit::FileManager::createDirectoryAtPath(parent));
                    }
                } else if (missing) {
                    parent += "/missing";
                }
                const std::string file = parent + "/" + route.file;
                ScrivlyDocument* document = nullptr;
                if (route.usesDocument) {
                    document = newDocument();
                    ASSERT_NE(document, nullptr);
                    delegate_->setMainDocument(document);
                    typeText(*document, "Words of the document");
                    route.prepare(*document, folder, file);
                }
                std::string why;
                if (!savetargets::makeTarget(target, file, route.contents, why)) {
                    std::printf("[ SKIPPED ] %s: %s\n", what.c_str(), why.c_str());
                    closeQuietly(document);
                    continue;
                }
                const std::string before = savetargets::fingerprint(folder);
                const std::string targetBefore = savetargets::fingerprint(file);
                const bool wasEdited = document && document->isEdited();
                const std::size_t alertsBefore = alerts_->shown().size();

                const bool saved = route.save(document, file);

                bool told = false;
                for (std::size_t i = alertsBefore; i < alerts_->shown().size(); ++i)
                    told = told || alerts_->shown()[i].message.find(file) != std::string::npos;
                const bool replaceable = savetargets::isReplaceable(target) &&
                                         (route.followsLinks || target != Target::LinkToFile);
                if (route.takesAFreeName) {
                    // A copy that cannot go beside its file goes where an
                    // untitled one goes.
                    EXPECT_TRUE(saved);
                    EXPECT_FALSE(told);
                    EXPECT_EQ(savetargets::fingerprint(file) == targetBefore, target != Target::Nothing);
                    if (missing) {
                        EXPECT_EQ(savetargets::fingerprint(folder), before);
                    } else {
                        EXPECT_NE(savetargets::fingerprint(folder), before);
                    }
                    // A crash copy that failed closed its document.
                    if (saved)
                        closeQuietly(document);
                    continue;
                }
                // The settings folder is the program's own, made when it is
                // first needed; a document's folder never is.
                if (replaceable || (settings && missing)) {
                    EXPECT_TRUE(saved);
                    EXPECT_FALSE(told);
                    EXPECT_NE(savetargets::fingerprint(file), targetBefore);
                    EXPECT_EQ(std::filesystem::is_symlink(file), target == Target::LinkToFile);
                } else {
                    EXPECT_FALSE(saved);
                    EXPECT_TRUE(told);
                    EXPECT_EQ(savetargets::fingerprint(folder), before);
                    if (wasEdited) {
                        EXPECT_TRUE(document->isEdited()) << "a save that wrote nothing marked the document saved";
                    }
                }
                closeQuietly(document);
            }
    }

    void closeQuietly(ScrivlyDocument* document)
    {
        if (!document)
            return;
        document->setEdited(false);
        document->close(nullptr);
    }

    std::string printPath_;
};

TEST_F(SaveTargetTest, MenuSavesWriteOnlyOverPlainFiles) { walk(menuRoutes()); }

TEST_F(SaveTargetTest, RemoteSavesWriteOnlyOverPlainFiles) { walk(remoteRoutes()); }

TEST_F(SaveTargetTest, PrintsSettingsAndCrashCopiesWriteOnlyOverPlainFiles) { walk(otherRoutes()); }
