// A save over a folder: a package of the kind the save writes, whoever
// wrote it, is replaced whole, and nothing of it or of the save is left
// beside it; any other folder (other files, or a package holding something
// a save never puts there) is refused, told, and left as it was.

#include "SaveRouteTesting.h"

#include "bundles/convala/icf/ScrivlyDocumentSaveMethods.h"
#include "document/DocumentFiles.h"
#include "graphics/BitmapImageRep.h"
#include "items/PlacedItem.h"
#include "platform/core/tests/SaveTargets.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextWordSpecial.h"

#include <filesystem>
#include <functional>

namespace {

enum class Package {
    EarlierSession, // written by an RTFD save of another document, with its picture
    OtherWriter,    // made by another program: its text and the picture it names
    OldForm,        // the older form of the program's own documents: the archive alone
    OtherFiles,     // a folder of a user's files
    ForeignFile,    // an RTFD package holding a note its text never names
    ForeignInOld,   // the older form holding a note beside its archive
};

const char* nameOf(Package p)
{
    switch (p) {
    case Package::EarlierSession: return "an earlier session's package";
    case Package::OtherWriter: return "another program's package";
    case Package::OldForm: return "a package of the older form";
    case Package::OtherFiles: return "a folder of other files";
    case Package::ForeignFile: return "an RTFD package holding a foreign file";
    case Package::ForeignInOld: return "an old package holding a foreign file";
    }
    return "?";
}

constexpr Package allPackages[] = {Package::EarlierSession, Package::OtherWriter, Package::OldForm,
                                   Package::OtherFiles,     Package::ForeignFile, Package::ForeignInOld};

using savetargets::putFile;

const std::string RTFD = ScrivlyDocumentSaveMethods::RTFDFormat;

struct Route {
    const char* name;
    const char* file;
    // Writes an RTFD folder; otherwise the program's own stored form.
    bool writesRTFD;
    // Saves to the document's own file: a package holding its main file is
    // the document's own, which its save replaces whole.
    bool ownFile = false;
    // Readies the document for a save to path, in folder.
    std::function<void(ScrivlyDocument&, const std::string& folder, const std::string& path)> prepare;
    std::function<bool(ScrivlyDocument&, const std::string& path)> save;
};

} // namespace

class PackageReplaceTest : public SaveRouteTest {
protected:
    // Saved as RTFD by a document of its own, as last week's run left it.
    void writeEarlierSession(const std::string& path)
    {
        ScrivlyDocument* earlier = newDocument();
        ASSERT_NE(earlier, nullptr);
        typeText(*earlier, "Last week");
        PlacedItem::initialize();
        kit::BitmapImageRep rep(4, 3, kit::BitmapImageRep::ColorModel::RGB, false);
        TextFlow* flow = earlier->mainTextItemForPage(earlier->pageList().pageAt(0))->flow();
        const textPoint caret{0, 0, 0};
        flow->setCurrentPoint(&caret);
        auto* word = static_cast<TextWordSpecial*>(flow->addGraphic(InlineImage::Source::data(rep.TIFFRepresentation()), false));
        ASSERT_NE(word, nullptr);
        auto* item = dynamic_cast<PlacedItem*>(word->graphicItem());
        ASSERT_NE(item, nullptr);
        item->setFilename(std::string("/pictures/chart.tiff"));
        earlier->setFileFormat(RTFD);
        ASSERT_TRUE(earlier->saveFile(path, false));
        ASSERT_TRUE(std::filesystem::exists(path + "/chart.tiff"));
        earlier->setEdited(false);
        earlier->close(nullptr);
    }

    void makePackage(Package kind, const std::string& path)
    {
        namespace fs = std::filesystem;
        switch (kind) {
        case Package::EarlierSession:
            writeEarlierSession(path);
            break;
        case Package::OtherWriter:
            fs::create_directory(path);
            putFile(path + "/TXT.rtf", "{\\rtf1\\ansi Last week\\par\n{{\\NeXTGraphic photo one.tiff \\width200 "
                                       "\\height100}\xAC}}");
            putFile(path + "/photo one.tiff", "II*\0");
            break;
        case Package::OldForm:
            fs::create_directory(path);
            putFile(path + "/SYB.typedstream", "an old archive");
            break;
        case Package::OtherFiles:
            fs::create_directories(path + "/sub");
            putFile(path + "/letter.txt", "Dear reader");
            putFile(path + "/sub/notes.txt", "notes");
            break;
        case Package::ForeignFile:
            fs::create_directory(path);
            putFile(path + "/TXT.rtf", "{\\rtf1\\ansi Last week}");
            putFile(path + "/notes.txt", "mine");
            break;
        case Package::ForeignInOld:
            fs::create_directory(path);
            putFile(path + "/SYB.typedstream", "an old archive");
            putFile(path + "/notes.txt", "mine");
            break;
        }
    }

