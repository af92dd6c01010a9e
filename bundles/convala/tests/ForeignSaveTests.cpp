/*
 * Tests how RTF is read as plain text and how a document is saved in formats other than its own:
 * RTF, an RTFD folder and plain text, all through ScrivlyDocumentSaveMethods. The first tests call
 * RTFPlainTextFilter::plainTextOfRTF directly on tables of RTF and the UTF-8 text expected from
 * it. ForeignSave builds on ExportTest's one-page document, adds two paragraphs and registers the
 * filter, which plain-text saves need. RTFSaveInPieces adds enough paragraphs that the RTF is
 * written in pieces, and FileSizeLimit makes writes fail part way, to check that a failed save
 * leaves the old file.
 */
#include "DocumentRoutes.h"
#include "ExportTestSupport.h"

#include "bundles/convala/icf/ScrivlyDocumentSaveMethods.h"
#include "bundles/convala/rtf/RTFPlainTextFilter.h"

#include "core/FileWrapper.h"
#include "core/Pasteboard.h"
#include "graphics/BitmapImageRep.h"
#include "items/PlacedItem.h"

#include <csignal>
#include <sys/resource.h>

using namespace convala_test;

namespace {

// Each case pairs some RTF with the UTF-8 text expected from it; the empty input gives empty text,
// and an unclosed group still yields what was read before the end.
TEST(RTFPlainTextFilter, ReadsTheTextOfRTF)
{
    const struct {
        const char* rtf;
        const char* text;
    } cases[] = {
        {"{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl \\f0\\fswiss Helvetica;}{\\colortbl \\red0\\green0\\blue0;}"
         "\\pard\\f0\\fs24 caf\\'e9\\par\nsecond\\tab line}",
         "caf\xC3\xA9\nsecond\tline"},
        // Unicode escapes, their fallbacks skipped, surrogate halves joined.
        {"{\\rtf1 \\u321\\'3fodz \\uc2\\u945??x \\u-10179\\'3f\\u-8704\\'3f}", "\xC5\x81odz \xCE\xB1x \xF0\x9F\x98\x80"},
        // Formatting groups are read; destinations, tables and headers not.
        {"{\\rtf1 {\\b bold} {\\*\\generator x;}{\\info{\\title T}}{\\header head}\\emdash ;\\ldblquote q\\rdblquote}",
         "bold \xE2\x80\x94;\xE2\x80\x9Cq\xE2\x80\x9D"},
        // Numbers that are no 16-bit character stand for nothing.
        {"{\\rtf1 a\\u2147483647\\'3fb\\u-70000?c\\u0?d}", "abcd"},
        {"", ""},
        {"{\\rtf1 unclosed {\\b group", "unclosed group"},
    };
    // SCOPED_TRACE puts the RTF of the current case into every failure message, so a failing row
    // can be found in the table.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rtf);
        EXPECT_EQ(RTFPlainTextFilter::plainTextOfRTF(c.rtf), c.text);
    }
}

