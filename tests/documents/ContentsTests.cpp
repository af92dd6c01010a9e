// Documents in foreign formats held as file wrappers, and their way through
// the converter registry.

#include "ChildProcess.h"

#include "core/FileManager.h"
#include "core/FileWrapper.h"
#include "core/Pasteboard.h"
#include "document/ZynDocumentContents.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Each test gets its own empty temporary folder for the files it writes.
class Contents : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = kit::FileManager::uniqueTemporaryPath("contents");
        ASSERT_TRUE(kit::FileManager::createDirectoryAtPath(folder_));
    }
    void TearDown() override
    {
        // Converters are registered through a static Pasteboard call, so they are cleared here to
        // keep one test's converters out of the next.
        kit::Pasteboard::removeAllConverters();
        kit::FileManager::removeFileAtPath(folder_);
    }
    std::string path(const std::string& name) const { return folder_ + "/" + name; }
    std::string folder_;
};

TEST_F(Contents, PasteboardTypesOfFileTypes)
{
    // The type is "ZYNDocumentContentsV3:" followed by the file type.
    EXPECT_EQ(ZYNCreateDocContentsPboardType("rtf"), "ZYNDocumentContentsV3:rtf");
    EXPECT_EQ(ZYNGetFileType("ZYNDocumentContentsV3:rtf"), "rtf");
    // A bare prefix gives an empty type, while a foreign type or the prefix without "V3" gives
    // none.
    EXPECT_EQ(ZYNGetFileType("ZYNDocumentContentsV3:"), "");
    EXPECT_EQ(ZYNGetFileType("NSRTFPboardType"), std::nullopt);
    EXPECT_EQ(ZYNGetFileType("ZYNDocumentContents:rtf"), std::nullopt);
    // Only the prefixed types are kept, in their original order.
    EXPECT_EQ(ZYNGetFileTypes({"ZYNDocumentContentsV3:rtf", "NSStringPboardType", "ZYNDocumentContentsV3:wp"}),
              (std::vector<std::string>{"rtf", "wp"}));
}

TEST_F(Contents, PlainTextBecomesRTFWithItsSpecialCharactersEscaped)
{
    // Every result starts with this header and ends with one closing brace.
    const std::string header = "{\\rtf0\\ansi \\deftab720\\pard ";
    EXPECT_EQ(ZYNAsciiToRTFStream(std::string("a{b")), header + "a\\{b}");
    EXPECT_EQ(ZYNAsciiToRTFStream(std::string("")), header + "}");
    // A backslash and braces get a backslash before them, and a newline becomes a backslash
    // followed by the newline.
    EXPECT_EQ(ZYNAsciiToRTFStream(std::string("x\\y}\nz")), header + "x\\\\y\\}\\\nz}");
    // No input gives no output, rather than an empty document.
    EXPECT_EQ(ZYNAsciiToRTFStream(std::nullopt), std::nullopt);
    // Well-formed UTF-8 is read as UTF-8: each character once, as "\uN"
    // with no fallback to skip; a byte-order mark goes. Anything else is
    // Windows-1252, which "\ansi" declares.
    const struct {
        std::string text;
        // For characters past the first plane, the expected RTF holds two UTF-16 halves as signed
        // 16-bit numbers: -10179 + 65536 = 55357 (0xD83D) and -8704 + 65536 = 56832 (0xDE00).
        std::string rtf;
    } encodings[] = {
        {"caf\xC3\xA9", header + "\\uc0 caf\\u233 }"},
        {"\xEF\xBB\xBFna\xC3\xAFve", header + "\\uc0 na\\u239 ve}"},
        {"\xEF\xBB\xBFplain", header + "plain}"},
        // A digit after a character stays text; past the first plane, two halves.
        {"\xE2\x82\xAC" "5 \xF0\x9F\x98\x80", header + "\\uc0 \\u8364 5 \\u-10179 \\u-8704 }"},
        {"{\xC3\xA9}\n", header + "\\uc0 \\{\\u233 \\}\\\n}"},
        {"caf\xE9 \x80", header + "caf\xE9 \x80}"},
        {"\xC3\xA9\xC3", header + "\xC3\xA9\xC3}"},
        // The first letter past plain ASCII decides, wherever it lies.
        {"abcdefgh\xC3\xA9", header + "\\uc0 abcdefgh\\u233 }"},
        {"abcdefghijklmno\xC3\xA9xyz", header + "\\uc0 abcdefghijklmno\\u233 xyz}"},
        {"abcdefghijklmnop\xE9", header + "abcdefghijklmnop\xE9}"},
        // Line ends of every kind end one paragraph each.
        {"a\r\nb\rc\r\r\nd\r", header + "a\\\nb\\\nc\\\n\\\nd\\\n}"},
        // Bytes to escape at several places of a sixteen-byte step.
        {"abcdefg{abcdefgh}abcdefghi\\abcdefghijk\nabcdefghijklm\r\nend",
         header + "abcdefg\\{abcdefgh\\}abcdefghi\\\\abcdefghijk\\\nabcdefghijklm\\\nend}"},
        {"a tab\tand more {caf\xC3\xA9}", header + "\\uc0 a tab\tand more \\{caf\\u233 \\}}"},
        {"abcdefghijklmnop\xE9{", header + "abcdefghijklmnop\xE9\\{}"},
    };
    // "abcdefghijklmno" followed by a two-byte character puts that character at bytes 15 and 16,
    // across a sixteen-byte step, and it still reads as UTF-8. Sixteen letters and a lone 0xE9
    // fall back to raw bytes, as does a text ending in a cut-off 0xC3. "a\r\nb\rc\r\r\nd\r" gives
    // five breaks, because "\r" and "\r\n" each count once.
    for (const auto& e : encodings)
        EXPECT_EQ(ZYNAsciiToRTFStream(e.text), e.rtf) << e.text;
    kit::FileManager::writeFileAtomically(path("note.txt"), "one\ntwo");
    // A file's contents go through the same conversion.
    EXPECT_EQ(ZYNMapAsciiFile(path("note.txt")), header + "one\\\ntwo}");
    EXPECT_EQ(ZYNMapAsciiFile(path("none.txt")), std::nullopt);
    // A missing file and a folder both give nothing.
    EXPECT_EQ(ZYNMapAsciiFile(folder_), std::nullopt);
}

