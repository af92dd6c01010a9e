#include "bundles/convala/markup/ZynICFMarkupDispatcher.h"

#include "bundles/convala/markup/ICFCodePages.h"
#include "bundles/convala/markup/ICFMarkupElement.h"
#include "bundles/convala/markup/ZynActor.h"
#include "bundles/convala/markup/ZynDispatchTable.h"
#include "bundles/convala/markup/ZynStream.h"

#include "core/Coder.h"
#include "core/Exception.h"

#include <algorithm>
#include <optional>
#include <vector>

ICFByteSource::~ICFByteSource() = default;

bool ICFDataSource::fetch(std::string& into)
{
    if (delivered_ || data_.empty()) {
        delivered_ = true;
        return false;
    }
    delivered_ = true;
    handOver(data_, into);
    return true;
}

void ICFByteSource::handOver(std::string& bytes, std::string& into)
{
    // The first bytes are taken as they are: a copy would hold a large
    // file twice.
    if (into.empty())
        into.swap(bytes);
    else
        into.append(bytes);
    bytes = std::string();
}

bool ICFByteReader::fill(std::size_t needed)
{
    while (buffer_.size() - position_ < needed) {
        if (ended_)
            return false;
        // What was read is dropped now and then, so that a long read keeps
        // only what is still ahead of it.
        if (position_ >= (std::size_t(1) << 20) && position_ * 2 >= buffer_.size()) {
            buffer_.erase(0, position_);
            consumed_ += position_;
            position_ = 0;
            releasedTo_ = 0;
            releaseAt_ = 0;
        }
        if (!source_.fetch(buffer_))
            ended_ = true;
    }
    return true;
}

int ICFByteReader::getcFilling()
{
    if (!fill(1))
        return -1;
    release();
    return static_cast<unsigned char>(buffer_[position_++]);
}

int ICFByteReader::peekFilling(std::size_t ahead)
{
    if (!fill(ahead + 1))
        return -1;
    return static_cast<unsigned char>(buffer_[position_ + ahead]);
}

void ICFByteReader::release()
{
    // Bytes read are not looked at again: a large file's pages go back as
    // the read passes them.
    if (position_ < releaseAt_)
        return;
    if (buffer_.size() >= ZynStream::ReleaseFrom)
        releasedTo_ = ZYNReleasePages(buffer_.data(), releasedTo_, position_);
    releaseAt_ = position_ + ZynStream::ReleaseStep;
}

std::size_t ICFByteReader::appendUntil(std::string& into, std::string_view stops, std::size_t most)
{
    std::size_t taken = 0;
    while (taken < most && fill(1)) {
        release();
        const std::size_t from = position_;
        const std::size_t end = std::min(buffer_.size(), std::min(releaseAt_, from + (most - taken)));
        const std::size_t at = std::min(end, std::string_view(buffer_).substr(0, end).find_first_of(stops, from));
        into.append(buffer_, from, at - from);
        taken += at - from;
        position_ = at;
        if (at < end)
            break;
    }
    return taken;
}

void ICFByteReader::forwardSeek(std::size_t count)
{
    while (count > 0 && getc() >= 0)
        --count;
}

int ZYNGetc(ICFByteReader& reader) { return reader.getc(); }

void ZYNForwardSeek(ICFByteReader& reader, std::size_t count) { reader.forwardSeek(count); }

// What a reading sets on its run.
class ICFReadingAccess {
public:
    static void setGroupDepth(ZynDispatchRun& run, std::size_t depth) { run.groupDepth_ = depth; }
};

namespace {

constexpr std::string_view EndOfData = "EOD";
constexpr unsigned char SpacingGraveAccent = 0xC1;
// The most bytes a character token's arguments are read into; the rest of
// such a token is passed over.
constexpr std::size_t MaxCharacterTokenBytes = 4096;

bool isCharacterToken(std::string_view code) { return code == "XCS" || code == "UCS" || code == "HEX"; }

// A code of the format: upper-case letters, digits ("HF1") and the blank
// of "HM " and "FM ".
bool isCode(std::string_view code)
{
    if (code.size() != 3)
        return false;
    for (const char c : code)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' '))
            return false;
    return true;
}

// One read: the bytes, the containers open, the element every token is
// read into.
class ICFReading {
public:
    ICFReading(const ZynICFMarkupDispatcher& dispatcher, ZynDispatchTable& table, ICFByteReader& in,
               ZynDispatchRun& run)
        : dispatcher_(dispatcher), table_(table), in_(in), run_(run)
    {
    }

