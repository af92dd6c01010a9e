#include "bundles/convala/rtf/RTFTextDecoder.h"

#include "core/ByteSteps.h"
#include "core/Encoding.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iconv.h>

namespace {

// Code pages the C library cannot read share one table: every byte above
// ASCII lost.
constexpr int UnknownCodePage = 0;

// The C library's name of a code page; nullptr for none.
const char* iconvName(int codePage)
{
    // Two numbers can give the same name (10003 and 51949); tableFor keys tables by number, so
    // each still gets its own table and converter.
    switch (codePage) {
    case 437: return "CP437";
    case 737: return "CP737";
    case 775: return "CP775";
    case 850: return "CP850";
    case 852: return "CP852";
    case 855: return "CP855";
    case 857: return "CP857";
    case 858: return "CP858";
    case 860: return "CP860";
    case 861: return "CP861";
    case 862: return "CP862";
    case 863: return "CP863";
    case 864: return "CP864";
    case 865: return "CP865";
    case 866: return "CP866";
    case 869: return "CP869";
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1252: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case 1361: return "CP1361";
    // Apple's: Roman, Japanese, Chinese (traditional), Korean, Chinese
    // (simplified), Cyrillic, Ukrainian, Central European, Icelandic. The C
    // library has no Greek, Turkish, Arabic, Hebrew or Thai of Apple's.
    case 10000: return "MACINTOSH";
    case 10001: return "SHIFT_JIS";
    case 10002: return "BIG5";
    case 10003: return "EUC-KR";
    case 10007: return "MAC-CYRILLIC";
    case 10008: return "EUC-CN";
    case 10017: return "MAC-UK";
    case 10029: return "MAC-CENTRALEUROPE";
    case 10079: return "MAC-IS";
    case 20127: return "ASCII";
    case 20866: return "KOI8-R";
    case 20932: return "EUC-JP";
    case 21866: return "KOI8-U";
    case 28591: return "ISO-8859-1";
    case 28592: return "ISO-8859-2";
    case 28593: return "ISO-8859-3";
    case 28594: return "ISO-8859-4";
    case 28595: return "ISO-8859-5";
    case 28596: return "ISO-8859-6";
    case 28597: return "ISO-8859-7";
    case 28598: return "ISO-8859-8";
    case 28599: return "ISO-8859-9";
    case 28603: return "ISO-8859-13";
    case 28605: return "ISO-8859-15";
    case 51949: return "EUC-KR";
    case 54936: return "GB18030";
    case 65001: return "UTF-8";
    default: return nullptr;
    }
}

bool isHighSurrogate(char32_t ch) { return ch >= 0xD800 && ch <= 0xDBFF; }
bool isLowSurrogate(char32_t ch) { return ch >= 0xDC00 && ch <= 0xDFFF; }

// Where the printable ASCII (0x20 to 0x7E) from `from` on ends, or where a
// sixteen-byte step meets a byte outside it: plain text is mostly such bytes.
// The grave accent is no such byte: the documents' set has it elsewhere.
// One compare finds the range: the bytes below 0x20 wrap round above it.
std::size_t printableEnd(std::string_view bytes, std::size_t from)
{
    // A byte is marked when it is below 0x20, above 0x7E or the grave accent. text() goes on
    // checking byte by byte from wherever this stops, so stopping at a step's end only hands the
    // tail to the slower loop.
    return kit::unmarkedStepsEnd(bytes, from,
                                 [](kit::Bytes16 v) { return (v - 0x20 > 0x5E) | (v == '`'); });
}

} // namespace

// One code page: what each byte is (a character, the lead byte of a longer
// one, or nothing), and the converter that reads the longer ones.
class RTFTextDecoder::CodePageTable {
public:
    // Entry values that no Unicode character takes, so they tell a byte with no character (None)
    // from the first byte of a longer one (Lead).
    static constexpr char32_t None = 0xFFFFFFFF;
    static constexpr char32_t Lead = 0xFFFFFFFE;
    enum class Result { Character, Incomplete, Invalid };

    // The table is filled before keepsPrintable_ is worked out, since the check reads the finished
    // table. A code page that maps any byte from 0x20 to 0x7E elsewhere gets false, as the symbol
    // table always does.
    explicit CodePageTable(int codePage)
    {
        fill(codePage);
        keepsPrintable_ = true;
        for (unsigned char b = 0x20; b < 0x7F; ++b)
            keepsPrintable_ = keepsPrintable_ && table_[b] == b;
    }
    ~CodePageTable()
    {
        // Only a converter that opened is closed; the NeXTSTEP, symbol and unknown tables never
        // open one.
        if (usable())
            iconv_close(converter_);
    }
    CodePageTable(const CodePageTable&) = delete;
    CodePageTable& operator=(const CodePageTable&) = delete;

