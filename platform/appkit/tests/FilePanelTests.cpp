#include "AppKitTesting.h"

#include "appkit/FilePanelHandler.h"
#include "appkit/OpenPanel.h"
#include "appkit/PopUpButton.h"
#include "appkit/SavePanel.h"
#include "appkit/View.h"
#include "appkit/WindowScreen.h"
#include "core/FileManager.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <vector>

using namespace kit;

namespace {

// The word processor's save-to accessory: a pop-up of types whose choice
// makes the save panel require that type's extension.
class SaveToAccessory : public Responder {
public:
    SaveToAccessory()
    {
        view = std::make_unique<View>(makeRect(0, 0, 300, 40));
        popup = static_cast<PopUpButton*>(view->addSubview(std::make_unique<PopUpButton>(makeRect(10, 10, 200, 20))));
        popup->addItemsWithTitles({"Scrivly Document (syb)", "Rich Text Format (rtf)", "ascii"});
        popup->setTarget(this);
        popup->setAction("setSaveToType:");
        setAction("setSaveToType:", [](Object* sender) -> Object* {
            auto* p = dynamic_cast<PopUpButton*>(sender);
            std::string title = p->titleOfSelectedItem();
            size_t open = title.rfind('('), close = title.rfind(')');
            std::string ext = open != std::string::npos && close != std::string::npos && close > open + 1
                                  ? title.substr(open + 1, close - open - 1)
                                  : std::string();
            if (auto* panel = dynamic_cast<SavePanel*>(p->window()))
                panel->setRequiredFileType(ext);
            return nullptr;
        });
    }
    std::string className() const override { return "SaveToAccessory"; }
    std::unique_ptr<View> view;
    PopUpButton* popup;
};

class FilePanelTest : public AppKitTest {
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        script = std::make_shared<ScriptedFilePanelHandler>();
        setFilePanelHandler(script);
        folder = FileManager::uniqueTemporaryPath("panels");
        FileManager::createDirectoryAtPath(folder);
    }
    void TearDown() override
    {
        setFilePanelHandler(nullptr);
        FileManager::removeFileAtPath(folder);
        AppKitTest::TearDown();
    }
    std::shared_ptr<ScriptedFilePanelHandler> script;
    std::string folder;
};

} // namespace

TEST_F(FilePanelTest, TheSavePanelAddsTheRequiredExtension)
{
    SavePanel panel;
    panel.setRequiredFileType("syb");
    script->pushAnswer({1, {folder + "/letter"}, nullptr});
    script->pushAnswer({1, {folder + "/notes.txt"}, nullptr});
    script->pushAnswer({1, {"relative.syb"}, nullptr});
    script->pushAnswer({0, {folder + "/ignored"}, nullptr});

    ASSERT_EQ(panel.runModalForDirectory(folder, "letter.syb"), FileHandlingPanelOKButton);
    EXPECT_EQ(panel.filename(), folder + "/letter.syb");
    EXPECT_EQ(panel.directory(), folder);
    ASSERT_EQ(script->shown().size(), 1u);
    EXPECT_EQ(script->shown()[0].className, "NSSavePanel");
    EXPECT_EQ(script->shown()[0].directory, folder);
    EXPECT_EQ(script->shown()[0].name, "letter.syb");
    EXPECT_EQ(script->shown()[0].requiredFileType, "syb");

    ASSERT_EQ(panel.runModal(), FileHandlingPanelOKButton);
    EXPECT_EQ(panel.filename(), folder + "/notes.txt.syb");
    // A name alone lies in the panel's folder.
    ASSERT_EQ(panel.runModal(), FileHandlingPanelOKButton);
    EXPECT_EQ(panel.filename(), folder + "/relative.syb");
    // Cancel, and an answer-less run, leave no file name.
    EXPECT_EQ(panel.runModal(), FileHandlingPanelCancelButton);
    EXPECT_EQ(panel.filename(), "");
    EXPECT_EQ(panel.runModal(), FileHandlingPanelCancelButton);
}

