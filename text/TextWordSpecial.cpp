/*
 * Implements a word that stands for something other than letters, answering each word operation by
 * switching on its type code and handing the remaining cases to TextWord. Three fields share the
 * object the word refers to: image_ is the raw pointer every caller sees, imageWatch_ watches the
 * shared object, and imageHold_ retains it unless settleHold finds that the word stands in the
 * text of that very frame. Token text is set by initAsType and refreshed by updateTokenString or
 * computeWordTokenInItem, and a changed word is measured again through computeWithStyle. Graphics
 * and header or footer markers join a document through addToDocument or resolveInDocument and
 * leave it through removeFromDocument, which the destructor also runs for the document listed in
 * listedIn_.
 */
#include "text/TextWordSpecial.h"

#include "core/Alert.h"
#include "foundation/PageNumbers.h"
#include "foundation/Preferences.h"
#include "foundation/Services.h"
#include "foundation/StyleChar.h"
#include "foundation/ZYNTime.h"
#include "graphics/DrawContext.h"
#include "graphics/Font.h"
#include "text/TextColumn.h"
#include "text/TextGraphic.h"
#include "text/TextDocument.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextParagraphDrawing.h"


#include <cmath>
#include <ctime>
#include <limits>

// The preferences returned by placedPreferences() take precedence over the outside ones; with
// neither, the answer is false.
bool TextWordSpecial::baselineFlip(const Preferences* outside) const
{
    const Preferences* placed = placedPreferences();
    const Preferences* preferences = placed ? placed : outside;
    return preferences && preferences->baselineFlip();
}

// Clears plain_ the same way the typed constructor does; wordType_ keeps its initializer 0, so
// length() answers 0 and isVisible() answers false.
TextWordSpecial::TextWordSpecial() { plain_ = false; }

// The word leaves every list of the document that named it, footnotes included, before it goes.
// The column's master is cleared only while it still points at this word, so a column that another
// marker has taken over keeps that marker.
TextWordSpecial::~TextWordSpecial()
{
    if (TextDocument* document = listedIn_.get()) {
        removeFromDocument(document);
        document->removeFootnote(this);
    }
    if (auto* frame = dynamic_cast<TextColumn*>(objectReference()); frame && frame->myMaster() == this)
        frame->setMyMaster(nullptr);
}

// A word without a format box shares one static empty answer, so only date and time tokens pay for
// the storage.
const std::optional<std::string>& TextWordSpecial::formatString() const
{
    static const std::optional<std::string> none;
    return theTokenFormat_ ? *theTokenFormat_ : none;
}

// Nullopt frees the box, a value reuses an existing box, and only the first value allocates one.
void TextWordSpecial::setFormatString(const std::optional<std::string>& format)
{
    if (!format)
        theTokenFormat_.reset();
    else if (theTokenFormat_)
        *theTokenFormat_ = format;
    else
        theTokenFormat_ = std::make_unique<std::optional<std::string>>(format);
}

std::unique_ptr<TextWord> TextWordSpecial::newWordOfSameClass() const { return std::make_unique<TextWordSpecial>(); }

// A date or time token made without preferences keeps whatever format it already has, and it shows
// an empty string when it has none. Page tokens show a single space until computeWordTokenInItem
// gives them a number. The return value lets a call be chained right after construction.
TextWordSpecial* TextWordSpecial::initAsType(int type, const Preferences* preferences)
{
    wordType_ = type;
    scaleX_ = scaleY_ = 1.0f;
    switch (type) {
    case TextWordDate:
    case TextWordTime:
        if (preferences)
            setFormatString(type == TextWordDate ? preferences->defaultDateFormat()
                                                 : preferences->defaultTimeFormat());
        updateTokenString();
        break;
    case TextWordPageNumber:
    case TextWordLastPageNumber:
    case TextWordGraphic:
        setText(" ");
        break;
    case TextWordTab:
        setText(">");
        break;
    case TextWordMergeToken:
    case TextWordAutonumber:
    case TextWordFootnoteMarker:
        setText("\xAB\xBB");
        break;
    case TextWordParagraphEnd:
        setText("<para>");
        break;
    case TextWordPageBreak:
        setText("<page>");
        break;
    case TextWordEndOfFlow:
        setText("<eof>");
        break;
    default:
        // Types 4, 9, 10, the markers, the line break and unknown codes:
        // empty text in buffers of their own, one piece.
        setText("");
        break;
    }
    return this;
}