TEST_F(Contents, EachKindOfContentsKnowsItsWrapperTypeAndFormat)
{
    struct Case {
        std::unique_ptr<ZynDocumentContents> contents;
        const char* type;
        std::optional<std::string> extension;
        std::optional<std::string> format;
        int files;
        bool wrapper;
    };
    // Each row gives the expected pasteboard type, extension, format, file count and whether the
    // contents is a wrapper. The empty contents and the initType contents are wrappers of no
    // files. RTF, ASCII and ICF contents hold one file each, and ASCII is reported under the RTFD
    // type with the format "ascii".
    Case cases[] = {
        {std::make_unique<ZynDocumentContents>(), kit::RTFDPboardType, std::nullopt, std::nullopt, 0, true},
        {ZynDocumentContents::initRTF("{\\rtf1 x}"), kit::RTFPboardType, "rtf", "Rich Text Format (rtf)", 1, false},
        {ZynDocumentContents::initASCII("text"), kit::RTFDPboardType, std::nullopt, "ascii", 1, false},
        {ZynDocumentContents::initICF("/tmp/x.icf"), ZynICFPboardType, "icf", "Quorlen Interchange Format (icf)", 1,
         false},
        {ZynDocumentContents::initType("MyType"), "MyType", std::nullopt, std::nullopt, 0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.contents->currentType(), c.type);
        EXPECT_EQ(c.contents->extension(), c.extension) << c.type;
        EXPECT_EQ(c.contents->fileFormat(), c.format) << c.type;
        EXPECT_EQ(c.contents->fileCount(), c.files) << c.type;
        EXPECT_EQ(c.contents->isWrapper(), c.wrapper) << c.type;
    }
    // The RTF contents returns its data for any filename.
    EXPECT_EQ(cases[1].contents->dataForFilename("anything"), "{\\rtf1 x}");
    // ICF contents keeps the string it was made from as its document filename.
    EXPECT_EQ(cases[3].contents->documentFilename(), "/tmp/x.icf");

    // A folder of files, sent by its serialized form.
    auto folder = std::make_unique<ZynDocumentContents>();
    folder->addFile("TXT.rtf", "{\\rtf1 y}");
    folder->addFile("image.tiff", "II*");
    EXPECT_EQ(folder->fileCount(), 2);
    EXPECT_EQ(folder->dataForFilename("image.tiff"), "II*");
    EXPECT_EQ(folder->dataForFilename("other"), std::nullopt);
    // The serialized form read back under the RTFD type rebuilds both files.
    auto copy = ZynDocumentContents::initType(kit::RTFDPboardType, *folder->serializedRepresentation());
    EXPECT_EQ(copy->fileCount(), 2);
    EXPECT_EQ(copy->dataForFilename("TXT.rtf"), "{\\rtf1 y}");
    // Data that cannot be read as a serialized folder gives no wrapper and no serialized form.
    auto damaged = ZynDocumentContents::initType(kit::RTFDPboardType, "SFW1 and then nonsense");
    EXPECT_EQ(damaged->fileWrapper(), nullptr);
    EXPECT_EQ(damaged->serializedRepresentation(), std::nullopt);
}