TEST_F(FilePanelTest, AnAccessoryChangesTheRequiredTypeWhileThePanelRuns)
{
    SavePanel panel;
    SaveToAccessory accessory;
    panel.setRequiredFileType("syb");
    EXPECT_EQ(panel.setAccessoryView(std::move(accessory.view)), nullptr);
    EXPECT_EQ(accessory.popup->window(), &panel);
    script->pushAnswer({1, {folder + "/report"}, [&](SavePanel& p) {
                            EXPECT_TRUE(p.isRunning());
                            accessory.popup->chooseItemAtIndex(1);
                            EXPECT_EQ(p.requiredFileType(), "rtf");
                        }});
    ASSERT_EQ(panel.runModalForDirectory(folder, ""), 1);
    EXPECT_EQ(panel.filename(), folder + "/report.rtf");
    EXPECT_TRUE(script->shown()[0].hadAccessoryView);
    // "ascii" has no extension: no type is required.
    script->pushAnswer({1, {folder + "/plain"}, [&](SavePanel&) { accessory.popup->chooseItemAtIndex(2); }});
    ASSERT_EQ(panel.runModal(), 1);
    EXPECT_EQ(panel.filename(), folder + "/plain");
    // Taken out again, the view is the caller's.
    std::unique_ptr<View> back = panel.setAccessoryView(nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(accessory.popup->window(), nullptr);
    EXPECT_EQ(panel.accessoryView(), nullptr);
}

TEST_F(FilePanelTest, TheOpenPanelKeepsOnlyFilesOfItsTypes)
{
    OpenPanel panel;
    panel.setAllowsMultipleSelection(true);
    script->pushAnswer({1, {folder + "/a.syb", folder + "/b.txt", folder + "/c.SYT"}, nullptr});
    script->pushAnswer({1, {folder + "/b.txt"}, nullptr});
    script->pushAnswer({1, {folder + "/b.txt", folder + "/a.syb"}, nullptr});
    ASSERT_EQ(panel.runModalForDirectory(folder, "", {"syb", "syt"}), 1);
    EXPECT_EQ(panel.filenames(), (std::vector<std::string>{folder + "/a.syb", folder + "/c.SYT"}));
    EXPECT_TRUE(script->shown()[0].allowsMultipleSelection);
    EXPECT_EQ(script->shown()[0].allowedTypes, (std::vector<std::string>{"syb", "syt"}));
    // Nothing of the types: as a cancel.
    EXPECT_EQ(panel.runModalForTypes({"syb"}), 0);
    // Every type when none is given; one file without multiple selection.
    panel.setAllowsMultipleSelection(false);
    ASSERT_EQ(panel.runModalForTypes({}), 1);
    EXPECT_EQ(panel.filenames(), (std::vector<std::string>{folder + "/b.txt"}));
}

// Qt's own dialog, with the accessory inside it, answered by a person (a
// timer on Qt's side) on the real clock.
TEST_F(FilePanelTest, QtsDialogShowsTheAccessoryAndFollowsTheRequiredType)
{
    setFilePanelHandler(nullptr);
    Clock::useRealClock();
    SavePanel panel;
    SaveToAccessory accessory;
    panel.setRequiredFileType("syb");
    panel.setAccessoryView(std::move(accessory.view));
    bool sawAccessory = false;
    QString suffixAfterChoice;
    QTimer::singleShot(50, [&] {
        QFileDialog* dialog = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                dialog = d;
        if (!dialog) {
            app->abortModal();
            return;
        }
        auto* combo = qobject_cast<QComboBox*>(accessory.popup->widget());
        sawAccessory = combo && dialog->isAncestorOf(combo) && combo->isVisible();
        accessory.popup->chooseItemAtIndex(1);
        suffixAfterChoice = dialog->defaultSuffix();
        // Typed into the dialog's name field.
        auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
        if (name)
            name->setText("report");
        static_cast<QDialog*>(dialog)->accept();
    });
    // Should the dialog not come up, the run must not wait for ever.
    auto guard = Timer::timerWithTimeInterval(20.0, [&](Timer&) { app->abortModal(); }, false);
    RunLoop::currentRunLoop().addTimer(guard, ModalPanelRunLoopMode);
    ASSERT_EQ(panel.runModalForDirectory(folder, "untitled"), FileHandlingPanelOKButton);
    guard->invalidate();
    EXPECT_TRUE(sawAccessory);
    EXPECT_EQ(suffixAfterChoice, "rtf");
    EXPECT_EQ(panel.filename(), folder + "/report.rtf");
    EXPECT_EQ(panel.dialog(), nullptr);
    EXPECT_EQ(panel.screen(), nullptr);
    panel.setAccessoryView(nullptr);
}

namespace {

// A person at Qt's dialog, on the real clock: each step runs once the
// dialog (or a question over it) is up, in order, and says whether it
// acted; what is left when the panel returns was never reached.
class PersonAtTheDialog {
public:
    struct Step {
        bool atQuestion; // waits for a question box rather than the dialog
        std::function<void(QFileDialog*, QMessageBox*)> act;
    };

    explicit PersonAtTheDialog(std::vector<Step> steps) : steps_(std::move(steps))
    {
        timer_.setInterval(30);
        QObject::connect(&timer_, &QTimer::timeout, [this] { look(); });
        timer_.start();
    }

    std::size_t stepsTaken() const { return next_; }
    const std::vector<QString>& questions() const { return questions_; }

private:
    void look()
    {
        if (next_ >= steps_.size())
            return;
        QFileDialog* dialog = nullptr;
        QMessageBox* question = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible())
                dialog = d;
            if (auto* m = qobject_cast<QMessageBox*>(w); m && m->isVisible())
                question = m;
        }
        const Step& step = steps_[next_];
        if (step.atQuestion ? !question : (!dialog || question))
            return;
        if (question)
            questions_.push_back(question->text());
        ++next_;
        step.act(dialog, question);
    }

    std::vector<Step> steps_;
    std::size_t next_ = 0;
    std::vector<QString> questions_;
    QTimer timer_;
};