// The static_cast needs TextWord::copy to have built the copy through newWordOfSameClass, which
// makes a TextWordSpecial.
std::unique_ptr<TextWord> TextWordSpecial::copy() const
{
    std::unique_ptr<TextWord> word = TextWord::copy();
    auto* special = static_cast<TextWordSpecial*>(word.get());
    special->wordType_ = wordType_;
    special->image_ = image_;
    // A copy stands in no text yet: it holds what the original shares.
    special->imageHold_ = imageHold_ ? imageHold_ : imageWatch_.lock();
    special->imageWatch_ = imageWatch_;
    special->watched_ = watched_;
    special->offX_ = offX_;
    special->offY_ = offY_;
    special->scaleX_ = scaleX_;
    special->scaleY_ = scaleY_;
    special->tabLocation_ = tabLocation_;
    special->graphicWidth_ = graphicWidth_;
    special->tabType_ = tabType_;
    special->tabLeader_ = tabLeader_;
    special->setFormatString(formatString());
    // Only a copy that the base copy placed in a paragraph can be measured, because measuring
    // needs a style in force.
    if (special->paragraph())
        special->computeWithStyle(nullptr);
    return word;
}

// ---- Identity.

bool TextWordSpecial::retainsImage() const
{
    // These are the only types whose shared object setObjectReference keeps alive; every other
    // type keeps just the raw pointer.
    return wordType_ == TextWordGraphic || wordType_ == TextWordHeaderMarker || wordType_ == TextWordFooterMarker;
}

// These are the tokens that computeWordTokenInItem rewrites whenever the column's page changes.
bool TextWordSpecial::isPageDependent() const
{
    return wordType_ == TextWordPageNumber || wordType_ == TextWordLastPageNumber;
}

bool TextWordSpecial::isTokenType(int type)
{
    // Fixed dates and times are left out, so they are styled and measured as ordinary words, while
    // isWholeToken still treats them as one caret stop.
    switch (type) {
    case TextWordDate:
    case TextWordPageNumber:
    case TextWordTime:
    case TextWordMergeToken:
    case TextWordAutonumber:
    case TextWordLastPageNumber:
        return true;
    default:
        return false;
    }
}

bool TextWordSpecial::isWholeToken() const
{
    // Page-number tokens are left out, so their hits and selections go through TextWord letter by
    // letter.
    switch (wordType_) {
    case TextWordDate:
    case TextWordTime:
    case TextWordMergeToken:
    case TextWordAutonumber:
    case TextWordFixedDate:
    case TextWordFixedTime:
        return true;
    default:
        return false;
    }
}

bool TextWordSpecial::isVisible() const
{
    switch (wordType_) {
    case TextWordDate:
    case TextWordPageNumber:
    case TextWordTime:
    case TextWordTab:
    case TextWordMergeToken:
    case TextWordAutonumber:
    case TextWordLastPageNumber:
    case TextWordFixedDate:
    case TextWordFixedTime:
    case TextWordGraphic:
    case TextWordFootnoteMarker:
        return true;
    default:
        return false;
    }
}

// An autonumber counts as one character only while it has text; with length_ 0 it counts as none.
// Tabs, markers and breaks also report 0.
int TextWordSpecial::length() const
{
    switch (wordType_) {
    case TextWordDate:
    case TextWordPageNumber:
    case TextWordTime:
    case TextWordMergeToken:
    case TextWordLastPageNumber:
    case TextWordFixedDate:
    case TextWordFixedTime:
    case TextWordGraphic:
    case TextWordFootnoteMarker:
        return 1;
    case TextWordAutonumber:
        return length_ > 0 ? 1 : 0;
    default:
        return 0;
    }
}

