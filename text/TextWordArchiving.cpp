/*
 * Writes plain and special text words to a kit::Coder and reads them back in the current stored
 * form or in any of several older forms, chosen by the version the coder reports.
 * TextWord::encodeWithCoder writes the length and style count, the letters with their terminator,
 * a conditional paragraph link, then index and style pairs. readCurrentUnits reads exactly that
 * order back. TextWordSpecial appends a type and type-specific data; reading it runs
 * readPlainWord, then readSpecialPart, then fixAfterReading. Every stored count is bounded before
 * use, and inconsistent data raises an archive inconsistency exception through damaged. Hyphen
 * points are never taken from the stream: hyphenCount_ is left at -1 so they are found again.
 */
#include "text/TextWord.h"
#include "text/TextWordSpecial.h"

#include "core/Coder.h"
#include "core/Exception.h"
#include "core/Unarchiver.h"
#include "core/Values.h"
#include "foundation/Preferences.h"
#include "foundation/Services.h"
#include "foundation/StyleChar.h"
#include "graphics/Font.h"
#include "text/TextColumn.h"
#include "text/TextGraphic.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/WordBlocks.h"

#include <algorithm>
#include <cstring>

namespace {

// The version of the stored form being read: the one place decoders ask.
float storedVersion(const kit::Coder& coder) { return coder.openFileVersion(); }

// Raises rather than returns, so code after a failed check runs only on values that passed it.
[[noreturn]] void damaged(const std::string& why)
{
    kit::Exception::raise(kit::ArchiverArchiveInconsistencyException, "damaged word: " + why);
}

// Kept out of line so the string building stays out of the inlined check in checkedLength.
[[noreturn, gnu::noinline]] void badLength(long long length) { damaged("a length of " + std::to_string(length)); }

// Every word read passes here: the check stays in its reader.
inline int checkedLength(long long length)
{
    // The bound is inclusive at both ends: 0 and MaxWordLength pass, while -1 or MaxWordLength + 1
    // raise.
    if (length < 0 || length > TextWord::MaxWordLength) [[unlikely]]
        badLength(length);
    return static_cast<int>(length);
}

// The stored paragraph is checked but not kept: only the paragraph that takes
// the word into its list points it at itself, so that a word read outside any
// list never points at a paragraph that does not own it (and may go first).
// `known`, the paragraph the link names in a sound file, needs no check.
template <class Decoder>
void checkParagraphLink(Decoder& coder, const TextParagraph* known = nullptr)
{
    // A null link passes, as does the known paragraph; any other object must be a TextParagraph.
    kit::Object* object = coder.decodeObject();
    if (object && object != known && !kit::kindOf<TextParagraph>(object))
        damaged("a " + object->className() + " where its paragraph was stored");
}

} // namespace

// Registers both word classes under the names the archive uses to create them, after fonts and
// styles are set up, then prepares hyphenation.
void TextWord::initialize()
{
    kit::Font::initialize();
    StyleChar::initialize();
    kit::registerClass<TextWord>("TextWord");
    kit::registerClass<TextWordSpecial>("TextWordSpecial");
    initializeHyphenation();
}

void TextWord::encodeWithCoder(kit::Coder& coder) const
{
    // Of its objects, only the styles are written unconditionally.
    if (coder.notesObjectsOnly() && !hasStyles())
        return;
    // Counts the non-null styles over length_ + 1 slots, because a style may sit on the slot past
    // the last letter. A 3-letter word has slots 0 to 3.
    short n = 0;
    if (hasStyles())
        for (int i = 0; i <= length_; ++i)
            n = static_cast<short>(n + (styleAt(i) ? 1 : 0));
    coder.encodeValuesOfObjCTypes("ss", length_, n);
    // Writes length_ + 1 bytes, so the terminator is stored with the letters.
    coder.encodeArrayOfObjCType("c", std::size_t(length_) + 1, text());
    coder.encodeConditionalObject(paragraph_);
    if (n == 0)
        return;
    // Each style is written as its slot index and then the object, the order readCurrentUnits
    // expects.
    for (int i = 0; i <= length_; ++i) {
        if (!styleAt(i))
            continue;
        const short index = static_cast<short>(i);
        coder.encodeValuesOfObjCTypes("s", index);
        coder.encodeObject(styleAt(i));
    }
}

