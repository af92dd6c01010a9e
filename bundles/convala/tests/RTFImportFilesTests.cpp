// Opening RTF and RTFD files through the reader's entry point: the pictures
// of an RTFD come from its own folder by bare names; and the progress shown
// while a long file is read.

#include "ImportTestSupport.h"

#include "core/FileWrapper.h"
#include "graphics/BitmapImageRep.h"
#include "items/PlacedItem.h"

using namespace convala_test;

namespace {

// Fixture for opening files through RTFImportMethods::openRTFFile. Each test writes its input
// under folder_ and then reads the result back from flow_ or document_.
class RTFImportFiles : public ImportTest {
protected:
    void SetUp() override
    {
        ImportTest::SetUp();
        PlacedItem::initialize();
        // A 4-by-3 RGB bitmap without alpha, kept as TIFF bytes in tiff_. Its width of 4 points is
        // what a picture given no size is expected to keep.
        kit::BitmapImageRep rep(4, 3, kit::BitmapImageRep::ColorModel::RGB, false);
        tiff_ = rep.TIFFRepresentation();
    }

    // An RTFD folder of the text and the files given.
    std::string writeRTFD(const std::string& rtf, const std::vector<std::pair<std::string, std::string>>& files)
    {
        // The text goes in as TXT.rtf beside the named files, and all of them are wrapped into one
        // directory written at folder_/doc.rtfd. A failed write fails the test, but the path is
        // still returned.
        const std::string path = folder_ + "/doc.rtfd";
        kit::FileWrapper::Wrappers wrappers;
        wrappers.emplace("TXT.rtf", kit::FileWrapper::initRegularFileWithContents(rtf));
        for (const auto& [name, data] : files)
            wrappers.emplace(name, kit::FileWrapper::initRegularFileWithContents(data));
        auto folder = kit::FileWrapper::initDirectoryWithFileWrappers(std::move(wrappers));
        EXPECT_TRUE(folder->writeToFile(path, false));
        return path;
    }

    // Collects, in reading order, each special word of the flow whose type is TextWordGraphic,
    // that is, each picture the import placed.
    std::vector<const TextWordSpecial*> graphics() const
    {
        std::vector<const TextWordSpecial*> found;
        for (const auto& paragraph : flow_->paragraphList())
            for (const auto& word : paragraph->wordList())
                if (auto* special = dynamic_cast<const TextWordSpecial*>(word.get());
                    special && special->wordType() == TextWordGraphic)
                    found.push_back(special);
        return found;
    }

    std::string tiff_;
};

TEST_F(RTFImportFiles, AnRTFDsPicturesComeFromItsOwnFolderAtTheirGivenSize)
{
    // \width1440 and \height720 are in twips, so 1440/20 = 72 points wide and 720/20 = 36 high.
    // The second name, written with \'e9, must find the file stored under its UTF-8 name.
    const std::string path =
        writeRTFD("{\\rtf1 a{{\\NeXTGraphic0 pic.tiff \\width1440 \\height720\n},}b{{\\NeXTGraphic0 caf\\'e9.tiff\n},}c}",
                  {{"pic.tiff", tiff_}, {"caf\xC3\xA9.tiff", tiff_}});
    bool lost = true;
    std::string error;
    ASSERT_TRUE(RTFImportMethods::openRTFFile(*document_, path, &lost, &error)) << error;
    EXPECT_FALSE(lost);
    const auto pictures = graphics();
    ASSERT_EQ(pictures.size(), 2u);
    const Item* first = pictures[0]->graphicItem();
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(first->frame().size.width, 72.0f);
    EXPECT_FLOAT_EQ(first->frame().size.height, 36.0f);
    // Without a size the picture keeps its own.
    const Item* second = pictures[1]->graphicItem();
    ASSERT_NE(second, nullptr);
    EXPECT_FLOAT_EQ(second->frame().size.width, 4.0f);
    // The attachment characters are no text.
    const std::string read = text();
    // The comma after each attachment group must not survive into the text.
    EXPECT_EQ(read.find(','), std::string::npos) << read;
}

TEST_F(RTFImportFiles, PictureNamesThatLeaveTheFolderAreRefused)
{
    const std::string outside = folder_ + "/secret.tiff";
    // A real picture stands beside the RTFD, so the first two names are refused for leaving the
    // folder, not for a missing file.
    std::ofstream(outside, std::ios::binary) << tiff_;
    const std::string longName(2000, 'n');
    // The names are: one that climbs out, an absolute path, a bare "..", a 2000-character name,
    // and a name absent from the folder. Each must give no picture, the text "ab", and lost set.
    for (const std::string& name : {std::string("../secret.tiff"), outside, std::string(".."), longName,
                                    std::string("missing.tiff")}) {
        SCOPED_TRACE(name.substr(0, 40));
        fresh();
        const std::string path = writeRTFD("{\\rtf1 a{{\\NeXTGraphic0 " + name + "\n},}b}", {{"pic.tiff", tiff_}});
        bool lost = false;
        std::string error;
        ASSERT_TRUE(RTFImportMethods::openRTFFile(*document_, path, &lost, &error)) << error;
        EXPECT_TRUE(lost);
        EXPECT_TRUE(graphics().empty());
        EXPECT_EQ(text(), "ab");
    }
}

TEST_F(RTFImportFiles, APlainRTFFileOpensAndAFolderWithoutTextDoesNot)
{
    const std::string file = folder_ + "/plain.rtf";
    // \paperw7200 twips is 7200/20 = 360 points, the width checked below.
    std::ofstream(file, std::ios::binary) << "{\\rtf1\\paperw7200 Hello\\par}";
    bool lost = true;
    std::string error;
    ASSERT_TRUE(RTFImportMethods::openRTFFile(*document_, file, &lost, &error)) << error;
    EXPECT_EQ(text(), "Hello\n");
    // Opening applies the page words.
    EXPECT_FLOAT_EQ(document_->pageList().pageSize().width, 360.0f);

    const std::string empty = folder_ + "/empty.rtfd";
    ASSERT_TRUE(kit::FileManager::createDirectoryAtPath(empty));
    // A folder without TXT.rtf fails with a message, and a path that does not exist fails too.
    EXPECT_FALSE(RTFImportMethods::openRTFFile(*document_, empty, &lost, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(RTFImportMethods::openRTFFile(*document_, folder_ + "/none.rtf", &lost, &error));
}

TEST_F(RTFImportFiles, ProgressIsShownAtParagraphEndsOncePer8192Bytes)
{
    std::vector<std::string> shown;
    // Every status the reader reports is appended to shown.
    RTFImportMethods::statusHook() = [&shown](LayoutDocument&, const std::string& status) { shown.push_back(status); };
    std::string rtf = "{\\rtf1 ";
    while (rtf.size() < 20000)
        rtf += "Some words of a paragraph that goes on for a while.\\par\n";
    rtf += "}";
    ASSERT_TRUE(import(rtf, nullptr, true));
    // Over 20,000 bytes, the file passes two 8192-byte marks, at 8192 and 16384, and each is
    // reported at the next paragraph end.
    ASSERT_EQ(shown.size(), 2u);
    // 8192 bytes and a paragraph of a 20,000-byte file: 41 %.
    EXPECT_EQ(shown[0], "41%");
    // Only the percent sign of the second status is checked.
    EXPECT_EQ(shown[1].back(), '%');
}

} // namespace