// The index is ignored because every type stands for a single character. Tab and line break give
// their control characters, and object-like types give "|".
const char* TextWordSpecial::charAtIndex(int index) const
{
    (void)index;
    switch (wordType_) {
    case TextWordTab:
        return "\t";
    case TextWordLineBreak:
        return "\n";
    case TextWordNoText:
    case TextWordParagraphEnd:
    case TextWordEndOfFlow:
        return " ";
    case TextWordDate:
    case TextWordPageNumber:
    case TextWordTime:
    case TextWordMergeToken:
    case TextWordAutonumber:
    case TextWordLastPageNumber:
    case TextWordFixedDate:
    case TextWordFixedTime:
    case TextWordGraphic:
    case TextWordHeaderMarker:
    case TextWordFooterMarker:
    case TextWordFootnoteMarker:
    case TextWordPageBreak:
        return "|";
    default:
        return " ";
    }
}

// Some types follow length(): a page number or a graphic gives 1, while no-text and the end marks
// give 0. A page break always puts the caret before itself. Every type in the third group gets 1
// even when length() is 0, so a tab places the caret after itself.
void TextWordSpecial::setInsertToEnd()
{
    switch (wordType_) {
    case TextWordPageNumber:
    case TextWordNoText:
    case TextWordLastPageNumber:
    case TextWordGraphic:
    case TextWordParagraphEnd:
    case TextWordEndOfFlow:
        insertPoint_ = static_cast<short>(length());
        break;
    case TextWordPageBreak:
        insertPoint_ = 0;
        break;
    case TextWordDate:
    case TextWordTime:
    case TextWordTab:
    case TextWordMergeToken:
    case TextWordAutonumber:
    case TextWordFixedDate:
    case TextWordFixedTime:
    case TextWordHeaderMarker:
    case TextWordFooterMarker:
    case TextWordFootnoteMarker:
    case TextWordLineBreak:
        insertPoint_ = 1;
        break;
    default:
        insertPoint_ = static_cast<short>(length());
        break;
    }
}

// ---- Styles.

void TextWordSpecial::addCharStyle(std::unique_ptr<StyleChar> style, int offset)
{
    // Tokens keep at most two style entries instead of one entry per character.
    if (!isToken()) {
        TextWord::addCharStyle(std::move(style), offset);
        return;
    }
    // A negative offset is ignored, and any positive offset lands on entry 1; for example, offset
    // 5 replaces the style that follows the token.
    if (offset < 0)
        return;
    // A token is styled whole: entry 0 is its style, entry 1 the one after it.
    createStylesIfNeeded()[offset > 0 ? 1 : 0] = std::move(style);
}

StyleChar* TextWordSpecial::lastStyle() const
{
    if (!isToken())
        return TextWord::lastStyle();
    // The style after the token wins over the token's own style, so typing after a token continues
    // in that style.
    if (StyleChar* after = styleAt(1))
        return after;
    return styleAt(0);
}

// ---- Tabs and tokens.

void TextWordSpecial::setTab(short kind, float location, char leader)
{
    tabType_ = kind;
    tabLocation_ = location;
    // The leader goes through unsigned char so that a byte such as 200 is stored as 200 instead of
    // a negative short.
    tabLeader_ = static_cast<short>(static_cast<unsigned char>(leader));
}

void TextWordSpecial::updateTokenString()
{
    // The clock is read on every call, so each refresh shows the moment of that call.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    updateTokenStringForTime(local);
}

void TextWordSpecial::updateTokenStringForTime(const std::tm& time)
{
    // Other types keep their text untouched, even fixed dates and times.
    if (wordType_ != TextWordDate && wordType_ != TextWordTime)
        return;
    std::string shown = ZYNStrfTime(formatString().value_or(""), time);
    // Only what the token shows is cut; its format stays whole.
    if (shown.size() > std::size_t(MaxWordLength))
        shown.resize(std::size_t(MaxWordLength));
    setText(shown.c_str());
}

