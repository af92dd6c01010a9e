// Saving: the save conversation, backups, the date check, failures that
// must leave the user's file as it was, crash copies.

#include "ChildProcess.h"
#include "DocumentTestSupport.h"

#include "appkit/FilePanelHandler.h"
#include "appkit/SavePanel.h"
#include "appkit/Workspace.h"
#include "core/Archiver.h"
#include "core/MainQueue.h"
#include "core/Pasteboard.h"
#include "core/Unarchiver.h"
#include "document/Page.h"
#include "document/Undo.h"
#include "document/UndoInfo.h"
#include "platform/core/tests/SaveTargets.h"
#include "foundation/StyleParagraph.h"
#include "items/ItemBox.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "view/PageView.h"
#include "view/PageClipboardCommands.h"

#include <algorithm>
#include <functional>

#include <sys/stat.h>
#include <utime.h>

namespace {

using Saving = DocumentFileTest;

// Returns the file's inode number, or 0 when stat fails. A rename keeps the inode and a newly
// written file gets a new one, so comparing inodes shows whether the old file was moved aside or
// replaced.
ino_t inodeOf(const std::string& file)
{
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 ? st.st_ino : 0;
}

TEST_F(Saving, OverItsOwnFileTheOldVersionStaysAsABackupOnlyWhenWanted)
{
    // Both the save that keeps a backup and the one that drops it run over the same kind of
    // freshly saved file.
    for (const bool keep : {true, false}) {
        const std::string file = path(keep ? "kept.lvb" : "dropped.lvb");
        LayoutDocument* document = savedDocument(file);
        const std::string before = fileBytes(file);
        const ino_t oldFile = inodeOf(file);
        // The edit makes the new bytes differ from the old ones, so the check that the file
        // changed can tell a real write from no write at all.
        edit(*document);
        ASSERT_TRUE(document->saveFile(file, keep)) << keep;
        EXPECT_TRUE(fileBytes(file) == bytesOf(*document)) << keep;
        EXPECT_NE(fileBytes(file), before) << keep;
        // A file named with a trailing "~" is there exactly when a backup was asked for.
        EXPECT_EQ(kit::FileManager::fileExistsAtPath(file + "~"), keep) << keep;
        if (keep) {
            // The backup is the old file itself, never renamed away first.
            EXPECT_TRUE(fileBytes(file + "~") == before);
            EXPECT_EQ(inodeOf(file + "~"), oldFile);
        }
        // With or without a backup, the name ends up on a new file: the old file is never
        // rewritten in place.
        EXPECT_NE(inodeOf(file), oldFile) << keep;
    }
    EXPECT_TRUE(alerts_->shown().empty());
}

TEST_F(Saving, AnotherPathOrAnUntitledDocumentGetsNoBackupAndNoDateCheck)
{
    const std::string mine = path("mine.lvb");
    const std::string other = path("other.lvb");
    LayoutDocument* document = savedDocument(mine);
    kit::FileManager::writeFileAtomically(other, "something else");
    kit::FileManager::writeFileAtomically(other + "~", "an old backup");
    // The own file changed on disk: only a save over it would ask.
    ::utime(mine.c_str(), nullptr);
    // A read time of 1.0 is far older than any real modification time, so a save over mine would
    // find the file changed on disk; a save to another path must not look at it.
    document->file().setLastModifyTime(1.0);
    ASSERT_TRUE(document->saveFile(other, true));
    EXPECT_TRUE(fileBytes(other) == bytesOf(*document));
    // The other path's old backup is untouched: a backup is only made of the document's own file.
    EXPECT_EQ(fileBytes(other + "~"), "an old backup");
    EXPECT_EQ(document->filename(), other);
    EXPECT_TRUE(alerts_->shown().empty());

    std::unique_ptr<LayoutDocument> untitled = makeDocument();
    // A fresh document is untitled; after saving to a path it is named, and still no backup of
    // that path's old content is made.
    ASSERT_FALSE(untitled->named());
    ASSERT_TRUE(untitled->saveFile(other, true));
    EXPECT_TRUE(fileBytes(other) == bytesOf(*untitled));
    EXPECT_EQ(fileBytes(other + "~"), "an old backup");
    EXPECT_TRUE(untitled->named());
}

TEST_F(Saving, AFileChangedOnDiskSinceItWasReadIsOverwrittenOnlyWhenTheUserSaysSo)
{
    const std::string file = path("shared.lvb");
    LayoutDocument* document = savedDocument(file);
    kit::FileManager::writeFileAtomically(file, "changed by someone else");
    struct utimbuf later {};
    // The foreign write is stamped 100 seconds in the future, so it is newer than the document's
    // own record even if the clock has not moved since the first save.
    later.actime = later.modtime = std::time(nullptr) + 100;
    ::utime(file.c_str(), &later);

    // Queued answers are taken in order by the next alerts shown; the alternate answer to the date
    // question declines the save.
    alerts_->pushAnswer(kit::AlertAlternateReturn);
    EXPECT_FALSE(document->saveFile(file, true));
    EXPECT_EQ(fileBytes(file), "changed by someone else");
    EXPECT_FALSE(kit::FileManager::fileExistsAtPath(file + "~"));
    ASSERT_EQ(alerts_->shown().size(), 1u);
    // The date question is the only alert, and nothing was written: the other file stays whole and
    // no backup appears.
    EXPECT_TRUE(alerted("SaveStaleDate"));

    alerts_->pushAnswer(kit::AlertDefaultReturn);
    EXPECT_TRUE(document->saveFile(file, true));
    EXPECT_TRUE(fileBytes(file) == bytesOf(*document));
    // With the user's consent the save goes ahead, and the backup holds what the other writer
    // left.
    EXPECT_EQ(fileBytes(file + "~"), "changed by someone else");
    // Its own save is not a change by someone else.
    alerts_->reset();
    // The save just made updated the document's record of the file's time, so this save over the
    // same file asks nothing.
    EXPECT_TRUE(document->saveFile(file, false));
    EXPECT_TRUE(alerts_->shown().empty());
}

TEST_F(Saving, OnADOSVolumeEverySaveOverItsOwnFileAsksAboutTheBackup)
{
    const std::string file = path("dos.lvb");
    LayoutDocument* document = savedDocument(file);
    // The workspace is shared by every test, so the file system query is put back to null at the
    // end of this test.
    kit::Workspace::sharedWorkspace().setFileSystemTypeQuery([](const std::string&) { return std::string("DOS"); });
    alerts_->pushAnswer(kit::AlertAlternateReturn);
    // Cancelling the question about a save without a backup leaves the save undone.
    EXPECT_FALSE(document->saveFile(file, true));
    EXPECT_TRUE(alerted("SaveNoBackup"));
    alerts_->pushAnswer(kit::AlertDefaultReturn);
    edit(*document);
    // Saying Save writes the file but makes no backup, although one was asked for.
    EXPECT_TRUE(document->saveFile(file, true));
    EXPECT_TRUE(fileBytes(file) == bytesOf(*document));
    EXPECT_FALSE(kit::FileManager::fileExistsAtPath(file + "~"));
    kit::Workspace::sharedWorkspace().setFileSystemTypeQuery(nullptr);
}

// The backup's name may hold something that is no backup of the document:
// a folder of other files, a pipe. The save asks, as when an old backup
// cannot be removed, and leaves it as it was whatever the answer.
TEST_F(Saving, WhatIsNoBackupUnderTheBackupsNameIsNeverRemoved)
{
    using savetargets::Target;
    for (const Target target : {Target::FolderWithFiles, Target::Fifo}) {
        SCOPED_TRACE(savetargets::nameOf(target));
        const std::string file = path(target == Target::Fifo ? "piped.lvb" : "filed.lvb");
        LayoutDocument* document = savedDocument(file);
        std::string why;
        // makeTarget puts a folder holding files, or a named pipe, under the backup's name;
        // fingerprint captures its state so it can be compared after both saves.
        ASSERT_TRUE(savetargets::makeTarget(target, file + "~", "", why)) << why;
        const std::string backup = savetargets::fingerprint(file + "~");
        const std::string before = fileBytes(file);

        edit(*document);
        alerts_->reset();
        alerts_->pushAnswer(kit::AlertAlternateReturn);
        EXPECT_FALSE(document->saveFile(file, true));
        EXPECT_TRUE(alerted("SaveNoBackup"));
        // Cancel leaves the user's file byte for byte as it was.
        EXPECT_TRUE(fileBytes(file) == before);

        alerts_->pushAnswer(kit::AlertDefaultReturn);
        // The second save asks for no backup and still writes the document while the thing under
        // the backup's name stays as it was.
        EXPECT_TRUE(document->saveFile(file, false));
        EXPECT_TRUE(fileBytes(file) == bytesOf(*document));
        EXPECT_EQ(savetargets::fingerprint(file + "~"), backup);
    }
}

// What a save cut short may leave under the backup's name, an empty folder
// or a backup of its own, is replaced without a question, beside a plain
// file and beside a document of the older package form alike; the old
// version is the backup afterwards.
TEST_F(Saving, AnEmptyFolderOrAnOwnBackupUnderTheBackupsNameIsReplacedWithoutAsking)
{
    const struct Case {
        const char* name;
        bool package;     // the document is an old package folder
        bool ownBackup;   // an old package backup, else an empty folder
        bool keepBackup;
    } cases[] = {
        {"a plain file, an empty folder left", false, false, true},
        {"a plain file, an empty folder left, no backup wanted", false, false, false},
        {"a package, an empty folder left", true, false, true},
        {"a package, an empty folder left, no backup wanted", true, false, false},
        {"a package, an old package backup left", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own name built from its flags, for example "package-kept-own.lvb", so
        // no case meets a file left by another.
        const std::string file = path(std::string(c.package ? "package" : "plain") + (c.keepBackup ? "-kept" : "") +
                                      (c.ownBackup ? "-own" : "") + ".lvb");
        // The smaller document is the old version on disk; its bytes are what the backup must hold
        // afterwards.
        std::unique_ptr<LayoutDocument> older = makeDocument(20);
        const std::string oldBytes = bytesOf(*older);
        // A package is a folder with the stored form in LayvaneDoc.lvb inside; a plain document is
        // the stored form itself.
        if (c.package) {
            ASSERT_TRUE(kit::FileManager::createDirectoryAtPath(file));
            ASSERT_TRUE(kit::FileManager::writeFileAtomically(file + "/LayvaneDoc.lvb", oldBytes));
        } else {
            ASSERT_TRUE(kit::FileManager::writeFileAtomically(file, oldBytes));
        }
        // An empty folder is always left under the backup's name; for an own backup it gets a
        // stored form inside, which makes it a package backup.
        ASSERT_TRUE(kit::FileManager::createDirectoryAtPath(file + "~"));
        if (c.ownBackup) {
            ASSERT_TRUE(kit::FileManager::writeFileAtomically(file + "~/LayvaneDoc.lvb", "an older version"));
        }
        LayoutDocument prototype(delegate_.get());
        // The document is opened from its file through a prototype so that it records where it
        // came from and what form it had, as a user's open would.
        LayoutDocument* opened = prototype.file().initFromFile(file, false);
        ASSERT_NE(opened, nullptr);
        edit(*opened);

        alerts_->reset();
        EXPECT_TRUE(opened->saveFile(file, c.keepBackup));
        EXPECT_TRUE(alerts_->shown().empty()) << ::testing::PrintToString(shownMessages());
        bool package = false;
        // readStoredForm reads either a plain file or the file inside a package and reports which
        // it found; the saved bytes must equal the document's archive either way.
        const std::optional<kit::FileBytes> stored = readStoredForm(file, "LayvaneDoc.lvb", &package);
        ASSERT_TRUE(stored.has_value());
        EXPECT_TRUE(std::string(stored->view()) == bytesOf(*opened));
        if (c.keepBackup) {
            // Whatever was under the backup's name before, the backup now holds the old version's
            // bytes.
            const std::optional<kit::FileBytes> backup = readStoredForm(file + "~", "LayvaneDoc.lvb", &package);
            ASSERT_TRUE(backup.has_value());
            EXPECT_TRUE(std::string(backup->view()) == oldBytes);
        } else {
            // Without a backup, nothing at all stays under the backup's name, not even the empty
            // folder.
            EXPECT_FALSE(kit::FileManager::fileAttributesAtPath(file + "~", false));
        }
        // The opened document is handed back to the delegate so the next case starts without it.
        delegate_->documentDidClose(opened);
    }
}

TEST_F(Saving, SaveToWritesACopyAndKeepsTheDocumentsNameAndMark)
{
    const std::string file = path("original.lvb");
    LayoutDocument* document = savedDocument(file);
    edit(*document);
    document->setSaveFlag(Document::SaveModeSaveTo);
    // A save in SaveTo mode writes the copy yet leaves the document's name and edited mark alone,
    // and makes no backup although one is asked for.
    ASSERT_TRUE(document->doSave(nullptr, path("copy.lvb"), true));
    EXPECT_EQ(document->filename(), file);
    EXPECT_TRUE(document->isEdited());
    EXPECT_TRUE(fileBytes(path("copy.lvb")) == bytesOf(*document));
    EXPECT_FALSE(kit::FileManager::fileExistsAtPath(path("copy.lvb~")));
}

// An edit that changes nothing: what counts here is where the stack stands.
class StepRecord : public Undo {
public:
    // Both directions do nothing, so a record changes only where the undo stack stands, not the
    // document.
    void undoInDocument(LayoutDocument*) override {}
    void redoInDocument(LayoutDocument*) override {}
};

TEST_F(Saving, UndoAndRedoFindTheDocumentUneditedExactlyWhereItWasLastSavedOrOpened)
{
    const std::string file = path("steps.lvb");
    LayoutDocument* made = savedDocument(file);
    UndoInfo* undo = made->undoInfo();
    undo->push(std::make_unique<StepRecord>());
    ASSERT_TRUE(made->isEdited());
    // Saving marks the current stack position as the one that matches the file.
    ASSERT_TRUE(made->save(nullptr));
    EXPECT_FALSE(made->isEdited());
    // Undoing the saved edit leaves the document unlike its file; redoing
    // it comes back to the file.
    ASSERT_TRUE(undo->undo());
    // One step below the saved position the document no longer matches its file; redoing returns
    // to it.
    EXPECT_TRUE(made->isEdited());
    ASSERT_TRUE(undo->redo());
    EXPECT_FALSE(made->isEdited());
    // A copy written elsewhere moves nothing.
    undo->push(std::make_unique<StepRecord>());
    made->setSaveFlag(Document::SaveModeSaveTo);
    // A SaveTo copy does not move the saved position: after it the document is still edited, one
    // undo returns to the position of the last real save, and a second undo goes below it.
    ASSERT_TRUE(made->doSave(nullptr, path("elsewhere.lvb"), false));
    EXPECT_TRUE(made->isEdited());
    ASSERT_TRUE(undo->undo());
    EXPECT_FALSE(made->isEdited());
    ASSERT_TRUE(undo->undo());
    EXPECT_TRUE(made->isEdited());

    // A document opened from its file is unedited at the bottom of its stack.
    LayoutDocument prototype(delegate_.get());
    LayoutDocument* opened = prototype.file().initFromFile(file, false);
    ASSERT_NE(opened, nullptr);
    // An opened document matches its file with an empty stack, so undoing its first record makes
    // it unedited again.
    ASSERT_FALSE(opened->isEdited());
    opened->undoInfo()->push(std::make_unique<StepRecord>());
    EXPECT_TRUE(opened->isEdited());
    ASSERT_TRUE(opened->undoInfo()->undo());
    EXPECT_FALSE(opened->isEdited());
}

// Typing, deleting text and changing a paragraph put no record on the undo
// stack: once one of them happened, no undo or redo of an item's edit brings
// the document back to its file, and closing it asks about the changes.
TEST_F(Saving, TextEditedSinceTheSaveStaysEditedThroughUndoAndRedoOfItemEdits)
{
    struct Case {
        const char* name;
        bool nudgeBeforeSave;
        std::function<void(TextFlow*, PageView*, TextItem*)> edit;
    };
    // Each character of "typed" goes through the key path as if typed into the column.
    const auto typed = [](TextFlow* flow, PageView* view, TextItem* column) {
        for (char c : std::string("typed"))
            flow->processKey(std::uint16_t(c), view, column);
    };
    const auto deleted = [](TextFlow* flow, PageView* view, TextItem* column) {
        // One backward delete removes a single character.
        flow->processKey(TextParagraph::DeleteBackwardKey, view, column);
    };
    const auto centred = [](TextFlow* flow, PageView*, TextItem* column) {
        // The paragraph's style is copied and changed, then set on the column, so the change goes
        // through the column as an edit from the user.
        std::unique_ptr<StyleParagraph> style = flow->currentParagraph()->paragraphStyle()->copy();
        style->setAlignment(2);
        column->setStylePara(style.get());
    };
    const Case cases[] = {
        {"typed after the save, nudged before it", true, typed},
        {"typed after the save and the nudge", false, typed},
        {"a letter deleted", true, deleted},
        {"a paragraph centred", false, centred},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alerts_->reset();
        const std::string file = path("typed.lvb");
        LayoutDocument* document = savedDocument(file);
        auto* view = dynamic_cast<PageView*>(document->display().newView(nullptr, 1));
        ASSERT_NE(view, nullptr);
        auto owned = std::make_shared<ItemBox>();
        ItemBox* box = owned.get();
        box->setFrame(kit::makeRect(100, 100, 50, 50), false);
        document->pageList().pageAt(0)->addItems(std::move(owned));
        // Text editing is ended first so the nudge is an item edit, which puts a record on the
        // undo stack, unlike the text edits.
        const auto nudge = [&] {
            view->endEditingIfNeeded();
            document->selection().setSelection({box}, view);
            view->doNudge(1, 0);
        };
        // With the nudge before the save, the save point sits above its record; with the nudge
        // after, the save point sits below it.
        if (c.nudgeBeforeSave)
            nudge();
        ASSERT_TRUE(document->save(nullptr));
        ASSERT_FALSE(document->isEdited());
        if (!c.nudgeBeforeSave)
            nudge();
        TextItem* column = sample::firstColumnOn(document->pageList().pageAt(0));
        document->selection().setSelection({}, view);
        column->beginEditing(nullptr, view);
        // The edits each case makes go into the column's flow while the column is being edited in
        // the view.
        c.edit(column->flow(), view, column);
        ASSERT_TRUE(document->isEdited());
        const std::string edited = textOf(*document);
        view->endEditingIfNeeded();

        UndoInfo* undo = document->undoInfo();
        // The nudge is the only record on the stack: undoing it either crosses or returns to the
        // save point, and in both cases the text edit must keep the document edited.
        ASSERT_TRUE(undo->undo());
        EXPECT_TRUE(document->isEdited()) << "the typed text would be lost";
        ASSERT_TRUE(undo->redo());
        EXPECT_TRUE(document->isEdited());
        ASSERT_TRUE(undo->undo());
        EXPECT_TRUE(document->isEdited());
        // Undo of the item edit leaves the text as it was after the text edit.
        EXPECT_EQ(textOf(*document), edited);
        // Close asks; the user keeps the document open.
        alerts_->pushAnswer(kit::AlertOtherReturn);
        // The answer that keeps the document open makes close return the document itself.
        EXPECT_EQ(document->close(nullptr), document);
        EXPECT_EQ(alerts_->shown().size(), 1u);
        // The document is removed from the delegate and the main queue drained, so the next case
        // opens the same file name without this one.
        delegate_->removeDocument(document);
        kit::MainQueue::drain();
    }
}

// An item's edit alone is what the stack gives back: undone to the saved
// point, the document is its file again.
TEST_F(Saving, AnItemEditUndoneBackToTheSaveLeavesTheDocumentUnedited)
{
    struct Case {
        const char* name;
        std::function<void(PageView*, ItemBox*)> edit;
    };
    const Case cases[] = {
        {"nudged", [](PageView* view, ItemBox*) { view->doNudge(1, 0); }},
        {"copied and pasted",
         [](PageView* view, ItemBox*) {
             // A pasteboard of its own keeps the copy away from any pasteboard the rest of the
             // tests share; it is released once the paste is done.
             kit::Pasteboard& pboard = kit::Pasteboard::pasteboardWithUniqueName();
             view->clipboardCommands().copyToPasteboard(pboard);
             view->clipboardCommands().paste(pboard, false);
             pboard.releaseGlobally();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = path("nudged.lvb");
        LayoutDocument* document = savedDocument(file);
        auto* view = dynamic_cast<PageView*>(document->display().newView(nullptr, 1));
        ASSERT_NE(view, nullptr);
        auto owned = std::make_shared<ItemBox>();
        ItemBox* box = owned.get();
        box->setFrame(kit::makeRect(100, 100, 50, 50), false);
        document->pageList().pageAt(0)->addItems(std::move(owned));
        ASSERT_TRUE(document->save(nullptr));
        document->selection().setSelection({box}, view);
        const int records = document->undoInfo()->count();
        c.edit(view, box);
        // The edit must have pushed exactly one record; undoing that one record brings the stack
        // back to where the save left it.
        ASSERT_EQ(document->undoInfo()->count(), records + 1);
        ASSERT_TRUE(document->isEdited());
        ASSERT_TRUE(document->undoInfo()->undo());
        // Back at the save point the document matches its file again, and redo moves it off.
        EXPECT_FALSE(document->isEdited());
        ASSERT_TRUE(document->undoInfo()->redo());
        EXPECT_TRUE(document->isEdited());
        delegate_->removeDocument(document);
        kit::MainQueue::drain();
    }
}

TEST_F(Saving, TheSaveCommandsGoThroughThePanelWhenTheDocumentHasNoName)
{
    std::unique_ptr<LayoutDocument> owned = makeDocument();
    LayoutDocument* document = owned.get();
    delegate_->addDocument(std::move(owned));
    edit(*document);
    delegate_->preferences()->setLoadSaveDir(folder_);
    // The panel's answer is the path without an extension; the required type "lvb" gives the name
    // Letter.lvb.
    panels_->pushAnswer({kit::FileHandlingPanelOKButton, {path("Letter")}, {}});
    ASSERT_TRUE(document->save(nullptr));
    ASSERT_EQ(panels_->shown().size(), 1u);
    EXPECT_EQ(panels_->shown()[0].directory, folder_);
    EXPECT_EQ(panels_->shown()[0].requiredFileType, "lvb");
    EXPECT_EQ(document->filename(), path("Letter.lvb"));
    EXPECT_FALSE(document->isEdited());
    // The delegate hears of the save once, for this document.
    EXPECT_EQ(delegate_->saved, std::vector<LayoutDocument*>{document});
    EXPECT_TRUE(fileBytes(path("Letter.lvb")) == bytesOf(*document));

    // Named now: Save goes straight to the file.
    edit(*document);
    ASSERT_TRUE(document->save(nullptr));
    // The panel has still been shown once: a named document's Save does not show it again.
    EXPECT_EQ(panels_->shown().size(), 1u);
}

// Two open documents on one file would each save over the other.
TEST_F(Saving, SaveAsOntoAnotherOpenDocumentsFileClosesThatDocumentFirstOrSavesNothing)
{
    const std::string theirs = path("theirs.lvb");
    const std::string mine = path("mine.lvb");
    LayoutDocument* other = savedDocument(theirs);
    LayoutDocument* document = savedDocument(mine, 40);
    const std::string before = fileBytes(theirs);
    struct Case {
        const char* label;
        // Each answer is taken by the next alert: the first by the question about the other open
        // document, the second by that document's question about its own changes.
        std::vector<int> answers; // ours, then the other document's close question
    };
    const Case refused[] = {{"Cancel", {kit::AlertDefaultReturn}},
                            {"the other's close cancelled", {kit::AlertAlternateReturn, kit::AlertOtherReturn}}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.label);
        // The other document is edited so that closing it asks whether to save its changes.
        edit(*other);
        alerts_->reset();
        for (int answer : c.answers)
            alerts_->pushAnswer(answer);
        panels_->pushAnswer({kit::FileHandlingPanelOKButton, {theirs}, {}});
        EXPECT_FALSE(document->saveAs(nullptr));
        EXPECT_TRUE(alerted("SaveOverOpen"));
        EXPECT_EQ(fileBytes(theirs), before);
        // After a refusal both documents are still open in their order and the other's file is
        // untouched.
        EXPECT_EQ(delegate_->documents(), (std::vector<LayoutDocument*>{other, document}));
        EXPECT_EQ(document->filename(), mine);
    }
    // Close and Save, the path spelled otherwise: the other document goes
    // (without saving its changes, as its user says), then the save.
    alerts_->reset();
    // The first answer closes the other document so the save can go on; the second tells that
    // document not to save its changes.
    alerts_->pushAnswer(kit::AlertAlternateReturn);
    alerts_->pushAnswer(kit::AlertAlternateReturn);
    // "./theirs.lvb" names the same file as theirs, and it is still found to belong to the other
    // open document.
    panels_->pushAnswer({kit::FileHandlingPanelOKButton, {path("./theirs.lvb")}, {}});
    EXPECT_TRUE(document->saveAs(nullptr));
    EXPECT_TRUE(alerted("SaveChanges"));
    EXPECT_EQ(delegate_->documents(), std::vector<LayoutDocument*>{document});
    EXPECT_TRUE(fileBytes(theirs) == bytesOf(*document));

    // A file no other document has: no question.
    alerts_->reset();
    panels_->pushAnswer({kit::FileHandlingPanelOKButton, {mine}, {}});
    // Saving onto its own file path belongs to no other open document, so Save As goes ahead
    // without a question.
    EXPECT_TRUE(document->saveAs(nullptr));
    EXPECT_TRUE(alerts_->shown().empty());
}

TEST_F(Saving, SaveAsTemplateProposesTheTemplateNameAndACancelKeepsTheDocumentWhatItWas)
{
    LayoutDocument* document = savedDocument(path("plan.lvb"));
    delegate_->preferences()->setTemplateDir(path("templates"));
    panels_->pushAnswer({kit::FileHandlingPanelCancelButton, {}, {}});
    EXPECT_FALSE(document->saveAsTemplate(nullptr));
    EXPECT_FALSE(document->isTemplate());
    ASSERT_EQ(panels_->shown().size(), 1u);
    // The proposed name is the document's name with the template extension; the panel opens in the
    // document's folder.
    EXPECT_EQ(panels_->shown()[0].name, "plan.lvt");
    EXPECT_EQ(panels_->shown()[0].directory, folder_);
    EXPECT_EQ(panels_->shown()[0].requiredFileType, "lvt");
    // The templates folder is created even though the panel was cancelled.
    EXPECT_TRUE(kit::FileManager::fileExistsAtPath(path("templates")));

    panels_->pushAnswer({kit::FileHandlingPanelOKButton, {path("plan.lvt")}, {}});
    EXPECT_TRUE(document->saveAsTemplate(nullptr));
    EXPECT_TRUE(document->isTemplate());
    EXPECT_EQ(document->filename(), path("plan.lvt"));
}

TEST_F(Saving, ATemplatesFolderThatCannotBeMadeIsReported)
{
    LayoutDocument* document = savedDocument(path("plan.lvb"));
    kit::FileManager::writeFileAtomically(path("afile"), "x");
    // The templates path runs through a plain file, so the folder cannot be created and no panel
    // is shown.
    delegate_->preferences()->setTemplateDir(path("afile/templates"));
    EXPECT_FALSE(document->saveAsTemplate(nullptr));
    EXPECT_TRUE(panels_->shown().empty());
    ASSERT_EQ(alerts_->shown().size(), 1u);
    // The alert names the folder that could not be made.
    EXPECT_NE(alerts_->shown()[0].message.find(path("afile/templates")), std::string::npos);
    EXPECT_FALSE(document->isTemplate());
}

TEST_F(Saving, TheCloseQuestionSavesClosesOrStays)
{
    struct Case {
        int answer;
        bool closes;
        bool writes;
    };
    // The default answer saves and closes, the alternate closes without saving, and the other
    // answer keeps the document open without saving.
    const Case cases[] = {{kit::AlertDefaultReturn, true, true},
                          {kit::AlertAlternateReturn, true, false},
                          {kit::AlertOtherReturn, false, false}};
    for (const Case& c : cases) {
        const std::string file = path("question" + std::to_string(c.answer) + ".lvb");
        LayoutDocument* document = savedDocument(file);
        const std::string before = fileBytes(file);
        edit(*document);
        alerts_->reset();
        alerts_->pushAnswer(c.answer);
        EXPECT_EQ(document->shouldClose(), c.closes) << c.answer;
        EXPECT_TRUE(alerted("SaveChanges")) << c.answer;
        // Only the saving answer changes the file on disk.
        EXPECT_EQ(fileBytes(file) != before, c.writes) << c.answer;
    }
    // Nothing to save: no question.
    alerts_->reset();
    LayoutDocument* clean = savedDocument(path("clean.lvb"));
    // An unedited document closes without being asked about.
    EXPECT_TRUE(clean->shouldClose());
    EXPECT_TRUE(alerts_->shown().empty());
}

TEST_F(Saving, CrashCopiesGoBesideTheFileUnderANewNameWithoutAQuestion)
{
    std::unique_ptr<LayoutDocument> document = makeDocument();
    struct Case {
        std::string file;
        std::string copy;
    };
    // "_CRASH" goes before the last extension only; a dot in a folder name is not an extension,
    // and a name without an extension or in another format gets ".lvb", because the copy is always
    // a stored document.
    const Case cases[] = {
        {"/docs/report.lvb", "/docs/report_CRASH.lvb"},
        {"/docs/a.b/letter", "/docs/a.b/letter_CRASH.lvb"},
        {"/docs/v1.2/notes.old.lvb", "/docs/v1.2/notes.old_CRASH.lvb"},
        // Kept in another format: the copy is named for what it holds.
        {"/docs/mine.rtf", "/docs/mine_CRASH.lvb"},
        {"/docs/mine.txt", "/docs/mine_CRASH.lvb"},
    };
    for (const Case& c : cases) {
        document->setFilename(c.file);
        EXPECT_EQ(document->crashPath(), c.copy) << c.file;
    }
    // Untitled: in the save folder, else the home folder.
    document->setFilename(text("Untitled") + "-3");
    // The untitled name has no folder of its own; with no save folder set, the copy goes to the
    // fixture's home folder.
    EXPECT_EQ(document->crashPath(), folder_ + "/home/" + text("Untitled") + "-3_CRASH.lvb");
    delegate_->preferences()->setLoadSaveDir(path("saved"));
    EXPECT_EQ(document->crashPath(), path("saved/") + text("Untitled") + "-3_CRASH.lvb");

    // An earlier copy is never replaced; questions a save would ask are not.
    const std::string file = path("letter.lvb");
    LayoutDocument* saved = savedDocument(file);
    // An older crash copy takes the usual name, so the new one gets "-2" added before its
    // extension.
    kit::FileManager::writeFileAtomically(path("letter_CRASH.lvb"), "earlier");
    edit(*saved);
    // The stale read time and the "DOS" answer would make a save ask questions; a crash copy asks
    // none of them.
    saved->file().setLastModifyTime(1.0);
    kit::Workspace::sharedWorkspace().setFileSystemTypeQuery([](const std::string&) { return std::string("DOS"); });
    EXPECT_TRUE(saved->crashAs(nullptr));
    kit::Workspace::sharedWorkspace().setFileSystemTypeQuery(nullptr);
    EXPECT_TRUE(alerts_->shown().empty());
    EXPECT_EQ(fileBytes(path("letter_CRASH.lvb")), "earlier");
    EXPECT_TRUE(fileBytes(path("letter_CRASH-2.lvb")) == bytesOf(*saved));
    // The crash copy leaves the document's own file as it was.
    EXPECT_NE(fileBytes(file), bytesOf(*saved));
}

TEST_F(Saving, ACrashCopyThatCannotBeWrittenBesideItsFileGoesWhereAnUntitledOnesGoes)
{
    const std::string home = folder_ + "/home";
    struct Case {
        const char* what;
        std::string saveFolder;
        std::string copy;
    };
    const Case cases[] = {
        {"the save folder", path("saved"), path("saved/letter_CRASH.lvb")},
        {"no save folder: the home folder", "", home + "/letter_CRASH.lvb"},
        {"a save folder that is gone too: the home folder", path("gone"), home + "/letter_CRASH.lvb"},
    };
    // The "saved" folder exists while "gone" is never created, so the third case falls back to the
    // home folder.
    kit::FileManager::createDirectoryAtPath(path("saved"));
    for (const Case& c : cases) {
        LayoutDocument* document = savedDocument(path("letter.lvb"));
        edit(*document);
        const std::string expected = textOf(*document);
        const std::string beside = path("missing/letter.lvb");
        // The folder beside the file does not exist, so the first place tried fails and is
        // reported as canceled in the log.
        document->setFilename(beside);
        delegate_->preferences()->setLoadSaveDir(c.saveFolder);
        testing::internal::CaptureStderr();
        EXPECT_TRUE(document->crashAs(nullptr)) << c.what;
        const std::string log = testing::internal::GetCapturedStderr();
        // The log says where the words went.
        EXPECT_NE(log.find("Crash saving: " + path("missing/letter_CRASH.lvb") + " ... canceled.\n"), std::string::npos)
            << c.what << log;
        EXPECT_NE(log.find("Crash saving: " + c.copy + " ... done.\n"), std::string::npos) << c.what << log;
        // A crash copy that was written does not close the document.
        EXPECT_EQ(std::count(delegate_->closed.begin(), delegate_->closed.end(), document), 0) << c.what;
        // Read from the file, not found open under its name.
        document->setEdited(false);
        // The edited mark is cleared so close asks nothing before the copy is opened.
        document->close(nullptr);
        LayoutDocument* copy = delegate_->openFile(c.copy, false);
        ASSERT_NE(copy, nullptr) << c.what;
        EXPECT_EQ(textOf(*copy), expected) << c.what;
        copy->close(nullptr);
        // The second and third cases both write home/letter_CRASH.lvb; removing each copy keeps
        // the next one from becoming letter_CRASH-2.lvb.
        kit::FileManager::removeFileAtPath(c.copy);
    }
}

TEST_F(Saving, ACrashCopyThatCannotBeWrittenAnywhereClosesTheDocumentInEmergency)
{
    LayoutDocument* document = savedDocument(path("letter.lvb"));
    edit(*document);
    document->setFilename(path("missing/letter.lvb"));
    const std::string home = folder_ + "/home";
    // HOME points at a folder that does not exist, so the last fallback fails too after the one
    // beside the file.
    setenv("HOME", path("missing-home").c_str(), 1);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(document->crashAs(nullptr));
    const std::string log = testing::internal::GetCapturedStderr();
    // HOME is put back right after the capture, before any expectation is checked.
    setenv("HOME", home.c_str(), 1);
    EXPECT_NE(log.find(path("missing-home/letter_CRASH.lvb") + " ... canceled."), std::string::npos) << log;
    // When no copy can be written the document is closed, so the delegate holds no document
    // afterwards.
    EXPECT_EQ(delegate_->closed, std::vector<LayoutDocument*>{document});
    EXPECT_TRUE(delegate_->documents().empty());
}

TEST_F(Saving, CustomColourNamesAreKeptOnce)
{
    std::unique_ptr<LayoutDocument> document = makeDocument();
    document->addCustomColor("PANTONE 185");
    document->addCustomColor("Sky");
    document->addCustomColor("PANTONE 185");
    // The name added a second time is kept only once, so two names are listed.
    ASSERT_EQ(document->docCustomColorCount(), 2);
    // Names are indexed from 0: index 1 is the second name, and index 2, past the end, gives an
    // empty string.
    EXPECT_EQ(document->customColorAt(1), "Sky");
    EXPECT_EQ(document->customColorAt(2), "");
    document->emptyDocument();
    // Emptying the document drops its custom colour names.
    EXPECT_EQ(document->docCustomColorCount(), 0);
}

TEST_F(Saving, ANameBeginningWithTheUntitledTextIsNoName)
{
    std::unique_ptr<LayoutDocument> document = makeDocument();
    EXPECT_EQ(document->filename(), text("Untitled"));
    EXPECT_FALSE(document->named());
    EXPECT_TRUE(document->isUnused());
    document->setFilename(text("Untitled") + "-3");
    // A name that starts with the untitled text, such as "Untitled-3", still counts as no name.
    EXPECT_FALSE(document->named());
    document->setFilename("/tmp/Untitled notes.lvb");
    // The full path starts with "/tmp", not with the untitled text, so the document counts as
    // named even though the text appears later.
    EXPECT_TRUE(document->named());
    EXPECT_FALSE(document->isUnused());
}

// ---- Failures must leave the user's file as it was.

// Writes that fail half way (the disk fills up) in a child limited to a
// file size smaller than the document.
class FailingWrites : public Saving {
protected:
    // Codes the child answers: bit 0 the save said it failed, bit 1 it
    // showed "SaveError".
    int saveInChild(LayoutDocument& document, const std::string& file, bool backup)
    {
        // The save runs in a child process, so the alerts it records stay there; the returned code
        // is all the parent sees.
        return child::run([&] {
            // Any file the child writes is capped at 1000 bytes, smaller than every document saved
            // here, so the write fails part of the way.
            child::limitFileSize(1000);
            const bool saved = document.saveFile(file, backup);
            return (saved ? 0 : 1) | (alerted("SaveError") ? 2 : 0);
        });
    }
};

TEST_F(FailingWrites, ADiskThatFillsUpLeavesTheOldFileWholeWhateverTheSave)
{
    struct Case {
        const char* what;
        bool named;
        bool dos;
        int words;
        // The file is larger than this.
        std::size_t atLeast;
    };
    const Case cases[] = {
        {"over its own file", true, false, 2000, 1000},
        {"an untitled document over an existing file", false, false, 2000, 1000},
        {"over its own file without a backup, the user said Save", true, true, 2000, 1000},
        // An archive larger than a megabyte goes to the file in pieces while
        // it is made: the disk fills up before the archive is finished.
        {"a document whose archive is written while it is made", true, false, 60000, 1 << 20},
    };
    for (const Case& c : cases) {
        const std::string file = path("full.lvb");
        // Any file left by the previous case is removed so savedDocument starts afresh.
        kit::FileManager::removeFileAtPath(file);
        LayoutDocument* document = savedDocument(file, c.words);
        const std::string before = fileBytes(file);
        // The old file must be larger than the cap; otherwise the save might not fail and the test
        // would prove nothing.
        ASSERT_GT(before.size(), c.atLeast) << c.what;
        if (!c.named)
            document->setFilename(text("Untitled") + "-2");
        edit(*document);
        if (c.dos)
            kit::Workspace::sharedWorkspace().setFileSystemTypeQuery(
                [](const std::string&) { return std::string("DOS"); });
        // 3 means the save reported failure and showed "SaveError".
        EXPECT_EQ(saveInChild(*document, file, true), 3) << c.what;
        kit::Workspace::sharedWorkspace().setFileSystemTypeQuery(nullptr);
        // The file at the name still holds the old version byte for byte.
        EXPECT_TRUE(fileBytes(file) == before) << c.what;
        // No temporary file is left behind.
        for (const std::string& name : listing())
            EXPECT_TRUE(name == "full.lvb" || name == "full.lvb~" || name == "config" || name == "home")
                << c.what << ": " << name;
        // A backup some case may have left is removed so the next case starts without one.
        kit::FileManager::removeFileAtPath(file + "~");
    }
}

// A folder of its own under /tmp that an unprivileged child can reach.
class Permissions : public Saving {
protected:
    void SetUp() override
    {
        Saving::SetUp();
        char pattern[] = "/tmp/scrivly-permissions-XXXXXX";
        // mkdtemp creates the folder with a unique name in place of the X's and returns null on
        // failure.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        shared_ = pattern;
        ::chmod(shared_.c_str(), 0755);
        if (!child::giveToUnprivilegedUser(shared_))
            GTEST_SKIP() << "running as root and no user \"nobody\" to test permissions as";
    }
    void TearDown() override
    {
        if (!shared_.empty()) {
            ::chmod((shared_ + "/locked").c_str(), 0755);
            kit::FileManager::removeFileAtPath(shared_);
        }
        Saving::TearDown();
    }
    std::string in(const std::string& name) const { return shared_ + "/" + name; }
    std::string shared_;
};

TEST_F(Permissions, ACrashCopyBesideAFileInAFolderThatCannotBeWrittenGoesHome)
{
    kit::FileManager::createDirectoryAtPath(in("locked"));
    kit::FileManager::createDirectoryAtPath(in("home"));
    for (const char* name : {"locked", "home"})
        ASSERT_TRUE(child::giveToUnprivilegedUser(in(name))) << name;
    LayoutDocument* document = savedDocument(in("locked/letter.lvb"));
    // The document's file belongs to the unprivileged user too, so only the folder's mode stops
    // writes beside it.
    ASSERT_TRUE(child::giveToUnprivilegedUser(in("locked/letter.lvb")));
    ::chmod(in("locked").c_str(), 0555);
    edit(*document);
    const std::string expected = textOf(*document);
    const int code = child::run([&] {
        // Permission checks do not stop root, so the child drops its privileges; 100 marks that it
        // could not.
        if (!child::dropPrivileges())
            return 100;
        setenv("HOME", in("home").c_str(), 1);
        return document->crashAs(nullptr) ? 0 : 1;
    });
    // The edited mark is cleared so closing the document asks nothing.
    document->setEdited(false);
    document->close(nullptr);
    ASSERT_NE(code, 100) << "could not become an unprivileged user";
    EXPECT_EQ(code, 0);
    // Nothing at all was written into the locked folder.
    EXPECT_EQ(kit::FileManager::directoryContentsAtPath(in("locked")).value_or(std::vector<std::string>{}),
              std::vector<std::string>{"letter.lvb"});
    LayoutDocument* copy = delegate_->openFile(in("home/letter_CRASH.lvb"), false);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(textOf(*copy), expected);
}

TEST_F(Permissions, FilesAndFoldersThatCannotBeWrittenAreReportedAndLeftAsTheyWere)
{
    kit::FileManager::createDirectoryAtPath(in("locked"));
    kit::FileManager::writeFileAtomically(in("locked/inside.lvb"), "inside");
    kit::FileManager::writeFileAtomically(in("readonly.lvb"), "read only");
    kit::FileManager::createDirectoryAtPath(in("folder.lvb"));
    kit::FileManager::writeFileAtomically(in("folder.lvb/kept"), "kept");
    for (const char* name : {"locked", "locked/inside.lvb", "readonly.lvb", "folder.lvb", "folder.lvb/kept"})
        ASSERT_TRUE(child::giveToUnprivilegedUser(in(name))) << name;
    ::chmod(in("readonly.lvb").c_str(), 0444);
    ::chmod(in("locked").c_str(), 0555);
    std::unique_ptr<LayoutDocument> document = makeDocument();

    struct Case {
        const char* what;
        std::string target;
        bool named;
    };
    const Case cases[] = {
        {"a read-only file", in("readonly.lvb"), false},
        {"a new file in a read-only folder", in("locked/new.lvb"), false},
        {"its own file in a read-only folder", in("locked/inside.lvb"), true},
        {"a file in a missing folder", in("missing/new.lvb"), false},
        {"a path that is a folder", in("folder.lvb"), false},
    };
    for (const Case& c : cases) {
        // Only the case that saves over its own file names the document after it; the others stay
        // untitled, so the save is over another file.
        document->setFilename(c.named ? c.target : text("Untitled"));
        alerts_->reset();
        const int code = child::run([&] {
            if (!child::dropPrivileges())
                return 100;
            // Without a backup it may still save: it cannot.
            alerts_->pushAnswer(kit::AlertDefaultReturn);
            // Each case must fail and show "SaveError"; code 3 holds both bits.
            const bool saved = document->saveFile(c.target, true);
            return (saved ? 0 : 1) | (alerted("SaveError") ? 2 : 0);
        });
        ASSERT_NE(code, 100) << "could not become an unprivileged user";
        EXPECT_EQ(code, 3) << c.what;
    }
    EXPECT_EQ(fileBytes(in("readonly.lvb")), "read only");
    EXPECT_EQ(fileBytes(in("locked/inside.lvb")), "inside");
    // The failed saves left no file in the locked folder, left the contents of "folder.lvb"
    // untouched, and did not create the missing folder.
    EXPECT_EQ(kit::FileManager::directoryContentsAtPath(in("locked")).value_or(std::vector<std::string>{}),
              std::vector<std::string>{"inside.lvb"});
    EXPECT_EQ(kit::FileManager::directoryContentsAtPath(in("folder.lvb")).value_or(std::vector<std::string>{}),
              std::vector<std::string>{"kept"});
    EXPECT_FALSE(kit::FileManager::fileExistsAtPath(in("missing")));
}

// An old backup of the document's own that cannot be removed (its folder
// may not be written) is not skipped without a word: the user is asked
// whether to save without a backup. Cancel leaves the file as it was;
// Save writes it and leaves the old backup alone.
TEST_F(Permissions, AnOwnBackupThatCannotBeRemovedAsksWhetherToSaveWithoutOne)
{
    const std::string file = in("own.lvb");
    const std::string backup = file + "~";
    LayoutDocument* document = savedDocument(file);
    ASSERT_TRUE(child::giveToUnprivilegedUser(file));
    // An old backup in the older package form, which the save would replace.
    ASSERT_TRUE(kit::FileManager::createDirectoryAtPath(backup));
    ASSERT_TRUE(kit::FileManager::writeFileAtomically(backup + "/LayvaneDoc.lvb", "an older version"));
    ::chmod(backup.c_str(), 0555);
    const std::string before = fileBytes(file);
    edit(*document);

    // Cancel runs first, so the file is still the old version when its bytes are compared.
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "Save" : "Cancel");
        alerts_->reset();
        // Bits: 0 saved, 1 asked "SaveNoBackup", 2 showed "SaveError", 3
        // the file holds the document now.
        const int code = child::run([&] {
            if (!child::dropPrivileges())
                return 100;
            alerts_->pushAnswer(save ? kit::AlertDefaultReturn : kit::AlertAlternateReturn);
            const bool saved = document->saveFile(file, true);
            return (saved ? 1 : 0) | (alerted("SaveNoBackup") ? 2 : 0) | (alerted("SaveError") ? 4 : 0) |
                   (fileBytes(file) == bytesOf(*document) ? 8 : 0);
        });
        ASSERT_NE(code, 100) << "could not become an unprivileged user";
        // For Save, 1 | 2 | 8 = 11: saved, asked, and the file holds the document with no
        // "SaveError". For Cancel, only the question, 2.
        EXPECT_EQ(code, save ? 1 | 2 | 8 : 2);
        if (!save) {
            EXPECT_TRUE(fileBytes(file) == before);
        }
        // Either way the old backup's inner file still holds its old content.
        EXPECT_EQ(fileBytes(backup + "/LayvaneDoc.lvb"), "an older version");
    }
    ::chmod(backup.c_str(), 0755);
}

} // namespace