kit::Object* TextWord::initWithCoder(kit::Coder& coder)
{
    readPlainWord(coder);
    return this;
}

// inBlock_, placeInBlock_ and the start of the whole object are taken before the destructor runs,
// since the members cannot be read once it has. dynamic_cast<void*> gives the start of the
// most-derived object, such as a TextWordSpecial. Block words go back to WordBlocks at their
// place; others go to the global delete.
void TextWord::operator delete(TextWord* word, std::destroying_delete_t)
{
    const bool inBlock = word->inBlock_;
    const unsigned place = word->placeInBlock_;
    void* whole = dynamic_cast<void*>(word);
    word->~TextWord();
    if (inBlock)
        WordBlocks::giveBack(whole, place);
    else
        ::operator delete(whole);
}

inline void TextWord::beginFreshRead()
{
    // Made for reading: one empty piece, no styles, no letters.
    hyphenCount_ = -1;
    numWordPieces_ = 1;
    insertPoint_ = 0;
    descent_ = 0;
    paragraph_ = nullptr;
}

// Room is the length plus 2, so it holds the letters, the stored terminator and one more byte; 5
// letters need 7. A fresh word whose inline letters hold that only records the size. Any other
// word gets new buffers.
inline char* TextWord::roomForLetters(int length, bool fresh)
{
    if (fresh && length + 2 <= WordLetters::InlineCapacity) {
        // The word's own zeroed letters have room: nothing to clear.
        maxlength_ = static_cast<short>(length + 2);
    } else {
        // The length was checked against the longest word, so the room is
        // small whatever the stream holds.
        allocateBuffers(length + 2);
    }
    return reinterpret_cast<char*>(textBuffer());
}

// Treats the word as just made, reads the current form and checks the link against the paragraph
// given.
void TextWord::readCurrentForm(kit::Unarchiver& decoder, const TextParagraph& paragraph)
{
    beginFreshRead();
    readCurrentUnits(decoder, true, &paragraph);
    hyphenCount_ = -1;
}

// A NUL inside the letters ends the word there: "ab\0c" with length 4 gives a length_ of 2.
void TextWord::readLetters(const char* letters, int length)
{
    beginFreshRead();
    const int len = checkedLength(length);
    char* to = roomForLetters(len, true);
    std::memcpy(to, letters, std::size_t(len));
    to[len] = 0;
    length_ = static_cast<short>(::strnlen(to, std::size_t(len)));
}

// A template so one reader serves both the Coder and the Unarchiver. It mirrors encodeWithCoder:
// counts, letters with terminator, paragraph link, then n index and style pairs.
template <class Decoder>
void TextWord::readCurrentUnits(Decoder& coder, bool fresh, const TextParagraph* paragraph)
{
    short counts[2] = {0, 0};
    coder.decodeShorts("ss", counts);
    const int len = checkedLength(counts[0]);
    const short n = counts[1];
    // Slots run from 0 to len, so at most len + 1 styles can be stored.
    if (n < 0 || n > len + 1)
        damaged("a style count of " + std::to_string(n));
    // The read itself refuses letters past the stream's end.
    char* letters = roomForLetters(len, fresh);
    // Whatever byte the stored terminator is, the word ends there; so does
    // it at a NUL inside the letters.
    coder.decodeLetters(std::size_t(len) + 1, letters);
    // The stored terminator is overwritten, so the letters end within the room whatever byte was
    // read.
    letters[len] = 0;
    length_ = static_cast<short>(::strnlen(letters, std::size_t(len)));
    checkParagraphLink(coder, paragraph);
    if (n > 0) {
        // Checks that the stream holds n units before any style storage is made.
        coder.checkUnitCount("s", std::size_t(n));
        auto& styles = createStylesIfNeeded();
        for (int i = 0; i < n; ++i) {
            short index = 0;
            coder.decodeValuesOfObjCTypes("s", &index);
            // A repeated slot index replaces the style read earlier for that slot.
            if (index < 0 || index > len)
                damaged("a style slot of " + std::to_string(index));
            styles[std::size_t(index)] = coder.template decodeOwnedObject<StyleChar>();
        }
    }
}