// Any gap gives "?": a null argument, a page the document cannot find, a number outside int, or a
// format that yields nothing.
std::string TextWordSpecial::pageTokenText(const TextDocument* document, const Page* page)
{
    if (!document || !page)
        return "?";
    const int index = document->indexOfPage(page);
    // A frame of the master page belongs to no numbered page.
    if (index < 0 || index == TextDocument::PageNotFound)
        return "?";
    // The sum is taken in long long so that it cannot overflow before the range check; for
    // example, index 2 with a first page of 5 gives 7.
    const long long number = static_cast<long long>(index) + document->firstPageNum();
    if (number > std::numeric_limits<int>::max() || number < std::numeric_limits<int>::min())
        return "?";
    std::string text = pageNumberString(static_cast<int>(number), document->pageNumberFormat());
    return text.empty() ? "?" : text;
}

std::string TextWordSpecial::lastPageTokenText(const TextDocument* document)
{
    if (!document)
        return "?";
    // The last page is numbered as the page count in the same format; for example, 12 pages show
    // whatever pageNumberString makes of 12.
    std::string text = pageNumberString(document->numPages(), document->pageNumberFormat());
    return text.empty() ? "?" : text;
}

bool TextWordSpecial::computeWordTokenInItem(TextColumn* item)
{
    if (wordType_ != TextWordPageNumber && wordType_ != TextWordLastPageNumber)
        return false;
    // Without a column there is no page, and the document falls back to the one the word's flow
    // belongs to.
    Page* page = item ? item->page() : nullptr;
    TextDocument* document = item ? item->textDocument() : nullptr;
    if (!document)
        document = flowDocument();
    const std::string text =
        wordType_ == TextWordPageNumber ? pageTokenText(document, page) : lastPageTokenText(page ? document : nullptr);
    // An unchanged text returns false without measuring again, which spares a relayout on every
    // pass.
    if (this->text() == text)
        return false;
    setText(text.c_str());
    computeWithStyle(nullptr);
    return true;
}

// ---- The held object.

void TextWordSpecial::setObjectReference(kit::Object* object)
{
    // The lock is read before image_ changes, so the watch can be compared with the new object.
    std::shared_ptr<kit::Object> shared = watched_ ? imageWatch_.lock() : nullptr;
    image_ = object;
    // The hold and the watch survive only when they already refer to the same object; for any
    // other object, only the unretained pointer remains.
    if (!imageHold_ || imageHold_.get() != object)
        imageHold_.reset();
    if (!shared || shared.get() != object) {
        imageWatch_.reset();
        watched_ = false;
    }
}

void TextWordSpecial::setObjectReference(std::shared_ptr<kit::Object> object)
{
    image_ = object.get();
    // Only graphics and header or footer markers watch and hold their object. For other types the
    // shared_ptr passed in is released on return, and image_ no longer keeps the object alive.
    watched_ = object && retainsImage();
    imageWatch_ = watched_ ? object : nullptr;
    imageHold_ = watched_ ? std::move(object) : nullptr;
    settleHold(paragraph_);
}

// The answer is null unless the shared object is a TextGraphic that image_ still points at, even
// when the object is held.
std::shared_ptr<kit::Object> TextWordSpecial::heldObject() const
{
    std::shared_ptr<kit::Object> shared = imageHold_ ? imageHold_ : imageWatch_.lock();
    if (!dynamic_cast<TextGraphic*>(shared.get()) || shared.get() != image_)
        return nullptr;
    return shared;
}

std::shared_ptr<Item> TextWordSpecial::heldItem() const
{
    std::shared_ptr<kit::Object> shared = heldObject();
    auto* graphic = dynamic_cast<TextGraphic*>(shared.get());
    if (!graphic)
        return nullptr;
    Item* item = graphic->graphicItem();
    // The aliasing constructor shares ownership of the graphic while pointing at its item, so the
    // item lives as long as the returned pointer does.
    return std::shared_ptr<Item>(std::move(shared), item);
}

