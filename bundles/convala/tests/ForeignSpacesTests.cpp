// Unicode's other spaces, the non-breaking hyphen, the zero-width spaces
// and accents written apart from their letters reach a document the same
// way by every route a user has: a web page, RTF and plain text opened as
// files (UTF-8, UTF-16 with and without its mark, Windows-1252), and plain
// text, RTF and a page pasted. A space parts the words around it, a
// no-break one is the no-break space, the hyphen is a hyphen, a zero-width
// space is nothing; none of it is reported as lost. A letter and a
// combining accent after it (as macOS and some converters write "é") are
// the set's accented letter; only an accent that makes none is reported.

#include "bundles/convala/tests/ConvalaWordProcessorFixture.h"
#include "bundles/convala/tests/DocumentRoutes.h"
#include "bundles/convala/tests/ExportTestSupport.h"

#include "core/Encoding.h"
#include "core/FileManager.h"
#include "core/Pasteboard.h"
#include "document/Page.h"
#include "text/TextFlow.h"

#include <fstream>
#include <functional>
#include <vector>

using convala_test::haveProgram;
using convala_test::runProgram;

namespace {

// A line of Latin letters before each case: text in UTF-16 without its mark
// is known by the NULs of such letters.
constexpr const char* Preamble = "Plain words come first, so that every file starts as ordinary text does.";

struct Case {
    const char* what;
    const char* utf8;     // the source text
    const char* expected; // the document's words, in UTF-8
};

const Case Cases[] = {
    {"thin spaces around a dash", "option\u2009\u2014\u2009the end", "option \u2014 the end"},
    {"narrow no-break spaces of French", "Attention\u202F: oui\u202F; non\u202F! quoi\u202F?",
     "Attention\u00A0: oui\u00A0; non\u00A0! quoi\u00A0?"},
    {"every other space of Unicode",
     "a\u1680b\u2000c\u2001d\u2002e\u2003f\u2004g\u2005h\u2006i\u2008j\u2009k\u200Al\u205Fm\u3000n",
     "a b c d e f g h i j k l m n"},
    {"no-break spaces", "1\u2007000 et 2\u00A0000", "1\u00A0000 et 2\u00A0000"},
    {"the non-breaking hyphen", "non\u2011breaking", "non-breaking"},
    {"zero-width spaces", "zero\u200Bwidth word\u2060joiner", "zerowidth wordjoiner"},
};

// Letters with combining accents after them.
const Case Accents[] = {
    {"acute, diaeresis, ring, tilde", "Cafe\u0301 nai\u0308ve A\u030Angstro\u0308m man\u0303ana",
     "Caf\u00E9 na\u00EFve \u00C5ngstr\u00F6m ma\u00F1ana"},
    {"grave, circumflex, cedilla at a word's end", "voila\u0300 gar\u00E7on fac\u0327 e\u0302", "voil\u00E0 gar\u00E7on fa\u00E7 \u00EA"},
    {"already composed letters stay", "caf\u00E9 na\u00EFve", "caf\u00E9 na\u00EFve"},
};

// The characters of UTF-8 text.
std::u32string charactersOf(std::string_view utf8)
{
    std::u32string out;
    for (std::size_t pos = 0; pos < utf8.size();)
        out += kit::nextUTF8(utf8, pos).value_or(U'\uFFFD');
    return out;
}

std::string utf16(std::string_view utf8, bool little, bool mark)
{
    std::string bytes;
    if (mark)
        bytes = little ? "\xFF\xFE" : "\xFE\xFF";
    for (const char32_t ch : charactersOf(utf8)) {
        const auto unit = char16_t(ch); // every case is in the first plane
        const char low = char(unit & 0xFF), high = char(unit >> 8);
        bytes += little ? std::string{low, high} : std::string{high, low};
    }
    return bytes;
}

// Windows-1252, when the text has it all.
std::optional<std::string> windows1252(std::string_view utf8)
{
    std::string bytes;
    for (const char32_t ch : charactersOf(utf8)) {
        if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF))
            bytes += char(ch);
        else if (ch == 0x2014)
            bytes += '\x97';
        else
            return std::nullopt;
    }
    return bytes;
}

// Every character past ASCII as "\uN" with a fallback of `fallback` (after
// "\ucN" of its length).
std::string rtf(std::string_view utf8, std::string_view fallback)
{
    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\froman Times;}}\\uc" +
                      std::to_string(fallback.size()) + " \\f0\\fs24 " + Preamble + "\\par\n";
    for (const char32_t ch : charactersOf(utf8)) {
        if (ch < 0x80)
            out += char(ch);
        else
            // Without a fallback a space ends the number.
            out += "\\u" + std::to_string(int(std::int16_t(std::uint16_t(ch)))) +
                   (fallback.empty() ? std::string(" ") : std::string(fallback));
    }
    return out + "\\par}";
}

