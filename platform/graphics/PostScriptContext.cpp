#include "graphics/PostScriptContext.h"

#include "core/Encoding.h"
#include "core/Exception.h"
#include "core/FileManager.h"
#include "core/Locale.h"
#include "graphics/Font.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <unistd.h>

namespace kit {

namespace {

// DSC lines stay below 255 characters; operands are wrapped well before.
constexpr std::size_t kWrapColumn = 200;

// The prologue's procedures, in a dictionary of their own so that an EPS file
// leaves the including document's dictionaries alone. Names are short because
// a page of text holds thousands of them.
const char* const kProcSet =
    "/Sc_dict 64 dict def\n"
    "Sc_dict begin\n"
    "/m {moveto} bind def /rm {rmoveto} bind def /l {lineto} bind def /rl {rlineto} bind def\n"
    "/c {curveto} bind def /rc {rcurveto} bind def /cp {closepath} bind def /np {newpath} bind def\n"
    "/f {fill} bind def /ef {eofill} bind def /s {stroke} bind def\n"
    "/gs {gsave} bind def /gr {grestore} bind def\n"
    "/g {setgray} bind def /rgb {setrgbcolor} bind def /k {setcmykcolor} bind def\n"
    "/lw {setlinewidth} bind def /lc {setlinecap} bind def /lj {setlinejoin} bind def\n"
    "/ml {setmiterlimit} bind def /d {setdash} bind def\n"
    "/t {translate} bind def /sc {scale} bind def /ro {rotate} bind def /cm {concat} bind def\n"
    "/rf {rectfill} bind def /rs {rectstroke} bind def\n"
    "/sf {selectfont} bind def /sh {show} bind def /xsh {xyshow} bind def /xs {xshow} bind def\n"
    "% Matrices are relative to the page's default matrix, saved at page set-up.\n"
    "/sm {Sc_dm matrix concatmatrix setmatrix} bind def\n"
    "/im {Sc_dm setmatrix} bind def\n"
    "% moveto the centre of the device pixel holding the point\n"
    "/mr {transform .5 sub round .5 add exch .5 sub round .5 add exch itransform moveto} bind def\n"
    "% newname basename encoding Sc_re -\n"
    "/Sc_re {exch findfont dup length 1 add dict begin\n"
    " {1 index /FID ne {def} {pop pop} ifelse} forall\n"
    " /Encoding exch def currentdict end definefont pop} bind def\n"
    "end\n";

const char* const kProcSetName = "Scrivly-Drawing 1.1 0";

void appendSanitized(std::string& out, std::string_view text)
{
    std::size_t n = std::min<std::size_t>(text.size(), 200);
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char ch = static_cast<unsigned char>(text[i]);
        out += (ch < 32 || ch == 127) ? ' ' : static_cast<char>(ch);
    }
}

void appendBox(std::string& out, const Rect& r, bool integral)
{
    double x0 = std::min(minX(r), maxX(r)), x1 = std::max(minX(r), maxX(r));
    double y0 = std::min(minY(r), maxY(r)), y1 = std::max(minY(r), maxY(r));
    if (integral) {
        x0 = std::floor(x0);
        y0 = std::floor(y0);
        x1 = std::ceil(x1);
        y1 = std::ceil(y1);
    }
    const double v[4] = {x0, y0, x1, y1};
    for (int i = 0; i < 4; ++i) {
        if (i)
            out += ' ';
        appendPostScriptNumber(out, v[i]);
    }
}

bool hasBox(const Rect& r) { return width(r) != 0 && height(r) != 0; }

Rect unionBoxes(const Rect& a, const Rect& b)
{
    if (!hasBox(a))
        return b;
    if (!hasBox(b))
        return a;
    float x0 = std::min(minX(a), minX(b)), y0 = std::min(minY(a), minY(b));
    float x1 = std::max(maxX(a), maxX(b)), y1 = std::max(maxY(a), maxY(b));
    return makeRect(x0, y0, x1 - x0, y1 - y0);
}

bool isPlainToken(std::string_view text)
{
    if (text.empty())
        return false;
    for (unsigned char ch : text)
        if (ch <= 32 || ch >= 127 || ch == '(' || ch == ')' || ch == '\\')
            return false;
    return true;
}

bool isValidName(std::string_view name)
{
    if (name.empty() || name.size() > 127)
        return false;
    for (unsigned char ch : name)
        if (ch <= 32 || ch >= 127 || std::string_view("()<>[]{}/%").find(static_cast<char>(ch)) != std::string_view::npos)
            return false;
    return true;
}

} // namespace

// ---- Tokens.

namespace {

// Room for the longest number putNumber writes: a sign, 14 digits, a point
// and 4 decimals.
constexpr std::size_t kNumberRoom = 24;

// "00" to "99", two digits written at once.
constexpr std::array<char, 200> kDigitPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
        pairs[std::size_t(2 * i)] = char('0' + i / 10);
        pairs[std::size_t(2 * i + 1)] = char('0' + i % 10);
    }
    return pairs;
}();

template <class Unsigned>
char* putPairBackwards(char* p, Unsigned pair)
{
    p -= 2;
    std::memcpy(p, kDigitPairs.data() + 2 * std::size_t(pair), 2);
    return p;
}

// Writes magnitude (in ten-thousandths) backwards from end; answers the start.
template <class Unsigned>
char* putDigitsBackwards(char* end, Unsigned magnitude)
{
    char* p = end;
    Unsigned whole = magnitude / 10000;
    const unsigned fraction = static_cast<unsigned>(magnitude % 10000);
    if (fraction) {
        // Four decimals as two pairs, without their trailing zeros.
        const unsigned high = fraction / 100, low = fraction % 100;
        if (low == 0) {
            if (high % 10 == 0)
                *--p = static_cast<char>('0' + high / 10);
            else
                p = putPairBackwards(p, high);
        } else {
            if (low % 10 == 0)
                *--p = static_cast<char>('0' + low / 10);
            else
                p = putPairBackwards(p, low);
            p = putPairBackwards(p, high);
        }
        *--p = '.';
    }
    while (whole >= 100) {
        p = putPairBackwards(p, whole % 100);
        whole /= 100;
    }
    if (whole >= 10)
        p = putPairBackwards(p, whole);
    else
        *--p = static_cast<char>('0' + whole);
    return p;
}