void TextWordSpecial::settleHold(const TextParagraph* paragraph)
{
    // An unwatched word has nothing to hold or release.
    if (!watched_)
        return;
    std::shared_ptr<kit::Object> shared = imageHold_ ? imageHold_ : imageWatch_.lock();
    const auto* frame = dynamic_cast<const TextColumn*>(shared.get());
    const TextFlow* flow = paragraph ? paragraph->flow() : nullptr;
    // The hold is dropped only when the object is a column whose flow is the paragraph's flow, so
    // that the frame does not end up owning itself through its own text. A null paragraph takes
    // the hold back from the watch if the object still lives.
    const bool ownText = frame && flow && frame->flow() == flow;
    imageHold_ = ownText ? nullptr : std::move(shared);
}

const std::optional<int>& TextWordSpecial::itemSerialNumber() const
{
    // A graphic's serial number belongs to its picture, and a graphic without a picture answers
    // with a shared empty value.
    if (wordType_ == TextWordGraphic) {
        static const std::optional<int> none;
        if (const auto* picture = dynamic_cast<const TextGraphic*>(objectReference()))
            return picture->graphicSerialNumber();
        return none;
    }
    return itemSerialNumber_;
}

TextColumn* TextWordSpecial::textItem() const
{
    TextFlow* flow = paragraph_ ? paragraph_->flow() : nullptr;
    if (!flow)
        return nullptr;
    textPoint point = flow->pointOfWord(this);
    // A negative paragraph index means that the flow does not contain this word.
    if (point.paragraph < 0)
        return nullptr;
    return flow->item(point);
}

Page* TextWordSpecial::page() const
{
    TextColumn* item = textItem();
    return item ? item->page() : nullptr;
}

std::string TextWordSpecial::graphicFileName() const
{
    // As a C string: up to its first NUL.
    const std::string name = filename().value_or(std::string());
    // Without a NUL, find returns npos and substr keeps the whole name.
    return name.substr(0, name.find('\0'));
}

// ---- Document membership.

bool TextWordSpecial::canDelete()
{
    // Only header and footer markers ask before deletion. Any answer except the alternate return,
    // the Cancel button, allows it.
    if (wordType_ != TextWordHeaderMarker && wordType_ != TextWordFooterMarker)
        return true;
    TextDocument* document = flowDocument();
    const Services* services = document ? document->services() : nullptr;
    auto stringForKey = [services](const char* key) { return stringFor(services, key); };
    const int answer = kit::runAlertPanel(stringForKey("Delete"), stringForKey("ConfirmDeleteHeaderFooter"),
                                          stringForKey("OK"), stringForKey("Cancel"), "");
    return answer != kit::AlertAlternateReturn;
}

void TextWordSpecial::takeFrameOf(const TextWordSpecial& other)
{
    // The call does nothing when the other word holds no graphic object.
    if (std::shared_ptr<kit::Object> frame = other.heldObject())
        setObjectReference(std::move(frame));
}

void TextWordSpecial::becomeFramesMaster()
{
    // The call has an effect only when the object is a TextColumn.
    if (auto* frame = dynamic_cast<TextColumn*>(objectReference()))
        frame->setMyMaster(this);
}

void TextWordSpecial::insertInParagraph(TextParagraph* paragraph)
{
    TextWord::insertInParagraph(paragraph);
    // The hold is settled only after the base insertion, because the paragraph decides whether the
    // word stands in its own frame's text.
    settleHold(paragraph);
}