// Reads the word's own units under the version of the stored form. Every
// count is checked against its bounds and the bytes left before anything is
// sized from it.
void TextWord::readPlainWord(kit::Coder& coder)
{
    // The version picks the branch below; each branch reads one stored form field by field.
    const float v = storedVersion(coder);
    // A word just made for reading (the usual case) has one empty piece,
    // no styles and no letters yet.
    const bool fresh = maxlength_ == 0 && length_ == 0 && numWordPieces_ == 1 && !wholeMeasured_ &&
                       !wordPieceInfo_.hasStyles() && wordPieceInfo_.size() == 1 && letters_.isInline() &&
                       letters_.keepsNoAdvances();
    // A word reused for reading loses its styles and pieces. It goes back to a single empty piece,
    // so the older forms can write into piece 0.
    if (!fresh) {
        wordPieceInfo_.dropStyles();
        keepWholeWidths();
        wordPieceInfo_.assign(1, WordPiece{});
    }
    hyphenCount_ = -1;
    numWordPieces_ = 1;
    insertPoint_ = 0;
    descent_ = 0;

    // Used by the older forms, which store the letters as a string. No more than the string's
    // bytes are copied, and the word ends at the first NUL within length.
    auto takeLetters = [&](int length, const char* letters, std::size_t available) {
        allocateBuffers(length + 2);
        std::memcpy(textBuffer(), letters, std::min<std::size_t>(available, std::size_t(length)));
        // A NUL inside the stored letters ends the word there.
        length_ = static_cast<short>(::strnlen(text(), std::size_t(length)));
    };
    // Straight into the word's own letters, which have room for the
    // stored terminator; whatever byte that is, the word ends there. The
    // length was checked against the longest word, so the room is small
    // whatever the stream holds, and the read itself refuses letters past
    // its end.
    auto readLetterArray = [&](int length) {
        allocateBuffers(length + 2);
        coder.decodeLetters(std::size_t(length) + 1, reinterpret_cast<char*>(textBuffer()));
        textBuffer()[length] = 0;
        length_ = static_cast<short>(::strnlen(text(), std::size_t(length)));
    };
    // Styles stored as the first `count` slots of an array, one object each.
    auto readStyleSlots = [&](short flag, int count) {
        // A zero flag means no styles were stored.
        if (flag == 0)
            return;
        coder.checkUnitCount("@", std::size_t(count));
        auto& styles = createStylesIfNeeded();
        for (int i = 0; i < count; ++i) {
            // Every stored object is decoded, even past the slots the word has, so the stream
            // stays in step; the extra ones are dropped.
            std::unique_ptr<StyleChar> style = coder.decodeOwnedObject<StyleChar>();
            if (i < int(styles.size()))
                styles[std::size_t(i)] = std::move(style);
        }
    };
    // Reads count widths but copies no more than maxlength_ of them into the word.
    auto readWidths = [&](int count) {
        coder.checkArrayCount("f", std::size_t(count));
        std::vector<float> stored = coder.decodeVectorOfObjCType<float>("f", std::size_t(count));
        std::copy_n(stored.begin(), std::min<std::size_t>(stored.size(), std::size_t(maxlength_)), widthBuffer());
    };
    // Stored points are read past: they are found again from the letters.
    auto readHyphens = [&](long long count, int length) {
        // A word can have no more hyphen points than letters.
        if (count < 0 || count > length)
            damaged("a hyphen count of " + std::to_string(count));
        if (count > 0)
            (void)coder.decodeVectorOfObjCType<short>("s", std::size_t(count));
    };

    // The link is never kept from the stream; only the owning paragraph sets it.
    paragraph_ = nullptr;
    if (kit::isCurrentFileVersion(v)) {
        // Passing no known paragraph means any non-null link must be a TextParagraph.
        readCurrentUnits(coder, fresh, nullptr);
    } else if (v >= 2.25f) {
        // Form 2.25 and later stores the length, the language id and a style flag, then the
        // letters with a terminator, the link and styles over len + 1 slots.
        short length = 0, flag = 0;
        coder.decodeValuesOfObjCTypes("sss", &length, &langId_, &flag);
        const int len = checkedLength(length);
        readLetterArray(len);
        checkParagraphLink(coder);
        readStyleSlots(flag, len + 1);
    } else if (v >= 2.2f) {
        std::string letters;
        short length = 0, pieces = 0, hyphens = 0, flag = 0, insert = 0;
        // Form 2.2 stores the letters as a string, then the length, insert point, piece count,
        // hyphen count, language id, descent and style flag.
        coder.decodeValuesOfObjCTypes("*sssssfs", &letters, &length, &insert, &pieces, &hyphens, &langId_, &descent_,
                                      &flag);
        const int len = checkedLength(length);
        takeLetters(len, letters.data(), letters.size());
        if (v >= 2.23f) {
            // From 2.23 there are between 1 and len + 1 pieces, each stored as a rect followed by
            // line start, line height and last character.
            if (pieces < 1 || pieces > len + 1)
                damaged("a piece count of " + std::to_string(pieces));
            coder.checkUnitCount("ffi", std::size_t(pieces));
            wordPieceInfo_.assign(std::size_t(pieces), WordPiece{});
            for (std::size_t i = 0; i < wordPieceInfo_.size(); ++i) {
                WordPiece& piece = wordPieceInfo_[i];
                const kit::Rect r = coder.decodeRect();
                piece.x = r.origin.x, piece.y = r.origin.y, piece.width = r.size.width, piece.height = r.size.height;
                coder.decodeValuesOfObjCTypes("ffi", &piece.lineStart, &piece.lineHeight, &piece.lastChar);
            }
            numWordPieces_ = pieces;
        } else {
            // Before 2.23 one rect fills the word's only piece.
            const kit::Rect r = coder.decodeRect();
            WordPiece& piece = wordPieceInfo_[0];
            piece.x = r.origin.x, piece.y = r.origin.y, piece.width = r.size.width, piece.height = r.size.height;
        }
        checkParagraphLink(coder);
        readWidths(len);
        readHyphens(hyphens, len);
        readStyleSlots(flag, len);
        // The insert point is clamped to the length found after NUL trimming: a stored 9 with a
        // length_ of 4 becomes 4.
        insertPoint_ = static_cast<short>(std::clamp<int>(insert, 0, length_));
    } else {
        std::string letters;
        coder.decodeValuesOfObjCTypes("*", &letters);
        int length = 0, dropped = 0, insert = 0, hyphens = 0;
        // From 0.96 the length and insert point come in two pairs, each with a value that is
        // dropped; earlier forms store three ints in a row.
        if (v >= 0.96f) {
            coder.decodeValuesOfObjCTypes("ii", &length, &dropped);
            coder.decodeValuesOfObjCTypes("ii", &insert, &dropped);
        } else {
            coder.decodeValuesOfObjCTypes("iii", &length, &dropped, &insert);
        }
        const int len = checkedLength(length);
        takeLetters(len, letters.data(), letters.size());
        coder.decodeValuesOfObjCTypes("i", &hyphens);
        coder.decodeValuesOfObjCTypes("s", &langId_);
        if (hyphens < 0 || hyphens > len)
            damaged("a hyphen count of " + std::to_string(hyphens));
        coder.checkUnitCount("i", std::size_t(hyphens));
        // Stored hyphen points are read and dropped one at a time.
        for (int i = 0; i < hyphens; ++i) {
            int point = 0;
            coder.decodeValuesOfObjCTypes("i", &point);
        }
        coder.checkUnitCount("f", std::size_t(len));
        // Widths are read straight into the word's width buffer, one per letter.
        for (int i = 0; i < len; ++i)
            coder.decodeValuesOfObjCTypes("f", &widthBuffer()[i]);
        kit::Object* paragraph = nullptr;
        // In these forms the link is read as a plain object and then dropped without a check.
        coder.decodeValuesOfObjCTypes("@", &paragraph);
        const kit::Rect r = coder.decodeRect();
        WordPiece& piece = wordPieceInfo_[0];
        piece.x = r.origin.x, piece.y = r.origin.y, piece.width = r.size.width, piece.height = r.size.height;
        if (v >= 0.96f)
            coder.decodeValuesOfObjCTypes("f", &descent_);
        // Forms before 2.0 carry one more int, which is read and dropped.
        if (v < 2.0f)
            coder.decodeValuesOfObjCTypes("i", &dropped);
        short flag = 0;
        coder.decodeValuesOfObjCTypes("s", &flag);
        readStyleSlots(flag, len);
        insertPoint_ = static_cast<short>(std::clamp(insert, 0, int(length_)));
    }
    // Points and measures are rebuilt when the flow recomputes its words.
    hyphenCount_ = -1;
}