// The filter reads text as the RTF reader does: groups of words it does not
// know are read on, destinations that hold no text skipped, field results
// and list numbers kept, each font's character set honoured.
TEST(RTFPlainTextFilter, ReadsTextAsTheReaderDoes)
{
    // Five fonts with different character sets, so that a case can switch fonts with \fN and have
    // the same \' byte read in each font's set.
    const std::string fonts = "{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset204 Arial Cyr;}"
                              "{\\f2\\fcharset2 Symbol;}{\\f3\\fcharset2 Wingdings;}{\\f4\\fcharset128 MS Mincho;}}";
    const struct {
        const char* what;
        std::string rtf;
        const char* text;
    } cases[] = {
        {"groups of words nobody reads", "{\\rtf1 {\\loch Le caf\\u233\\'e9 }{\\rtlch\\ab \\ltrch\\loch\\b midi}\\par}",
         "Le caf\xC3\xA9 midi\n"},
        {"a field's result", "{\\rtf1 A {\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt {\\ul link}}} here}",
         "A link here"},
        {"list numbers", "{\\rtf1 {\\listtext\\pard\\plain \\u8226\\'95\\tab}one\\par{\\pntext 2.\\tab}"
                          "{\\*\\pn{\\pntxta .}}{\\pn{\\pntxtb x}}two}",
         "\xE2\x80\xA2\tone\n2.\ttwo"},
        {"the ANSI half of \\upr", "{\\rtf1 {\\upr{\\loch ansi}{\\*\\ud{\\loch unicode}}}}", "ansi"},
        {"line ends, cells and rows", "{\\rtf1 a\\line b\\par\\intbl A\\cell B\\par\\cell\\row C}", "a\nb\nA\nB\nC"},
        {"binary data", std::string("{\\rtf1 a{\\pict\\bin4 }}{\\}b}"), "ab"},
        {"non-text destinations", "{\\rtf1 {\\listtable{\\list x}}{\\themedata 01}{\\bkmkstart m}a{\\header h}}", "a"},
        {"\\uc ends with its group", "{\\rtf1 {\\uc2 \\u233 ab}\\u233 ?c}", "\xC3\xA9\xC3\xA9" "c"},
        {"fonts' character sets", "{\\rtf1\\ansi\\ansicpg1252" + fonts + "\\f1 \\'c0 \\f0 \\'c0 \\f4 \\'93\\'fa}",
         "\xD0\x90 \xC3\x80 \xE6\x97\xA5"},
        {"the Symbol font's bullet; another symbol font's glyphs are no text",
         "{\\rtf1" + fonts + "\\f2 \\'b7\\f3 \\'a7\\f0 x}", "\xE2\x80\xA2x"},
        {"a document in another code page", "{\\rtf1\\ansi\\ansicpg1251 \\'c0}", "\xD0\x90"},
    };
    // The case's name goes in the trace and its RTF in the failure message, since several cases
    // build their RTF from the shared font table.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RTFPlainTextFilter::plainTextOfRTF(c.rtf), c.text) << c.rtf;
    }
}

TEST(RTFPlainTextFilter, ServesTheConverterRegistry)
{
    // The filter is registered in the pasteboard's converter registry; pasteboardByFilteringData
    // then turns RTF data into the string type through it.
    RTFPlainTextFilter::registerService();
    kit::Pasteboard& filtered = kit::Pasteboard::pasteboardByFilteringData("{\\rtf1 na\\'efve}", kit::RTFPboardType);
    EXPECT_EQ(filtered.stringForType(kit::StringPboardType), "na\xC3\xAFve");
    // The filtered pasteboard is released here because the test creates it and nothing else frees
    // it.
    filtered.releaseGlobally();
}

// Adds a saving fixture on the export document; the two paragraphs give short, known text to look
// for in each format's output.
class ForeignSave : public ExportTest {
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        // Plain-text saves go through the registered filter; ATypeNoFilterOffersWritesNothing
        // shows that without it they fail with NoConverter.
        RTFPlainTextFilter::registerService();
        // The words are bytes in the documents' character set; the RTF and plain-text expectations
        // below show how each format writes them.
        setWords(0, {{"caf\xDD"}, {"na\xE5ve"}});
        setWords(1, {{"second"}});
        // The path lies inside the test's temporary folder, so TearDown removes whatever a save
        // leaves there.
        path_ = folder_ + "/saved";
    }

    // Chooses the format by its type name and returns saveForeignFile's status, which the tests
    // compare with Written, NoConverter or WriteFailed.
    int save(const char* type)
    {
        document_->setFileFormat(type);
        return ScrivlyDocumentSaveMethods::saveForeignFile(*document_, path_, true);
    }

    static std::string contents(const std::string& path)
    {
        return kit::FileManager::contentsAtPath(path).value_or("<none>");
    }

    std::string path_;
};