void TextWordSpecial::addToDocument(TextDocument* document)
{
    if (!document)
        return;
    // Graphics start watching before they are set up, so the arrival of a picture redraws the
    // column.
    if (wordType_ == TextWordGraphic) {
        watchPicture();
        _initGraphic();
        registerLink(document);
        return;
    }
    if (wordType_ == TextWordHeaderMarker || wordType_ == TextWordFooterMarker) {
        const bool header = wordType_ == TextWordHeaderMarker;
        // The marker's frame takes the document's header or footer rectangle and names this word
        // as its master before the document lists the marker.
        if (auto* frame = dynamic_cast<TextColumn*>(objectReference())) {
            frame->setFrame(header ? document->headerFrame() : document->footerFrame(), false);
            frame->setMyMaster(this);
        }
        if (header)
            document->addHeader(this);
        else
            document->addFooter(this);
    }
}

void TextWordSpecial::setListedIn(TextDocument* document) { listedIn_ = document; }

void TextWordSpecial::removeFromDocument(TextDocument* document)
{
    // Out of its frame's text, a marker holds its frame again.
    settleHold(nullptr);
    // A column that left its page no longer finds the document for its text.
    if (!document)
        document = listedIn_.get();
    if (!document)
        return;
    // The serial number is cleared only after the document has been told about the item, which
    // still carries the number at that point.
    if (wordType_ == TextWordGraphic) {
        document->removeLink(this);
        if (TextGraphic* picture = graphic(); picture && picture->graphicSerialNumber()) {
            document->removedObjectLinkItem(picture->graphicItem());
            picture->setGraphicSerialNumber(std::nullopt);
        }
        // listedIn_ is reset only when it names the document being left, so removal from another
        // document keeps the link.
        if (listedIn_.get() == document)
            listedIn_.reset();
        return;
    }
    if (wordType_ == TextWordHeaderMarker || wordType_ == TextWordFooterMarker) {
        if (wordType_ == TextWordHeaderMarker)
            document->removeHeader(this);
        else
            document->removeFooter(this);
        // The main view is redrawn so that the header or footer disappears from every page.
        document->notifyUpdate(document->mainView(), nullptr);
    }
}

void TextWordSpecial::resolveInDocument(TextDocument* document)
{
    TextGraphic* picture = graphic();
    // A word without a picture, including every non-graphic type, is left unresolved.
    if (!picture)
        return;
    watchPicture();
    picture->resolveGraphicInDocument(document);
    registerLink(document);
}

// ---- Layout.

void TextWordSpecial::computeWithStyle(StyleChar* style)
{
    if (wordType_ == TextWordGraphic) {
        if (importGate())
            return;
        const TextGraphic* picture = graphic();
        const kit::Size size = picture ? picture->graphicSize() : kit::Size{};
        WordPiece& piece = wordPieceInfo_[0];
        // Changes under one point are ignored through trunc; for example, a height of 100.6
        // against 100 keeps the layout.
        if (std::trunc(size.height - piece.height) != 0.0f) {
            // A piece of no height has no proportion to carry over: the
            // graphic is set up again from its picture.
            if (piece.height == 0.0f) {
                _initGraphic();
                return;
            }
            // The offset keeps its proportion; for example, height 50 with offY 10 grown to 100
            // gives offY 20 and descent 80.
            offY_ = size.height / piece.height * offY_;
            descent_ = size.height - offY_;
            piece.height = size.height;
        }
        // Against the picture's width, not the word's: a width override
        // from the comments differs from the picture's own by design.
        if (std::trunc(size.width - graphicWidth_) != 0.0f) {
            if (graphicWidth_ != 0.0f)
                tabLocation_ = size.width / graphicWidth_ * tabLocation_;
            graphicWidth_ = size.width;
            const float width = tabLocation_ != 0.0f ? tabLocation_ : size.width;
            setWidthOfChar(width, 0);
            setScreenWidthOfChar(width, 0);
            setXWidth(width);
            setScreenWidth(width);
        }
        StyleChar* inForce = style ? style : styleInForce(-1, nullptr);
        kit::Font* font = inForce ? inForce->font() : nullptr;
        spaceWidth_ = font ? font->widthOfString(" ") : 0.0f;
        kit::Font* screen = font ? font->screenFont() : nullptr;
        // Without a screen font, the screen width of a space takes the printer width.
        screenSpaceWidth_ = screen ? screen->widthOfString(" ") : spaceWidth_;
        return;
    }
    if (!isToken()) {
        TextWord::computeWithStyle(style);
        return;
    }
    // Tokens are measured whole, with the single style that addCharStyle keeps for them.
    measureFromStyle(style, true);
}

