#include "bundles/convala/html/ZynHTMLMarkupDispatcher.h"

#include "bundles/convala/html/HTMLCharset.h"
#include "bundles/convala/html/HTMLEntities.h"
#include "bundles/convala/markup/HTMLMarkupElement.h"
#include "bundles/convala/markup/HTMLMarkupStream.h"
#include "bundles/convala/markup/ZynActor.h"
#include "bundles/convala/markup/ZynDispatchTable.h"

#include "core/Coder.h"
#include "core/Encoding.h"
#include "core/Exception.h"
#include "text/ForeignCharacters.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>

namespace {

bool isWhite(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isAlnum(char c) { return isAlpha(c) || isDigit(c); }
// Control bytes other than white space (in UTF-8 only the ASCII ones are
// single bytes; the C1 controls are left out with the conversion).
bool isControl(char c) { return (static_cast<unsigned char>(c) < 0x20 && !isWhite(c)) || c == 0x7F; }
// Bytes of a word that need no second look: no tag, reference, white space
// or control.
bool isWordByte(char c) { return c != '<' && c != '&' && !isWhite(c) && !isControl(c); }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool startsWithNoCase(std::string_view text, std::size_t at, std::string_view word)
{
    if (at + word.size() > text.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (upper(text[at + i]) != upper(word[i]))
            return false;
    return true;
}

// UTF-8 into the documents' character set; characters the set lacks are
// left out and noted, the C1 controls left out silently.
void appendDocumentText(std::string_view utf8, std::string& out, bool& lost)
{
    std::size_t pos = 0;
    while (pos < utf8.size()) {
        // ASCII is the set's own (but for the grave accent, which the set
        // has elsewhere): a stretch of it at once.
        std::size_t ascii = pos;
        while (ascii < utf8.size() && static_cast<unsigned char>(utf8[ascii]) < 0x80 && utf8[ascii] != '`')
            ++ascii;
        out.append(utf8.substr(pos, ascii - pos));
        pos = ascii;
        if (pos == utf8.size())
            break;
        const std::optional<char32_t> ch = kit::nextUTF8(utf8, pos);
        if (!ch) {
            lost = true;
            continue;
        }
        if (*ch >= 0x80 && *ch <= 0x9F)
            continue;
        if (!foreignchars::appendDocumentCharacter(out, *ch) && !foreignchars::leavesNothing(*ch))
            lost = true;
    }
}

// One read of a page: the decoded text, where the scan stands, and the
// text and parameters being gathered.
class Scanner {
public:
    Scanner(const ZynHTMLMarkupDispatcher& dispatcher, std::string_view page, ZynDispatchRun& run,
            HTMLMarkupStream& stream)
        : dispatcher_(dispatcher), s_(page), run_(run), stream_(stream)
    {
        element_.setDispatchRun(&run);
        // The stream's position follows the scan, in the stream's own bytes,
        // for the handlers that show how far the reading is.
        scale_ = page.empty() ? 0.0 : double(stream.length()) / double(page.size());
    }

    void scan()
    {
        const std::size_t n = s_.size();
        while (at_ < n) {
            const char c = s_[at_];
            if (c == '<' && at_ + 1 < n) {
                const char d = s_[at_ + 1];
                if (isAlpha(d)) {
                    readTag(at_ + 1, false);
                    continue;
                }
                if (d == '/') {
                    if (at_ + 2 < n && isAlpha(s_[at_ + 2]))
                        readTag(at_ + 2, true);
                    else
                        skipPast('>', at_ + 2); // "</>" and "</ ...>" are no tags
                    continue;
                }
                if (d == '!') {
                    readDeclaration();
                    continue;
                }
                if (d == '?') {
                    skipPast('>', at_ + 2);
                    continue;
                }
            }
            if (c == '&') {
                at_ = readEntity(at_, text_, false);
                continue;
            }
            if (isWhite(c)) {
                ++at_;
                if (preDepth_ > 0)
                    keepWhite(c);
                else
                    pendingSpace_ = true;
                continue;
            }
            ++at_;
            if (isControl(c))
                continue;
            beginWord();
            // The rest of the word at once, up to what the scan must look at.
            std::size_t end = at_;
            while (end < n && isWordByte(s_[end]))
                ++end;
            text_.append(s_.substr(at_ - 1, end - at_ + 1));
            at_ = end;
        }
        flushText();
    }

private:
    // Before the first character of a word: the space owed since the last
    // one, unless a paragraph tag came between.
    void beginWord()
    {
        if (pendingSpace_ && !atBreak_)
            text_ += ' ';
        pendingSpace_ = false;
        atBreak_ = false;
    }

    // White space in preformatted text, kept as written: a line end (CR LF,
    // CR or LF) as one "\n", a form feed as a space.
    void keepWhite(char c)
    {
        pendingSpace_ = false;
        atBreak_ = false;
        if (c == '\r') {
            if (at_ < s_.size() && s_[at_] == '\n')
                ++at_;
            c = '\n';
        }
        text_ += c == '\f' ? ' ' : c;
        // A long preformatted text goes on at a line end, as after a tag:
        // else a whole page of it would be one run, held twice at once and
        // laid out only at its end.
        if (c == '\n' && text_.size() >= ZynHTMLMarkupDispatcher::PreformattedRunBytes)
            flushText();
    }

    // A line end straight after <pre> is not the text's, as HTML has it.
    void skipFirstLineEnd()
    {
        const std::size_t n = s_.size();
        if (at_ < n && s_[at_] == '\r') {
            ++at_;
            if (at_ < n && s_[at_] == '\n')
                ++at_;
        } else if (at_ < n && s_[at_] == '\n') {
            ++at_;
        }
    }

    void flushText()
    {
        if (text_.empty())
            return;
        if (inHead_ && headNoscript_ > 0) {
            // What a page's head holds is not its text.
            text_.clear();
            return;
        }
        // Text in the head ends it, as HTML has it: the body has begun.
        inHead_ = false;
        element_.reset();
        element_.setText("zyntext");
        document_.clear();
        bool lost = false;
        appendDocumentText(text_, document_, lost);
        text_.clear();
        if (lost)
            run_.setLostData(true);
        if (document_.empty())
            return;
        element_.setTextValue(document_);
        stream_.seek(static_cast<long>(double(at_) * scale_), 2);
        dispatcher_.__dispatch(element_);
    }

    void skipPast(char c, std::size_t from)
    {
        const std::size_t end = s_.find(c, from);
        at_ = end == std::string_view::npos ? s_.size() : end + 1;
    }

    // "<!": a comment, CDATA, or a declaration (DOCTYPE), which is dropped.
    void readDeclaration()
    {
        if (startsWithNoCase(s_, at_, "<!--")) {
            // "<!-->" and "<!--->" end at once, as HTML has it.
            const std::size_t end = s_.find("-->", at_ + 2);
            if (end == std::string_view::npos) {
                run_.setLostData(true);
                at_ = s_.size();
            } else {
                at_ = end + 3;
            }
            return;
        }
        if (s_.compare(at_, 9, "<![CDATA[") == 0) {
            const std::size_t from = at_ + 9;
            const std::size_t end = s_.find("]]>", from);
            const std::size_t stop = end == std::string_view::npos ? s_.size() : end;
            for (std::size_t i = from; i < stop; ++i) {
                const char c = s_[i];
                if (isWhite(c)) {
                    pendingSpace_ = true;
                } else if (!isControl(c)) {
                    beginWord();
                    text_ += c;
                }
            }
            at_ = end == std::string_view::npos ? s_.size() : end + 3;
            return;
        }
        skipPast('>', at_ + 2);
    }

    // A tag whose name begins at `from`.
    void readTag(std::size_t from, bool endTag)
    {
        const std::size_t n = s_.size();
        std::size_t i = from;
        name_.clear();
        while (i < n && !isWhite(s_[i]) && s_[i] != '>' && s_[i] != '/') {
            if (name_.size() <= ZynHTMLMarkupDispatcher::MaxNameLength)
                name_ += upper(s_[i]);
            ++i;
        }
        bool off = endTag;
        params_.clear();
        // Quotes count only when they close before this bound.
        const std::size_t bound = std::min(n, from + ZynHTMLMarkupDispatcher::MaxParameterLength + 64);
        bool full = false;
        while (i < n) {
            const char c = s_[i];
            if (c == '>')
                break;
            if (full) {
                ++i;
                continue;
            }
            if (c == '/' && i + 1 < n && s_[i + 1] == '>') {
                off = true;
                ++i;
                continue;
            }
            if (c == '/' && params_.empty()) {
                // "<br/ >": the slash of the name part.
                off = true;
                ++i;
                continue;
            }
            if ((c == '"' || c == '\'') && i + 1 < n) {
                const std::size_t close = s_.substr(0, bound).find(c, i + 1);
                if (close != std::string_view::npos && close < bound) {
                    appendParam(c);
                    std::size_t j = i + 1;
                    while (j < close) {
                        if (s_[j] == '&') {
                            std::string decoded;
                            const std::size_t next = std::min(readEntity(j, decoded, true, close), close);
                            for (char d : decoded)
                                appendParam(d);
                            j = next;
                        } else {
                            appendParam(s_[j++]);
                        }
                    }
                    appendParam(c);
                    i = close + 1;
                    full = params_.size() >= ZynHTMLMarkupDispatcher::MaxParameterLength;
                    continue;
                }
            }
            if (c == '&') {
                std::string decoded;
                i = readEntity(i, decoded, true);
                for (char d : decoded)
                    appendParam(d);
            } else {
                appendParam(c);
                ++i;
            }
            full = params_.size() >= ZynHTMLMarkupDispatcher::MaxParameterLength;
        }
        if (full)
            run_.setLostData(true);
        at_ = i < n ? i + 1 : n;
        while (!params_.empty() && params_.back() == ' ')
            params_.pop_back();
        if (name_.size() > ZynHTMLMarkupDispatcher::MaxNameLength)
            return; // unknown to every handler
        flushText();
        // White space next to a block's edge is no text: the block already
        // parts the words.
        if (ZynHTMLMarkupDispatcher::isBlockElement(name_)) {
            atBreak_ = true;
            pendingSpace_ = false;
        }
        noteHead(off);
        if (name_ == "PRE") {
            if (off)
                preDepth_ = std::max(0, preDepth_ - 1);
            else if (preDepth_ < std::numeric_limits<int>::max())
                ++preDepth_;
        }
        element_.reset();
        element_.setText(name_);
        element_.setOff(off);
        if (!params_.empty()) {
            document_.clear();
            bool lost = false;
            appendDocumentText(params_, document_, lost);
            if (lost)
                run_.setLostData(true);
            if (!document_.empty())
                element_.setTextValue(document_);
        }
        element_.setFollowing(s_.substr(at_));
        dispatcher_.__dispatch(element_);
        // "<img ... />" is a picture too; "</img>" none.
        if (!endTag && name_ == "IMG")
            pictureLeftOut();
        // A script, a style sheet, the page's title and a form's text box
        // are no text of the page.
        if (!off && (name_ == "SCRIPT" || name_ == "STYLE" || name_ == "TITLE" || name_ == "TEXTAREA"))
            skipRawText();
        else if (!off && name_ == "PRE")
            skipFirstLineEnd();
    }

    // A page's picture is not kept: the user is told, and its "alt" text
    // stands in its place, among the words as a browser shows it without
    // the picture.
    void pictureLeftOut()
    {
        run_.setLostData(true);
        HTMLMarkupElement tag;
        tag.setTextValue(params_);
        const std::optional<std::string> alt = tag.attribute("alt");
        if (!alt)
            return;
        for (const char c : *alt) {
            if (isWhite(c)) {
                pendingSpace_ = true;
            } else if (!isControl(c)) {
                beginWord();
                text_ += c;
            }
        }
    }

    // The head lasts until its end tag, the body, text, or a tag that has
    // no place in a head.
    void noteHead(bool off)
    {
        if (name_ == "HEAD") {
            inHead_ = !off;
            headNoscript_ = 0;
            return;
        }
        if (!inHead_)
            return;
        if (name_ == "NOSCRIPT") {
            headNoscript_ = off ? std::max(0, headNoscript_ - 1) : std::min(headNoscript_ + 1, 1 << 20);
            return;
        }
        if (off)
            return;
        static const std::string_view headTags[] = {"BASE",     "BASEFONT", "BGSOUND", "HTML",  "LINK",
                                                    "META",     "NOSCRIPT", "SCRIPT",  "STYLE", "TEMPLATE",
                                                    "TITLE"};
        if (std::find(std::begin(headTags), std::end(headTags), name_) == std::end(headTags))
            inHead_ = false;
    }

    void appendParam(char c)
    {
        if (params_.size() >= ZynHTMLMarkupDispatcher::MaxParameterLength)
            return;
        if (isWhite(c)) {
            if (!params_.empty() && params_.back() != ' ')
                params_ += ' ';
            return;
        }
        ZynHTMLMarkupDispatcher::appendParamBuffer(params_, c);
    }

    // What a script or a style sheet holds, up to its end tag (which is
    // read next); no tag inside counts. Unclosed, the rest is dropped.
    void skipRawText()
    {
        const std::string end = "</" + name_;
        for (std::size_t i = s_.find("</", at_); i != std::string_view::npos; i = s_.find("</", i + 2)) {
            if (!startsWithNoCase(s_, i, end))
                continue;
            const std::size_t after = i + end.size();
            if (after >= s_.size() || isWhite(s_[after]) || s_[after] == '>' || s_[after] == '/') {
                at_ = i;
                return;
            }
        }
        run_.setLostData(true);
        at_ = s_.size();
    }

    // A character reference at `from` ("&"); answers where the scan goes on.
    // Its characters (UTF-8) go to out, or "&" as written when it is none.
    // In an attribute a legacy name without ";" before "=" stays as
    // written, as HTML has it.
    std::size_t readEntity(std::size_t from, std::string& out, bool attribute, std::size_t limit = std::string_view::npos)
    {
        const std::size_t n = std::min(s_.size(), limit);
        const auto literal = [&] {
            if (&out == &text_)
                beginWord();
            out += '&';
            return from + 1;
        };
        std::size_t i = from + 1;
        if (i < n && s_[i] == '#') {
            ++i;
            const bool hex = i < n && (s_[i] == 'x' || s_[i] == 'X');
            if (hex)
                ++i;
            // Every digit belongs to the number, however many there are;
            // one too long for any character names none.
            const std::size_t digitsFrom = i;
            while (i < n && (hex ? isHexDigit(s_[i]) : isDigit(s_[i])))
                ++i;
            const std::size_t digitsEnd = i;
            if (digitsEnd == digitsFrom)
                return literal();
            std::size_t significant = digitsFrom;
            while (significant + 1 < digitsEnd && s_[significant] == '0')
                ++significant;
            const std::optional<char32_t> ch =
                ZynHTMLMarkupDispatcher::charForNumeric(s_.substr(significant, digitsEnd - significant), hex);
            if (i < n && s_[i] == ';')
                ++i;
            if (!ch) {
                run_.setLostData(true);
                return i;
            }
            if (&out == &text_) {
                if (*ch < 0x80 && isWhite(static_cast<char>(*ch))) {
                    if (preDepth_ > 0)
                        keepWhite(static_cast<char>(*ch));
                    else
                        pendingSpace_ = true;
                    return i;
                }
                beginWord();
            }
            if (*ch < 0x80 && isControl(static_cast<char>(*ch)))
                return i;
            kit::appendUTF8(out, *ch);
            return i;
        }
        const std::size_t nameFrom = i;
        while (i < n && isAlnum(s_[i]) && i - nameFrom <= ZynHTMLMarkupDispatcher::MaxEntityName)
            ++i;
        const std::size_t length = i - nameFrom;
        if (length == 0 || length > ZynHTMLMarkupDispatcher::MaxEntityName)
            return literal();
        std::string_view characters;
        std::size_t next = i;
        if (i < n && s_[i] == ';') {
            characters = ZynHTMLMarkupDispatcher::charForString(s_.substr(nameFrom, length + 1));
            next = i + 1;
        }
        if (characters.empty()) {
            next = i;
            if (!(attribute && i < n && s_[i] == '='))
                characters = ZynHTMLMarkupDispatcher::charForString(s_.substr(nameFrom, length));
        }
        if (characters.empty())
            return literal();
        if (&out == &text_) {
            if (characters.size() == 1 && isWhite(characters[0])) {
                if (preDepth_ > 0)
                    keepWhite(characters[0]);
                else
                    pendingSpace_ = true;
                return next;
            }
            beginWord();
        }
        out.append(characters);
        return next;
    }

    const ZynHTMLMarkupDispatcher& dispatcher_;
    std::string_view s_;
    ZynDispatchRun& run_;
    HTMLMarkupStream& stream_;
    double scale_ = 0;
    std::size_t at_ = 0;
    HTMLMarkupElement element_;
    std::string text_;     // UTF-8 of the run being gathered
    std::string document_; // the run or parameters in the documents' set
    std::string name_;
    std::string params_;
    bool pendingSpace_ = false;
    bool atBreak_ = true;
    int preDepth_ = 0;    // preformatted blocks open
    bool inHead_ = false;  // in the page's head
    int headNoscript_ = 0; // NOSCRIPT open in the head: its text is none
};

// Windows-1252's characters for the numbers 0x80 to 0x9F (0 where it has
// none: the number stands for itself).
constexpr std::array<char32_t, 32> windows1252 = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

void ZynHTMLMarkupDispatcher::initialize()
{
    kit::registerClass<ZynHTMLMarkupDispatcher>("ZynHTMLMarkupDispatcher", 0);
}

ZynHTMLMarkupDispatcher* ZynHTMLMarkupDispatcher::dispatch(HTMLMarkupStream* stream)
{
    ZynDispatchRun run;
    return dispatch(stream, run);
}

ZynHTMLMarkupDispatcher* ZynHTMLMarkupDispatcher::dispatch(HTMLMarkupStream* stream, ZynDispatchRun& run)
{
    ZynDispatchTable* table = dispatchTable_.get();
    if (!table || !stream)
        return nullptr;
    // Registrations made during the read go with it, however it ends.
    ZynDispatchTable::Mark mark(*table);
    HTMLCharset::Decoded page = HTMLCharset::decode(stream->data(), stream->knownCharset());
    if (page.lost)
        run.setLostData(true);
    Scanner scanner(*this, page.text(stream->data()), run, *stream);
    scanner.scan();
    stream->seek(static_cast<long>(stream->length()), 2);
    return this;
}

bool ZynHTMLMarkupDispatcher::__dispatch(HTMLMarkupElement& element) const
{
    const ZynDispatchTable* table = dispatchTable_.get();
    // Held for the call: a handler may unregister its own actor.
    const std::shared_ptr<ZynActor> actor = table ? table->sharedActorForKeyword(element.text()) : nullptr;
    if (!actor)
        return false;
    actor->actWith(&element);
    return true;
}

std::string_view ZynHTMLMarkupDispatcher::charForString(std::string_view name) { return HTMLEntities::lookup(name); }

std::optional<char32_t> ZynHTMLMarkupDispatcher::charForNumeric(std::string_view digits, bool hex)
{
    if (digits.empty() || digits.size() > MaxEntityDigits)
        return std::nullopt;
    char32_t value = 0;
    for (char c : digits) {
        int d = 0;
        if (isDigit(c))
            d = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * (hex ? 16 : 10) + static_cast<char32_t>(d);
    }
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return std::nullopt;
    if (value >= 0x80 && value <= 0x9F && windows1252[value - 0x80] != 0)
        return windows1252[value - 0x80];
    return value;
}

void ZynHTMLMarkupDispatcher::appendParamBuffer(std::string& buffer, char c)
{
    if (isWhite(c)) {
        if (!buffer.empty() && buffer.back() != ' ')
            buffer += ' ';
        return;
    }
    if (c == 0 || isControl(c))
        return;
    buffer += c;
}

bool ZynHTMLMarkupDispatcher::isBlockElement(std::string_view name)
{
    static const std::string_view blocks[] = {
        "ADDRESS", "ARTICLE", "ASIDE",  "BLOCKQUOTE", "BODY",     "BR",      "CAPTION", "CENTER", "DD",
        "DETAILS", "DIALOG",  "DIR",    "DIV",        "DL",       "DT",      "FIELDSET", "FIGCAPTION",
        "FIGURE",  "FOOTER",  "FORM",   "H1",         "H2",       "H3",      "H4",      "H5",     "H6",
        "HEAD",    "HEADER",  "HGROUP", "HR",         "HTML",     "LI",      "MAIN",    "MENU",   "NAV",
        "OL",      "P",       "PRE",    "SECTION",    "SUMMARY",  "TABLE",   "TBODY",   "TD",     "TFOOT",
        "TH",      "THEAD",   "TITLE",  "TR",         "UL"};
    return std::find(std::begin(blocks), std::end(blocks), name) != std::end(blocks);
}

void ZynHTMLMarkupDispatcher::encodeWithCoder(kit::Coder& coder) const
{
    coder.encodeConditionalObject(dispatchTable_.get());
}

kit::Object* ZynHTMLMarkupDispatcher::initWithCoder(kit::Coder& coder)
{
    if (coder.versionForClassName(className()).value_or(0) != 0)
        return nullptr;
    dispatchTable_ = ZynDispatchTable::decodeShared(coder, "HTML markup dispatcher");
    return this;
}