    char32_t entry(unsigned char byte) const { return table_[byte]; }
    // Every byte of printable ASCII is the character it is.
    bool keepsPrintable() const { return keepsPrintable_; }

    // The bytes of one character, as the code page has them.
    Result convert(std::string_view bytes, char32_t* ch)
    {
        // All of bytes is converted at once, from a reset state. The result is Incomplete when
        // iconv reports EINVAL (the bytes end mid-character). It is Invalid when there is no
        // converter, when any other failure occurs, or when the output is not exactly one
        // four-byte UTF-32LE unit, so bytes that make two characters are Invalid too.
        if (!usable())
            return Result::Invalid;
        // Resets the shift state, so no character depends on bytes converted earlier.
        iconv(converter_, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(bytes.data());
        std::size_t inLeft = bytes.size();
        std::array<char, 16> buffer{};
        char* out = buffer.data();
        std::size_t outLeft = buffer.size();
        if (iconv(converter_, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1)) {
            if (errno == EINVAL)
                return Result::Incomplete;
            return Result::Invalid;
        }
        // A converter that holds a letter back for the accent that may
        // follow (Vietnamese) gives it up here.
        iconv(converter_, nullptr, nullptr, &out, &outLeft);
        const std::size_t produced = buffer.size() - outLeft;
        if (produced != 4)
            return Result::Invalid;
        const auto* u = reinterpret_cast<const unsigned char*>(buffer.data());
        *ch = char32_t(u[0]) | char32_t(u[1]) << 8 | char32_t(u[2]) << 16 | char32_t(u[3]) << 24;
        return Result::Character;
    }

private:
    bool usable() const { return converter_ != reinterpret_cast<iconv_t>(-1); }

    void fill(int codePage)
    {
        table_.fill(None);
        // NeXTSTEP and symbol tables come from fixed maps with no converter, so none of their
        // bytes is ever a Lead.
        if (codePage == NeXTSTEPCodePage) {
            for (int b = 0; b < 256; ++b)
                if (const std::optional<char32_t> ch = kit::toUnicode(kit::Encoding::NeXTSTEP, static_cast<unsigned char>(b)))
                    table_[std::size_t(b)] = *ch;
            return;
        }
        if (codePage == SymbolCodePage) {
            for (int b = 0; b < 256; ++b)
                table_[std::size_t(b)] = 0xF000 + char32_t(b);
            return;
        }
        // Without a converter this identity fill of ASCII is all the table keeps; every byte from
        // 0x80 up stays None.
        for (int b = 0; b < 0x80; ++b)
            table_[std::size_t(b)] = char32_t(b);
        const char* name = iconvName(codePage);
        converter_ = name ? iconv_open("UTF-32LE", name) : reinterpret_cast<iconv_t>(-1);
        if (!usable())
            return;
        // Each byte alone decides its entry, ASCII included, so the converter's own reading
        // overwrites the identity fill. A byte that begins a longer character reports Incomplete
        // and becomes Lead.
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            char32_t ch = 0;
            switch (convert(std::string_view(&byte, 1), &ch)) {
            case Result::Character:
                table_[std::size_t(b)] = ch;
                break;
            case Result::Incomplete:
                table_[std::size_t(b)] = Lead;
                break;
            case Result::Invalid:
                table_[std::size_t(b)] = None;
                break;
            }
        }
    }

    std::array<char32_t, 256> table_{};
    iconv_t converter_ = reinterpret_cast<iconv_t>(-1);
    bool keepsPrintable_ = false;
};

RTFTextDecoder::RTFTextDecoder() : frames_(1) {}

void RTFTextDecoder::UTF8Output::character(char32_t ch) { kit::appendUTF8(text_, ch); }

RTFTextDecoder::~RTFTextDecoder() = default;