void typeName(QFileDialog* dialog, const QString& name)
{
    if (auto* field = dialog->findChild<QLineEdit*>("fileNameEdit"))
        field->setText(name);
}

// Runs the panel with a bound, should the person never finish.
template <class Run>
int runWithin(Application* app, Run run)
{
    auto guard = Timer::timerWithTimeInterval(30.0, [&](Timer&) { app->abortModal(); }, false);
    RunLoop::currentRunLoop().addTimer(guard, ModalPanelRunLoopMode);
    const int code = run();
    guard->invalidate();
    return code;
}

} // namespace

// A package of the required type chosen by its name in the save dialog is
// saved over only when the person says so, as a file would be: No leaves
// the dialog up in the same folder, Cancel then leaves the package as it
// was, and Yes chooses it.
TEST_F(FilePanelTest, QtsDialogAsksBeforeASaveReplacesAPackage)
{
    setFilePanelHandler(nullptr);
    Clock::useRealClock();
    const std::string package = folder + "/report.rtfd";
    ASSERT_TRUE(FileManager::createDirectoryAtPath(package));
    ASSERT_TRUE(FileManager::writeFileAtomically(package + "/TXT.rtf", "{\\rtf1 last week}"));
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace ? "replaced" : "kept");
        SavePanel panel;
        panel.setRequiredFileType("rtfd");
        QString folderAfterNo;
        PersonAtTheDialog person({
            {false,
             [](QFileDialog* d, QMessageBox*) {
                 typeName(d, "report");
                 static_cast<QDialog*>(d)->accept();
             }},
            {true, [](QFileDialog*, QMessageBox* q) { q->button(QMessageBox::No)->click(); }},
            {false,
             [&](QFileDialog* d, QMessageBox*) {
                 folderAfterNo = d->directory().absolutePath();
                 typeName(d, "report");
                 static_cast<QDialog*>(d)->accept();
             }},
            {true,
             [replace](QFileDialog*, QMessageBox* q) {
                 q->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
             }},
            {false, [](QFileDialog* d, QMessageBox*) { static_cast<QDialog*>(d)->reject(); }},
        });
        const int code = runWithin(app, [&] { return panel.runModalForDirectory(folder, "untitled"); });
        ASSERT_EQ(person.questions().size(), 2u);
        EXPECT_TRUE(person.questions()[0].contains("report.rtfd already exists"));
        EXPECT_EQ(folderAfterNo.toStdString(), folder);
        if (replace) {
            EXPECT_EQ(code, FileHandlingPanelOKButton);
            EXPECT_EQ(panel.filename(), package);
            EXPECT_EQ(person.stepsTaken(), 4u);
        } else {
            EXPECT_EQ(code, FileHandlingPanelCancelButton);
            EXPECT_EQ(panel.filename(), "");
            EXPECT_EQ(person.stepsTaken(), 5u);
        }
        EXPECT_EQ(FileManager::directoryContentsAtPath(package), (std::vector<std::string>{"TXT.rtf"}));
        EXPECT_EQ(FileManager::contentsAtPath(package + "/TXT.rtf"), "{\\rtf1 last week}");
    }
}