TEST_F(Contents, APasteboardGivesContentsOfItsTypeOrNone)
{
    kit::Pasteboard& pboard = kit::Pasteboard::pasteboardWithUniqueName();
    // The declared types are the ones each read below finds.
    pboard.declareTypes({kit::RTFDPboardType, ZynICFPboardType, kit::RTFPboardType, kit::StringPboardType}, nullptr);
    auto empty = std::make_unique<ZynDocumentContents>();
    // The serialized form of an empty folder, which reads as nothing.
    pboard.setData(*empty->serializedRepresentation(), kit::RTFDPboardType);
    pboard.setString("/tmp/doc.icf", ZynICFPboardType);
    pboard.setData("{\\rtf1 z}", kit::RTFPboardType);
    pboard.setString("words", kit::StringPboardType);

    // A folder of no files is nothing.
    EXPECT_EQ(ZynDocumentContents::readDocumentFromServicePasteboard(&pboard, kit::RTFDPboardType), nullptr);
    auto icf = ZynDocumentContents::readDocumentFromServicePasteboard(&pboard, ZynICFPboardType);
    ASSERT_NE(icf, nullptr);
    EXPECT_EQ(icf->documentFilename(), "/tmp/doc.icf");
    auto rtf = ZynDocumentContents::readDocumentFromServicePasteboard(&pboard, kit::RTFPboardType);
    ASSERT_NE(rtf, nullptr);
    EXPECT_EQ(rtf->extension(), "rtf");
    auto text = ZynDocumentContents::readDocumentFromServicePasteboard(&pboard, kit::StringPboardType);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->fileFormat(), "ascii");
    // A type that was never declared gives nothing, as does a null pasteboard.
    EXPECT_EQ(ZynDocumentContents::readDocumentFromServicePasteboard(&pboard, "Undeclared"), nullptr);
    EXPECT_EQ(ZynDocumentContents::readDocumentFromServicePasteboard(nullptr, kit::RTFPboardType), nullptr);
    // Released here because the pasteboard outlives the test otherwise.
    pboard.releaseGlobally();
}