// A page whose characters past ASCII are references, or written as they are.
std::string page(std::string_view utf8, bool references)
{
    std::string out = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>t</title></head><body><p>" +
                      std::string(Preamble) + "</p><p>";
    if (!references)
        return out + std::string(utf8) + "</p></body></html>";
    for (const char32_t ch : charactersOf(utf8)) {
        if (ch < 0x80)
            out += char(ch);
        else
            out += "&#" + std::to_string(std::uint32_t(ch)) + ";";
    }
    return out + "</p></body></html>";
}

std::string plain(std::string_view utf8) { return std::string(Preamble) + "\n" + std::string(utf8) + "\n"; }

class ForeignSpaces : public ConvalaWordProcessorTest {
protected:
    static TextFlow* mainFlow(ScrivlyDocument& document)
    {
        return document.mainTextItemForPage(document.pageList().pageAt(0))->flow();
    }

    // The words of the flow, one space between two, paragraphs on lines of
    // their own (empty ones left out).
    static std::string wordsOf(const TextFlow& flow)
    {
        std::string text;
        for (const auto& paragraph : flow.paragraphList()) {
            std::string line;
            for (const auto& word : paragraph->wordList()) {
                if (word->isSpecial() || word->length() == 0)
                    continue;
                if (!line.empty())
                    line += ' ';
                line.append(word->text(), std::size_t(word->length()));
            }
            if (!line.empty())
                text += (text.empty() ? "" : "\n") + line;
        }
        return text;
    }

    ScrivlyDocument* opened(const std::string& name, const std::string& bytes)
    {
        return convala_test::openedFile(*delegate_, path(name), bytes, display_);
    }

    ScrivlyDocument* pasted(const std::string& type, const std::string& data)
    {
        return convala_test::pastedInto(newDocument(), type, data);
    }

    // The document's words, in UTF-8; and whether an alert was shown on
    // the way (none unless `alert`).
    std::string arrived(const std::function<ScrivlyDocument*()>& route, bool alert = false)
    {
        const std::size_t alerts = alerts_->shown().size();
        ScrivlyDocument* document = route();
        EXPECT_NE(document, nullptr);
        EXPECT_EQ(alerts_->shown().size(), alerts + (alert ? 1 : 0))
            << (alerts_->shown().size() > alerts ? alerts_->shown().back().message : std::string());
        return document ? kit::toUTF8(kit::Encoding::NeXTSTEP, wordsOf(*mainFlow(*document))) : std::string();
    }

    struct Route {
        const char* what;
        std::function<ScrivlyDocument*(const Case&)> read;
    };
    // Every route a user has, each case a file or paste of its own.
    std::vector<Route> routes()
    {
        const auto file = [this](const char* extension, const std::string& bytes) {
            return opened("case" + std::to_string(++files_) + extension, bytes);
        };
        return {
        {"page with references", [=, this](const Case& c) { return file(".html", page(c.utf8, true)); }},
        {"page in UTF-8", [=, this](const Case& c) { return file(".html", page(c.utf8, false)); }},
        {"RTF with a fallback", [=, this](const Case& c) { return file(".rtf", rtf(c.utf8, "?")); }},
        {"RTF without a fallback", [=, this](const Case& c) { return file(".rtf", rtf(c.utf8, "")); }},
        {"plain text in UTF-8", [=, this](const Case& c) { return file(".txt", plain(c.utf8)); }},
        {"plain text in UTF-16 with its mark", [=, this](const Case& c) { return file(".txt", utf16(plain(c.utf8), true, true)); }},
        {"plain text in UTF-16LE without a mark",
         [=, this](const Case& c) { return file(".txt", utf16(plain(c.utf8), true, false)); }},
        {"plain text in UTF-16BE without a mark",
         [=, this](const Case& c) { return file(".txt", utf16(plain(c.utf8), false, false)); }},
        {"plain text in Windows-1252",
         [=, this](const Case& c) -> ScrivlyDocument* {
             const std::optional<std::string> bytes = windows1252(plain(c.utf8));
             return bytes ? file(".txt", *bytes) : nullptr;
         }},
        {"plain text pasted", [=, this](const Case& c) { return pasted(kit::StringPboardType, plain(c.utf8)); }},
        {"RTF pasted", [=, this](const Case& c) { return pasted(kit::RTFPboardType, rtf(c.utf8, "?")); }},
        {"page pasted", [=, this](const Case& c) { return pasted(kit::HTMLPboardType, page(c.utf8, true)); }},
        };
    }

    int files_ = 0;
    // Files opened in a window: what was lost is told in an alert.
    bool display_ = false;
};

