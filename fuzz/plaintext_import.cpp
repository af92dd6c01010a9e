// A plain-text file opened as the word processor opens a file no other
// reader takes: read whole, wrapped as RTF (ZYNMapAsciiFile) and imported
// into a new document. Whatever the bytes, the wrapper closes the one group
// it opens, the import reads it, every line is a paragraph (a form feed
// begins one too, unless a line ends right after it), and the text holds
// exactly the characters the documents' set has (Unicode's other spaces
// parting words, zero-width ones left out, a combining accent composed with
// the letter before it where the set has the two as one), in order, read as
// UTF-16 after its byte-order mark or where the NULs of every other byte
// show it, as UTF-8 when the bytes are well-formed UTF-8 and as
// Windows-1252 otherwise; the import says it lost data exactly when
// the set lacks one of them or a word was longer than a word may be.

#include "ImportHarness.h"

#include "bundles/convala/markup/Convala.h"
#include "bundles/convala/markup/LayoutDocumentIOMethods.h"
#include "bundles/convala/markup/ZynImportRun.h"
#include "bundles/convala/rtf/RTFTextEscapes.h"

#include "app/Scrivly.h"
#include "core/Encoding.h"
#include "core/FileManager.h"
#include "core/UserDefaults.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "document/ZynDocumentContents.h"
#include "foundation/StyleChar.h"
#include "items/TextItem.h"
#include "text/ForeignCharacters.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextSelection.h"
#include "text/TextWord.h"

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace {

bool isBlank(char32_t ch) { return ch == ' ' || ch == '\t'; }

// Where words end: blanks, line ends, and the controls that stand for a
// space or a page break.
bool endsWord(char32_t ch) { return isBlank(ch) || ch == '\n' || ch == '\r' || ch == 0 || ch == '\v' || ch == '\f'; }

// Whether the bytes are UTF-16 without a byte-order mark, and which end
// first: in the first 4096 bytes, at least three units in four have a NUL
// on the one side and at most one in sixteen on the other.
std::optional<bool> unmarkedLittleEndian(std::string_view bytes)
{
    const std::size_t units = std::min<std::size_t>(bytes.size(), 4096) / 2;
    std::size_t nul[2] = {0, 0};
    for (std::size_t i = 0; i < 2 * units; ++i)
        nul[i % 2] += bytes[i] == 0;
    for (const bool little : {true, false}) {
        const std::size_t mine = nul[little ? 1 : 0], other = nul[little ? 0 : 1];
        if (units >= 2 && 4 * mine >= 3 * units && 16 * other <= units)
            return little;
    }
    return std::nullopt;
}

// UTF-16 after its byte-order mark, or without one where its NULs show it,
// as UTF-8; what makes no character is U+FFFD. Other text as it is.
std::string decodedText(std::string_view bytes)
{
    bool little = false;
    std::size_t from = 2;
    if (bytes.size() >= 2 && (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")) {
        little = bytes[0] == '\xFF';
    } else if (const std::optional<bool> unmarked = unmarkedLittleEndian(bytes)) {
        little = *unmarked;
        from = 0;
    } else {
        return std::string(bytes);
    }
    std::u16string units;
    for (std::size_t i = from; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        units += char16_t(little ? a | b << 8 : a << 8 | b);
    }
    std::string text;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t u = units[i];
        const bool high = u >= 0xD800 && u < 0xDC00;
        const bool low = i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000;
        if (high && low) {
            kit::appendUTF8(text, 0x10000 + ((u - 0xD800) << 10) + (units[++i] - 0xDC00));
            continue;
        }
        kit::appendUTF8(text, u >= 0xD800 && u < 0xE000 ? U'\uFFFD' : u);
    }
    if ((bytes.size() - from) % 2 != 0)
        kit::appendUTF8(text, U'\uFFFD');
    return text;
}

// What the document must hold: the characters of the text, blanks, line
// ends and other controls aside (they are no letters of a word), each in
// the documents' set; lost tells whether the set lacks any.
std::string expectedLetters(std::string_view bytes, bool* lost)
{
    std::string letters;
    std::size_t word = 0;
    const auto take = [&](char32_t ch) {
        if (endsWord(ch))
            word = 0;
        if (ch < 0x20 || isBlank(ch) || foreignchars::leavesNothing(ch))
            return;
        // A combining accent goes over the letter before it in its word.
        if (foreignchars::isCombiningMark(ch)) {
            const std::optional<unsigned char> composed =
                word > 0 ? foreignchars::composedCode(static_cast<unsigned char>(letters.back()), ch) : std::nullopt;
            if (composed)
                letters.back() = char(*composed);
            else
                *lost = true;
            return;
        }
        const std::optional<unsigned char> code = foreignchars::documentCode(ch);
        // Unicode's other spaces part words as a space does.
        if (code == ' ') {
            word = 0;
            return;
        }
        if (code) {
            letters += char(*code);
            // A word longer than a word may be is split, and the user told.
            if (++word > std::size_t(TextWord::MaxWordLength)) {
                *lost = true;
                word = 1;
            }
        } else {
            *lost = true;
        }
    };
    if (kit::isWellFormedUTF8(bytes)) {
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
            bytes.remove_prefix(3);
        for (std::size_t pos = 0; pos < bytes.size();)
            take(kit::nextUTF8(bytes, pos).value_or(U'\uFFFD'));
    } else {
        for (const char c : bytes) {
            const auto byte = static_cast<unsigned char>(c);
            if (const std::optional<char32_t> ch = RTFTextEscapes::codePageCharacter(byte))
                take(*ch);
            else
                *lost = true;
        }
    }
    return letters;
}

// The letters of the flow's words, and its paragraphs.
std::string lettersOf(const TextFlow& flow)
{
    std::string letters;
    for (const auto& paragraph : flow.paragraphList())
        for (const auto& word : paragraph->wordList())
            if (!word->isSpecial())
                for (int i = 0; i < word->length(); ++i)
                    if (word->text()[i] != ' ')
                        letters += word->text()[i];
    return letters;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::ImportSetting s("fuzz-plaintext-import");
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string file = fuzz::scratchFolder() + "/opened.txt";
    if (!fuzz::writeFile(file, bytes))
        return 0;
    const std::optional<std::string> rtf = ZYNMapAsciiFile(file);
    if (!rtf)
        fuzz::fail("a readable file was not wrapped");

    // One group: every brace of the text is escaped.
    int depth = 0;
    for (std::size_t i = 0; i < rtf->size(); ++i) {
        const char c = (*rtf)[i];
        if (c == '\\')
            ++i;
        else if (c == '{')
            ++depth;
        else if (c == '}' && --depth == 0 && i + 1 != rtf->size())
            fuzz::fail("the wrapper's group ends before its text");
    }
    if (depth != 0)
        fuzz::fail("the wrapper leaves its group open");

    std::unique_ptr<LayoutDocument> document = fuzz::newWordProcessorDocument(*s.delegate);
    bool lost = false;
    if (!LayoutDocumentIOMethods::dispatchRTFStream(*document, rtf, &lost, ZynImportOptions{true, nullptr}))
        fuzz::fail("the wrapped text was not read");
    const TextItem* main = LayoutDocumentIOMethods::mainTextItemForPage(document->pageList().pageAt(0));
    if (!main || !main->flow())
        fuzz::fail("no main text");

    const std::string decoded = decodedText(bytes);
    std::string_view text(decoded);
    if (kit::isWellFormedUTF8(text) && text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    // A line feed, a carriage return and line feed, or a carriage return
    // alone ends a line; a form feed ends one too, unless a line end
    // follows it.
    std::ptrdiff_t lines = std::count(text.begin(), text.end(), '\n');
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))
            ++lines;
        if (text[i] == '\f' && (i + 1 == text.size() || (text[i + 1] != '\n' && text[i + 1] != '\r')))
            ++lines;
    }
    if (main->flow()->paragraphCount() != lines + 1)
        fuzz::fail("the lines are not the paragraphs");
    bool missing = false;
    if (lettersOf(*main->flow()) != expectedLetters(text, &missing))
        fuzz::fail("the text's characters did not arrive once each, in order");
    if (lost != missing)
        fuzz::fail("lost data told wrongly");
    return 0;
}