void TextWordSpecial::findPiece(int piece, kit::Font* font, float maxWidth, int start, int* range, float* width,
                                bool force)
{
    switch (wordType_) {
    case TextWordGraphic:
    case TextWordDate:
    case TextWordPageNumber:
    case TextWordTime:
    case TextWordMergeToken:
    case TextWordAutonumber:
    case TextWordLastPageNumber:
    case TextWordFixedDate:
    case TextWordFixedTime:
        // Tokens never split.
        *range = force ? 1 : 0;
        *width = force ? maxWidth : 0.0f;
        return;
    default:
        TextWord::findPiece(piece, font, maxWidth, start, range, width, force);
    }
}

void TextWordSpecial::hyphenateAt(int k)
{
    // Graphics are never split by hyphenation.
    if (wordType_ != TextWordGraphic)
        TextWord::hyphenateAt(k);
}

int TextWordSpecial::hitAtPoint(float x, int p)
{
    if (isWholeToken()) {
        const bool screen = usesScreenMetrics();
        const WidthArray w = screen ? screenWidthArray() : charWidthArray();
        const std::size_t index = pieceIndex(p);
        float sum = 0;
        // The widths from the piece's first offset to the end of the word are summed. A click left
        // of half that sum puts the caret before the token; for example, sum 40, piece x 100 and a
        // click at 115 give 0.
        for (int i = firstOffsetForPiece(int(index)); i < length_; ++i)
            sum += w[i];
        const WordPiece& piece = wordPieceInfo_[index];
        const float relative = x - (screen ? piece.screenX : piece.x);
        if (relative < sum / 2) {
            insertPoint_ = 0;
            return 0;
        }
        insertPoint_ = 1;
        return WholeWord;
    }
    switch (wordType_) {
    case TextWordTab:
    case TextWordGraphic: {
        const WordPiece& piece = this->piece(p);
        // Tabs and graphics compare against half of the piece's printer width, even when screen
        // metrics are in use.
        return x > piece.x + piece.width / 2 ? WholeWord : 0;
    }
    case TextWordHeaderMarker:
    case TextWordFooterMarker:
    case TextWordLineBreak:
    case TextWordPageBreak:
        return 0;
    default:
        return TextWord::hitAtPoint(x, p);
    }
}

int TextWordSpecial::getSelectionRects(kit::Rect* rects, float* yOrigins, int* firstOffsets, int* lastOffsets,
                                       int from, int to) const
{
    if (!isWholeToken())
        return TextWord::getSelectionRects(rects, yOrigins, firstOffsets, lastOffsets, from, to);
    const bool screen = usesScreenMetrics();
    for (int p = 0; p < numWordPieces_; ++p) {
        const WordPiece& piece = wordPieceInfo_[std::size_t(p)];
        const float x = screen ? piece.screenX : piece.x;
        const float width = screen ? piece.screenWidth : piece.width;
        kit::Rect r = kit::makeRect(x, piece.lineStart, width, piece.lineHeight);
        // A zero-width rectangle at the start or at the end draws the caret before or after the
        // whole token; any other range covers the full piece.
        if (from == 0 && to == 0)
            r.size.width = 0;
        else if (from == 1 && to == 1)
            r = kit::makeRect(x + width, piece.lineStart, 0, piece.lineHeight);
        rects[p] = r;
        if (yOrigins)
            yOrigins[p] = piece.y;
        if (firstOffsets)
            firstOffsets[p] = firstOffsetForPiece(p);
        if (lastOffsets)
            lastOffsets[p] = p == numWordPieces_ - 1 ? length_ - 1 : piece.lastChar;
    }
    return numWordPieces_;
}