// The number as appendPostScriptNumber writes it, into `at` (kNumberRoom
// bytes); answers the end, or null for a value of 1e14 or more, which has
// no fixed decimals. Text is mostly numbers, so this stays out of the
// library: llround is a call, and a string append per digit is slow.
char* putNumber(char* at, double value)
{
    if (!std::isfinite(value)) {
        *at = '0';
        return at + 1;
    }
    if (std::fabs(value) >= 1e14)
        return nullptr;
    const double tenThousandths = value * 10000.0;
    // Rounded half away from zero, as llround does; the fraction is exact.
    long long scaled = static_cast<long long>(tenThousandths);
    const double fraction = tenThousandths - static_cast<double>(scaled);
    if (fraction >= 0.5)
        ++scaled;
    else if (fraction <= -0.5)
        --scaled;
    if (scaled == 0) {
        *at = '0';
        return at + 1;
    }
    // Room past the end for the last of the eight-byte copies below.
    char digits[kNumberRoom + 8];
    char* const end = digits + kNumberRoom;
    const unsigned long long magnitude =
        scaled < 0 ? static_cast<unsigned long long>(-scaled) : static_cast<unsigned long long>(scaled);
    // Nearly every number fits 32 bits, whose divisions are cheaper.
    char* p = magnitude <= 0xFFFFFFFFull ? putDigitsBackwards(end, static_cast<unsigned>(magnitude))
                                         : putDigitsBackwards(end, magnitude);
    if (scaled < 0)
        *--p = '-';
    // Eight bytes at a time, no call for a few: `at` has room for whole
    // words (a number is at most 20 bytes), and what lies past the number
    // is written over or never used.
    const std::size_t length = static_cast<std::size_t>(end - p);
    for (std::size_t i = 0; i < length; i += 8)
        std::memcpy(at + i, p + i, 8);
    return at + length;
}

} // namespace

void appendPostScriptNumber(std::string& out, double value)
{
    char buffer[kNumberRoom];
    if (const char* end = putNumber(buffer, value)) {
        out.append(buffer, static_cast<std::size_t>(end - buffer));
        return;
    }
    // Beyond the range of fixed decimals; an integer this long is read as a real.
    out += formatString("%.0f", value);
}

std::string postScriptNumber(double value)
{
    std::string s;
    appendPostScriptNumber(s, value);
    return s;
}

namespace {

// Bytes a string literal holds as they are.
constexpr std::array<bool, 256> kPlainBytes = [] {
    std::array<bool, 256> plain{};
    for (int ch = 32; ch < 127; ++ch)
        plain[std::size_t(ch)] = ch != '(' && ch != ')' && ch != '\\';
    return plain;
}();

// appendPostScriptString; answers where in out its last line break is, or
// npos when it made none.
std::size_t appendStringLiteral(std::string& out, std::string_view bytes)
{
    // Gathered in a buffer of our own: every printed glyph passes through here.
    char chunk[4096];
    std::size_t used = 0;
    std::size_t lastBreak = std::string::npos;
    chunk[used++] = '(';
    std::size_t column = 1;
    auto plain = [](unsigned char ch) { return kPlainBytes[ch]; };
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The longest step: a run up to the wrap column and a line break of
        // 2, or an escape of 4 and a line break, with room left for the
        // closing parenthesis.
        if (used + kWrapColumn + 3 > sizeof chunk) {
            out.append(chunk, used);
            used = 0;
        }
        const auto ch = static_cast<unsigned char>(bytes[i]);
        if (plain(ch)) {
            // Bytes written as they are go in runs, up to the wrap column.
            const std::size_t limit = std::min(bytes.size(), i + (kWrapColumn - column));
            std::size_t end = i + 1;
            while (end < limit && plain(static_cast<unsigned char>(bytes[end])))
                ++end;
            std::memcpy(chunk + used, bytes.data() + i, end - i);
            used += end - i;
            column += end - i;
            i = end - 1;
        } else if (ch == '(' || ch == ')' || ch == '\\') {
            chunk[used++] = '\\';
            chunk[used++] = static_cast<char>(ch);
            column += 2;
        } else if (ch < 32 || ch >= 127) {
            chunk[used++] = '\\';
            chunk[used++] = static_cast<char>('0' + (ch >> 6));
            chunk[used++] = static_cast<char>('0' + ((ch >> 3) & 7));
            chunk[used++] = static_cast<char>('0' + (ch & 7));
            column += 4;
        }
        if (column >= kWrapColumn) {
            chunk[used++] = '\\';
            lastBreak = out.size() + used;
            chunk[used++] = '\n';
            column = 0;
        }
    }
    chunk[used++] = ')';
    out.append(chunk, used);
    return lastBreak;
}

} // namespace

void appendPostScriptString(std::string& out, std::string_view bytes)
{
    appendStringLiteral(out, bytes);
}

// ---- The writer.

PostScriptContext::PostScriptContext(Kind kind) : kind_(kind) {}

PostScriptContext::~PostScriptContext() = default;

void PostScriptContext::beginDocument(const PostScriptDocumentInfo& info)
{
    if (phase_ != Phase::Idle) {
        refuse("beginDocument", "a document is already begun");
        return;
    }
    info_ = info;
    phase_ = Phase::Prologue;
    out_ = &prologue_;
    lineStart_ = prologue_.size();
    resetGraphicsState();
}

void PostScriptContext::endPrologue()
{
    if (phase_ == Phase::Idle)
        beginDocument({});
    if (phase_ != Phase::Prologue)
        return;
    phase_ = Phase::Setup;
    out_ = &setup_;
    lineStart_ = setup_.size();
}