int RTFTextDecoder::codePageOfCharset(int charset)
{
    // Charsets 83 to 87 give code page numbers that iconvName lacks, so tableFor reads them in the
    // shared unknown table.
    switch (charset) {
    case 2: return SymbolCodePage;
    case 77: return 10000;
    case 78: return 10001;
    case 79: return 10003;
    case 80: return 10008;
    case 81: return 10002;
    case 83: return 10005;
    case 84: return 10004;
    case 85: return 10006;
    case 86: return 10081;
    case 87: return 10021;
    case 88: return 10029;
    case 89: return 10007;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 179: return 1256;
    case 180: return 1256;
    case 181: return 1255;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 437;
    default: return 0; // 0 ANSI, 1 default and numbers RTF does not know
    }
}

bool RTFTextDecoder::knowsCodePage(int codePage)
{
    // Symbol and NeXTSTEP need no converter. Any other code page is tried by opening and closing a
    // converter on each call; unlike tableFor, nothing is cached.
    if (codePage == NeXTSTEPCodePage || codePage == SymbolCodePage)
        return true;
    const char* name = iconvName(codePage);
    if (!name)
        return false;
    const iconv_t converter = iconv_open("UTF-32LE", name);
    if (converter == reinterpret_cast<iconv_t>(-1))
        return false;
    iconv_close(converter);
    return true;
}

void RTFTextDecoder::setDocumentCodePage(int codePage)
{
    // A lead byte still waiting for its trail is dropped and noted lost before the code page
    // changes, so it is never finished in another code page's terms.
    flushPending();
    documentCodePage_ = codePage;
}

void RTFTextDecoder::setFontCharset(int font, int charset)
{
    flushPending();
    // Kept as a code page, with 0 for charsets that read in the document's. A later \fcharsetN or
    // \cpgN for the same font replaces it.
    fontCodePages_[font] = codePageOfCharset(charset);
}

void RTFTextDecoder::setFontCodePage(int font, int codePage)
{
    flushPending();
    fontCodePages_[font] = codePage;
}

void RTFTextDecoder::selectFont(int font)
{
    flushPending();
    // The font belongs to the current frame, so closing the group brings back the outer font.
    frames_.back().font = font;
}

void RTFTextDecoder::setUnicodeSkip(int count) { frames_.back().unicodeSkip = std::clamp(count, 0, MaxUnicodeSkip); }

void RTFTextDecoder::groupOpened()
{
    // The brace ends any fallback in progress, so the bytes after it are read as text. Past 100000
    // frames, groups are only counted in overflow_, and new groups keep the settings of the last
    // kept frame.
    interrupt();
    // The dispatcher bounds the nesting; so does this, should another not.
    if (frames_.size() < 100000)
        frames_.push_back(frames_.back());
    else
        ++overflow_;
}

void RTFTextDecoder::groupClosed()
{
    interrupt();
    // Closes first pay off the groups that were only counted. When one frame is left, an extra
    // closing brace changes nothing.
    if (overflow_ > 0)
        --overflow_;
    else if (frames_.size() > 1)
        frames_.pop_back();
}

int RTFTextDecoder::codePageInForce() const
{
    const int font = frames_.back().font;
    // A font with no entry or an entry of 0, like font -1, reads in the document's code page.
    if (font >= 0 && !fontCodePages_.empty()) {
        const auto it = fontCodePages_.find(font);
        if (it != fontCodePages_.end() && it->second != 0)
            return it->second;
    }
    return documentCodePage_;
}

RTFTextDecoder::CodePageTable* RTFTextDecoder::tableFor(int codePage)
{
    // Every number without a converter name shares the UnknownCodePage table, so unknown code
    // pages cost one table in all rather than one each.
    if (codePage != NeXTSTEPCodePage && codePage != SymbolCodePage && !iconvName(codePage))
        codePage = UnknownCodePage;
    // The pointer to the last table stays valid as tables_ grows, because each table lives in its
    // own unique_ptr allocation.
    if (lastTable_ && lastCodePage_ == codePage)
        return lastTable_;
    std::unique_ptr<CodePageTable>& table = tables_[codePage];
    if (!table)
        table = std::make_unique<CodePageTable>(codePage);
    lastCodePage_ = codePage;
    lastTable_ = table.get();
    return lastTable_;
}

void RTFTextDecoder::flushPending()
{
    // Only a lead that was actually waiting counts as lost.
    if (!pending_.empty()) {
        pending_.clear();
        lost_ = true;
    }
}

void RTFTextDecoder::interrupt()
{
    flushPending();
    if (highSurrogate_) {
        highSurrogate_ = 0;
        lost_ = true;
    }
    // The fallback count ends too, so text after the control word is read rather than skipped.
    skip_ = 0;
}

