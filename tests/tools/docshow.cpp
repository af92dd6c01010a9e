// What a document file holds, for scripts that drive the program:
//
//   docshow text <document>
//       prints the words of every flow (UTF-8), a space between words,
//       each paragraph on a line of its own;
//   docshow styles <document>
//       prints the names of the sheet's named paragraph styles on one
//       line, each followed by ";";
//   docshow stylefonts <document>
//       prints each named paragraph style on a line of its own: its name,
//       the PostScript name and size of the font it defines ("- 0" for
//       none);
//   docshow columns <document>
//       prints the word processor's column count, the gutter in points
//       and the number of master columns, on one line;
//   docshow margins <document>
//       prints the page's width and height and the word processor's left,
//       top, right and bottom margin guides, in whole points, on one line;
//   docshow paragraphs <document>
//       prints each paragraph's format on a line of its own: alignment,
//       left indent and space before in points, leading as stored, the
//       bullet (or "-") and the named style it is based on (or "-");
//   docshow lines <document>
//       lays the document out and prints each paragraph's first line on a
//       line of its own: its baseline and its first letter's x in its
//       column, and its bullet's x (or "-"), in tenths of a point; "-" for
//       a paragraph without letters;
//   docshow numbering <document>
//       prints each level of the paragraph numbering table on a line of
//       its own: level, style, start, width, prefix and suffix (UTF-8,
//       "-" for none) and the attach flag;
//   docshow tokens <document>
//       prints each date or time token of the text on a line of its own:
//       "date" or "time" and its format; a merge token as "merge" and its
//       name (UTF-8);
//   docshow sample <document>
//       writes a word-processor document made here with many features:
//       character formats (fonts, sizes, bold, italic, underline, colour),
//       accented letters, alignment, spacing, indents, tabs, a named
//       paragraph style, a bullet, a header and a footer, a page break, a
//       table with borders, date, page-number and merge tokens, and margins
//       of its own;
//   docshow layoutsample <document>
//       writes a page-layout document made here: two pages whose text runs
//       through the page copies of a master column, a box on the first;
//   docshow serials <document>
//       prints each item that carries an object-link number on a line of
//       its own: page index, class, number, and "linked" when a link of
//       the document names it;
//   docshow compare <document> <screen.ppm> <differences.png>
//       draws the first page with the screen back end at zoom 1, finds it
//       in the screenshot (a window showing that page at zoom 1), and
//       compares the part of the page the screenshot shows with the
//       tolerance of the screen-and-print comparisons; the differing
//       pixels are drawn red into the image written.
//
// Exit status 0 when read (and matching), 1 when not (why on standard
// error), 2 for wrong arguments.

#include "app/MergeTokens.h"
#include "app/ScrivlyDocument.h"
#include "core/Encoding.h"
#include "document/DocumentFiles.h"
#include "document/LayoutDocument.h"
#include "document/Page.h"
#include "foundation/Paint.h"
#include "foundation/StyleInfo.h"
#include "foundation/StyleParagraph.h"
#include "foundation/StyleParagraphNamed.h"
#include "graphics/Font.h"
#include "graphics/RasterContext.h"
#include "graphics/tests/WysiwygSupport.h"
#include "items/Item.h"
#include "document/DocumentMasters.h"
#include "items/ItemBox.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextSelection.h"
#include "text/TextParagraph.h"
#include "text/TextWord.h"
#include "text/TextWordSpecial.h"
#include "tests/documents/SampleDocument.h"
#include "core/Color.h"
#include "core/FileManager.h"
#include "foundation/Border.h"

#include <QImage>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <string>