void PostScriptContext::beginPage(const std::string& label, int number, const Rect& boundingBox)
{
    if (phase_ == Phase::Done) {
        refuse("beginPage", "the document is finished");
        return;
    }
    if (phase_ == Phase::Idle)
        beginDocument({});
    if (phase_ == Phase::Prologue)
        endPrologue();
    if (phase_ == Phase::PageSetup || phase_ == Phase::Page)
        endPage();
    if (kind_ == Kind::EPS && pages_ >= 1) {
        refuse("beginPage", "an EPS file has one page");
        return;
    }
    ++pages_;
    pagesBox_ = unionBoxes(pagesBox_, boundingBox);
    phase_ = Phase::PageSetup;
    out_ = &pagesText_;
    std::string& o = pagesText_;
    if (kind_ == Kind::Document) {
        o += "%%Page: ";
        std::string shown = label.empty() ? std::to_string(number) : label;
        if (isPlainToken(shown) && shown.size() <= 100) {
            o += shown;
        } else {
            std::string quoted;
            appendPostScriptString(quoted, shown.substr(0, 100));
            std::replace(quoted.begin(), quoted.end(), '\n', ' ');
            o += quoted;
        }
        o += ' ';
        o += std::to_string(pages_);
        o += '\n';
        if (hasBox(boundingBox)) {
            o += "%%PageBoundingBox: ";
            appendBox(o, boundingBox, true);
            o += '\n';
        }
        o += "%%BeginPageSetup\n";
    }
    o += "/Sc_pg save def\n";
    lineStart_ = o.size();
    pageSetupHasText_ = false;
    resetGraphicsState();
    written_ = Written{};
    writtenStack_.clear();
}

void PostScriptContext::endPageSetup()
{
    if (phase_ != Phase::PageSetup)
        return;
    std::string& o = pagesText_;
    o += "/Sc_dm matrix currentmatrix def\n";
    if (kind_ == Kind::Document)
        o += "%%EndPageSetup\n";
    lineStart_ = o.size();
    phase_ = Phase::Page;
    written_ = Written{};
    // A document's page starts from the interpreter's initial graphics
    // state; an EPS file cannot know what its includer set.
    if (kind_ == Kind::Document && !pageSetupHasText_) {
        written_.colorKnown = true;
        written_.lineWidth = 1;
        written_.lineCap = 0;
        written_.lineJoin = 0;
        written_.miterLimit = 10;
        written_.dashKnown = true;
    }
}

void PostScriptContext::endPage()
{
    if (phase_ == Phase::PageSetup)
        endPageSetup();
    if (phase_ != Phase::Page)
        return;
    std::string& o = pagesText_;
    startLineIfNeeded();
    o += "Sc_pg restore\n";
    if (kind_ == Kind::Document)
        o += "showpage\n%%PageTrailer\n";
    lineStart_ = o.size();
    // Room for the other pages at the first page's size and a quarter more:
    // each copy of a growing buffer writes fresh memory, which the system
    // hands out page by page, while room never written costs nothing. Pages
    // that go on to a file need room for what is held until they go.
    if (pages_ == 1 && info_.pages > 1 && kind_ == Kind::Document) {
        const std::size_t page = o.size() / 4 * 5;
        std::size_t room = o.size() + page * std::size_t(info_.pages - 1);
        if (spilling_)
            room = std::min(room, spillAt_ + 2 * page);
        o.reserve(room);
    }
    if (spilling_ && o.size() >= spillAt_)
        spillPages();
    phase_ = Phase::BetweenPages;
    resetGraphicsState();
    writtenStack_.clear();
    written_ = Written{};
}

void PostScriptContext::endDocument()
{
    if (phase_ == Phase::Done)
        return;
    if (phase_ == Phase::Idle)
        beginDocument({});
    if (phase_ == Phase::Prologue)
        endPrologue();
    if (phase_ == Phase::PageSetup || phase_ == Phase::Page)
        endPage();

    // The header, prologue and set-up, known only now, are kept apart from
    // the pages: whoever writes the file writes them first, and the pages
    // are never moved to make room in front of them.
    std::string& o = header_;
    o.clear();
    o.reserve(prologue_.size() + setup_.size() + 8192);
    o += kind_ == Kind::EPS ? "%!PS-Adobe-3.0 EPSF-3.0\n" : "%!PS-Adobe-3.0\n";
    Rect box = hasBox(info_.boundingBox) ? info_.boundingBox : pagesBox_;
    if (hasBox(box) || kind_ == Kind::EPS) {
        o += "%%BoundingBox: ";
        appendBox(o, box, true);
        o += "\n%%HiResBoundingBox: ";
        appendBox(o, box, false);
        o += '\n';
    }
    auto comment = [&](const char* key, const std::string& value) {
        if (value.empty())
            return;
        o += key;
        appendSanitized(o, value);
        o += '\n';
    };
    comment("%%Creator: ", info_.creator);
    comment("%%Title: ", info_.title);
    comment("%%CreationDate: ", info_.creationDate);
    comment("%%For: ", info_.forWhom);
    o += "%%LanguageLevel: 2\n";
    if (kind_ == Kind::Document) {
        o += "%%Pages: " + std::to_string(pages_) + "\n";
        o += "%%PageOrder: Ascend\n";
    }
    bool first = true;
    for (const UsedFont& f : fonts_) {
        o += first ? "%%DocumentNeededResources: font " : "%%+ font ";
        o += f.name;
        o += '\n';
        first = false;
    }
    o += "%%DocumentSuppliedResources: procset ";
    o += kProcSetName;
    o += "\n%%EndComments\n";

    o += "%%BeginProlog\n%%BeginResource: procset ";
    o += kProcSetName;
    o += '\n';
    o += kProcSet;
    o += "%%EndResource\n";
    o += prologue_;
    if (!prologue_.empty() && prologue_.back() != '\n')
        o += '\n';
    o += "%%EndProlog\n";

    o += "%%BeginSetup\nSc_dict begin\n";
    bool reencoding = false;
    for (const UsedFont& f : fonts_) {
        o += "%%IncludeResource: font " + f.name + "\n";
        reencoding = reencoding || f.reencoded;
    }
    if (reencoding) {
        // The documents' character set as an encoding vector.
        o += "/Sc_enc [";
        for (int code = 0; code < 256; ++code) {
            o += (code % 8 == 0) ? '\n' : ' ';
            std::string_view name = glyphName(Encoding::NeXTSTEP, static_cast<unsigned char>(code));
            o += '/';
            if (name.empty() || !isValidName(name))
                o += ".notdef";
            else
                o += name;
        }
        o += "\n] def\n";
        for (const UsedFont& f : fonts_)
            if (f.reencoded)
                o += "/" + f.usedName + " /" + f.name + " Sc_enc Sc_re\n";
    }
    o += setup_;
    if (!setup_.empty() && setup_.back() != '\n')
        o += '\n';
    o += "%%EndSetup\n";
    pagesText_ += "%%Trailer\nend\n%%EOF\n";

    phase_ = Phase::Done;
    out_ = nullptr;
}

