// Every character of the documents' set leaves the program as one and the
// same Unicode character, whichever way it leaves: Edit > Copy's plain text
// and RTF, Save To text, RTF, RTFD and the interchange format (its character
// tokens read through the code page each one names, as any reader of the
// format reads them), and the RTF as LibreOffice and pandoc read it. The one
// mapping is the kit's table of the set; the text engine's fi and fl
// ligatures leave text as the letters they join, and the interchange format,
// which carries the set's own codes, carries them as ligatures.
//
// And the other way: every character of the set (every printable ASCII
// character among them) that comes in, by every reader (a text, RTF, HTML
// or interchange file opened, the clipboard's text and RTF pasted), is a
// code of the set that leaves by every route as that very character. ASCII's
// grave accent is no left quote; RTF's named quotes are the quotation marks
// they name.

#include "bundles/convala/tests/ConvalaWordProcessorFixture.h"
#include "bundles/convala/tests/DocumentRoutes.h"
#include "bundles/convala/tests/ExportTestSupport.h"

#include "bundles/convala/icf/ICFExportMethods.h"
#include "bundles/convala/icf/ScrivlyDocumentSaveMethods.h"
#include "bundles/convala/markup/ICFCodePages.h"
#include "bundles/convala/markup/ICFMemoryStream.h"
#include "bundles/convala/rtf/RTFTextEscapes.h"
#include "bundles/convala/rtf/RTFPlainTextFilter.h"

#include "core/Encoding.h"
#include "core/FileManager.h"
#include "core/Pasteboard.h"
#include "items/TextItem.h"

#include <iconv.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr unsigned char FiLigature = 0xAE, FlLigature = 0xAF;

// The codes a user can have in a word: every code of the set with a
// character, but the controls and the space that parts words.
std::vector<unsigned char> letterCodes()
{
    std::vector<unsigned char> codes;
    for (int c = 0x21; c < 0x100; ++c) {
        const std::optional<char32_t> ch = kit::toUnicode(kit::Encoding::NeXTSTEP, static_cast<unsigned char>(c));
        if (ch && *ch >= 0x20 && *ch != 0x7F)
            codes.push_back(static_cast<unsigned char>(c));
    }
    return codes;
}

std::string utf8(char32_t ch)
{
    std::string out;
    kit::appendUTF8(out, ch);
    return out;
}

// The one mapping, as text leaves: the table's character, the ligatures as
// their letters.
std::string asText(unsigned char code)
{
    if (code == FiLigature)
        return "fi";
    if (code == FlLigature)
        return "fl";
    return kit::toUTF8(kit::Encoding::NeXTSTEP, std::string(1, char(code)));
}

// Each code in a word of its own between two letters: "x" code "x".
std::string wordOf(unsigned char code) { return std::string("x") + char(code) + "x"; }