bool TextWordSpecial::drawSelfInView(const Paint& paint, TextColumn* item, kit::Font* font, kit::Point point,
                                     kit::Size* moved)
{
    switch (wordType_) {
    case TextWordHeaderMarker:
    case TextWordFooterMarker:
    case TextWordFootnoteMarker:
    case TextWordLineBreak:
    case TextWordPageBreak:
        // Markers and breaks draw nothing and take no room.
        if (moved)
            *moved = kit::makeSize(0, 0);
        return true;
    case TextWordGraphic: {
        if (moved)
            *moved = kit::makeSize(wordPieceInfo_[0].width, 0);
        TextGraphic* image = graphic();
        kit::DrawContext* context = kit::DrawContext::current();
        if (!image || !context)
            return true;
        // The gsave and grestore pair keeps the translation from reaching the words drawn after
        // the picture.
        context->gsave();
        context->translate(point.x + offX_, point.y - offY_);
        // The picture knows its document through the column's page.
        image->renderInLine(paint, item);
        context->grestore();
        return true;
    }
    case TextWordTab: {
        const float advance = wordPieceInfo_[0].width;
        if (moved)
            *moved = kit::makeSize(advance, 0);
        kit::DrawContext* context = kit::DrawContext::current();
        if (!tabLeader_ || !font || !context)
            return true;
        const char leader = static_cast<char>(tabLeader_);
        const float lw = font->widthOfString(std::string_view(&leader, 1));
        if (!(lw > 0))
            return true;
        // Leaders line up on multiples of their width across the page.
        const float gap = (std::floor(point.x / lw) + 1) * lw - point.x;
        // With an advance of 30, the example fits floor(28 / 5), which is 5 leaders.
        const float fit = std::floor((advance - gap) / lw);
        if (!(fit > 0) || fit > float(WholeWord))
            return true;
        const int count = static_cast<int>(fit);
        context->gsave();
        context->moveto(point.x + gap, point.y);
        TextSetFont(*context, font);
        context->show(std::string(std::size_t(count), leader));
        context->grestore();
        return true;
    }
    default:
        return TextWord::drawSelfInView(paint, item, font, point, moved);
    }
}

void TextWordSpecial::drawBox()
{
    // Only tokens and graphics get a box, which is stroked with a line across its middle.
    switch (wordType_) {
    case TextWordDate:
    case TextWordPageNumber:
    case TextWordTime:
    case TextWordMergeToken:
    case TextWordAutonumber:
    case TextWordLastPageNumber:
    case TextWordFixedDate:
    case TextWordFixedTime:
    case TextWordGraphic:
        break;
    default:
        return;
    }
    kit::DrawContext* context = kit::DrawContext::current();
    if (!context)
        return;
    for (const kit::Rect& r : wholeWordRects()) {
        context->rectstroke(r.origin.x, r.origin.y, r.size.width, r.size.height);
        context->rectstroke(r.origin.x, r.origin.y + r.size.height / 2, r.size.width, 0);
    }
}

bool TextWordSpecial::writeTextToStream(std::string& stream, int type) const
{
    // Plain export is the only kind written; other kinds add nothing.
    if (type != TextExportPlain)
        return false;
    switch (wordType_) {
    case TextWordGraphic:
        stream += "<graphic:  " + graphicFileName() + "> ";
        break;
    case TextWordTab:
        stream += "\t";
        break;
    case TextWordMergeToken:
        stream += text();
        break;
    case TextWordParagraphEnd:
    case TextWordLineBreak:
    case TextWordPageBreak:
        stream += "\n";
        break;
    default:
        break;
    }
    // The answer is false both when the word writes text and when it writes none, such as a date
    // or a marker.
    return false;
}

bool TextWordSpecial::writeTextToStream(std::string& stream, int type, int start, int end) const
{
    (void)start;
    (void)end;
    // The range is ignored because a special word is written whole.
    return writeTextToStream(stream, type);
}
