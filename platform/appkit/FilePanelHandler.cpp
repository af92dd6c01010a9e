#include "appkit/FilePanelHandler.h"

#include "appkit/Application.h"
#include "appkit/SavePanel.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QMetaObject>

namespace kit {

namespace {

// A folder whose extension is one of the types the panel takes (for an
// open panel, also one of its package types).
bool isPackageOf(const SavePanel& panel, const QFileInfo& folder)
{
    if (!folder.isDir())
        return false;
    const QString suffix = folder.suffix();
    if (suffix.isEmpty())
        return false;
    std::vector<std::string> types = panel.allowedFileTypes();
    if (panel.isOpenPanel())
        types.insert(types.end(), panel.packageTypes().begin(), panel.packageTypes().end());
    for (const std::string& type : types)
        if (suffix.compare(QString::fromStdString(type), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The question Qt's dialog asks before a save over a file, in its words.
bool replaceIsConfirmed(QFileDialog* dialog, const QString& name)
{
    const QMessageBox::StandardButton answer = QMessageBox::warning(
        dialog, dialog->windowTitle(), QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(name),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    return answer == QMessageBox::Yes;
}

// Qt's own file dialog (not the desktop's: the required type must be able
// to change while it runs), run in the application's modal loop so that
// the accessory view's controls work as any other.
class DialogFilePanelHandler : public FilePanelHandler {
public:
    int runFilePanel(SavePanel& panel) override
    {
        Application& app = Application::sharedApplication();
        auto* dialog = new QFileDialog(nullptr, QString::fromStdString(panel.title()));
        dialog->setOption(QFileDialog::DontUseNativeDialog, true);
        bool open = panel.isOpenPanel();
        dialog->setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
        if (!open)
            dialog->setFileMode(QFileDialog::AnyFile);
        else if (panel.canChooseDirectories() && !panel.canChooseFiles())
            dialog->setFileMode(QFileDialog::Directory);
        else
            dialog->setFileMode(panel.allowsMultipleSelection() ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        if (!panel.prompt().empty())
            dialog->setLabelText(QFileDialog::Accept, QString::fromStdString(panel.prompt()));
        if (!panel.directory().empty())
            dialog->setDirectory(QString::fromStdString(panel.directory()));
        panel.setDialog(dialog);
        panel.updateDialogFilters();
        if (!panel.proposedName().empty())
            dialog->selectFile(QString::fromStdString(panel.proposedName()));
        // A folder of a type the panel takes is a package, a document of its
        // own: going into it chooses it, where the dialog would open it as a
        // folder to look in. A save over one asks first, as over a file.
        QString package;
        auto* files = dialog->findChild<QFileSystemModel*>();
        if (files)
            QObject::connect(files, &QFileSystemModel::rootPathChanged, dialog,
                             [&panel, &package, dialog, open](const QString& folder) {
                                 const QFileInfo info(folder);
                                 if ((open && !panel.canChooseFiles()) || !isPackageOf(panel, info))
                                     return;
                                 if (open) {
                                     package = info.absoluteFilePath();
                                     static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
                                     return;
                                 }
                                 // Asked once the dialog is through with the folder change.
                                 QMetaObject::invokeMethod(
                                     dialog,
                                     [&package, dialog, info] {
                                         if (!dialog->isVisible())
                                             return;
                                         if (replaceIsConfirmed(dialog, info.fileName())) {
                                             package = info.absoluteFilePath();
                                             static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
                                             return;
                                         }
                                         // Back where it was, the name still there.
                                         dialog->setDirectory(info.absolutePath());
                                         dialog->selectFile(info.fileName());
                                     },
                                     Qt::QueuedConnection);
                             });
        QObject::connect(dialog, &QDialog::finished, [&app](int result) {
            app.stopModalWithCode(result == QDialog::Accepted ? FileHandlingPanelOKButton
                                                              : FileHandlingPanelCancelButton);
        });
        int code = panel.runPanelWindowModally();
        std::vector<std::string> chosen;
        if (code == FileHandlingPanelOKButton && !package.isEmpty())
            chosen.push_back(package.toStdString());
        else if (code == FileHandlingPanelOKButton)
            for (const QString& f : dialog->selectedFiles())
                chosen.push_back(f.toStdString());
        panel.setDialog(nullptr);
        dialog->hide();
        delete dialog;
        if (code != FileHandlingPanelOKButton || !panel.choose(chosen))
            return FileHandlingPanelCancelButton;
        return FileHandlingPanelOKButton;
    }
};

std::shared_ptr<FilePanelHandler>& current()
{
    static auto* handler = new std::shared_ptr<FilePanelHandler>;
    return *handler;
}

} // namespace

std::shared_ptr<FilePanelHandler> setFilePanelHandler(std::shared_ptr<FilePanelHandler> handler)
{
    std::shared_ptr<FilePanelHandler> previous = current();
    current() = std::move(handler);
    return previous;
}

FilePanelHandler& filePanelHandler()
{
    if (!current())
        current() = std::make_shared<DialogFilePanelHandler>();
    return *current();
}

int ScriptedFilePanelHandler::runFilePanel(SavePanel& panel)
{
    Shown s;
    s.className = panel.className();
    s.title = panel.title();
    s.directory = panel.directory();
    s.name = panel.proposedName();
    s.requiredFileType = panel.requiredFileType();
    s.allowedTypes = panel.allowedFileTypes();
    s.packageTypes = panel.packageTypes();
    s.hadAccessoryView = panel.accessoryView() != nullptr;
    s.allowsMultipleSelection = panel.allowsMultipleSelection();
    shown_.push_back(std::move(s));
    if (next_ >= answers_.size())
        return FileHandlingPanelCancelButton;
    Answer& a = answers_[next_++];
    if (a.whileRunning)
        a.whileRunning(panel);
    if (a.code != FileHandlingPanelOKButton || !panel.choose(a.paths))
        return FileHandlingPanelCancelButton;
    return FileHandlingPanelOKButton;
}

} // namespace kit