TEST_F(ForeignSave, EachFormatIsWrittenWholeOverTheOldFile)
{
    const struct {
        const char* type;
        std::function<void(const std::string& path)> check;
    } cases[] = {
        {"Rich Text Format (rtf)",
         [](const std::string& path) {
             // The RTF file must start with the RTF header and code page and hold both paragraphs,
             // with a \par between them.
             const std::string rtf = contents(path);
             // rfind with a start of 0 matches only at the beginning, so this checks a prefix.
             EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi\\ansicpg1252", 0), 0u) << rtf;
             EXPECT_NE(rtf.find("caf\\'e9 na\\'efve\\par\nsecond}"), std::string::npos) << rtf;
         }},
        {"Rich Text Format Directory (rtfd)",
         [](const std::string& path) {
             std::unique_ptr<kit::FileWrapper> folder = kit::FileWrapper::initWithPath(path);
             ASSERT_TRUE(folder && folder->isDirectory());
             // With no pictures in the document, the folder holds only its text file.
             ASSERT_EQ(folder->fileWrappers().size(), 1u);
             EXPECT_NE(contents(path + "/TXT.rtf").find("second}"), std::string::npos);
         }},
        {"ascii",
         [](const std::string& path) { EXPECT_EQ(contents(path), "caf\xC3\xA9 na\xC3\xAFve\nsecond"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The RTFD case leaves a folder at the path, so each case removes what is there before
        // writing the old file it expects to replace.
        kit::FileManager::removeFileAtPath(path_);
        ASSERT_TRUE(kit::FileManager::writeFileAtomically(path_, std::string("old contents")));
        // Every format must report Written and replace the old contents entirely, not add to them.
        EXPECT_EQ(save(c.type), ScrivlyDocumentSaveMethods::Written);
        c.check(path_);
    }
}

// RTF has no form for a picture placed on a page: the save is made, and it
// says that something was left out, which the user is told.
TEST_F(ForeignSave, RTFTellsOfThePicturesPlacedOnThePagesItLeavesOut)
{
    const char* const types[] = {ScrivlyDocumentSaveMethods::RTFFormat, ScrivlyDocumentSaveMethods::RTFDFormat};
    // Saves in the type, gets the lost flag through the extra argument, and removes the result so
    // that the next save starts from an empty path.
    auto saved = [this](const char* type) {
        document_->setFileFormat(type);
        bool lost = false;
        EXPECT_EQ(ScrivlyDocumentSaveMethods::saveForeignFile(*document_, path_, true, &lost),
                  ScrivlyDocumentSaveMethods::Written);
        kit::FileManager::removeFileAtPath(path_);
        return lost;
    };
    // Text alone fits in RTF, so neither format reports anything left out.
    for (const char* type : types)
        EXPECT_FALSE(saved(type)) << type;
    // After one picture is placed on the first page, both formats still write their file but
    // report that something was lost.
    ASSERT_NE(placedPicture(*document_->pageList().pageAt(0), kit::makeRect(100, 100, 20, 20)), nullptr);
    for (const char* type : types)
        EXPECT_TRUE(saved(type)) << type;
}

TEST_F(ForeignSave, ATypeNoFilterOffersWritesNothing)
{
    ASSERT_TRUE(kit::FileManager::writeFileAtomically(path_, std::string("old contents")));
    // A type with no converter fails and must not touch the file already at the path.
    EXPECT_EQ(save("WordPerfect 5.1 (wp)"), ScrivlyDocumentSaveMethods::NoConverter);
    // Without the filter service, plain text cannot be made either.
    kit::Pasteboard::removeAllConverters();
    EXPECT_EQ(save("ascii"), ScrivlyDocumentSaveMethods::NoConverter);
    // The converter registry is shared across tests, so the filter is registered again for the
    // tests that follow.
    RTFPlainTextFilter::registerService();
    EXPECT_EQ(contents(path_), "old contents");
}

// The one folder a foreign save replaces is the document's own package:
// its own file, an RTFD folder holding its text. Any other folder at the
// path stays as it was.
TEST_F(ForeignSave, OnlyTheDocumentsOwnPackageIsReplaced)
{
    path_ = folder_ + "/Letter.rtfd";
    // The first save creates the RTFD folder at a path where nothing existed.
    ASSERT_EQ(save("Rich Text Format Directory (rtfd)"), ScrivlyDocumentSaveMethods::Written);
    ASSERT_TRUE(kit::FileManager::writeFileAtomically(path_ + "/stale.tiff", std::string("old")));
    // Not yet the document's file: a folder like any other.
    EXPECT_EQ(save("Rich Text Format Directory (rtfd)"), ScrivlyDocumentSaveMethods::WriteFailed);
    // The document's filename is not yet this path, so the second save refused to replace the
    // folder, and the extra file in it survives.
    EXPECT_EQ(contents(path_ + "/stale.tiff"), "old");

    // Once the folder is the document's own file, a save replaces the whole folder, so files that
    // were added to it disappear.
    document_->setFilename(path_);
    // Each pass first makes the package again with a stray file in it, then saves in the type; an
    // RTF save replaces the folder with a single file.
    for (const char* type : {"Rich Text Format Directory (rtfd)", "Rich Text Format (rtf)"}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(save("Rich Text Format Directory (rtfd)"), ScrivlyDocumentSaveMethods::Written);
        EXPECT_FALSE(kit::FileManager::fileExistsAtPath(path_ + "/stale.tiff"));
        ASSERT_TRUE(kit::FileManager::writeFileAtomically(path_ + "/stale.tiff", std::string("old")));
        EXPECT_EQ(save(type), ScrivlyDocumentSaveMethods::Written);
        EXPECT_FALSE(kit::FileManager::fileExistsAtPath(path_ + "/stale.tiff"));
    }

    // Its name taken by a folder of other files: that folder is no package
    // of the document's, whatever its name.
    kit::FileManager::removeFileAtPath(path_);
    // A folder holding a subfolder and an unrelated file, which every format must refuse to
    // replace.
    ASSERT_TRUE(kit::FileManager::createDirectoryAtPath(path_ + "/sub"));
    ASSERT_TRUE(kit::FileManager::writeFileAtomically(path_ + "/letter.txt", std::string("Dear reader")));
    for (const char* type : {"Rich Text Format Directory (rtfd)", "Rich Text Format (rtf)", "ascii"}) {
        SCOPED_TRACE(type);
        EXPECT_EQ(save(type), ScrivlyDocumentSaveMethods::WriteFailed);
        EXPECT_EQ(contents(path_ + "/letter.txt"), "Dear reader");
        EXPECT_EQ(kit::FileManager::directoryContentsAtPath(path_).value_or(std::vector<std::string>{}),
                  (std::vector<std::string>{"letter.txt", "sub"}));
    }
}

TEST_F(ForeignSave, AFolderThatCannotBeWrittenFails)
{
    // The parent folder does not exist, so the save fails and must create no file.
    path_ = folder_ + "/missing/saved.rtf";
    EXPECT_EQ(save("Rich Text Format (rtf)"), ScrivlyDocumentSaveMethods::WriteFailed);
    EXPECT_FALSE(kit::FileManager::fileExistsAtPath(path_));
}

} // namespace

namespace {

TEST_F(ForeignSave, RTFDHoldsTheInlinePicturesUnderNamesOfTheirOwn)
{
    // TIFF bytes of a 4 by 3 picture, inserted three times as inline graphics.
    PlacedItem::initialize();
    kit::BitmapImageRep rep(4, 3, kit::BitmapImageRep::ColorModel::RGB, false);
    const std::string tiff = rep.TIFFRepresentation();
    // Two pictures of one name, and the text's own file name.
    for (const char* name : {"/pictures/logo.tiff", "/elsewhere/logo.tiff", "/x/TXT.rtf"}) {
        // The same caret is set before each insertion, so every picture goes in at that point of
        // the text.
        const textPoint caret{1, 0, 0};
        flow_->setCurrentPoint(&caret);
        auto* word = static_cast<TextWordSpecial*>(flow_->addGraphic(InlineImage::Source::data(tiff), false));
        ASSERT_NE(word, nullptr);
        auto* item = dynamic_cast<PlacedItem*>(word->graphicItem());
        ASSERT_NE(item, nullptr);
        // Two pictures share a file name, and the third takes the name of the text file itself.
        item->setFilename(std::string(name));
    }
    ASSERT_EQ(save("Rich Text Format Directory (rtfd)"), ScrivlyDocumentSaveMethods::Written);
    std::unique_ptr<kit::FileWrapper> folder = kit::FileWrapper::initWithPath(path_);
    ASSERT_TRUE(folder && folder->isDirectory());
    std::vector<std::string> names;
    for (const auto& [name, file] : folder->fileWrappers())
        names.push_back(name);
    // Clashing names gain " 2" before the extension: the text keeps TXT.rtf, so the picture named
    // after it becomes "TXT 2.rtf".
    EXPECT_EQ(names, (std::vector<std::string>{"TXT 2.rtf", "TXT.rtf", "logo 2.tiff", "logo.tiff"}));
    // The renamed copy still holds the picture's TIFF bytes unchanged.
    EXPECT_EQ(contents(path_ + "/logo 2.tiff"), tiff);
    const std::string rtf = contents(path_ + "/TXT.rtf");
    // The text refers to each picture by its new name; 80 and 60 are the picture's 4 by 3 size
    // times 20.
    for (const char* name : {"logo.tiff", "logo 2.tiff", "TXT 2.rtf"})
        EXPECT_NE(rtf.find(std::string("{{\\NeXTGraphic0 ") + name + " \\width80 \\height60\n},}"), std::string::npos)
            << name << "\n" << rtf;

    // Plain RTF has nowhere to keep them. The folder is the document's own
    // file now, as the save that made it left it.
    document_->setFilename(path_);
    // A plain RTF save over the package keeps no references to the pictures.
    ASSERT_EQ(save("Rich Text Format (rtf)"), ScrivlyDocumentSaveMethods::Written);
    EXPECT_EQ(contents(path_).find("NeXTGraphic"), std::string::npos);
}

} // namespace

namespace {

// Files this process writes may grow to no more than the limit while it is
// held: a write past it fails (EFBIG) as on a full disk.
class FileSizeLimit {
public:
    // Lowers only the soft limit and keeps the hard limit as it was. SIGXFSZ is ignored before the
    // limit is set, so a write past the limit returns an error and does not kill the test process.
    explicit FileSizeLimit(rlim_t limit)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit lowered = old_;
        lowered.rlim_cur = limit;
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // Restores the limit first and the signal handler second, the reverse of the constructor's
    // order.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, previous_);
    }
    // Copying is deleted because a copy would restore the old limit and handler a second time.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*previous_)(int) = SIG_DFL;
};

// A fixture whose RTF is long enough to be written in several pieces.
class RTFSaveInPieces : public ForeignSave {
protected:
    void SetUp() override
    {
        ForeignSave::SetUp();
        // The bold Times style is given to word 3 of each paragraph that has at least four words,
        // so style changes occur inside paragraphs.
        const StyleChar* bold = charStyle(times_, 1);
        for (int p = 2; p < paragraphs; ++p) {
            std::vector<Word> words;
            // p % 9 + 1 words per paragraph, for example 4 words when p is 12.
            for (int w = 0; w <= p % 9; ++w)
                words.push_back({"word" + std::to_string(p) + "\xE5" + std::to_string(w), w == 3 ? bold : nullptr});
            setWords(p, words);
            if (p % 5 == 0)
                paragraph(p)->paragraphStyle()->setAlignment(2);
        }
        document_->setFileFormat(ScrivlyDocumentSaveMethods::RTFFormat);
        // The output folder holds only the saved file, so outFolder can show that a save leaves
        // nothing beside it.
        ASSERT_TRUE(kit::FileManager::createDirectoryAtPath(folder_ + "/out"));
        path_ = folder_ + "/out/saved.rtf";
    }

    std::vector<std::string> outFolder() const
    {
        return kit::FileManager::directoryContentsAtPath(folder_ + "/out").value_or(std::vector<std::string>{});
    }

    // Paragraphs 0 and 1 come from ForeignSave; the loop fills paragraphs 2 to 59.
    static constexpr int paragraphs = 60;
};

TEST_F(RTFSaveInPieces, ThePiecesAreTheRTFWrittenWhole)
{
    const std::string whole = exportRTF();
    ASSERT_GT(whole.size(), 3000u);
    // Piece sizes range from a single byte, through the whole RTF's length, to the size that saves
    // use by default.
    for (const std::size_t pieceSize : {std::size_t(1), std::size_t(100), std::size_t(1000), whole.size(),
                                        ScrivlyDocumentSaveMethods::RTFPieceSize}) {
        SCOPED_TRACE(pieceSize);
        ZMemoryStream stream;
        RTFExportRun run(stream);
        std::vector<std::string> pieces;
        // Each piece that reaches the size is handed to the callback, whose true return lets
        // writing go on; bytes not yet handed on stay in run.out().
        run.handBytesTo(
            [&](std::string_view piece) {
                pieces.emplace_back(piece);
                return true;
            },
            pieceSize);
        RTFExportMethods::writeRTF(*document_, run);
        std::string joined;
        for (const std::string& piece : pieces) {
            // Handed on once long enough, never before.
            EXPECT_GE(piece.size(), pieceSize);
            joined += piece;
        }
        // The pieces in order, followed by the tail left in the run, must equal the RTF written in
        // one go.
        EXPECT_EQ(joined + run.out(), whole);
        if (pieceSize == 1) {
            // One piece for each paragraph as it is written.
            EXPECT_EQ(pieces.size(), std::size_t(paragraphs));
        }
        if (pieceSize >= whole.size()) {
            // When the size is at least the RTF's length, nothing is handed on and the whole text
            // stays in run.out().
            EXPECT_TRUE(pieces.empty());
        }

        // The file a save writes in pieces of that size.
        EXPECT_EQ(ScrivlyDocumentSaveMethods::saveRTF(*document_, path_, pieceSize),
                  ScrivlyDocumentSaveMethods::Written);
        EXPECT_EQ(contents(path_), whole);
        // A save must leave no temporary or partial file in the folder beside the saved one.
        EXPECT_EQ(outFolder(), (std::vector<std::string>{"saved.rtf"}));
    }
    // The menu's route writes the same.
    kit::FileManager::removeFileAtPath(path_);
    // The save chosen by format name writes the same bytes as saveRTF.
    EXPECT_EQ(save(ScrivlyDocumentSaveMethods::RTFFormat), ScrivlyDocumentSaveMethods::Written);
    EXPECT_EQ(contents(path_), whole);
}

TEST_F(ForeignSave, AShortDocumentsRTFIsTheRTFWrittenWhole)
{
    const std::string whole = exportRTF();
    ASSERT_NE(whole.find("caf\\'e9 na\\'efve\\par\nsecond}"), std::string::npos) << whole;
    // A document shorter than a piece must still overwrite the old file with its complete RTF.
    for (const std::size_t pieceSize : {std::size_t(1), ScrivlyDocumentSaveMethods::RTFPieceSize}) {
        SCOPED_TRACE(pieceSize);
        ASSERT_TRUE(kit::FileManager::writeFileAtomically(path_, std::string("old contents")));
        EXPECT_EQ(ScrivlyDocumentSaveMethods::saveRTF(*document_, path_, pieceSize),
                  ScrivlyDocumentSaveMethods::Written);
        EXPECT_EQ(contents(path_), whole);
    }
}

// A write that fails half way (the disk full) fails the save, leaves the
// old file as it was and nothing beside it; the next save writes it whole.
TEST_F(RTFSaveInPieces, AWriteFailingHalfWayLeavesTheOldFile)
{
    const std::string whole = exportRTF();
    ASSERT_TRUE(kit::FileManager::writeFileAtomically(path_, std::string("old contents")));
    const struct {
        std::size_t pieceSize;
        rlim_t limit;
    } cases[] = {
        {100, whole.size() / 2},
        {100, 10},
        {1, whole.size() - 1},
        // Less than a piece: the failure comes at the last put.
        {ScrivlyDocumentSaveMethods::RTFPieceSize, whole.size() / 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.pieceSize << " " << c.limit);
        int status = -1;
        {
            // The limit lasts only for this block, so the checks that follow can read and list
            // files normally.
            FileSizeLimit limit(c.limit);
            status = ScrivlyDocumentSaveMethods::saveRTF(*document_, path_, c.pieceSize);
        }
        EXPECT_EQ(status, ScrivlyDocumentSaveMethods::WriteFailed);
        // The old file is left as it was, and no partial file remains beside it.
        EXPECT_EQ(contents(path_), "old contents");
        EXPECT_EQ(outFolder(), (std::vector<std::string>{"saved.rtf"}));
    }
    {
        FileSizeLimit limit(whole.size() / 2);
        // The save chosen by format name also fails under the limit.
        EXPECT_EQ(save(ScrivlyDocumentSaveMethods::RTFFormat), ScrivlyDocumentSaveMethods::WriteFailed);
    }
    EXPECT_EQ(contents(path_), "old contents");
    EXPECT_EQ(outFolder(), (std::vector<std::string>{"saved.rtf"}));

    // Once the limit is lifted, the next save writes the complete RTF over the old file.
    EXPECT_EQ(save(ScrivlyDocumentSaveMethods::RTFFormat), ScrivlyDocumentSaveMethods::Written);
    EXPECT_EQ(contents(path_), whole);
    EXPECT_EQ(outFolder(), (std::vector<std::string>{"saved.rtf"}));
}

} // namespace