// ---- Special words.

void TextWordSpecial::encodeWithCoder(kit::Coder& coder) const
{
    // The plain word comes first, then the type, then data that depends on the type.
    TextWord::encodeWithCoder(coder);
    coder.encodeValuesOfObjCTypes("i", wordType_);
    switch (wordType_) {
    case TextWordGraphic:
    case TextWordHeaderMarker:
    case TextWordFooterMarker:
        // Graphic and marker words store their object, their serial number or null, and their
        // scale. They return here, so they skip the second switch.
        coder.encodeObject(objectReference());
        if (const std::optional<int>& serial = itemSerialNumber())
            coder.encodeTemporaryObject(kit::Number(*serial));
        else
            coder.encodeObject(nullptr);
        coder.encodeValuesOfObjCTypes("ff", scaleX_, scaleY_);
        return;
    case TextWordDate:
    case TextWordTime:
    case TextWordAutonumber: {
        // Updating tokens show the time of saving.
        auto* self = const_cast<TextWordSpecial*>(this);
        self->updateTokenString();
        if (paragraph_ && paragraph_->flow())
            paragraph_->flow()->dirtyFromParagraph(paragraph_);
        // Tells the coder's token context that the archive holds tokens that update.
        coder.readContext<TokenArchiving>().hasUpdatingTokens = true;
        break;
    }
    default:
        break;
    }
    switch (wordType_) {
    case TextWordDate:
    case TextWordTime:
    case TextWordMergeToken:
    case TextWordAutonumber:
        // Token words store their format string, or null when they have none.
        if (formatString())
            coder.encodeString(*formatString());
        else
            coder.encodeObject(nullptr);
        break;
    case TextWordTab:
        coder.encodeValuesOfObjCTypes("ss", tabType_, tabLeader_);
        break;
    default:
        break;
    }
}