    void read()
    {
        while (!stopped_) {
            const int c = in_.getc();
            if (c < 0)
                break;
            if (c == icf::ESC) {
                if (std::optional<std::string> code = readCode())
                    token(std::move(*code));
            } else if (c == icf::RS) {
                closeContainer();
            } else if (c == icf::US) {
                // Separators between tokens mean nothing.
            } else if (std::optional<std::string> code = textRun(std::string(1, char(c)))) {
                token(std::move(*code));
            }
        }
    }

    std::size_t unclosed() const { return containers_.size() + overflow_; }

private:
    struct Container {
        std::string code;
        bool delivered; // its handler heard the introducer
    };

    void lose() { run_.setLostData(true); }

    void deliver()
    {
        element_.setDispatchRun(&run_);
        dispatcher_.__dispatch(&element_);
    }

    void deliverText(const std::string& text)
    {
        if (text.empty())
            return;
        element_.reset();
        element_.setText(ZynTextKeyword);
        element_.setTextValue(text);
        deliver();
    }

    // After ESC: GS (repeated ESC GS allowed) and three code bytes. None for
    // a lone ESC and for a code cut short by the end of the data or by RS,
    // which the broken token takes with it; a following ESC is left to be
    // read again.
    std::optional<std::string> readCode()
    {
        bool sawGS = false;
        for (int c = in_.peek(); c == icf::ESC || c == icf::GS; c = in_.peek()) {
            sawGS = sawGS || c == icf::GS;
            in_.getc();
        }
        if (!sawGS) {
            lose();
            return std::nullopt;
        }
        std::string code;
        while (code.size() < 3) {
            const int c = in_.peek();
            if (c < 0 || c == icf::ESC) {
                lose();
                return std::nullopt;
            }
            in_.getc();
            if (c == icf::RS) {
                lose();
                return std::nullopt;
            }
            code.push_back(static_cast<char>(c));
        }
        return code;
    }

    // A token whose code has been read. A container's arguments end at the
    // token inside it, which is read next, and so on down.
    void token(std::string code)
    {
        for (;;) {
            if (isCharacterToken(code)) {
                std::string text;
                convertCharacterToken(code, text);
                std::optional<std::string> next = textRun(std::move(text));
                if (!next)
                    return;
                code = std::move(*next);
                continue;
            }
            if (!isCode(code) || !table_.sharedActorForKeyword(code)) {
                std::optional<std::string> next = passOver();
                if (!next)
                    return;
                openContainer(code, false);
                code = std::move(*next);
                continue;
            }
            std::string arguments;
            std::optional<std::string> next =
                gatherArguments(arguments, code == "PCT" ? ZynICFMarkupDispatcher::MaxPictureStreamBytes
                                                         : ZynICFMarkupDispatcher::MaxParameterBytes);
            element_.reset();
            element_.setText(code);
            element_.setTextValue(arguments);
            if (!next) {
                deliver();
                return;
            }
            if (containers_.size() < ZynICFMarkupDispatcher::MaxOpenContainers && overflow_ == 0) {
                element_.setIntroducer(true);
                ICFReadingAccess::setGroupDepth(run_, containers_.size());
                deliver();
                openContainer(code, true);
            } else {
                deliver();
                openContainer(code, false);
            }
            code = std::move(*next);
        }
    }

    void openContainer(const std::string& code, bool delivered)
    {
        if (containers_.size() >= ZynICFMarkupDispatcher::MaxOpenContainers || overflow_ > 0) {
            ++overflow_;
            lose();
            return;
        }
        containers_.push_back({code, delivered});
        ICFReadingAccess::setGroupDepth(run_, containers_.size());
        if (delivered)
            run_.groupOpened();
    }

    void closeContainer()
    {
        if (overflow_ > 0) {
            --overflow_;
            return;
        }
        if (containers_.empty())
            return;
        const Container closing = containers_.back();
        containers_.pop_back();
        if (closing.delivered) {
            element_.reset();
            element_.setText(closing.code);
            element_.setTerminator(true);
            ICFReadingAccess::setGroupDepth(run_, containers_.size());
            deliver();
            run_.groupClosed();
        }
        ICFReadingAccess::setGroupDepth(run_, containers_.size());
        if (closing.code == EndOfData)
            stopped_ = true;
    }