TEST_F(Contents, ForeignFilesGoThroughTheConvertersBothWays)
{
    // Three converters: text files to ICF, ICF to a "wp" contents type, and ICF to a "bad" type
    // whose converter gives no data.
    const std::string textFiles = kit::typeForFileExtension("txt");
    kit::Pasteboard::registerConverter(textFiles, ZynICFPboardType,
                                       [](const std::string& data) { return "converted:" + data; });
    kit::Pasteboard::registerConverter(ZynICFPboardType, ZYNCreateDocContentsPboardType("wp"),
                                       [](const std::string& data) { return "wp:" + data; });
    kit::Pasteboard::registerConverter(ZynICFPboardType, ZYNCreateDocContentsPboardType("bad"),
                                       [](const std::string&) { return std::optional<std::string>(); });
    // Only txt has a converter into ICF, so it is the only type that can be opened.
    EXPECT_EQ(ZynDocumentContents::openFileTypes(), std::vector<std::string>{"txt"});
    std::vector<std::string> saves = ZynDocumentContents::saveFileTypes();
    // Sorted so the check does not depend on the order the save types come in.
    std::sort(saves.begin(), saves.end());
    // "bad" is listed though its converter gives no data.
    EXPECT_EQ(saves, (std::vector<std::string>{"bad", "wp"}));

    kit::FileManager::writeFileAtomically(path("letter.txt"), "Dear");
    auto read = ZynDocumentContents::readDocumentFrom(path("letter.txt"));
    ASSERT_NE(read, nullptr);
    // The file's data goes through the txt converter, and the result is what documentFilename
    // reports.
    EXPECT_EQ(read->documentFilename(), "converted:Dear");
    EXPECT_EQ(ZynDocumentContents::readDocumentFrom(std::string()), nullptr);
    // An empty path and a .doc with no converter both give nothing.
    EXPECT_EQ(ZynDocumentContents::readDocumentFrom(path("letter.doc")), nullptr);

    // Converted and written; a type no converter reaches writes nothing.
    auto contents = ZynDocumentContents::initICF("body");
    // The wp converter is handed empty data here, so the stream is just "wp:".
    EXPECT_EQ(contents->writeDocumentStreamForType("wp"), "wp:");
    EXPECT_EQ(contents->writeDocumentType("wp", path("out.wp"), false), ZynDocumentContents::WriteOK);
    // The file holds exactly the converted stream.
    EXPECT_EQ(kit::FileManager::contentsAtPath(path("out.wp")), "wp:");
    EXPECT_EQ(contents->writeDocumentType("none", path("out.none"), false), ZynDocumentContents::NoConverter);
    // A converter that gives nothing is no converter to that type.
    EXPECT_EQ(contents->writeDocumentType("bad", path("out.bad"), false), ZynDocumentContents::NoConverter);
    // Nothing is written for a type with no converter.
    EXPECT_FALSE(kit::FileManager::fileExistsAtPath(path("out.none")));

    // Any file, taken as of unknown type: nothing while no converter makes
    // the interchange format of it, through another type or at once.
    kit::FileManager::writeFileAtomically(path("mystery.bin"), "???");
    // Before any "unk" converter exists, neither a read nor a pasteboard can be made from the
    // file.
    EXPECT_EQ(ZynDocumentContents::forceReadDocumentFrom(path("mystery.bin")), nullptr);
    EXPECT_EQ(ZynDocumentContents::pasteboardFromDocument(path("mystery.bin")), nullptr);
    kit::Pasteboard::registerConverter(kit::typeForFileExtension("unk"), "between",
                                       [](const std::string& data) { return "between:" + data; });
    kit::Pasteboard::registerConverter("between", ZynICFPboardType, [](const std::string& data) { return data; });
    auto chained = ZynDocumentContents::forceReadDocumentFrom(path("mystery.bin"));
    ASSERT_NE(chained, nullptr);
    EXPECT_EQ(chained->documentFilename(), "between:???");
    kit::Pasteboard::registerConverter(kit::typeForFileExtension("unk"), ZynICFPboardType,
                                       [](const std::string& data) { return "sniffed:" + data; });
    // Once a direct "unk" to ICF converter exists, it is chosen over the two-step chain.
    auto forced = ZynDocumentContents::forceReadDocumentFrom(path("mystery.bin"));
    ASSERT_NE(forced, nullptr);
    EXPECT_EQ(forced->documentFilename(), "sniffed:???");
    kit::Pasteboard* made = ZynDocumentContents::pasteboardFromDocument(path("mystery.bin"));
    ASSERT_NE(made, nullptr);
    // The pasteboard made from the file offers only the ICF type.
    EXPECT_EQ(made->types(), std::vector<std::string>{ZynICFPboardType});
    EXPECT_EQ(made->dataForType(ZynICFPboardType), "sniffed:???");
    made->releaseGlobally();
}

TEST_F(Contents, WritingContentsIsAtomicWhateverTheBackupFlagSays)
{
    const std::string file = path("old.rtf");
    // The old file, 4000 bytes, fits under the 5000-byte limit; the new one, 8000 bytes, does not.
    const std::string old(4000, 'o');
    kit::FileManager::writeFileAtomically(file, old);
    auto contents = ZynDocumentContents::initRTF(std::string(8000, 'n'));
    // The disk fills up half way through the new file.
    const int code = child::run([&] {
        // The limit is set inside the function given to child::run, and the parent's later write
        // of 8000 bytes succeeds.
        child::limitFileSize(5000);
        return contents->writeDocumentTo(file, false);
    });
    // The write fails, and the old contents are left whole, not cut off.
    EXPECT_EQ(code, ZynDocumentContents::WriteFailed);
    EXPECT_TRUE(kit::FileManager::contentsAtPath(file) == old);
    // Without the limit the same call, with the backup flag still false, writes the whole new
    // file.
    EXPECT_EQ(contents->writeDocumentTo(file, false), ZynDocumentContents::WriteOK);
    EXPECT_EQ(kit::FileManager::contentsAtPath(file)->size(), 8000u);
}

} // namespace