    std::vector<Route> routes()
    {
        auto named = [](ScrivlyDocument& d, const std::string& folder, const std::string&) {
            ASSERT_TRUE(d.saveFile(folder + "/own.syb", false));
            d.setEdited(true);
        };
        auto namedRTFD = [](ScrivlyDocument& d, const std::string& folder, const std::string&) {
            d.setFileFormat(RTFD);
            ASSERT_TRUE(d.saveFile(folder + "/own.rtfd", false));
            d.setEdited(true);
        };
        auto edited = [](ScrivlyDocument& d, const std::string&, const std::string&) { d.setEdited(true); };
        auto saveToRoute = [this, named](const char* name, const char* type, const char* file, bool rtfd) {
            return Route{name, file, rtfd, false, named,
                         [this, type](ScrivlyDocument&, const std::string& p) { return saveTo(type, p); }};
        };
        auto remoteRoute = [this](const char* op, const char* file, bool rtfd, auto prepare) {
            return Route{op, file, rtfd, false, prepare,
                         [this, op](ScrivlyDocument&, const std::string& p) { return remote(op, {p}); }};
        };
        auto panel = [this](bool (ScrivlyDocument::*command)(kit::Object*)) {
            return [this, command](ScrivlyDocument& d, const std::string& p) {
                panels_->pushAnswer({1, {p}, {}});
                return (d.*command)(nullptr);
            };
        };
        return {
            {"Save of an RTFD document", "report.rtfd", true, true,
             [](ScrivlyDocument& d, const std::string&, const std::string& p) {
                 // Its file is what stands there now (opened from it, then
                 // the folder was changed under it).
                 d.setFileFormat(RTFD);
                 d.setFilename(p);
                 d.setEdited(true);
             },
             [](ScrivlyDocument& d, const std::string&) { return d.save(nullptr); }},
            {"Save As of an RTFD document", "report.rtfd", true, false, namedRTFD, panel(&ScrivlyDocument::saveAs)},
            {"Save As", "report.syb", false, false, edited, panel(&ScrivlyDocument::saveAs)},
            {"Save As Template", "report.syt", false, false, edited, panel(&ScrivlyDocument::saveAsTemplate)},
            saveToRoute("Save To rtfd", "Rich Text Format Directory (rtfd)", "report.rtfd", true),
            saveToRoute("Save To syb", "Scrivly Document (syb)", "report.syb", false),
            saveToRoute("Save To syt", "Scrivly Template (syt)", "report.syt", false),
            remoteRoute("saveToRTFD:", "report.rtfd", true, edited),
            remoteRoute("saveToFile:", "report.rtfd", true, namedRTFD),
            remoteRoute("saveToFile:", "report.syb", false, edited),
            remoteRoute("saveToTemplateFile:", "report.syt", false, edited),
        };
    }

    void closeQuietly(ScrivlyDocument* document)
    {
        document->setEdited(false);
        document->close(nullptr);
    }
};

TEST_F(PackageReplaceTest, APackageOfTheKindWrittenIsReplacedWholeAndNoOtherFolderIs)
{
    int row = 0;
    for (const Route& route : routes())
        for (const Package kind : allPackages) {
            const std::string what = std::string(route.name) + " to " + route.file + " over " + nameOf(kind);
            SCOPED_TRACE(what);
            const std::string folder = path("row" + std::to_string(++row));
            ASSERT_TRUE(kit::FileManager::createDirectoryAtPath(folder));
            const std::string target = folder + "/" + route.file;
            makePackage(kind, target);
            ScrivlyDocument* document = newDocument();
            ASSERT_NE(document, nullptr);
            delegate_->setMainDocument(document);
            typeText(*document, "This week");
            route.prepare(*document, folder, target);
            std::vector<std::string> around = kit::FileManager::directoryContentsAtPath(folder).value();
            const std::string before = savetargets::fingerprint(folder);
            const std::size_t alertsBefore = alerts_->shown().size();

            const bool saved = route.save(*document, target);

            bool told = false;
            for (std::size_t i = alertsBefore; i < alerts_->shown().size(); ++i)
                told = told || alerts_->shown()[i].message.find(target) != std::string::npos;
            const bool rtfdKind = kind == Package::EarlierSession || kind == Package::OtherWriter;
            const bool replaceable = route.writesRTFD ? rtfdKind || (route.ownFile && kind == Package::ForeignFile)
                                                      : kind == Package::OldForm;
            if (!replaceable) {
                EXPECT_FALSE(saved);
                EXPECT_TRUE(told);
                EXPECT_EQ(savetargets::fingerprint(folder), before);
                EXPECT_TRUE(document->isEdited());
                closeQuietly(document);
                continue;
            }
            EXPECT_TRUE(saved);
            EXPECT_FALSE(told);
            // The folder holds the new version alone, and nothing of the old
            // one or of the save is left beside it.
            EXPECT_EQ(kit::FileManager::directoryContentsAtPath(folder).value(), around);
            if (route.writesRTFD) {
                EXPECT_EQ(kit::FileManager::directoryContentsAtPath(target).value_or(std::vector<std::string>{}),
                          std::vector<std::string>{"TXT.rtf"});
                const std::string rtf = kit::FileManager::contentsAtPath(target + "/TXT.rtf").value_or("");
                EXPECT_NE(rtf.find("This week"), std::string::npos) << rtf;
            } else {
                // The program's own form is a plain file.
                const auto bytes = kit::FileManager::regularFileContentsAtPath(target);
                std::unique_ptr<LayoutDocument> read = bytes ? readDocumentData(*bytes) : nullptr;
                EXPECT_NE(read, nullptr) << "no document was written";
                if (read) {
                    EXPECT_NE(textOf(*read).find("This week"), std::string::npos);
                }
            }
            closeQuietly(document);
        }
}