void PostScriptContext::spillPagesTo(int fd, std::size_t atLeast)
{
    if (kind_ != Kind::Document || phase_ == Phase::Done || fd < 0 || spillFd_ >= 0)
        return;
    spillFd_ = fd;
    spillAt_ = std::max<std::size_t>(atLeast, 1);
    spilling_ = true;
}

void PostScriptContext::spillPages()
{
    if (FileManager::writeAllToDescriptor(spillFd_, pagesText_)) {
        spilled_ += pagesText_.size();
        pagesText_.clear();
        lineStart_ = 0;
        return;
    }
    // A full disk: the pages stay here, and what reached the file past the
    // spilled pages is given back.
    spilling_ = false;
    if (::ftruncate(spillFd_, off_t(spilled_)) != 0) {
        // Only room lost: nothing past the spilled pages is ever read.
    }
}

void PostScriptContext::appendSpilled(std::string& into) const
{
    const std::size_t start = into.size();
    const auto append = [&into](std::string_view chunk) { return into += chunk, true; };
    if (!FileManager::readStretch({spillFd_, spilled_}, 0, append)) {
        into.resize(start);
        Exception::raise("PostScriptSpill", "the printed pages could not be read back from their file");
    }
}

const std::string& PostScriptContext::output() const
{
    if (phase_ == Phase::Done && !header_.empty()) {
        output_.reserve(header_.size() + spilled_ + pagesText_.size());
        output_ = header_;
        appendSpilled(output_);
        output_ += pagesText_;
        header_ = std::string();
        pagesText_ = std::string();
        // Joined: the pieces handed over from now on hold the spilled pages.
        spilled_ = 0;
    }
    return output_;
}

std::string PostScriptContext::takeOutput()
{
    output();
    return std::move(output_);
}

std::array<std::string, 2> PostScriptContext::takeOutputPieces()
{
    if (phase_ != Phase::Done)
        return {};
    if (!header_.empty() || !pagesText_.empty())
        return {std::move(header_), std::move(pagesText_)};
    return {std::string(), std::move(output_)};
}

bool PostScriptContext::writeToFile(const std::string& path) const
{
    if (phase_ != Phase::Done)
        return false;
    if (spilled_ > 0 && !header_.empty())
        return FileManager::writeFileAtomically(path, header_, {spillFd_, spilled_}, pagesText_,
                                                FileManager::Durability::Synced);
    const std::string_view pieces[] = {header_, pagesText_, output_};
    return FileManager::writeFileAtomically(path, pieces, FileManager::Durability::Synced);
}

// ---- Output helpers.

bool PostScriptContext::body(std::string_view opName)
{
    if (phase_ == Phase::PageSetup)
        endPageSetup();
    if (phase_ == Phase::Page)
        return true;
    refuse(opName, "drawing outside a page");
    return false;
}

void PostScriptContext::startLineIfNeeded()
{
    if (out_ && out_->size() > lineStart_) {
        out_->push_back('\n');
        lineStart_ = out_->size();
    }
}

void PostScriptContext::breakLineIfLong()
{
    if (out_->size() - lineStart_ > kWrapColumn) {
        out_->push_back('\n');
        lineStart_ = out_->size();
    } else {
        out_->push_back(' ');
    }
}

void PostScriptContext::number(double v)
{
    appendPostScriptNumber(*out_, v);
    breakLineIfLong();
}

void PostScriptContext::numbers(std::span<const float> values, std::size_t stride)
{
    // number() for each, gathered in a buffer of our own and remembered by
    // value: the advances of every glyph printed pass through here.
    std::string& out = *out_;
    char chunk[4096];
    char* end = chunk;
    // Where in the chunk the line passes the wrap column: a number ending
    // beyond it ends the line, as breakLineIfLong ends it.
    auto wrapOffset = [&] {
        return std::ptrdiff_t(kWrapColumn) + std::ptrdiff_t(lineStart_) - std::ptrdiff_t(out.size());
    };
    std::ptrdiff_t wrapAt = wrapOffset();
    const std::size_t count = stride == 0 ? 0 : (values.size() + stride - 1) / stride;
    for (std::size_t k = 0; k < count;) {
        // As many numbers as the chunk has room for, without a check each.
        const std::size_t fit = std::size_t(chunk + sizeof chunk - end) / (kNumberRoom + 1);
        if (fit == 0) {
            out.append(chunk, std::size_t(end - chunk));
            wrapAt -= end - chunk;
            end = chunk;
            continue;
        }
        const std::size_t stop = std::min(count, k + fit);
        for (; k < stop; ++k) {
            const float v = values[k * stride];
            std::uint32_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            WrittenNumber& memo = numberMemo_[(bits * 2654435761u) >> (32 - NumberMemoBits)];
            if (memo.length != 0 && memo.bits == bits) {
                std::memcpy(end, memo.text, sizeof memo.text);
                end += memo.length;
            } else if (char* written = putNumber(end, v)) {
                if (std::size_t length = std::size_t(written - end); length <= sizeof memo.text) {
                    memo.bits = bits;
                    memo.length = std::uint8_t(length);
                    std::memcpy(memo.text, end, length);
                }
                end = written;
            } else {
                out.append(chunk, std::size_t(end - chunk));
                end = chunk;
                number(v);
                wrapAt = wrapOffset();
                ++k;
                break;
            }
            if (end - chunk > wrapAt) {
                *end++ = '\n';
                lineStart_ = out.size() + std::size_t(end - chunk);
                wrapAt = wrapOffset();
            } else {
                *end++ = ' ';
            }
        }
    }
    out.append(chunk, std::size_t(end - chunk));
}