namespace {

std::string textOf(const LayoutDocument& document)
{
    std::string text;
    for (TextFlow* flow : document.flows())
        for (const auto& paragraph : flow->paragraphList()) {
            std::string line;
            for (int i = 0; i < paragraph->wordCount(); ++i)
                if (const TextWord* word = paragraph->wordAtIndex(i); word && !word->isSpecial() && word->length()) {
                    if (!line.empty())
                        line += ' ';
                    line.append(word->text(), std::size_t(word->length()));
                }
            text += line + "\n";
        }
    return text;
}

std::string stylesOf(const LayoutDocument& document)
{
    std::string out;
    if (const StyleInfo* sheet = document.styleInfo())
        for (const auto& style : *sheet->paragraphStyles())
            if (style->isNamedStyle())
                out += style->styleName().value_or("") + ";";
    return out + "\n";
}

// Each named paragraph style with the font it defines: name, font, size;
// "- 0" where it defines none.
std::string styleFontsOf(const LayoutDocument& document)
{
    std::string out;
    if (const StyleInfo* sheet = document.styleInfo())
        for (const auto& style : *sheet->paragraphStyles())
            if (const auto* paragraph = dynamic_cast<const StyleParagraph*>(style.get());
                paragraph && style->isNamedStyle()) {
                const kit::Font* font = (paragraph->definedFlags() & 1) ? paragraph->font() : nullptr;
                char size[32];
                std::snprintf(size, sizeof size, "%g", font ? double(font->pointSize()) : 0.0);
                out += style->styleName().value_or("") + " " + (font ? font->fontName() : std::string("-")) + " " +
                       size + "\n";
            }
    return out;
}

std::string paragraphsOf(const LayoutDocument& document)
{
    std::string lines;
    for (TextFlow* flow : document.flows())
        for (const auto& paragraph : flow->paragraphList()) {
            const StyleParagraph* style = paragraph->paragraphStyle();
            if (!style)
                continue;
            const std::string bullet = style->bullet() ? kit::toUTF8(kit::Encoding::NeXTSTEP, style->bulletText()) : "-";
            const StyleParagraphNamed* named = style->basedOnStyle();
            const std::string name = named && named->styleName() ? *named->styleName() : "-";
            char line[256];
            std::snprintf(line, sizeof line, "%d %g %g %g ", style->alignment(), double(style->indentLeft()),
                          double(style->spaceBefore()), double(style->absoluteLeading()));
            lines += line + bullet + " " + name + "\n";
        }
    return lines;
}

std::string linesOf(LayoutDocument& document)
{
    for (TextFlow* flow : document.flows())
        flow->completeLayout();
    std::string lines;
    for (TextFlow* flow : document.flows())
        for (const auto& paragraph : flow->paragraphList()) {
            const TextWord* first = nullptr;
            for (int i = 0; i < paragraph->wordCount() && !first; ++i)
                if (const TextWord* word = paragraph->wordAtIndex(i); word && !word->isSpecial() && word->length())
                    first = word;
            if (!first) {
                lines += "-\n";
                continue;
            }
            const float x = first->xOriginForPiece(0);
            char line[128];
            std::snprintf(line, sizeof line, "%.1f %.1f ", double(first->yOriginForPiece(0)), double(x));
            const StyleParagraph* style = paragraph->paragraphStyle();
            if (style && style->bullet()) {
                // Where the bullet is drawn: its offset before the first letter.
                char bullet[32];
                std::snprintf(bullet, sizeof bullet, "%.1f", double(std::max(0.0f, x - style->bulletOffset().x)));
                lines += line + std::string(bullet) + "\n";
            } else {
                lines += line + std::string("-\n");
            }
        }
    return lines;
}

QImage pageImage(LayoutDocument& document)
{
    Page* page = document.pageList().pageAt(0);
    const kit::Size size = page->pageRect().size;
    const int w = int(size.width), h = int(size.height);
    kit::RasterContext raster(w, h);
    raster.fillImage(0xFFFFFFFF);
    raster.translate(0, float(h));
    raster.scale(1, -1);
    const kit::Rect all = kit::makeRect(0, 0, size.width, size.height);
    page->drawSelfInView(Paint::into(raster, 1.0f, all), all);
    return wysiwyg::screenImage(raster);
}

// Marks: text and guides, neither paper nor the black around windows.
bool mark(QRgb p)
{
    const int g = qGray(p);
    return g >= 30 && g < 250;
}

// The marks of each column (rows false) or row of the image.
std::vector<int> profile(const QImage& image, bool rows)
{
    std::vector<int> counts(std::size_t(rows ? image.height() : image.width()), 0);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (mark(image.pixel(x, y)))
                ++counts[std::size_t(rows ? y : x)];
    return counts;
}

// The shift of the page's profile along the screen's at which they agree
// most: the page's guides and lines of text meet the screen's.
int bestShift(const std::vector<int>& page, const std::vector<int>& screen)
{
    const int n = int(page.size()), m = int(screen.size());
    int best = 0;
    long bestScore = -1;
    for (int shift = -n + 1; shift < m; ++shift) {
        long score = 0;
        for (int i = std::max(0, -shift); i < n && i + shift < m; ++i)
            score += std::min(page[std::size_t(i)], screen[std::size_t(i + shift)]);
        if (score > bestScore) {
            bestScore = score;
            best = shift;
        }
    }
    return best;
}

// Where the page's top-left corner lies in the screenshot.
QPoint locate(const QImage& page, const QImage& screen)
{
    return QPoint(bestShift(profile(page, false), profile(screen, false)),
                  bestShift(profile(page, true), profile(screen, true)));
}

std::string numberingOf(const LayoutDocument& document)
{
    std::string lines;
    auto shown = [](const std::optional<std::string>& text) {
        return text ? kit::toUTF8(kit::Encoding::NeXTSTEP, *text) : std::string("-");
    };
    for (int level = 1; level <= document.settings().paragraphNumberingCount(); ++level) {
        const TextDocument::NumberingLevel* record = document.settings().paragraphNumberingLevel(level);
        if (!record)
            continue;
        lines += std::to_string(level) + " " + std::to_string(int(record->displayType)) + " " +
                 std::to_string(record->start) + " " + std::to_string(record->width) + " " + shown(record->prefix) +
                 " " + shown(record->suffix) + " " + std::to_string(int(record->attachPrevious)) + "\n";
    }
    return lines;
}

std::string tokensOf(const LayoutDocument& document)
{
    std::string lines;
    for (TextFlow* flow : document.flows())
        for (const auto& paragraph : flow->paragraphList())
            for (const auto& word : paragraph->wordList()) {
                const bool date = word->isSpecialType(TextWordDate), time = word->isSpecialType(TextWordTime);
                if (word->isSpecialType(TextWordMergeToken)) {
                    lines += "merge " + kit::toUTF8(kit::Encoding::NeXTSTEP, MergeTokens::nameOfToken(*word)) + "\n";
                    continue;
                }
                if (!date && !time)
                    continue;
                const auto* token = static_cast<const TextWordSpecial*>(word.get());
                lines += std::string(date ? "date " : "time ") + token->formatString().value_or("") + "\n";
            }
    return lines;
}

// A paragraph after the last, formatted like the first.
TextParagraph* newParagraph(TextFlow& flow)
{
    auto added = std::make_unique<TextParagraph>();
    added->setParagraphStyle(flow.firstParagraph()->paragraphStyle()->copy());
    return flow.addParagraph(std::move(added));
}

TextWord* addWord(TextParagraph& paragraph, const char* text, kit::Font* font = nullptr, unsigned short special = 0,
                  kit::ColorRef color = nullptr)
{
    TextWord* word = paragraph.addWord(std::make_unique<TextWord>());
    word->setText(text);
    if (font) {
        auto style = std::make_unique<StyleChar>();
        style->setFont(font);
        style->setSpecial(special);
        if (color)
            style->setColor(color);
        word->addCharStyle(std::move(style), 0);
    }
    return word;
}

TextWordSpecial* addSpecial(TextParagraph& paragraph, int type, const char* text = "")
{
    auto word = std::make_unique<TextWordSpecial>(type);
    if (*text)
        word->setText(text);
    return static_cast<TextWordSpecial*>(paragraph.addWord(std::move(word)));
}

std::unique_ptr<LayoutDocument> sampleDocument()
{
    kit::Font* times = kit::Font::fontWithName("Times-Roman", 12);
    kit::Font* helvetica = kit::Font::fontWithName("Helvetica", 12);
    auto document = std::make_unique<ScrivlyDocument>();
    document->pageList().setPageSize(kit::makeSize(612, 792));
    document->pageList().setPaperSize(kit::makeSize(612, 792));
    document->pageList().setFirstPageNum(1);
    document->pageList().setMasterPage(std::make_unique<Page>());
    document->masters().setHeaderFrame(DocumentMasters::defaultHeaderFrame());
    document->masters().setFooterFrame(DocumentMasters::defaultFooterFrame());
    document->pageList().addPages(1, 0);
    document->setup();
    document->setLeftMargin(90);
    document->setRightMargin(612 - 90);
    TextItem* main = document->mainTextItemForPage(document->pageList().pageAt(0));
    if (!main || !main->flow())
        return nullptr;
    TextFlow& flow = *main->flow();

    StyleInfo* sheet = document->styleInfo();
    auto body = std::make_unique<StyleParagraphNamed>();
    body->setStyleName(std::string("Body"));
    body->setFont(times);
    body->setAlignment(3);
    sheet->addStyle(std::move(body), sheet->paragraphStyles());
    auto* bodyStyle = dynamic_cast<StyleParagraph*>(sheet->styleWithName(std::string("Body"), sheet->paragraphStyles()));
    flow.firstParagraph()->paragraphStyle()->setFont(times);
    flow.firstParagraph()->paragraphStyle()->setBasedOnStyle(bodyStyle);
    auto typing = std::make_unique<StyleChar>();
    typing->setFont(times);
    flow.setCharStyle(std::move(typing));

    // Character formats and accented letters, centred.
    TextParagraph& first = *flow.firstParagraph();
    addWord(first, "Plain", times);
    addWord(first, "bold", kit::Font::fontWithName("Helvetica-Bold", 14), StyleBoldFlag | StyleUnderlineFlag);
    addWord(first, "red", kit::Font::fontWithName("Helvetica-Oblique", 12), StyleItalicFlag,
            kit::Color::colorWithDeviceRed(1, 0, 0));
    addWord(first, "large", kit::Font::fontWithName("Times-Roman", 24));
    addWord(first, "caf\xDD", times);
    first.paragraphStyle()->setAlignment(2);

    TextParagraph& indented = *newParagraph(flow);
    addWord(indented, "Indented");
    addWord(indented, "and");
    addWord(indented, "spaced");
    indented.paragraphStyle()->setIndents(36.0f, 18.0f, -18.0f);
    indented.paragraphStyle()->setSpaceBefore(12.0f);
    indented.paragraphStyle()->setSpaceAfter(6.0f);
    indented.paragraphStyle()->setAlignment(1);

    TextParagraph& tabbed = *newParagraph(flow);
    addWord(tabbed, "Tabbed");
    StyleTabStop stops[] = {{72.0f, 0, 0}, {144.0f, 1, '.'}, {216.0f, 2, 0}, {288.0f, 3, 0}};
    tabbed.paragraphStyle()->setTabs(stops, 4);
    addSpecial(tabbed, TextWordTab)->setTab(0, 72.0f, 0);
    addWord(tabbed, "after");

    TextParagraph& bulleted = *newParagraph(flow);
    addWord(bulleted, "Bulleted");
    bulleted.paragraphStyle()->makeBullet("*", helvetica, 9.0f, 0.0f, nullptr);
    bulleted.paragraphStyle()->setIndents(18.0f, 0.0f, 0.0f);

    TextParagraph& dated = *newParagraph(flow);
    addWord(dated, "Dated");
    addSpecial(dated, TextWordDate)->setFormatString(std::string("%d.%m.%Y"));
    addSpecial(dated, TextWordMergeToken, "\xABName\xBB");
    addSpecial(dated, TextWordPageNumber);
    addSpecial(dated, TextWordLineBreak);
    addWord(dated, "broken");
    addSpecial(dated, TextWordPageBreak);

    TextParagraph& next = *newParagraph(flow);
    addWord(next, "Next");
    addWord(next, "page");

    // A table of two rows and two columns inside the margins, its cells
    // lined above and below; a cell's text is indented to its column, as
    // the interchange reader makes a table.
    const float left = document->leftMargin(), right = document->rightMargin();
    const std::vector<ColumnDefinition::Margin> columns = {{left, left + 200.0f}, {left + 220.0f, left + 420.0f}};
    auto owned = std::make_unique<TableDefinition>();
    owned->setMargins(columns);
    TableDefinition* table = flow.addTable(std::move(owned));
    const kit::ColorRef black = kit::Color::colorWithDeviceRed(0, 0, 0, 1);
    for (int r = 0; r < 2; ++r) {
        TableRow* row = table->addRow();
        row->setColumnCount(2);
        // Its height follows its cells, as in every table the program
        // reads: a fixed row of no height lays every row on the first. Its
        // cells' top borders have room above it, as readers give it.
        row->setIsAutoHeight(1);
        row->setThickestTopBorder(Border::defaultWidthForStyle(1));
        for (int c = 0; c < 2; ++c) {
            auto cell = std::make_unique<TableParagraph>(table, r, c);
            cell->setParagraphStyle(flow.firstParagraph()->paragraphStyle()->copy());
            cell->paragraphStyle()->setAlignment(0);
            cell->paragraphStyle()->setIndents(columns[std::size_t(c)].first - left,
                                               right - columns[std::size_t(c)].second, 0);
            Border* border = cell->paragraphStyle()->makeBorder();
            border->setTopStyle(1);
            border->setBottomStyle(1);
            border->setTopColor(black);
            border->setBottomColor(black);
            cell->addWord(std::make_unique<TextWord>())->setText(("cell" + std::to_string(r) + std::to_string(c)).c_str());
            flow.addParagraph(std::move(cell));
        }
    }
    addWord(*newParagraph(flow), "End");

    // The footer's marker after the header's, in the text as in the
    // document's list of flows.
    sample::addMarker(*document, flow.firstParagraph(), TextWordHeaderMarker, "Header", times);
    sample::addMarker(*document, flow.paragraphAtIndex(1), TextWordFooterMarker, "Footer", times);
    for (TextFlow* each : document->flows()) {
        for (const auto& paragraph : each->paragraphList())
            paragraph->recomputeAllWords();
        each->recomputeAll();
    }
    document->setEdited(false);
    return document;
}

// A page-layout document of two pages whose text runs through the page
// copies of a master column placed on every page, from the first page's
// on over the second's, and a box on the first page.
std::unique_ptr<LayoutDocument> layoutSample()
{
    kit::Font* times = kit::Font::fontWithName("Times-Roman", 12);
    auto document = std::make_unique<LayoutDocument>();
    document->pageList().setPageSize(kit::makeSize(612, 792));
    document->pageList().setPaperSize(kit::makeSize(612, 792));
    document->pageList().setFirstPageNum(1);
    document->pageList().setMasterPage(std::make_unique<Page>());
    auto master = std::make_unique<TextItem>();
    master->setFrame(kit::makeRect(72, 72, 468, 300), false);
    master->setAutoFlowText(true);
    master->setMasterFlags(3);
    document->masters().addMasterItem(std::move(master));
    document->pageList().addPages(2, 0);
    document->setup();
    TextItem* first = nullptr;
    for (const auto& item : document->pageList().pageAt(0)->pageItems())
        if (auto* copy = dynamic_cast<TextItem*>(item.get()))
            first = copy;
    if (!first || !first->flow())
        return nullptr;
    TextFlow& flow = *first->flow();
    flow.firstParagraph()->paragraphStyle()->setFont(times);
    // More than the first page's column holds: the text goes on over the
    // second page.
    for (int p = 0; p < 40; ++p) {
        TextParagraph& paragraph = p == 0 ? *flow.firstParagraph() : *newParagraph(flow);
        for (const char* word : {"Text", "of", "the", "page", "layout", "document", "runs", "here."})
            addWord(paragraph, word, times);
    }
    auto box = std::make_shared<ItemBox>();
    box->setFrame(kit::makeRect(72, 420, 120, 80), false);
    box->setHasFill(true);
    box->setFillColor(kit::Color::colorWithDeviceRed(0.2f, 0.4f, 0.8f, 1));
    document->pageList().pageAt(0)->addItems(std::move(box));
    for (TextFlow* each : document->flows()) {
        for (const auto& paragraph : each->paragraphList())
            paragraph->recomputeAllWords();
        each->recomputeAll();
    }
    document->setEdited(false);
    return document;
}

// Every flow's text as it is copied as plain text, flow after flow.
std::string plainOf(LayoutDocument& document)
{
    std::string text;
    for (TextFlow* flow : document.flows()) {
        TextItem* first = textItemOf(flow->firstTextItem());
        if (!first || !flow->selectAll(first, nullptr) || !flow->textSelection())
            continue;
        std::string plain;
        (void)flow->textSelection()->writeTextToStream(plain, TextSelection::ExportPlain);
        text += kit::toUTF8(kit::Encoding::NeXTSTEP, plain);
    }
    return text;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!(((mode == "text" || mode == "columns" || mode == "margins" || mode == "paragraphs" || mode == "styles" ||
            mode == "stylefonts" ||
            mode == "pages" || mode == "numbering" || mode == "tokens" || mode == "sample" || mode == "lines" ||
            mode == "items" || mode == "plain" || mode == "links" || mode == "layoutsample" || mode == "serials") &&
           argc == 3) ||
          (mode == "compare" && argc == 5))) {
        std::fprintf(stderr, "usage: docshow text <document>\n"
                             "       docshow styles <document>\n"
                             "       docshow stylefonts <document>\n"
                             "       docshow columns <document>\n"
                             "       docshow margins <document>\n"
                             "       docshow paragraphs <document>\n"
                             "       docshow pages <document>\n"
                             "       docshow lines <document>\n"
                             "       docshow numbering <document>\n"
                             "       docshow tokens <document>\n"
                             "       docshow items <document>\n"
                             "       docshow plain <document>\n"
                             "       docshow links <document>\n"
                             "       docshow sample <document>\n"
                             "       docshow layoutsample <document>\n"
                             "       docshow serials <document>\n"
                             "       docshow compare <document> <screen.ppm> <differences.png>\n");
        return 2;
    }
    LayoutDocument::initialize();
    ScrivlyDocument::initialize();
    kit::Font::initialize();
    if (mode == "sample" || mode == "layoutsample") {
        const std::unique_ptr<LayoutDocument> made = mode == "sample" ? sampleDocument() : layoutSample();
        const std::optional<std::string> bytes = made ? writeDocumentData(*made) : std::nullopt;
        if (!bytes || !kit::FileManager::writeFileAtomically(argv[2], *bytes)) {
            std::fprintf(stderr, "docshow: the sample could not be written to %s\n", argv[2]);
            return 1;
        }
        return 0;
    }
    std::unique_ptr<LayoutDocument> document = readDocumentFile(argv[2]);
    if (!document) {
        std::fprintf(stderr, "docshow: %s is not a document that can be read\n", argv[2]);
        return 1;
    }
    if (mode == "text") {
        std::fputs(kit::toUTF8(kit::Encoding::NeXTSTEP, textOf(*document)).c_str(), stdout);
        return 0;
    }
    if (mode == "styles") {
        std::fputs(kit::toUTF8(kit::Encoding::NeXTSTEP, stylesOf(*document)).c_str(), stdout);
        return 0;
    }
    if (mode == "stylefonts") {
        std::fputs(kit::toUTF8(kit::Encoding::NeXTSTEP, styleFontsOf(*document)).c_str(), stdout);
        return 0;
    }
    if (mode == "numbering") {
        std::fputs(numberingOf(*document).c_str(), stdout);
        return 0;
    }
    if (mode == "tokens") {
        std::fputs(tokensOf(*document).c_str(), stdout);
        return 0;
    }
    if (mode == "paragraphs") {
        std::fputs(paragraphsOf(*document).c_str(), stdout);
        return 0;
    }
    // The items of each page: page index, class and frame in points.
    if (mode == "items") {
        for (int i = 0; i < document->pageList().numPages(); ++i)
            for (const Item* item : document->pageList().pageAt(i)->items())
                std::printf("%d %s %.1f %.1f %.1f %.1f\n", i, item->className().c_str(),
                            double(item->frame().origin.x), double(item->frame().origin.y),
                            double(item->frame().size.width), double(item->frame().size.height));
        return 0;
    }
    // The main text as plain text leaves the program: spaces as typed,
    // tokens in guillemets.
    if (mode == "plain") {
        std::fputs(plainOf(*document).c_str(), stdout);
        return 0;
    }
    // The items of each page that carry a number for object links: page
    // index, class, number, and "linked" when a link of the document names
    // the item.
    if (mode == "serials") {
        for (int i = 0; i < document->pageList().numPages(); ++i)
            for (const Item* item : document->pageList().pageAt(i)->items())
                if (item->itemSerialNumber())
                    std::printf("%d %s %d%s\n", i, item->className().c_str(), *item->itemSerialNumber(),
                                document->links().hasDestinationLinkForSelection(item->createDestinationSelection())
                                    ? " linked"
                                    : "");
        return 0;
    }
    // The object links: the source file and how many items of it.
    if (mode == "links") {
        for (const DataLink& link : document->links().destinationLinks())
            std::printf("%s %zu\n", link.sourcePath.c_str(), link.sourceSerials.size());
        return 0;
    }
    if (mode == "lines") {
        std::fputs(linesOf(*document).c_str(), stdout);
        return 0;
    }
    // The pages, then the entries shown (a collapsed run is one).
    if (mode == "pages") {
        document->pageList().calcPageRectsFor(1);
        std::printf("%d %d\n", document->pageList().numPages(), document->canvas().numDisplayedPages());
        return 0;
    }
    if (mode == "columns") {
        auto* words = dynamic_cast<ScrivlyDocument*>(document.get());
        if (!words) {
            std::fprintf(stderr, "docshow: %s is no word-processor document\n", argv[2]);
            return 1;
        }
        std::printf("%d %g %zu\n", words->columnCount(), double(words->columnGutterWidth()),
                    words->masterColumns().size());
        return 0;
    }
    if (mode == "margins") {
        auto* words = dynamic_cast<ScrivlyDocument*>(document.get());
        if (!words) {
            std::fprintf(stderr, "docshow: %s is no word-processor document\n", argv[2]);
            return 1;
        }
        const kit::Size page = words->pageList().pageSize();
        std::printf("%.0f %.0f %.0f %.0f %.0f %.0f\n", double(page.width), double(page.height),
                    double(words->leftMargin()), double(words->topMargin()), double(words->rightMargin()),
                    double(words->bottomMargin()));
        return 0;
    }