TEST_F(ForeignSpaces, EveryRouteTakesThemAlikeAndLosesNothing)
{
    for (const Route& route : routes()) {
        SCOPED_TRACE(route.what);
        for (const Case& c : Cases) {
            SCOPED_TRACE(c.what);
            if (std::string_view(route.what) == "plain text in Windows-1252" && !windows1252(c.utf8))
                continue;
            EXPECT_EQ(arrived([&] { return route.read(c); }), std::string(Preamble) + "\n" + c.expected);
        }
    }
}

TEST_F(ForeignSpaces, EveryRouteComposesALetterWithTheAccentAfterIt)
{
    for (const Route& route : routes()) {
        SCOPED_TRACE(route.what);
        for (const Case& c : Accents) {
            SCOPED_TRACE(c.what);
            if (std::string_view(route.what) == "plain text in Windows-1252" && !windows1252(c.utf8))
                continue;
            EXPECT_EQ(arrived([&] { return route.read(c); }), std::string(Preamble) + "\n" + c.expected);
        }
        // An accent over a letter the set has no accented form of, or over
        // nothing, is lost, and the user told; the letter stays.
        const Case lost = {"no such letter", "q\u0301 x \u0301y", "q x y"};
        if (std::string_view(route.what) != "plain text in Windows-1252") {
            display_ = true;
            EXPECT_EQ(arrived([&] { return route.read(lost); }, true), std::string(Preamble) + "\nq x y");
            display_ = false;
        }
    }
}

// Files written by hand after each format's own rules.
TEST_F(ForeignSpaces, FilesOfEachFormatOpenWithTheirSpaces)
{
    const std::string french = "Attention\u00A0: oui\u00A0; non\u00A0! quoi\u00A0?";
    const struct {
        const char* name;
        std::string expected;
    } files[] = {
        {"spaces_thin_and_narrow.html", "option \u2014 the end\n" + french},
        {"spaces_thin_and_narrow.rtf", "option \u2014 the end\n" + french},
        {"spaces_thin_and_narrow.txt", "option \u2014 the end\n" + french},
        {"spaces_utf16_without_mark.txt", "No mark here but the NULs of UTF-16\noption \u2014 the end\n" + french},
        {"spaces_nobreak.icf", "1\u00A0000 et 2\u00A0000"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const std::optional<std::string> bytes =
            kit::FileManager::contentsAtPath(std::string(SCRIVLY_FIXTURES_DIR) + "/" + f.name);
        ASSERT_TRUE(bytes);
        EXPECT_EQ(arrived([&] { return opened(f.name, *bytes); }), f.expected);
    }
}

// What pandoc and LibreOffice write of text with these spaces and accents.
TEST_F(ForeignSpaces, FilesOtherProgramsWroteOpenWithTheirSpaces)
{
    const std::string markdown =
        std::string("option\u2009\u2014\u2009the end\n\n") + Cases[1].utf8 + "\n\n" + Accents[0].utf8 + "\n";
    const std::string expected =
        "option \u2014 the end\n" + std::string(Cases[1].expected) + "\n" + Accents[0].expected;
    const std::string source = path("source.md");
    std::ofstream(source, std::ios::binary) << markdown;
    bool ran = false;
    if (haveProgram("pandoc")) {
        for (const char* to : {"html", "rtf"}) {
            SCOPED_TRACE(std::string("pandoc to ") + to);
            const std::string out = path(std::string("pandoc.") + to);
            int status = 0;
            runProgram("pandoc -s -f markdown -t " + std::string(to) + " -o '" + out + "' '" + source + "' 2>&1",
                       &status);
            ASSERT_EQ(status, 0);
            EXPECT_EQ(arrived([&] { return dynamic_cast<ScrivlyDocument*>(delegate_->openFile(out, false)); }),
                      expected);
            ran = true;
        }
    }
    if (ran && haveProgram("soffice")) {
        SCOPED_TRACE("LibreOffice to RTF and to a page");
        int status = 0;
        runProgram("cd '" + folder_ + "' && pandoc -o source.docx source.md && HOME='" + folder_ +
                       "/home' soffice --headless -env:UserInstallation=file://" + folder_ +
                       "/profile --convert-to rtf source.docx >/dev/null 2>&1 && HOME='" + folder_ +
                       "/home' soffice --headless -env:UserInstallation=file://" + folder_ +
                       "/profile --convert-to html source.docx >/dev/null 2>&1",
                   &status);
        for (const char* name : {"source.rtf", "source.html"}) {
            SCOPED_TRACE(name);
            ASSERT_TRUE(kit::FileManager::fileExistsAtPath(path(name))) << "LibreOffice wrote nothing";
            EXPECT_EQ(arrived([&] { return dynamic_cast<ScrivlyDocument*>(delegate_->openFile(path(name), false)); }),
                      expected);
        }
    }
    if (!ran)
        GTEST_SKIP() << "needs pandoc or LibreOffice (tools/deps installs them)";
}

} // namespace
