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
    EXPECT_EQ(document->file().activeDocumentContents(), nullptr);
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

// The letters L with stroke have no code in the format's usual code pages:
// they go out in the Central European one and come back; the spacing grave
// accent, in no foreign page, goes out in the documents' own set and comes
// back. A code of no character is no character to write: the file is
// written, and the user is told.
TEST_F(ICFWordProcessorSave, CharactersWithoutACodeAreToldAndTheLettersLWithStrokeComeBack)
{
    ScrivlyDocument::saveToTypeSource() = [] { return std::string(ICFType); };
    struct Case {
        std::string text;
        std::string back;
        bool told;
    } const cases[] = {
        {"\xE8\xE3" "d\xFD \xF8\xE1ka", "\xE8\xE3" "d\xFD \xF8\xE1ka", false},
        {"grave \xC1 accent", "grave \xC1 accent", false},
        {"none \xFE here", "none _ here", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScrivlyDocument* document = newDocument();
        ASSERT_NE(document, nullptr);
        typeText(*document, c.text);
        const std::size_t alerts = alerts_->shown().size();
        document->setSaveFlag(Document::SaveModeSaveTo);
        const std::string file = path("chars" + std::to_string(n++) + ".icf");
        ASSERT_TRUE(document->saveFile(file, false));
        document->setSaveFlag(Document::SaveModeSave);
        ASSERT_TRUE(kit::FileManager::fileExistsAtPath(file));
        ASSERT_EQ(alerts_->shown().size(), alerts + (c.told ? 1 : 0));
        if (c.told) {
            EXPECT_EQ(alerts_->shown().back().title, "Save");
            EXPECT_NE(alerts_->shown().back().message.find(file), std::string::npos) << alerts_->shown().back().message;
            EXPECT_NE(alerts_->shown().back().message.find("\"_\""), std::string::npos);
        }
        auto* back = dynamic_cast<ScrivlyDocument*>(delegate_->openFile(file, true));
        ASSERT_NE(back, nullptr);
        // The "_" written is a character of the file, not a loss of reading.
        EXPECT_EQ(alerts_->shown().size(), alerts + (c.told ? 1 : 0));
        EXPECT_EQ(textOf(*back).substr(0, c.back.size()), c.back);
    }
}

} // namespace