    // The arguments up to RS, or up to the token inside that makes this
    // one a container (its code answered).
    std::optional<std::string> gatherArguments(std::string& arguments, std::size_t bound)
    {
        bool full = false;
        auto add = [&](std::string_view bytes) {
            if (arguments.size() + bytes.size() > bound) {
                if (!full)
                    lose();
                full = true;
                return;
            }
            arguments.append(bytes);
        };
        // An argument cut at the bound still ends as an argument.
        auto endCut = [&] {
            if (full && (arguments.empty() || static_cast<unsigned char>(arguments.back()) != icf::US))
                arguments.push_back(static_cast<char>(icf::US));
        };
        for (;;) {
            const int c = in_.getc();
            if (c < 0) {
                lose(); // cut short by the end of the data
                endCut();
                return std::nullopt;
            }
            if (c == icf::RS) {
                endCut();
                return std::nullopt;
            }
            if (c == icf::ESC) {
                std::optional<std::string> code = readCode();
                if (!code)
                    continue;
                if (isCharacterToken(*code)) {
                    std::string characters;
                    convertCharacterToken(*code, characters);
                    add(characters);
                    continue;
                }
                endCut();
                return code;
            }
            const char byte = static_cast<char>(c);
            add(std::string_view(&byte, 1));
        }
    }

    // The same without keeping anything: a token nobody reads, whatever its
    // size.
    std::optional<std::string> passOver()
    {
        for (;;) {
            const int c = in_.getc();
            if (c < 0)
                return std::nullopt;
            if (c == icf::RS)
                return std::nullopt;
            if (c != icf::ESC)
                continue;
            std::optional<std::string> code = readCode();
            if (!code)
                continue;
            if (!isCharacterToken(*code))
                return code;
            std::string dropped;
            convertCharacterToken(*code, dropped);
        }
    }

    // Bytes up to RS (consumed) or the end of the data, at most
    // MaxCharacterTokenBytes of them kept.
    std::string characterTokenArguments()
    {
        std::string arguments;
        for (;;) {
            const int c = in_.getc();
            if (c < 0)
                lose();
            if (c < 0 || c == icf::RS)
                return arguments;
            if (arguments.size() < MaxCharacterTokenBytes)
                arguments.push_back(static_cast<char>(c));
        }
    }

    // UCS pairs: each two hexadecimal digits a character of code page 437,
    // separators between them passed over. An unconvertible character is
    // "_". Answers whether every character converted.
    static bool convertPairs(std::string_view arguments, std::string& out)
    {
        bool whole = true;
        std::size_t at = 0;
        while (at < arguments.size()) {
            if (static_cast<unsigned char>(arguments[at]) == icf::US) {
                ++at;
                continue;
            }
            const std::string_view pair = arguments.substr(at, 2);
            at += pair.size();
            const unsigned char ch = pair.size() == 2 ? CPMToNext(icf::PCCodePage, pair) : 0;
            if (ch == 0) {
                whole = false;
                out.push_back('_');
            } else {
                out.push_back(static_cast<char>(ch));
            }
        }
        return whole;
    }

    void convertCharacterToken(std::string_view code, std::string& out)
    {
        if (code == "HEX") {
            // An embedded object, passed over whatever its size.
            int c = in_.getc();
            while (c >= 0 && c != icf::RS)
                c = in_.getc();
            if (c < 0)
                lose();
            out.push_back(' ');
            return;
        }
        const std::string arguments = characterTokenArguments();
        if (code == "UCS") {
            if (!convertPairs(arguments, out))
                lose();
            return;
        }
        // XCS: the code page's name, US, two digits, US; then the
        // placeholder or an alternative UCS token.
        const std::size_t us = arguments.find(static_cast<char>(icf::US));
        unsigned char ch = 0;
        if (us != std::string::npos) {
            std::string digits;
            for (std::size_t at = us + 1; at < arguments.size() && digits.size() < 2; ++at)
                if (static_cast<unsigned char>(arguments[at]) != icf::US)
                    digits.push_back(arguments[at]);
            if (digits.size() == 2)
                ch = CPMToNext(std::string_view(arguments).substr(0, us), digits);
        }
        std::string alternative;
        bool alternativeWhole = false;
        const int next = in_.peek();
        if (next == icf::ESC && in_.peek(1) == icf::GS && in_.peek(2) == 'U' && in_.peek(3) == 'C' && in_.peek(4) == 'S') {
            in_.forwardSeek(5);
            alternativeWhole = convertPairs(characterTokenArguments(), alternative) && !alternative.empty();
        } else if (next >= 0 && next != icf::ESC && next != icf::RS && next != icf::US) {
            in_.getc(); // the placeholder, shown only by readers that cannot convert
        }
        if (ch != 0) {
            out.push_back(static_cast<char>(ch));
        } else if (alternativeWhole) {
            out.append(alternative);
        } else {
            out.push_back('_');
            lose();
        }
    }