void PostScriptContext::numbers(std::initializer_list<double> values)
{
    for (double v : values)
        number(v);
}

void PostScriptContext::closeArray()
{
    if (out_->back() == ' ')
        out_->back() = ']';
    else
        out_->push_back(']');
    out_->push_back(' ');
}

void PostScriptContext::op(std::string_view name)
{
    out_->append(name);
    out_->push_back('\n');
    lineStart_ = out_->size();
}

void PostScriptContext::rectOperands(std::span<const Rect> rects)
{
    if (rects.size() == 1) {
        const Rect& r = rects[0];
        numbers({minX(r), minY(r), width(r), height(r)});
        return;
    }
    out_->push_back('[');
    for (const Rect& r : rects)
        numbers({minX(r), minY(r), width(r), height(r)});
    closeArray();
}

void PostScriptContext::color(const ColorValue& value, std::string_view opName, std::initializer_list<double> components)
{
    if (written_.colorKnown && written_.color == value)
        return;
    numbers(components);
    op(opName);
    written_.colorKnown = true;
    written_.color = value;
}

const std::string& PostScriptContext::usedFontName(const FontState& f)
{
    for (const UsedFont& used : fonts_)
        if (used.name == f.name)
            return used.usedName;
    bool reencode = f.font->encodingScheme() == FontEncodingScheme::Document;
    fonts_.push_back({f.name, reencode ? "Sc-" + f.name : f.name, reencode});
    return fonts_.back().usedName;
}

void PostScriptContext::font(const FontState& f)
{
    if (!isValidName(f.name)) {
        refuse("selectfont", "font name unusable in PostScript");
        written_.font.clear();
        return;
    }
    // A font known only by name is one the output defines itself.
    const std::string& name = f.font ? usedFontName(f) : f.name;
    const Matrix& m = f.matrix;
    // The matrix as Matrix::description writes it, made on the stack: a
    // page's every paragraph asks again for the font just written.
    const float values[6] = {m.a, m.b, m.c, m.d, m.tx, m.ty};
    char text[1 + 6 * (kNumberRoom + 1)];
    char* end = text;
    *end++ = '[';
    for (float v : values) {
        end = end ? putNumber(end, v) : nullptr;
        if (end)
            *end++ = ' ';
    }
    std::string key;
    std::string_view matrix;
    if (end) {
        end[-1] = ']';
        matrix = std::string_view(text, std::size_t(end - text));
        const std::string_view written = written_.font;
        if (written.size() == name.size() + 1 + matrix.size() && written.starts_with(name) &&
            written[name.size()] == ' ' && written.ends_with(matrix))
            return;
        key.reserve(name.size() + 1 + matrix.size());
        key = name;
        key += ' ';
        key += matrix;
    } else {
        key = name + ' ' + m.description();
        if (written_.font == key)
            return;
    }
    out_->push_back('/');
    out_->append(name);
    out_->push_back(' ');
    if (m.a == m.d && m.b == 0 && m.c == 0 && m.tx == 0 && m.ty == 0) {
        number(m.a);
    } else if (!matrix.empty() && out_->size() - lineStart_ + matrix.size() <= kWrapColumn) {
        // The array as numbers() and closeArray() write it on a line with
        // room for it whole.
        out_->append(matrix);
        out_->push_back(' ');
    } else {
        out_->push_back('[');
        numbers({m.a, m.b, m.c, m.d, m.tx, m.ty});
        closeArray();
    }
    op("sf");
    written_.font = std::move(key);
}

void PostScriptContext::pathOps(const UserPath& path)
{
    static const unsigned char wants[12] = {4, 2, 2, 2, 2, 6, 6, 5, 5, 5, 0, 0};
    static const char* const names[12] = {nullptr, "m", "rm", "l", "rl", "c", "rc", "arc", "arcn", "arct", "cp", nullptr};
    std::size_t next = 0;
    int repeat = 1;
    // The base class has checked the path: every operator has its numbers.
    for (unsigned char code : path.ops) {
        if (code > 32) {
            repeat = code - 32;
            continue;
        }
        for (int r = 0; r < repeat && code < 12; ++r) {
            std::size_t n = wants[code];
            if (names[code]) {
                for (std::size_t j = 0; j < n; ++j)
                    number(path.coords[next + j]);
                out_->append(names[code]);
                breakLineIfLong();
            }
            next += n;
        }
        repeat = 1;
    }
}

// ---- Graphics state.

void PostScriptContext::emitGsave()
{
    if (!body("gsave"))
        return;
    op("gs");
    writtenStack_.push_back(written_);
}

void PostScriptContext::emitGrestore()
{
    // Only what this page saved may be restored: an extra grestore would
    // fall back to the page's saved state.
    if (phase_ != Phase::Page || writtenStack_.empty())
        return;
    op("gr");
    written_ = std::move(writtenStack_.back());
    writtenStack_.pop_back();
}

// ---- Paths.

void PostScriptContext::emitNewpath()
{
    if (body("newpath"))
        op("np");
}

void PostScriptContext::emitMoveto(float x, float y)
{
    if (!body("moveto"))
        return;
    numbers({x, y});
    op("m");
}