    for (TextFlow* flow : document->flows())
        flow->completeLayout();
    const QImage page = pageImage(*document);
    const QImage screen = QImage(QString::fromStdString(argv[3])).convertToFormat(QImage::Format_RGB32);
    if (screen.isNull()) {
        std::fprintf(stderr, "docshow: %s is not an image\n", argv[3]);
        return 1;
    }
    const QPoint at = locate(page, screen);
    // The part of the page the screenshot shows, less the page's edge.
    const QRect shown = QRect(at, page.size()).intersected(screen.rect()).adjusted(1, 1, -1, -1);
    if (shown.width() < 100 || shown.height() < 100) {
        std::fprintf(stderr, "docshow: the page is not in the screenshot\n");
        return 1;
    }
    const QImage drawn = page.copy(shown.translated(-at));
    const QImage seen = screen.copy(shown);
    const wysiwyg::Comparison c = wysiwyg::compare(seen, drawn);
    c.difference.save(QString::fromStdString(argv[4]));
    std::printf("page at (%d, %d), %d x %d compared, ink %d: %s\n", at.x(), at.y(), shown.width(), shown.height(),
                wysiwyg::inkOf(drawn), wysiwyg::describe(c).c_str());
    return wysiwyg::matches(c) && wysiwyg::inkOf(drawn) > 0 ? 0 : 1;
}