kit::Object* TextWordSpecial::initWithCoder(kit::Coder& coder)
{
    readPlainWord(coder);
    const float v = storedVersion(coder);
    readSpecialPart(coder, v);
    // Runs after both parts are read, with the coder's choice of whether to freeze updating
    // tokens.
    fixAfterReading(v, coder.readContext<TokenArchiving>().convertToFixedTokens);
    return this;
}

void TextWordSpecial::readSpecialPart(kit::Coder& coder, float v)
{
    // Defaults the scale to 1 for forms that do not store one.
    scaleX_ = scaleY_ = 1.0f;
    // When the word retains its image, the coder gives up ownership into a shared pointer;
    // otherwise only a reference is kept. A null object changes nothing.
    auto takeImage = [&](kit::Object* object) {
        if (!object)
            return;
        if (retainsImage())
            setObjectReference(std::shared_ptr<kit::Object>(coder.claim<kit::Object>(object)));
        else
            setObjectReference(object);
    };
    // A null object leaves no serial number; any object that is not a Number raises.
    auto takeSerial = [&](kit::Object* object) {
        itemSerialNumber_.reset();
        if (!object)
            return;
        auto* number = dynamic_cast<kit::Number*>(object);
        if (!number)
            damaged("a " + object->className() + " where a serial number was stored");
        itemSerialNumber_ = number->intValue();
    };
    if (kit::isCurrentFileVersion(v)) {
        coder.decodeValuesOfObjCTypes("i", &wordType_);
        switch (wordType_) {
        case TextWordGraphic:
        case TextWordHeaderMarker:
        case TextWordFooterMarker:
            takeImage(coder.decodeObject());
            takeSerial(coder.decodeObject());
            coder.decodeValuesOfObjCTypes("ff", &scaleX_, &scaleY_);
            break;
        case TextWordDate:
        case TextWordTime:
        case TextWordMergeToken:
        case TextWordAutonumber:
            setFormatString(coder.decodeString());
            break;
        case TextWordTab:
            coder.decodeValuesOfObjCTypes("ss", &tabType_, &tabLeader_);
            break;
        default:
            break;
        }
    } else if (v >= 2.22f) {
        coder.decodeValuesOfObjCTypes("i", &wordType_);
        switch (wordType_) {
        case TextWordGraphic:
        case TextWordHeaderMarker:
        case TextWordFooterMarker: {
            if (v >= 2.54f) {
                takeImage(coder.decodeObject());
            } else {
                std::optional<std::string> dropped;
                coder.decodeValuesOfObjCTypes("*", &dropped);
            }
            int serial = 0;
            coder.decodeValuesOfObjCTypes("i", &serial);
            itemSerialNumber_ = serial;
            if (v >= 2.55f)
                coder.decodeValuesOfObjCTypes("ff", &scaleX_, &scaleY_);
            break;
        }
        case TextWordDate:
        case TextWordTime:
        case TextWordMergeToken:
        case TextWordAutonumber: {
            std::optional<std::string> format;
            coder.decodeValuesOfObjCTypes("*", &format);
            if (format)
                setFormatString(format);
            break;
        }
        case TextWordTab:
            // From 2.56 only the tab type is stored and the leader is left as it was. Form 2.55
            // packs both into one int: 0x00020001 gives type 1 and leader 2.
            if (v >= 2.56f) {
                coder.decodeValuesOfObjCTypes("s", &tabType_);
            } else if (v >= 2.55f) {
                int both = 0;
                coder.decodeValuesOfObjCTypes("i", &both);
                const auto bits = static_cast<unsigned>(both);
                tabType_ = static_cast<short>(bits & 0xFFFFu);
                tabLeader_ = static_cast<short>(bits >> 16);
            }
            break;
        default:
            break;
        }
    } else {
        // Forms before 2.22 store a string that is dropped, then the type and image. Date and time
        // words take the default formats from preferences when the coder's context is a Services.
        std::optional<std::string> dropped;
        coder.decodeValuesOfObjCTypes("*", &dropped);
        kit::Object* image = nullptr;
        coder.decodeValuesOfObjCTypes("i@", &wordType_, &image);
        takeImage(image);
        auto* services = dynamic_cast<Services*>(coder.context());
        Preferences* preferences = services ? services->preferences() : nullptr;
        if (preferences && wordType_ == TextWordDate)
            setFormatString(preferences->defaultDateFormat());
        else if (preferences && wordType_ == TextWordTime)
            setFormatString(preferences->defaultTimeFormat());
    }
}