// In the open dialog a package is a document, opened, not a folder to look
// in: a folder of one of its types, or of its package types when it takes
// every file (as the word processor's Open does). Any other folder is one to
// look in.
TEST_F(FilePanelTest, QtsOpenDialogOpensAPackageAsADocument)
{
    setFilePanelHandler(nullptr);
    Clock::useRealClock();
    ASSERT_TRUE(FileManager::createDirectoryAtPath(folder + "/work.rtfd"));
    ASSERT_TRUE(FileManager::writeFileAtomically(folder + "/work.rtfd/TXT.rtf", "{\\rtf1 work}"));
    ASSERT_TRUE(FileManager::createDirectoryAtPath(folder + "/old.syb"));
    ASSERT_TRUE(FileManager::writeFileAtomically(folder + "/old.syb/SYB.typedstream", "archive"));
    ASSERT_TRUE(FileManager::createDirectoryAtPath(folder + "/letters"));
    const std::vector<std::string> wordProcessors = {"syb", "syt", "rtfd"};
    const struct Case {
        const char* name;
        std::vector<std::string> types, packageTypes;
        bool opened;
    } cases[] = {
        {"work.rtfd", {}, wordProcessors, true},
        {"old.syb", {}, wordProcessors, true},
        {"letters", {}, wordProcessors, false},
        {"work.rtfd", {"rtfd", "syb"}, {}, true},
        {"work.rtfd", {}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " among " + std::to_string(c.types.size()) + " types and " +
                     std::to_string(c.packageTypes.size()) + " package types");
        OpenPanel panel;
        panel.setPackageTypes(c.packageTypes);
        QString lookingIn;
        PersonAtTheDialog person({
            {false,
             [&](QFileDialog* d, QMessageBox*) {
                 typeName(d, c.name);
                 static_cast<QDialog*>(d)->accept();
             }},
            {false,
             [&](QFileDialog* d, QMessageBox*) {
                 lookingIn = d->directory().absolutePath();
                 static_cast<QDialog*>(d)->reject();
             }},
        });
        const int code = runWithin(app, [&] { return panel.runModalForDirectory(folder, "", c.types); });
        if (c.opened) {
            EXPECT_EQ(code, FileHandlingPanelOKButton);
            EXPECT_EQ(panel.filenames(), (std::vector<std::string>{folder + "/" + c.name}));
            EXPECT_EQ(person.stepsTaken(), 1u);
        } else {
            EXPECT_EQ(code, FileHandlingPanelCancelButton);
            EXPECT_EQ(lookingIn.toStdString(), folder + "/" + c.name);
        }
    }
}