bool RTFTextDecoder::consumeFallback()
{
    // A one-character control word counts as one fallback byte, the same as a byte of text.
    if (skip_ > 0) {
        --skip_;
        return true;
    }
    // Outside a fallback it acts like any other control word and ends what is waiting; the caller
    // keeps the character.
    interrupt();
    return false;
}

namespace {

void emit(RTFTextDecoder::Output& out, char32_t ch)
{
    // Controls are no text (a tab is, as the tab it is).
    if (ch < 0x20 && ch != '\t')
        return;
    out.character(ch);
}

} // namespace

void RTFTextDecoder::text(std::string_view bytes, Output& out, Reading reading)
{
    const bool symbolBytes = reading == Reading::Symbol;
    // The table is looked up once per call, at the first byte read in the code page in force;
    // nothing in the loop changes the font.
    CodePageTable* table = nullptr;
    int codePage = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (skip_ > 0) {
            --skip_;
            continue;
        }
        // Any other byte after a high half means its low half is not coming.
        if (highSurrogate_) {
            highSurrogate_ = 0;
            lost_ = true;
        }
        if (symbolBytes) {
            // Symbol reading ignores the code page, so a lead byte waiting from earlier is
            // dropped. Bytes below 0x20 go through emit, where only a tab gives a character.
            flushPending();
            if (byte >= 0x20)
                out.character(0xF000 + byte);
            else
                emit(out, byte);
            continue;
        }
        if (!pending_.empty()) {
            // The byte joins the waiting lead and the converter tries them together. While iconv
            // still reports the bytes incomplete, up to four bytes are waited for; after that the
            // lead is given up.
            pending_.push_back(static_cast<char>(byte));
            char32_t ch = 0;
            switch (tableFor(pendingCodePage_)->convert(pending_, &ch)) {
            case CodePageTable::Result::Character:
                pending_.clear();
                emit(out, ch);
                continue;
            case CodePageTable::Result::Incomplete:
                if (pending_.size() < 4)
                    continue;
                break;
            case CodePageTable::Result::Invalid:
                break;
            }
            // No character: the lead is lost; a byte of ASCII after it is
            // read on its own.
            pending_.clear();
            lost_ = true;
            if (byte >= 0x80)
                continue;
        }
        if (!table) {
            codePage = codePageInForce();
            if (reading == Reading::Name && codePage == SymbolCodePage)
                codePage = documentCodePage_;
            table = tableFor(codePage);
        }
        const char32_t entry = table->entry(byte);
        if (entry == byte && byte >= 0x20 && byte < 0x7F && byte != '`') {
            // Plain text is mostly such bytes: the run goes out whole.
            std::size_t end = table->keepsPrintable() ? printableEnd(bytes, i + 1) : i + 1;
            while (end < bytes.size()) {
                const auto next = static_cast<unsigned char>(bytes[end]);
                if (next < 0x20 || next >= 0x7F || next == '`' || table->entry(next) != next)
                    break;
                ++end;
            }
            out.characters(bytes.substr(i, end - i));
            i = end - 1;
        } else if (entry == CodePageTable::Lead) {
            // The lead is held across calls, so a trail arriving in the next \'hh escape completes
            // it. Its code page is kept with it so that the trail is converted in the lead's code
            // page.
            pending_.assign(1, static_cast<char>(byte));
            pendingCodePage_ = codePage;
        } else if (entry == CodePageTable::None) {
            lost_ = true;
        } else {
            emit(out, entry);
        }
    }
}

void RTFTextDecoder::unicode(std::int32_t n, Output& out)
{
    flushPending();
    const std::int64_t value = n < 0 ? std::int64_t(n) + 65536 : std::int64_t(n);
    const int skip = frames_.back().unicodeSkip;
    if (value < 0 || value > 0x10FFFF) {
        interrupt();
        lost_ = true;
    } else if (isHighSurrogate(char32_t(value))) {
        // A second high half in a row loses the first and waits with the new one.
        if (highSurrogate_)
            lost_ = true;
        highSurrogate_ = char32_t(value);
    } else if (isLowSurrogate(char32_t(value))) {
        if (highSurrogate_)
            emit(out, 0x10000 + ((highSurrogate_ - 0xD800) << 10) + (char32_t(value) - 0xDC00));
        else
            lost_ = true;
        highSurrogate_ = 0;
    } else {
        if (highSurrogate_) {
            highSurrogate_ = 0;
            lost_ = true;
        }
        emit(out, char32_t(value));
    }
    skip_ = skip;
}