void PostScriptContext::emitRmoveto(float dx, float dy)
{
    if (!body("rmoveto"))
        return;
    numbers({dx, dy});
    op("rm");
}

void PostScriptContext::emitLineto(float x, float y)
{
    if (!body("lineto"))
        return;
    numbers({x, y});
    op("l");
}

void PostScriptContext::emitRlineto(float dx, float dy)
{
    if (!body("rlineto"))
        return;
    numbers({dx, dy});
    op("rl");
}

void PostScriptContext::emitCurveto(const float (&p)[6])
{
    if (!body("curveto"))
        return;
    numbers({p[0], p[1], p[2], p[3], p[4], p[5]});
    op("c");
}

void PostScriptContext::emitRcurveto(const float (&p)[6])
{
    if (!body("rcurveto"))
        return;
    numbers({p[0], p[1], p[2], p[3], p[4], p[5]});
    op("rc");
}

void PostScriptContext::emitArc(float x, float y, float r, float angle1, float angle2, bool clockwise)
{
    if (!body(clockwise ? "arcn" : "arc"))
        return;
    numbers({x, y, r, angle1, angle2});
    op(clockwise ? "arcn" : "arc");
}

void PostScriptContext::emitClosepath()
{
    if (body("closepath"))
        op("cp");
}

// ---- Painting.

void PostScriptContext::emitFill(FillRule rule)
{
    if (body("fill"))
        op(rule == FillRule::NonZero ? "f" : "ef");
}

void PostScriptContext::emitStroke()
{
    if (body("stroke"))
        op("s");
}

void PostScriptContext::emitClip(FillRule rule)
{
    if (body("clip"))
        op(rule == FillRule::NonZero ? "clip" : "eoclip");
}

void PostScriptContext::emitInitclip()
{
    if (!body("initclip"))
        return;
    if (kind_ == Kind::EPS) {
        // An EPS file may not widen the clip its includer set.
        refuse("initclip", "not allowed in EPS output; the clip is kept");
        return;
    }
    op("initclip");
}

void PostScriptContext::emitRectfill(std::span<const Rect> rects)
{
    if (!body("rectfill"))
        return;
    rectOperands(rects);
    op("rf");
}

void PostScriptContext::emitRectstroke(std::span<const Rect> rects)
{
    if (!body("rectstroke"))
        return;
    rectOperands(rects);
    op("rs");
}

void PostScriptContext::emitRectclip(std::span<const Rect> rects)
{
    if (!body("rectclip"))
        return;
    rectOperands(rects);
    op("rectclip");
}

void PostScriptContext::emitRectfillWithGrays(std::span<const Rect> rects, std::span<const float> grays)
{
    if (!body("rectfill"))
        return;
    op("gs");
    for (std::size_t i = 0; i < rects.size(); ++i) {
        number(grays[i]);
        out_->append("g ");
        numbers({minX(rects[i]), minY(rects[i]), width(rects[i]), height(rects[i])});
        op("rf");
    }
    op("gr");
}

// ---- Colour and lines.

void PostScriptContext::emitSetgray(float gray)
{
    if (body("setgray"))
        color(ColorValue{Color::Space::Gray, {gray, 0, 0, 0}}, "g", {gray});
}

void PostScriptContext::emitSetrgbcolor(float r, float g, float b)
{
    if (body("setrgbcolor"))
        color(ColorValue{Color::Space::RGB, {r, g, b, 0}}, "rgb", {r, g, b});
}

void PostScriptContext::emitSetcmykcolor(float c, float m, float y, float k)
{
    if (body("setcmykcolor"))
        color(ColorValue{Color::Space::CMYK, {c, m, y, k}}, "k", {c, m, y, k});
}

void PostScriptContext::emitSethsbcolor(float h, float s, float b)
{
    if (!body("sethsbcolor"))
        return;
    numbers({h, s, b});
    op("sethsbcolor");
    written_.colorKnown = false;
}

void PostScriptContext::emitSetlinewidth(float w)
{
    if (!body("setlinewidth") || written_.lineWidth == w)
        return;
    number(w);
    op("lw");
    written_.lineWidth = w;
}

void PostScriptContext::emitSetlinecap(int cap)
{
    if (!body("setlinecap") || written_.lineCap == cap)
        return;
    number(cap);
    op("lc");
    written_.lineCap = cap;
}

void PostScriptContext::emitSetlinejoin(int join)
{
    if (!body("setlinejoin") || written_.lineJoin == join)
        return;
    number(join);
    op("lj");
    written_.lineJoin = join;
}

void PostScriptContext::emitSetmiterlimit(float limit)
{
    if (!body("setmiterlimit") || written_.miterLimit == limit)
        return;
    number(limit);
    op("ml");
    written_.miterLimit = limit;
}

void PostScriptContext::emitSetdash(std::span<const float> pattern, float offset)
{
    if (!body("setdash"))
        return;
    if (written_.dashKnown && written_.dashOffset == offset &&
        std::equal(pattern.begin(), pattern.end(), written_.dash.begin(), written_.dash.end()))
        return;
    out_->push_back('[');
    for (float v : pattern)
        number(v);
    closeArray();
    number(offset);
    op("d");
    written_.dashKnown = true;
    written_.dash.assign(pattern.begin(), pattern.end());
    written_.dashOffset = offset;
}

// ---- Coordinate system.

void PostScriptContext::emitTranslate(float tx, float ty)
{
    if (!body("translate") || (tx == 0 && ty == 0))
        return;
    numbers({tx, ty});
    op("t");
}

void PostScriptContext::emitScale(float sx, float sy)
{
    if (!body("scale") || (sx == 1 && sy == 1))
        return;
    numbers({sx, sy});
    op("sc");
}

void PostScriptContext::emitRotate(float degrees)
{
    if (!body("rotate") || degrees == 0)
        return;
    number(degrees);
    op("ro");
}

void PostScriptContext::emitConcat(const Matrix& m)
{
    if (!body("concat") || m.isIdentity())
        return;
    out_->push_back('[');
    numbers({m.a, m.b, m.c, m.d, m.tx, m.ty});
    closeArray();
    op("cm");
}

