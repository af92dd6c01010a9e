// The word processor's own save commands writing the interchange format
// through the bundle's hooks: Save To with the type picked, Save of a
// document whose format is the interchange one, and a save that fails.

#include "bundles/convala/tests/ConvalaWordProcessorFixture.h"

#include "bundles/convala/icf/ICFExportMethods.h"

#include "core/FileManager.h"
#include "core/Pasteboard.h"
#include "document/ZynDocumentContents.h"

namespace {

constexpr const char* ICFType = "Quorlen Interchange Format (icf)";

class ICFWordProcessorSave : public ConvalaWordProcessorTest {
protected:
    void TearDown() override
    {
        ScrivlyDocument::saveToTypeSource() = nullptr;
        kit::Pasteboard::removeAllConverters();
        ConvalaWordProcessorTest::TearDown();
    }

    static bool isInterchange(const std::string& bytes, const std::string& text)
    {
        return bytes.rfind("\x1B\x1D" "FDT", 0) == 0 && bytes.find(text) != std::string::npos;
    }
};

TEST_F(ICFWordProcessorSave, SaveToAndSaveWriteTheInterchangeFormat)
{
    ScrivlyDocument* document = newDocument();
    ASSERT_NE(document, nullptr);
    typeText(*document, "Saved by the word processor");
    const std::string format = document->fileFormat();

    // Save To: the picked type, the document keeps its name and format.
    ScrivlyDocument::saveToTypeSource() = [] { return std::string(ICFType); };
    document->setSaveFlag(Document::SaveModeSaveTo);
    const std::string copy = path("copy.icf");
    ASSERT_TRUE(document->saveFile(copy, false));
    document->setSaveFlag(Document::SaveModeSave);
    EXPECT_TRUE(isInterchange(kit::FileManager::contentsAtPath(copy).value_or(""), "Saved by the word processor"));
    EXPECT_NE(document->filename(), copy);
    EXPECT_EQ(document->fileFormat(), format);
    EXPECT_EQ(document->activeDocumentContents(), nullptr);
    EXPECT_TRUE(alerts_->shown().empty());

    // Save of a document whose format is the interchange one (the
    // SaveFormat preference's choice): the document takes the name.
    document->setFileFormat(ICFType);
    const std::string saved = path("saved.icf");
    ASSERT_TRUE(document->saveFile(saved, false));
    EXPECT_EQ(document->filename(), saved);
    EXPECT_EQ(kit::FileManager::contentsAtPath(saved), kit::FileManager::contentsAtPath(copy));

    // A folder that is not there: the existing alert, and the document
    // keeps its name.
    EXPECT_FALSE(document->saveFile(path("missing/kept.icf"), false));
    EXPECT_EQ(document->filename(), saved);
    ASSERT_EQ(alerts_->shown().size(), 1u);
    EXPECT_EQ(alerts_->shown()[0].title, "Save");
    EXPECT_EQ(alerts_->shown()[0].message, "Could not save " + path("missing/kept.icf") + ".");
}

} // namespace