// The words of text, parted at plain spaces and line ends.
std::vector<std::string> wordsOf(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

// A byte of a foreign code page as the C library has it.
std::optional<char32_t> iconvCharacter(const char* codePage, unsigned char byte)
{
    iconv_t converter = iconv_open("UTF-32LE", codePage);
    if (converter == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    char in[1] = {static_cast<char>(byte)};
    char* inPtr = in;
    std::size_t inLeft = 1;
    unsigned char out[8] = {};
    char* outPtr = reinterpret_cast<char*>(out);
    std::size_t outLeft = sizeof out;
    const std::size_t done = iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(converter);
    if (done == static_cast<std::size_t>(-1) || sizeof out - outLeft != 4)
        return std::nullopt;
    return char32_t(out[0]) | char32_t(out[1]) << 8 | char32_t(out[2]) << 16 | char32_t(out[3]) << 24;
}

// A character token's code page and code as another reader of the format
// takes them: the foreign pages by their own tables, the documents' set by
// the kit's.
std::optional<char32_t> codePageCharacter(const std::string& page, unsigned char code)
{
    if (code < 0x80)
        return code;
    static const std::map<std::string, const char*> pages = {
        {"437", "CP437"}, {"819", "CP1252"}, {"8591", "ISO-8859-1"}, {"852", "CP852"}, {"850", "CP850"}};
    if (page == "9999")
        return kit::toUnicode(kit::Encoding::MacRoman, code);
    if (page == icf::DocumentCodePage)
        return kit::toUnicode(kit::Encoding::NeXTSTEP, code);
    const auto it = pages.find(page);
    return it == pages.end() ? std::nullopt : iconvCharacter(it->second, code);
}

// The text of an interchange file as UTF-8, tokens read for the characters
// they carry and otherwise passed over, as a reader of the format that
// knows the code pages reads it.
std::string textOfInterchange(const std::string& bytes)
{
    std::string text;
    std::size_t i = 0;
    const auto hexValue = [](const std::string& digits) { return std::stoi(digits, nullptr, 16); };
    while (i < bytes.size()) {
        const char c = bytes[i];
        if (c == '\x1B' && i + 4 < bytes.size() && bytes[i + 1] == '\x1D') {
            const std::string code = bytes.substr(i + 2, 3);
            std::size_t end = bytes.find('\x1E', i + 5);
            if (end == std::string::npos)
                end = bytes.size();
            // Arguments end at the next token for a container.
            const std::size_t nested = bytes.find('\x1B', i + 5);
            const std::string arguments = bytes.substr(i + 5, std::min(end, nested) - (i + 5));
            if (code == "UCS") {
                text += utf8(codePageCharacter("437", static_cast<unsigned char>(hexValue(arguments))).value_or(U'\uFFFD'));
                i = end + 1;
            } else if (code == "XCS") {
                const std::size_t us = arguments.find('\x1F');
                const std::string page = arguments.substr(0, us);
                const std::string digits = arguments.substr(us + 1, 2);
                text += utf8(codePageCharacter(page, static_cast<unsigned char>(hexValue(digits))).value_or(U'\uFFFD'));
                i = end + 1;
                if (i < bytes.size() && bytes[i] == '_')
                    ++i; // the placeholder of a reader that cannot convert
            } else {
                i = nested < end ? nested : end + 1;
                text += ' ';
            }
            continue;
        }
        if (c == '\x1E' || c == '\x1F') {
            text += ' ';
            ++i;
            continue;
        }
        text += c;
        ++i;
    }
    return text;
}

class OutgoingCharacters : public ConvalaWordProcessorTest {
protected:
    void TearDown() override
    {
        ScrivlyDocument::saveToTypeSource() = nullptr;
        ConvalaWordProcessorTest::TearDown();
    }

    // One word for each code, a space between.
    ScrivlyDocument* documentOfEveryCode()
    {
        ScrivlyDocument* document = newDocument();
        if (!document)
            return nullptr;
        std::string text;
        for (unsigned char code : letterCodes())
            text += (text.empty() ? "" : " ") + wordOf(code);
        typeText(*document, text);
        return document;
    }

    static TextFlow* mainFlow(ScrivlyDocument& document)
    {
        return document.mainTextItemForPage(document.pageList().pageAt(0))->flow();
    }

    ScrivlyDocument* opened(const std::string& name, const std::string& bytes)
    {
        return convala_test::openedFile(*delegate_, path(name), bytes, false);
    }

    ScrivlyDocument* pasted(const std::string& type, const std::string& data)
    {
        return convala_test::pastedInto(newDocument(), type, data);
    }

    int routes_ = 0;

    // The document's one paragraph of words, each code's, leaves by every
    // route as the characters the codes are: Edit > Copy's plain text and
    // RTF; Save To text, RTF, RTFD and the interchange format, which opened
    // again gives the very codes, with nothing said lost either way.
    void expectEveryRoute(ScrivlyDocument& document, const std::string& from)
    {
        SCOPED_TRACE(from);
        // Files of their own for each document: an open file is not read again.
        const std::string name = "all" + std::to_string(++routes_);
        TextFlow* flow = mainFlow(document);
        ASSERT_EQ(flow->paragraphCount(), 1);
        kit::Pasteboard& pboard = kit::Pasteboard::pasteboardWithUniqueName();
        {
            const TextParagraph* paragraph = flow->firstParagraph();
            textPoint begin{0, 0, 0}, end{0, paragraph->wordCount() - 1,
                                          paragraph->wordAtIndex(paragraph->wordCount() - 1)->length()};
            auto selection = std::make_unique<TextSelection>();
            selection->selectBetween(&begin, &end, flow, SelectionChar, false);
            selection->copyToPasteboard(pboard);
        }
        expectEveryCode("Copy as plain text", wordsOf(pboard.stringForType(kit::StringPboardType).value_or("")));
        const std::string copiedRTF = pboard.dataForType(kit::RTFPboardType).value_or("");
        expectEveryCode("Copy as RTF", wordsOf(RTFPlainTextFilter::plainTextOfRTF(copiedRTF)));
        pboard.releaseGlobally();

        expectEveryCode("Save To text", wordsOf(savedTo(document, ScrivlyDocumentSaveMethods::ASCIIFormat, name + ".txt")));
        const std::string rtf = savedTo(document, ScrivlyDocumentSaveMethods::RTFFormat, name + ".rtf");
        expectEveryCode("Save To RTF", wordsOf(RTFPlainTextFilter::plainTextOfRTF(rtf)));
        const std::string rtfd = savedTo(document, ScrivlyDocumentSaveMethods::RTFDFormat, name + ".rtfd");
        expectEveryCode("Save To RTFD", wordsOf(RTFPlainTextFilter::plainTextOfRTF(rtfd)));

        const std::size_t alerts = alerts_->shown().size();
        const std::string icf = savedTo(document, ICFExportMethods::ICFFileFormat, name + ".icf");
        expectEveryCode("Save To ICF", wordsOf(textOfInterchange(icf)), false);
        auto* back = dynamic_cast<ScrivlyDocument*>(delegate_->openFile(path(name + ".icf"), true));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(textOf(*back), textOf(document));
        EXPECT_EQ(alerts_->shown().size(), alerts)
            << (alerts_->shown().size() > alerts ? alerts_->shown().back().message : std::string());
    }

    // Each code's word as the route gave it back: the route's words in
    // order, one for each code.
    static void expectEveryCode(const std::string& route, const std::vector<std::string>& words,
                                bool ligaturesAsLetters = true)
    {
        SCOPED_TRACE(route);
        const std::vector<unsigned char> codes = letterCodes();
        ASSERT_EQ(words.size(), codes.size());
        for (std::size_t i = 0; i < codes.size(); ++i) {
            const unsigned char code = codes[i];
            const std::string expected =
                "x" + (ligaturesAsLetters ? asText(code) : kit::toUTF8(kit::Encoding::NeXTSTEP, std::string(1, char(code)))) +
                "x";
            EXPECT_EQ(words[i], expected) << "code 0x" << std::hex << int(code);
        }
    }
};

// The one mapping gives each code the character the page shows (the screen
// draws what the printer prints); the apostrophe 0x27, which prints as a
// right quotation mark, is the one code that leaves as the keyboard's
// apostrophe. The left quote 0x60 is the quotation mark it shows, not ASCII's
// grave accent.
TEST_F(OutgoingCharacters, TheMappingIsWhatThePageShows)
{
    for (unsigned char code : letterCodes()) {
        if (code == '\'')
            continue;
        EXPECT_EQ(kit::toUnicode(kit::Encoding::NeXTSTEP, code), kit::glyphUnicode(kit::Encoding::NeXTSTEP, code))
            << "code 0x" << std::hex << int(code);
    }
    EXPECT_EQ(asText(0x60), "\u2018");
    EXPECT_EQ(asText(0xB8), "\u201A");
    EXPECT_EQ(asText('\''), "'");
}

TEST_F(OutgoingCharacters, EveryCodeLeavesAsOneCharacterByEveryRoute)
{
    ScrivlyDocument* document = documentOfEveryCode();
    ASSERT_NE(document, nullptr);
    expectEveryRoute(*document, "typed");
}

// Every character of the set, as another program's file or the clipboard
// brings it, is the code that shows it: the same text as typing the codes
// gives, which leaves by every route as it came.
TEST_F(OutgoingCharacters, EveryCharacterReadByEveryReaderLeavesAsItCame)
{
    ScrivlyDocument* typed = documentOfEveryCode();
    ASSERT_NE(typed, nullptr);
    const std::string codes = textOf(*typed);
    std::vector<char32_t> characters;
    for (unsigned char code : letterCodes())
        characters.push_back(*kit::toUnicode(kit::Encoding::NeXTSTEP, code));

    std::string utf8Words, rtf = "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0{\\fonttbl{\\f0\\froman Times;}}\\f0 ";
    std::string html = "<html><head><meta charset=\"utf-8\"></head><body><p>";
    ICFMemoryStream icf;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const char32_t ch = characters[i];
        const std::string separator = i == 0 ? "" : " ";
        utf8Words += separator + "x" + utf8(ch) + "x";
        rtf += separator + "x";
        RTFTextEscapes::appendCharacter(rtf, ch);
        rtf += "x";
        const std::string escaped = ch == '<' ? "&lt;" : ch == '&' ? "&amp;" : ch == '>' ? "&gt;" : utf8(ch);
        html += separator + "x" + escaped + "x";
        icf.data()->append(separator + "x");
        if (ch < 0x80)
            icf.data()->push_back(char(ch)); // ASCII as itself, the grave accent too
        else
            encodeNextToMS(&icf, *kit::fromUnicode(kit::Encoding::NeXTSTEP, ch));
        icf.data()->push_back('x');
    }
    rtf += "}";
    html += "</p></body></html>";

    struct Reader {
        const char* name;
        std::function<ScrivlyDocument*()> read;
    } const readers[] = {
        {"a text file opened", [&] { return opened("in.txt", utf8Words); }},
        {"an RTF file opened", [&] { return opened("in.rtf", rtf); }},
        {"a web page opened", [&] { return opened("in.html", html); }},
        {"an interchange file opened", [&] { return opened("in.icf", *icf.data()); }},
        {"the clipboard's text pasted", [&] { return pasted(kit::StringPboardType, utf8Words); }},
        {"the clipboard's RTF pasted", [&] { return pasted(kit::RTFPboardType, rtf); }},
    };
    for (const Reader& reader : readers) {
        SCOPED_TRACE(reader.name);
        const std::size_t alerts = alerts_->shown().size();
        ScrivlyDocument* document = reader.read();
        ASSERT_NE(document, nullptr);
        EXPECT_EQ(textOf(*document), codes);
        EXPECT_EQ(alerts_->shown().size(), alerts) << "nothing was lost";
        expectEveryRoute(*document, reader.name);
    }
}

// Other programs' readers of the saved RTF: LibreOffice's text and pandoc's
// plain text hold each code as the same character.
TEST_F(OutgoingCharacters, OtherProgramsReadTheSavedRTFAsTheSameCharacters)
{
    const bool office = convala_test::haveProgram("soffice"), pandoc = convala_test::haveProgram("pandoc");
    if (!office && !pandoc)
        GTEST_SKIP() << "needs LibreOffice or pandoc (tools/deps installs them)";
    ScrivlyDocument* document = documentOfEveryCode();
    ASSERT_NE(document, nullptr);
    savedTo(*document, ScrivlyDocumentSaveMethods::RTFFormat, "all.rtf");
    if (office) {
        int status = 0;
        convala_test::runProgram("cd '" + path("") + "' && HOME='" + path("") +
                                     "' soffice --headless -env:UserInstallation=file://" + path("profile") +
                                     " --convert-to 'txt:Text (encoded):UTF8' --outdir '" + path("out") + "' '" +
                                     path("all.rtf") + "' >/dev/null 2>&1",
                                 &status);
        ASSERT_EQ(status, 0);
        std::string text = kit::FileManager::contentsAtPath(path("out/all.txt")).value_or("");
        if (text.rfind("\xEF\xBB\xBF", 0) == 0)
            text.erase(0, 3);
        expectEveryCode("LibreOffice", wordsOf(text));
    }
    if (pandoc) {
        int status = 0;
        const std::string text = convala_test::runProgram(
            "pandoc -f rtf -t plain --wrap=none '" + path("all.rtf") + "' 2>/dev/null", &status);
        ASSERT_EQ(status, 0);
        // Plain text output escapes nothing but writes typographic quotes as
        // they are.
        expectEveryCode("pandoc", wordsOf(text));
    }
}

} // namespace