void PostScriptContext::emitSetmatrix(const Matrix& m)
{
    if (!body("setmatrix"))
        return;
    out_->push_back('[');
    numbers({m.a, m.b, m.c, m.d, m.tx, m.ty});
    closeArray();
    op("sm");
}

void PostScriptContext::emitInitmatrix()
{
    if (body("initmatrix"))
        op("im");
}

// ---- Fonts and text.

void PostScriptContext::emitSelectfont(const FontState& f)
{
    if (body("selectfont"))
        font(f);
}

void PostScriptContext::emitSetfont(const FontState& f)
{
    if (body("setfont"))
        font(f);
}

void PostScriptContext::emitMakefont(const Matrix&, const FontState& f)
{
    if (body("makefont"))
        font(f);
}

namespace {

// A string long enough to be broken over lines moves where the output's
// last line begins.
void appendShownString(std::string& out, std::size_t& lineStart, std::string_view bytes)
{
    const std::size_t from = out.size();
    std::size_t newline = appendStringLiteral(out, bytes);
    if (bytes.size() * 4 >= kWrapColumn) {
        // Only a line break from lineStart on moves it: one the string made
        // is the last, else one between lineStart and the string.
        if (newline == std::string::npos && from > lineStart) {
            const void* at = memrchr(out.data() + lineStart, '\n', from - lineStart);
            if (at)
                newline = std::size_t(static_cast<const char*>(at) - out.data());
        }
        if (newline != std::string::npos && newline + 1 > lineStart)
            lineStart = newline + 1;
    }
}

} // namespace

void PostScriptContext::emitShow(std::string_view bytes)
{
    if (!body("show"))
        return;
    appendShownString(*out_, lineStart_, bytes);
    out_->push_back(' ');
    op("sh");
}

void PostScriptContext::emitXyshow(std::string_view bytes, std::span<const float> offsets)
{
    if (!body("xyshow"))
        return;
    auto string = [this](std::string_view shown) {
        appendShownString(*out_, lineStart_, shown);
        out_->append(" [");
    };
    const std::size_t n = bytes.size();
    // The glyphs that move the point down (line ends), and where the first
    // of them are: the lines are then cut there without a second look.
    std::size_t moves = 0;
    std::array<std::size_t, 64> movesAt;
    for (std::size_t i = 0; i < n; ++i)
        if (offsets[2 * i + 1] != 0) {
            if (moves < movesAt.size())
                movesAt[moves] = i;
            ++moves;
        }
    if (moves * 8 > n) {
        string(bytes);
        numbers(offsets);
        closeArray();
        op("xsh");
        return;
    }
    // Text set in lines moves down only from the end of one line to the
    // start of the next: each line is shown with its advances alone, and
    // the move down follows it.
    const bool known = moves <= movesAt.size();
    std::size_t line = 0;
    for (std::size_t start = 0; start < n;) {
        // The line's last glyph: the one that moves down, or the batch's last.
        std::size_t i = start;
        if (known) {
            i = line < moves ? movesAt[line++] : n - 1;
        } else {
            while (i + 1 < n && offsets[2 * i + 1] == 0)
                ++i;
        }
        const float down = offsets[2 * i + 1];
        string(bytes.substr(start, i + 1 - start));
        numbers(offsets.subspan(2 * start, 2 * (i + 1 - start)), 2);
        closeArray();
        op("xs");
        if (down != 0) {
            numbers({0.0, double(down)});
            op("rm");
        }
        start = i + 1;
    }
}

void PostScriptContext::emitUserPath(const UserPath& path, std::span<const float, 4>, UserPathAction action, const DevicePath&)
{
    if (!body("doUserPath"))
        return;
    if (action == UserPathAction::uappend) {
        pathOps(path);
        startLineIfNeeded();
        return;
    }
    // ufill and friends paint the path without touching the current one.
    out_->append("gs np ");
    pathOps(path);
    switch (action) {
    case UserPathAction::ufill:
        out_->append("f ");
        break;
    case UserPathAction::ueofill:
        out_->append("ef ");
        break;
    default:
        out_->append("s ");
        break;
    }
    op("gr");
}

void PostScriptContext::emitMovetoRound(float x, float y)
{
    if (!body("movetoRound"))
        return;
    numbers({x, y});
    op("mr");
}

void PostScriptContext::emitPostScript(std::string_view text)
{
    switch (phase_) {
    case Phase::Idle:
    case Phase::Done:
    case Phase::BetweenPages:
        refuse("sendPostScript", "no prologue, set-up or page to send it to");
        return;
    case Phase::PageSetup:
        pageSetupHasText_ = true;
        break;
    case Phase::Page:
        // The text may have changed anything; nothing written is known now.
        written_ = Written{};
        break;
    default:
        break;
    }
    startLineIfNeeded();
    out_->append(text);
    // A newline ends a trailing comment or token, so the next operator
    // cannot run into the text.
    if (out_->back() != '\n')
        out_->push_back('\n');
    lineStart_ = out_->size();
}

void PostScriptContext::emitCompositerect(const Rect& r, CompositeOp compositeOp)
{
    if (!body("compositerect"))
        return;
    switch (compositeOp) {
    case CompositeOp::Clear:
        // On paper, cleared is white.
        op("gs");
        out_->append("1 g ");
        numbers({minX(r), minY(r), width(r), height(r)});
        op("rf");
        op("gr");
        break;
    case CompositeOp::Copy:
    case CompositeOp::SourceOver:
        numbers({minX(r), minY(r), width(r), height(r)});
        op("rf");
        break;
    default:
        // The other operations combine with what is already on the screen;
        // paper has no such thing.
        break;
    }
}

// ---- Pictures.

namespace {

// ASCII85 (PostScript Level 2), in lines of at most 76 characters. A line
// never starts with "%", so that nothing reads the data as a DSC comment.
class ASCII85Writer {
public:
    explicit ASCII85Writer(std::string& out) : out_(out) {}