void TextWordSpecial::fixAfterReading(float v, bool fixedTokens)
{
    (void)v;
    switch (wordType_) {
    case TextWordGraphic:
        // A copy on the pasteboard is laid out where it is pasted.
        if (v != kit::OpenFileVersionIdle)
            _initGraphic();
        // The serial is passed on only when one was read.
        if (TextGraphic* picture = graphic(); picture && itemSerialNumber_)
            picture->setGraphicSerialNumber(itemSerialNumber_);
        break;
    case TextWordDate:
    case TextWordTime:
    case TextWordAutonumber:
        // The token string is refreshed once while the word is detached from its paragraph. Date
        // and time then become their fixed kinds; an autonumber keeps its type.
        if (fixedTokens) {
            // The paragraph may still be being read: measure later.
            TextParagraph* paragraph = paragraph_;
            paragraph_ = nullptr;
            updateTokenString();
            paragraph_ = paragraph;
            if (wordType_ == TextWordDate)
                wordType_ = TextWordFixedDate;
            else if (wordType_ == TextWordTime)
                wordType_ = TextWordFixedTime;
        }
        break;
    case TextWordHeaderMarker:
    case TextWordFooterMarker:
        // A marker whose object is a TextColumn makes that column point back at this word.
        if (auto* frame = dynamic_cast<TextColumn*>(objectReference()))
            frame->setMyMaster(this);
        break;
    default:
        break;
    }
}
