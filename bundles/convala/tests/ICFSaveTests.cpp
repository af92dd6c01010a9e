/*
 * Checks that a document saves as the interchange format and, through registered pasteboard
 * converters, as another type. Each test starts with only the converters `registerServices` adds,
 * and its converters are cleared again on teardown. `save()` sets the format, runs
 * `saveForeignFile`, then clears the active contents. `written()` produces the expected bytes by
 * running the exporter straight into a memory stream, so file checks compare whole outputs. The
 * tests also cover the status codes for a missing folder, an empty or throwing converter, and
 * temporary picture files.
 */
#include "DocumentRoutes.h"
#include "ExportTestSupport.h"

#include "bundles/convala/icf/ICFExportMethods.h"
#include "bundles/convala/icf/ScrivlyDocumentSaveMethods.h"
#include "bundles/convala/markup/ICFMemoryStream.h"

#include "core/Exception.h"
#include "core/FileWrapper.h"
#include "core/Pasteboard.h"
#include "document/ZynDocumentContents.h"
#include "foundation/FileManagerExtensions.h"

#include <algorithm>
#include <stdexcept>
#include <sys/stat.h>

using namespace convala_test;

namespace {

constexpr const char* ICFType = "Quorlen Interchange Format (icf)";
constexpr const char* OtherType = "WordPerfect 5.1 (wp)";

class ICFSave : public ExportTest {
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        // Clearing before registering keeps converters left by an earlier test, such as the
        // throwing ones below, out of this one.
        kit::Pasteboard::removeAllConverters();
        ICFExportMethods::registerServices();
        // The first word list holds bytes above 0x7F, so the output goes through character
        // encoding; the second list's word lets a test confirm it reaches the file.
        setWords(0, {{"caf\xDD"}, {"na\xE5ve"}});
        setWords(1, {{"second"}});
        path_ = folder_ + "/saved";
    }
    void TearDown() override
    {
        kit::Pasteboard::removeAllConverters();
        ExportTest::TearDown();
    }

    int save(const char* type)
    {
        document_->setFileFormat(type);
        const int status = ScrivlyDocumentSaveMethods::saveForeignFile(*document_, path_, true);
        // Each save leaves the active contents cleared, so successive saves, and `written()`,
        // start from the same document state.
        document_->file().setActiveDocumentContents(nullptr);
        return status;
    }

    std::string written()
    {
        ICFMemoryStream stream;
        ICFExportRun run(stream, *document_);
        // A fresh run gives the bytes a save must produce; equality with the file shows the whole
        // export was written and nothing else.
        ICFExportMethods::writeICF(*document_, run);
        return *stream.data();
    }

    static std::string contents(const std::string& path)
    {
        return kit::FileManager::contentsAtPath(path).value_or("<none>");
    }

    // Temporary pictures left in the run's folder.
    static std::size_t temporaryPictures()
    {
        const std::vector<std::string> names =
            kit::FileManager::directoryContentsAtPath(tempPath()).value_or(std::vector<std::string>());
        return std::size_t(std::count_if(names.begin(), names.end(), [](const std::string& name) {
            return kit::FileManager::pathExtension(name) == "tiff";
        }));
    }

    std::string path_;
};

TEST_F(ICFSave, TheInterchangeTypeIsOfferedAndWrittenWholeOverTheOldFile)
{
    const std::vector<std::string> types = ZynDocumentContents::saveFileTypesForType(ZynICFPboardType);
    EXPECT_EQ(std::count(types.begin(), types.end(), ICFType), 1) << types.size();
    ASSERT_TRUE(kit::FileManager::writeFileAtomically(path_, std::string("old contents")));
    EXPECT_EQ(save(ICFType), ScrivlyDocumentSaveMethods::Written);
    const std::string file = contents(path_);
    // The file held 12 bytes of "old contents" before; exact equality shows no tail of it survives
    // under the new bytes.
    EXPECT_EQ(file, written());
    EXPECT_NE(file.find("second"), std::string::npos);
    // A second save, and a save after a failed one, write the same bytes.
    EXPECT_EQ(save(ICFType), ScrivlyDocumentSaveMethods::Written);
    EXPECT_EQ(contents(path_), file);
    const std::string kept = path_;
    // The parent folder does not exist, so the write fails; restoring the path and saving again
    // gives the same bytes, so the failure left nothing behind.
    path_ = folder_ + "/missing/saved.icf";
    EXPECT_EQ(save(ICFType), ScrivlyDocumentSaveMethods::WriteFailed);
    path_ = kept;
    EXPECT_EQ(save(ICFType), ScrivlyDocumentSaveMethods::Written);
    EXPECT_EQ(contents(path_), file);
}