    // A run of text from its first characters up to RS (left for the
    // containers), US or the end of the data; character tokens go into it,
    // any other token ends it (its code answered).
    // The plain bytes of a text run from `from` on: the documents' set, but
    // for ASCII's grave accent, which is the set's own grave accent (its
    // 0x60 is the text engine's left quote, written as a character token).
    static void asDocumentText(std::string& text, std::size_t from)
    {
        for (std::size_t at = text.find('`', from); at != std::string::npos; at = text.find('`', at + 1))
            text[at] = char(SpacingGraveAccent);
    }

    std::optional<std::string> textRun(std::string text)
    {
        static constexpr char Stops[] = {char(icf::ESC), char(icf::RS), char(icf::US)};
        constexpr std::size_t bound = ZynICFMarkupDispatcher::MaxTextRunBytes;
        for (;;) {
            // The plain bytes up to the next code at once; the byte that
            // reaches the bound (or the first past it, after characters a
            // token gave) hands the run on.
            const std::size_t room = text.size() < bound ? bound - text.size() : 1;
            const std::size_t plain = in_.appendUntil(text, std::string_view(Stops, sizeof Stops), room);
            asDocumentText(text, text.size() - plain);
            if (plain > 0 && text.size() >= bound) {
                deliverText(text);
                text.clear();
                continue;
            }
            const int c = in_.peek();
            if (c < 0 || c == icf::RS)
                break;
            in_.getc();
            if (c == icf::US)
                break;
            if (c == icf::ESC) {
                std::optional<std::string> code = readCode();
                if (!code)
                    continue;
                if (isCharacterToken(*code)) {
                    convertCharacterToken(*code, text);
                    continue;
                }
                deliverText(text);
                return code;
            }
            text.push_back(static_cast<char>(c));
            asDocumentText(text, text.size() - 1);
            if (text.size() >= ZynICFMarkupDispatcher::MaxTextRunBytes) {
                deliverText(text);
                text.clear();
            }
        }
        deliverText(text);
        return std::nullopt;
    }

    const ZynICFMarkupDispatcher& dispatcher_;
    ZynDispatchTable& table_;
    ICFByteReader& in_;
    ZynDispatchRun& run_;
    ICFMarkupElement element_;
    std::vector<Container> containers_;
    std::size_t overflow_ = 0; // containers past the limit, closing nothing
    bool stopped_ = false;
};

} // namespace

ZynICFMarkupDispatcher::ZynICFMarkupDispatcher(ZynDispatchTable* table) : dispatchTable_(table) {}

void ZynICFMarkupDispatcher::initialize()
{
    kit::registerClass<ZynICFMarkupDispatcher>("ZynICFMarkupDispatcher", 0);
}

ZynICFMarkupDispatcher* ZynICFMarkupDispatcher::initDispatchTable(ZynDispatchTable* table)
{
    dispatchTable_ = table;
    return this;
}

bool ZynICFMarkupDispatcher::__dispatch(kit::Object* object) const
{
    auto* element = dynamic_cast<ICFMarkupElement*>(object);
    const ZynDispatchTable* table = dispatchTable_.get();
    if (!element || !table)
        return false;
    // Held for the call: a handler may unregister its own actor.
    const std::shared_ptr<ZynActor> actor = table->sharedActorForKeyword(element->text());
    if (!actor)
        return false;
    actor->actWith(element);
    return true;
}

ZynICFMarkupDispatcher* ZynICFMarkupDispatcher::dispatch(ICFByteSource& source)
{
    ZynDispatchRun run;
    return dispatch(source, run);
}

ZynICFMarkupDispatcher* ZynICFMarkupDispatcher::dispatch(ICFByteSource& source, ZynDispatchRun& run)
{
    ZynDispatchTable* table = dispatchTable_.get();
    if (!table)
        return nullptr;
    ZynDispatchTable::Mark mark(*table);
    ICFByteReader in(source);
    struct RunScope {
        ZynDispatchRun& run;
        ~RunScope()
        {
            run.icfDispatcher_ = nullptr;
            run.icfReader_ = nullptr;
        }
    } scope{run};
    run.icfDispatcher_ = this;
    run.icfReader_ = &in;
    run.groupDepth_ = 0;
    run.unclosedGroups_ = 0;
    ICFReading reading(*this, *table, in, run);
    reading.read();
    run.unclosedGroups_ = reading.unclosed();
    if (source.cutShort())
        run.setLostData(true);
    return this;
}

void ZynICFMarkupDispatcher::encodeWithCoder(kit::Coder& coder) const
{
    coder.encodeConditionalObject(dispatchTable_.get());
}

kit::Object* ZynICFMarkupDispatcher::initWithCoder(kit::Coder& coder)
{
    if (coder.versionForClassName(className()).value_or(0) != 0)
        return nullptr;
    dispatchTable_ = ZynDispatchTable::decodeShared(coder, "interchange dispatcher");
    return this;
}
