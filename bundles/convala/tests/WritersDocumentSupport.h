#pragma once

// A document another program wrote, read as its writer meant it: its
// paragraphs, each with its words in order, the size of each, where a page
// begins, the page number in its header or footer, and the lost-data flag
// where something was left out.

#include "ImportTestSupport.h"

#include "core/Encoding.h"
#include "foundation/ColumnStart.h"

#include <optional>
#include <string>
#include <vector>

namespace convala_test {

struct WrittenParagraph {
    std::string text;   // UTF-8, its words as written
    float size = 0;     // of its first word; 0: not checked
    bool beginsPage = false;
};

struct WrittenDocument {
    std::vector<WrittenParagraph> paragraphs; // in order; others may stand between
    int pages = 0;                            // 0: not checked
    bool pageNumberInHeaderOrFooter = false;
    bool lost = true;
};

class WritersDocumentTest : public ImportTest {
protected:
    // The RTF file, opened as the program opens it.
    bool openFile(const std::string& path, bool* lost)
    {
        std::string error;
        const bool read = RTFImportMethods::openRTFFile(*document_, path, lost, &error);
        EXPECT_TRUE(read) << path << ": " << error;
        return read;
    }

    // The paragraph's words, UTF-8, special words left out.
    std::string paragraphText(int index)
    {
        const TextParagraph* paragraph = flow_->paragraphAtIndex(index);
        std::string words;
        for (int w = 0; paragraph && w < paragraph->wordCount(); ++w) {
            const TextWord* word = paragraph->wordAtIndex(w);
            if (word->isSpecial() || word->length() == 0)
                continue;
            std::string letters;
            for (int l = 0; l < int(word->length()); ++l)
                letters += *word->charAtIndex(l);
            if (!words.empty())
                words += ' ';
            words += kit::toUTF8(kit::Encoding::NeXTSTEP, letters);
        }
        // A no-break space (a note's mark) stands between words too.
        for (std::size_t at; (at = words.find("\xC2\xA0")) != std::string::npos;)
            words.replace(at, 2, words.substr(at + 2, 1) == " " || at == 0 ? "" : " ");
        return words;
    }

    bool pageBegins(int index)
    {
        const short start = flow_->paragraphAtIndex(index)->paragraphStyle()->columnStart();
        if (start == StyleColumnStartNextColumn || start == StyleColumnStartNextPage)
            return true;
        const TextParagraph* previous = index > 0 ? flow_->paragraphAtIndex(index - 1) : nullptr;
        const TextWord* last = previous ? previous->wordAtIndex(previous->wordCount() - 1) : nullptr;
        return last && last->isSpecialType(TextWordPageBreak);
    }

    bool showsPageNumber(const std::vector<TextWordSpecial*>& markers)
    {
        for (TextWordSpecial* marker : markers)
            if (auto* column = dynamic_cast<TextItem*>(marker->objectReference()))
                if (textOf(column->flow()).find("<page#>") != std::string::npos)
                    return true;
        return false;
    }

    void expectAsWritten(const WrittenDocument& expected, bool lost)
    {
        std::string read;
        for (int p = 0; p < flow_->paragraphCount(); ++p)
            read += "[" + paragraphText(p) + "]\n";
        int at = 0;
        for (const WrittenParagraph& paragraph : expected.paragraphs) {
            // A list item's number or bullet may stand before its words.
            auto matches = [&](const std::string& words) {
                return words == paragraph.text ||
                       (words.size() > paragraph.text.size() + 1 &&
                        words.compare(words.size() - paragraph.text.size() - 1, std::string::npos,
                                      " " + paragraph.text) == 0);
            };
            while (at < flow_->paragraphCount() && !matches(paragraphText(at)))
                ++at;
            ASSERT_LT(at, flow_->paragraphCount()) << "no paragraph \"" << paragraph.text << "\" in order in\n" << read;
            if (paragraph.size > 0) {
                textPoint point{};
                setTextPoint(&point, at, 0, 0);
                while (flow_->paragraphAtIndex(at)->wordAtIndex(point.word) &&
                       flow_->paragraphAtIndex(at)->wordAtIndex(point.word)->isSpecial())
                    ++point.word;
                EXPECT_FLOAT_EQ(flow_->styleCharAt(&point)->pointSize(), paragraph.size) << paragraph.text;
            }
            EXPECT_EQ(pageBegins(at), paragraph.beginsPage) << paragraph.text;
            ++at;
        }
        if (expected.pageNumberInHeaderOrFooter) {
            EXPECT_TRUE(showsPageNumber(document_->masters().headers()) ||
                        showsPageNumber(document_->masters().footers()));
        }
        if (expected.pages > 0) {
            flow_->completeLayout();
            EXPECT_EQ(document_->pageList().numPages(), expected.pages);
        }
        EXPECT_EQ(lost, expected.lost);
    }
};

// The document with headings, a footnote, lists, a table, a picture, a
// header with the page number and two sections (the second on a new
// page), as LibreOffice writes it ("sources/sections_notes.fodt").
inline WrittenDocument libreOfficeSectionsAndNotes()
{
    return {{{"First heading", 16},
             {"Body with a note1 and more words.", 12},
             {"Footnote words here.", 12},
             {"first item", 12},
             {"second item", 12},
             {"cell one", 12},
             {"cell two", 12},
             {"Picture here after picture.", 12},
             {"Second section", 16, true},
             {"Closing words.", 12}},
            2,
            true,
            true};
}

// The same in Markdown ("sources/notes.md") as pandoc writes it: pandoc
// has no headers or sections.
inline WrittenDocument pandocNotes()
{
    return {{{"First heading", 18},
             {"Body with a note1 and more words.", 12},
             {"Footnote words.", 12},
             {"first item", 12},
             {"second item", 12},
             {"1. one", 12},
             {"2. two", 12},
             {"A", 12},
             {"B", 12},
             {"c1", 12},
             {"c2", 12},
             {"Second heading", 16},
             {"Closing words.", 12}},
            1,
            false,
            true};
}

} // namespace convala_test