TEST_F(ICFSave, OtherTypesAreMadeFromTheInterchangeFormatOrFailAsForeignSavesDo)
{
    std::string handed;
    struct Case {
        const char* what;
        std::function<std::optional<std::string>(const std::string&)> converter;
        const char* folder;
        int status;
        std::string file;
    };
    const std::vector<Case> cases = {
        {"a filter that makes the type",
         [&](const std::string& serialized) {
             // Only the first case writes `handed`; the later cases leave it untouched for the
             // check after the loop.
             handed = serialized;
             return std::optional<std::string>("converted");
         },
         "", ScrivlyDocumentSaveMethods::Written, "converted"},
        {"a filter that answers nothing", [](const std::string&) { return std::optional<std::string>(); }, "",
         ScrivlyDocumentSaveMethods::NoConverter, "old contents"},
        {"a filter that throws",
         [](const std::string&) -> std::optional<std::string> { throw std::runtime_error("broken filter"); }, "",
         ScrivlyDocumentSaveMethods::BadConversion, "old contents"},
        {"a folder that cannot be written", [](const std::string&) { return std::optional<std::string>("x"); },
         "/missing", ScrivlyDocumentSaveMethods::WriteFailed, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kit::Pasteboard::removeAllConverters();
        ICFExportMethods::registerServices();
        kit::Pasteboard::registerConverter(ZynICFPboardType, ZYNCreateDocContentsPboardType(OtherType), c.converter);
        // An empty suffix gives `folder_/saved.wp`, which is filled with "old contents" first;
        // "/missing" gives a path whose parent folder is absent.
        path_ = folder_ + c.folder + "/saved.wp";
        if (!*c.folder) {
            ASSERT_TRUE(kit::FileManager::writeFileAtomically(path_, std::string("old contents")));
        }
        EXPECT_EQ(save(OtherType), c.status);
        if (*c.folder) {
            EXPECT_FALSE(kit::FileManager::fileExistsAtPath(path_));
        } else {
            // `NoConverter` and `BadConversion` leave the existing file as it was, so it still
            // reads "old contents".
            EXPECT_EQ(contents(path_), c.file);
        }
    }
    // The filter was handed the contents, the interchange text as their
    // main file.
    std::unique_ptr<kit::FileWrapper> wrapper = kit::FileWrapper::initWithSerializedRepresentation(handed);
    // The converter receives a serialized directory wrapper, not the bare interchange text.
    ASSERT_TRUE(wrapper && wrapper->isDirectory());
    const auto& files = wrapper->fileWrappers();
    ASSERT_EQ(files.count("TXT.rtf"), 1u);
    EXPECT_EQ(files.at("TXT.rtf")->regularFileContents(), written());
}

TEST_F(ICFSave, NoTemporaryPictureRemainsEvenWhenAFilterThrows)
{
    ASSERT_NE(placedPicture(*document_->pageList().pageAt(0), kit::makeRect(100, 100, 20, 20)), nullptr);
    // Counting before the save means tiff files already in the folder do not affect the check.
    const std::size_t before = temporaryPictures();
    EXPECT_EQ(save(ICFType), ScrivlyDocumentSaveMethods::Written);
    EXPECT_NE(contents(path_).find("\x1B\x1D" "PCT"), std::string::npos);
    EXPECT_EQ(temporaryPictures(), before);
    // The picture filter throws: the graphic goes without its picture.
    kit::Pasteboard::registerConverter(ICFExportMethods::MSGPboardType, "ZYN Image pasteboard type",
                                       [](const std::string&) -> std::optional<std::string> {
                                           throw kit::Exception("NSGenericException", "broken picture filter");
                                       });
    // The converter's exception stays inside the export: the save still reports `Written`.
    EXPECT_EQ(save(ICFType), ScrivlyDocumentSaveMethods::Written);
    const std::string file = contents(path_);
    EXPECT_NE(file.find("\x1B\x1D" "APF"), std::string::npos);
    EXPECT_EQ(file.find("\x1B\x1D" "PCT"), std::string::npos);
    EXPECT_EQ(temporaryPictures(), before);
}

} // namespace