    void put(unsigned char byte)
    {
        tuple_ = (tuple_ << 8) | byte;
        if (++count_ == 4) {
            emit(4);
            tuple_ = 0;
            count_ = 0;
        }
    }
    void finish()
    {
        if (count_ > 0) {
            tuple_ <<= 8 * (4 - count_);
            emit(count_);
        }
        text("~>");
        out_ += '\n';
    }

private:
    void emit(int bytes)
    {
        if (bytes == 4 && tuple_ == 0) {
            text("z");
            return;
        }
        char digits[5];
        std::uint32_t v = tuple_;
        for (int i = 4; i >= 0; --i) {
            digits[i] = static_cast<char>('!' + v % 85);
            v /= 85;
        }
        text(std::string_view(digits, static_cast<std::size_t>(bytes + 1)));
    }
    void text(std::string_view t)
    {
        for (char ch : t) {
            if (column_ >= 76) {
                out_ += '\n';
                column_ = 0;
            }
            if (column_ == 0 && ch == '%') {
                out_ += ' ';
                ++column_;
            }
            out_ += ch;
            ++column_;
        }
    }

    std::string& out_;
    std::uint32_t tuple_ = 0;
    int count_ = 0;
    int column_ = 0;
};

// The pixel's colour samples as the page gets them: alpha composited over
// white paper (PostScript Level 2 has no transparency).
void putPixel(ASCII85Writer& w, const ImagePixels& px, const unsigned char* in)
{
    auto over = [](int c, int a) { return static_cast<unsigned char>((c * a + 127) / 255 + 255 - a); };
    switch (px.model) {
    case ImagePixels::Model::Gray:
        w.put(px.hasAlpha ? over(in[0], in[1]) : in[0]);
        return;
    case ImagePixels::Model::RGB:
        for (int i = 0; i < 3; ++i)
            w.put(px.hasAlpha ? over(in[i], in[3]) : in[i]);
        return;
    case ImagePixels::Model::CMYK:
        // White paper is no ink.
        for (int i = 0; i < 4; ++i)
            w.put(px.hasAlpha ? static_cast<unsigned char>((in[i] * in[4] + 127) / 255) : in[i]);
        return;
    case ImagePixels::Model::ARGB32: {
        std::uint32_t v;
        std::memcpy(&v, in, 4);
        const int a = static_cast<int>(v >> 24);
        // Premultiplied: the colour over white adds what alpha leaves.
        w.put(static_cast<unsigned char>(std::min(255, static_cast<int>((v >> 16) & 0xFF) + 255 - a)));
        w.put(static_cast<unsigned char>(std::min(255, static_cast<int>((v >> 8) & 0xFF) + 255 - a)));
        w.put(static_cast<unsigned char>(std::min(255, static_cast<int>(v & 0xFF) + 255 - a)));
        return;
    }
    }
}

} // namespace

void PostScriptContext::emitDrawImage(const ImagePixels& px, const Rect& rect)
{
    if (!body("drawImage"))
        return;
    const char* space = "/DeviceRGB";
    const char* decode = "[0 1 0 1 0 1]";
    if (px.model == ImagePixels::Model::Gray) {
        space = "/DeviceGray";
        decode = "[0 1]";
    } else if (px.model == ImagePixels::Model::CMYK) {
        space = "/DeviceCMYK";
        decode = "[0 1 0 1 0 1 0 1]";
    }
    startLineIfNeeded();
    std::string& o = *out_;
    o += "gs\n";
    appendPostScriptNumber(o, minX(rect));
    o += ' ';
    appendPostScriptNumber(o, minY(rect));
    o += " t ";
    appendPostScriptNumber(o, width(rect));
    o += ' ';
    appendPostScriptNumber(o, height(rect));
    o += " sc\n";
    o += space;
    o += " setcolorspace\n<</ImageType 1/Width " + std::to_string(px.width) + "/Height " + std::to_string(px.height) +
         "/BitsPerComponent 8/Decode " + decode + "/ImageMatrix[" + std::to_string(px.width) + " 0 0 -" +
         std::to_string(px.height) + " 0 " + std::to_string(px.height) +
         "]/DataSource currentfile/ASCII85Decode filter>>image\n";
    ASCII85Writer writer(o);
    const int spp = px.samplesPerPixel();
    for (int y = 0; y < px.height; ++y) {
        const unsigned char* in = px.data + static_cast<std::size_t>(y) * px.bytesPerRow;
        for (int x = 0; x < px.width; ++x, in += spp)
            putPixel(writer, px, in);
    }
    writer.finish();
    o += "gr\n";
    lineStart_ = o.size();
}

void PostScriptContext::emitIncludeEPS(std::string_view postscript, const Rect& box, std::string_view name)
{
    if (!body("includeEPS"))
        return;
    startLineIfNeeded();
    std::string& o = *out_;
    // The included file's own stack and dictionaries are undone after it,
    // and its showpage does nothing (EPSF 3.0, "Guidelines for importing").
    o += "/Sc_eps_s save def\n/Sc_eps_d countdictstack def\n/Sc_eps_o count 1 sub def\n"
         "userdict begin\n/showpage {} def\n"
         "0 setgray 0 setlinecap 1 setlinewidth 0 setlinejoin 10 setmiterlimit [] 0 setdash newpath\n"
         "/languagelevel where {pop languagelevel 1 ne {false setstrokeadjust false setoverprint} if} if\n";
    (void)box;
    o += "%%BeginDocument: ";
    std::string shown(name.empty() ? std::string_view("Image.eps") : name);
    appendSanitized(o, shown);
    o += '\n';
    o.append(postscript);
    if (o.back() != '\n' && o.back() != '\r')
        o += '\n';
    o += "%%EndDocument\n"
         "count Sc_eps_o sub {pop} repeat\ncountdictstack Sc_eps_d sub {end} repeat\nSc_eps_s restore\n";
    lineStart_ = o.size();
}

} // namespace kit
