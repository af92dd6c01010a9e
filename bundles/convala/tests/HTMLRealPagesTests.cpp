// Web pages that other programs wrote, opened as the program opens them:
// the Debian Edu manuals (XHTML in UTF-8 with a style sheet, tables and
// entities) in French, German and Spanish, and pages that pandoc and
// LibreOffice write in the test. Every word pandoc reads from the page
// arrives in the document, in order, its accented letters right; nothing
// of the style sheet shows; emphasis arrives as italic and bold; lost data
// is reported exactly when the page holds a letter the documents' set
// lacks or a picture.

#include "HTMLImportTestSupport.h"

#include "bundles/convala/html/HTMLCharset.h"
#include "bundles/convala/html/HTMLImportMethods.h"

#include "core/Encoding.h"
#include "core/FileManager.h"
#include "text/ForeignCharacters.h"

#include <fstream>
#include <regex>

using namespace convala_test;

namespace {

bool isWordChar(char32_t c)
{
    if (c < 0x80)
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (c < 0xC0 || c == 0xD7 || c == 0xF7)
        return false;
    if (c >= 0x2000 && c <= 0x2BFF)
        return false;
    return c != 0xFFFD;
}

// The words (letters and digits) of UTF-8 text. Characters the documents'
// set lacks are left out of their words, as the reader leaves them out.
std::vector<std::string> wordsOf(const std::string& utf8)
{
    std::vector<std::string> words;
    std::string word;
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::optional<char32_t> c = kit::nextUTF8(utf8, pos);
        if (!c)
            continue;
        if (*c >= 0x80 && !foreignchars::documentCode(*c))
            continue;
        if (isWordChar(*c)) {
            kit::appendUTF8(word, *c);
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

// Whether the page's text holds a character the documents' set lacks
// (Unicode's other spaces and the non-breaking hyphen it has in their
// stead, and the zero-width spaces show nothing).
bool holdsForeignCharacter(const std::string& utf8)
{
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        const std::optional<char32_t> c = kit::nextUTF8(utf8, pos);
        if (c && *c >= 0x80 && !foreignchars::documentCode(*c) && !foreignchars::leavesNothing(*c))
            return true;
    }
    return false;
}

bool holdsPicture(const std::string& page) { return std::regex_search(page, std::regex("<img\\b", std::regex::icase)); }

class HTMLRealPages : public HTMLImportTest {
protected:
    struct Word {
        std::string utf8;
        bool bold;
        bool italic;
    };

    // The document's words (merge tokens left out) as UTF-8.
    std::vector<Word> documentWords() const
    {
        std::vector<Word> words;
        for (int p = 0; p < flow_->paragraphCount(); ++p) {
            const TextParagraph* paragraph = flow_->paragraphAtIndex(p);
            for (int w = 0; w < paragraph->wordCount(); ++w) {
                const TextWord* word = paragraph->wordAtIndex(w);
                if (word->isSpecial() || word->length() == 0)
                    continue;
                textPoint point{};
                setTextPoint(&point, p, w, 0);
                const StyleChar* style = flow_->styleCharAt(&point);
                const std::string text(word->text(), std::size_t(word->length()));
                for (const std::string& piece : wordsOf(kit::toUTF8(kit::Encoding::NeXTSTEP, text)))
                    words.push_back({piece, style && style->isBoldface(), style && style->isItalic()});
            }
        }
        return words;
    }

    // Opens the page as a file; answers the lost-data flag.
    bool open(const std::string& page)
    {
        bool lost = false;
        EXPECT_TRUE(LayoutDocumentIOMethods::dispatchHTMLStream(
            *document_, std::make_shared<const std::string>(page), &lost, ZynImportOptions{true, nullptr},
            std::nullopt));
        return lost;
    }

    // pandoc's words of the page: pictures' alternative text left out, and
    // lists without the numbers pandoc would make up for them.
    static std::vector<std::string> pandocWords(const std::string& page, const std::string& folder)
    {
        std::string stripped = std::regex_replace(page, std::regex("<img[^>]*>", std::regex::icase), "");
        stripped = std::regex_replace(stripped, std::regex("<(/?)ol\\b", std::regex::icase), "<$1ul");
        const std::string path = folder + "/stripped.html";
        std::ofstream(path, std::ios::binary) << stripped;
        int status = 0;
        const std::string plain = runProgram("pandoc -f html -t plain --wrap=none '" + path + "'", &status);
        EXPECT_EQ(status, 0);
        return wordsOf(plain);
    }

    // Each expected word in the document, in order; the first missing one.
    // A link's token stands between the link and a word written against
    // it ("el<a href=...>Copyright</a>"): two words there may be one.
    static std::optional<std::string> firstMissing(const std::vector<std::string>& expected,
                                                   const std::vector<Word>& words)
    {
        std::size_t at = 0;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const std::size_t from = at;
            while (at < words.size() && words[at].utf8 != expected[i]) {
                if (at + 1 < words.size() && words[at].utf8 + words[at + 1].utf8 == expected[i]) {
                    ++at;
                    break;
                }
                ++at;
            }
            if (at == words.size()) {
                std::string context;
                for (std::size_t k = i; k < std::min(expected.size(), i + 6); ++k)
                    context += expected[k] + " ";
                context += "| document there: ";
                for (std::size_t k = from; k < std::min(words.size(), from + 6); ++k)
                    context += words[k].utf8 + " ";
                return "word " + std::to_string(i) + ": " + context;
            }
            ++at;
        }
        return std::nullopt;
    }
};

TEST_F(HTMLRealPages, DebianEduManuals)
{
    if (!haveProgram("pandoc"))
        GTEST_SKIP() << "needs pandoc (tools/deps installs it)";
    for (const char* language : {"fr", "de", "es"}) {
        SCOPED_TRACE(language);
        const std::string path =
            std::string("/usr/share/doc/debian-edu-doc/") + language + "/debian-edu-bookworm-manual.html";
        if (!kit::FileManager::fileExistsAtPath(path))
            GTEST_SKIP() << "needs the Debian Edu manuals (tools/deps installs them)";
        fresh();
        const std::string page = readFile(path);
        const bool lost = open(page);
        const std::vector<Word> words = documentWords();
        const std::vector<std::string> expected = pandocWords(page, folder_);
        ASSERT_GT(expected.size(), 10000u);
        const std::optional<std::string> missing = firstMissing(expected, words);
        EXPECT_FALSE(missing) << *missing;

        // Nothing of the style sheet.
        for (const Word& w : words)
            ASSERT_TRUE(w.utf8 != "hoxp18" && w.utf8 != "262626dd") << "style sheet text: " << w.utf8;

        // Emphasis: the first word of each of the first <em> and <b> ranges.
        for (const auto& [tag, italic] : {std::pair<const char*, bool>{"em", true}, {"strong", false}}) {
            const std::regex range(std::string("<") + tag + "[^>]*>([A-Za-z]{3,})", std::regex::icase);
            std::smatch match;
            ASSERT_TRUE(std::regex_search(page, match, range)) << tag;
            const std::string first = match[1];
            const bool found = std::any_of(words.begin(), words.end(), [&](const Word& w) {
                return w.utf8 == first && (italic ? w.italic : w.bold);
            });
            EXPECT_TRUE(found) << tag << " " << first;
        }

        // Lost data only where a character lies outside the set, or a
        // picture is left out: the manuals hold screenshots.
        int status = 0;
        const std::string plain = runProgram("pandoc -f html -t plain --wrap=none '" + path + "'", &status);
        EXPECT_TRUE(holdsPicture(page));
        EXPECT_EQ(lost, holdsForeignCharacter(plain) || holdsPicture(page));
    }
}

// Markdown whose words are known, as pandoc and LibreOffice write it as HTML.
const char* const Markdown = "# Le café\n\n"
                             "Déjà **très** bien, *naïve* Zoé. Straße und Größe.\n\n"
                             "- un\n- deux\n\n"
                             "| a | b |\n|---|---|\n| c | d |\n\n"
                             "Voir [le site](http://example.org/x?a=1&b=2) & co; 5 < 6.\n";

TEST_F(HTMLRealPages, PagesThatPandocAndLibreOfficeWrite)
{
    if (!haveProgram("pandoc"))
        GTEST_SKIP() << "needs pandoc (tools/deps installs it)";
    std::ofstream(folder_ + "/page.md") << Markdown;
    int status = 0;
    runProgram("cd '" + folder_ + "' && pandoc -s --metadata title=Page -o pandoc.html page.md && pandoc -o page.docx page.md",
               &status);
    ASSERT_EQ(status, 0);
    std::vector<std::string> pages = {"pandoc.html"};
    if (haveProgram("soffice")) {
        runProgram("cd '" + folder_ + "' && HOME='" + folder_ +
                       "' soffice --headless -env:UserInstallation=file://" + folder_ +
                       "/profile --convert-to html page.docx >/dev/null 2>&1",
                   &status);
        if (kit::FileManager::fileExistsAtPath(folder_ + "/page.html"))
            pages.push_back("page.html");
        else
            ADD_FAILURE() << "LibreOffice wrote no page";
    }
    const std::vector<std::string> expected =
        wordsOf("Le café Déjà très bien naïve Zoé Straße und Größe un deux a b c d Voir le site co 5 6");
    std::vector<std::pair<std::string, std::string>> read;
    for (const std::string& name : pages)
        read.emplace_back(name, readFile(folder_ + "/" + name));
    for (const auto& [name, page] : read) {
        SCOPED_TRACE(name);
        fresh();
        EXPECT_FALSE(open(page));
        const std::vector<Word> words = documentWords();
        const std::optional<std::string> missing = firstMissing(expected, words);
        EXPECT_FALSE(missing) << *missing;
        const auto has = [&](const char* text, bool bold, bool italic) {
            const std::string utf8 = text;
            return std::any_of(words.begin(), words.end(), [&](const Word& w) {
                return w.utf8 == utf8 && w.bold == bold && w.italic == italic;
            });
        };
        EXPECT_TRUE(has("très", true, false));
        EXPECT_TRUE(has("naïve", false, true));
        EXPECT_TRUE(has("Déjà", false, false));
    }
}

} // namespace
