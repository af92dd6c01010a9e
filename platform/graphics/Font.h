#pragma once

#include "core/Geometry.h"
#include "core/Object.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

class Coder;
class CoderContext;

namespace detail {
struct FontFace;
}

// How a font's 8-bit codes reach its glyphs.
enum class FontEncodingScheme {
    Document,     // the documents' set (kit::Encoding::NeXTSTEP)
    Symbol,       // the Symbol font's set (kit::Encoding::Symbol)
    FontSpecific, // the font's own built-in encoding (the AFM's C codes)
};

// One face as the font manager lists it.
struct FontFaceInfo {
    std::string fontName;   // PostScript name ("Times-BoldItalic")
    std::string familyName; // "Times"
    std::string faceName;   // the face within the family ("Bold Italic")
    int weight = 5;         // 0-15: 5 normal, 9 bold
    int traits = 0;         // FontManager trait bits
};

// Every code's advance at one font's size as the text engine measures a
// letter with no tracking, condensing or style of its own: the printer
// advance (pointSize * widths()[code]), the screen advance (the screen
// font's, or the printer advance when the font has none), and the kerning
// of the pairs each code starts at 1 point by second code (0 for a second
// code without a glyph; nullptr when the code starts none or the font is
// fixed pitch). A word measured that way keeps a pointer to it
// instead of an advance per letter. It lives as long as its font.
struct LetterAdvances {
    std::array<float, 256> printer{};
    std::array<float, 256> screen{};
    std::array<const float*, 256> kerning{};
    float pointSize = 0;
    bool kernInPixels = false;
};

// A font: a face by PostScript name at one point size. Fonts are interned:
// the same name and size always answer the same Font*, and callers compare
// fonts by pointer. Every font lives until the program ends.
//
// Sizes are keyed by the bits of the float: 12.0f and the next float above
// it are two fonts, since they measure differently. A face's metrics are
// read from its AFM file on first use.
class Font : public Object {
public:
    // Registers the class with the archiver. Safe to call more than once;
    // fontWithName calls it too.
    static void initialize();

    // The interned font, or nullptr when no face has that name (standard
    // PostScript names, the URW files' own names, registered faces) or the
    // size is not a finite number above 0.
    static Font* fontWithName(std::string_view name, float size);

    // The user's fonts: the defaults "NSFont" and "NSFixedPitchFont"
    // ("Helvetica" and "Courier" when unset or unknown); a size of 0 or less
    // takes "NSFontSize" (12 when unset).
    static Font* userFontOfSize(float size);
    static Font* userFixedPitchFontOfSize(float size);

    // Adds a face from an AFM file (tests' fixture fonts, user fonts). The
    // font file is the Type 1 or OpenType file the drawing back ends embed;
    // empty for a metrics-only face. Answers an empty string on success or
    // an error a person can read. A face of a name already known is refused,
    // unless it was registered from this same AFM file (then it is no error).
    static std::string registerFontFromAFM(const std::string& afmPath, const std::string& fontFilePath = "");

    // Every face, sorted by PostScript name: the standard faces whose
    // metrics file is installed and the faces registered from files.
    static std::vector<FontFaceInfo> availableFaces();
    // True when a face of this PostScript name exists (loading it if needed).
    static bool hasFace(std::string_view name);

    // Who answers for an archived font whose name no face has. The default
    // (an empty handler) answers "Courier" at the archived size, or nil when
    // Courier is missing too. The reader of documents installs its own to
    // count and report missing fonts, in the reader's context.
    using SubstituteHandler = std::function<Font*(const std::string& name, float size, CoderContext* context)>;
    static void setSubstituteFontHandler(SubstituteHandler handler);

    Font(); // for the archiver's class registry only
    ~Font() override;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    std::string className() const override { return "Font"; }
    void encodeWithCoder(Coder& coder) const override;
    Object* initWithCoder(Coder& coder) override;
    std::string description() const override;

    // ---- Identity.
    const std::string& fontName() const;
    float pointSize() const { return size_; }
    // The standard family ("Times", "Helvetica", "Helvetica Narrow").
    const std::string& familyName() const;
    const std::string& fullName() const;
    // The AFM's Weight ("Roman", "Bold", "Medium", ...).
    const std::string& weightName() const;
    // The font manager's view of the face.
    int traits() const;
    int weight() const;
    FontEncodingScheme encodingScheme() const;
    // The Type 1 or OpenType file of the face; empty for metrics-only faces.
    const std::string& fontFilePath() const;

    // ---- Per code (the 8-bit code in this font's encoding scheme).
    // The PostScript glyph name the code shows; empty when none.
    std::string_view glyphName(unsigned char code) const;
    bool glyphIsEncoded(unsigned char code) const;
    // Advance at this font's size; 0 for a code without a glyph.
    float advance(unsigned char code) const;
    // The 256 advances of a 1-point font (printer fonts); for a screen font
    // the integral advances at its own size, so that its callers scale by 1.
    const std::array<float, 256>& widths() const;
    // Kerning of the pair at this font's size (0 for none); whole pixels for
    // a screen font.
    float kern(unsigned char first, unsigned char second) const;
    // For loops over many codes (the text engine's measuring): per code,
    // glyphIsEncoded; per first code, its kerning amounts at 1 point by
    // second code, nullptr when the code starts no pair. kern(a, b) is
    // kerningRows()[a][b] * pointSize(), rounded on a screen font. Valid
    // while the font lives.
    const std::array<bool, 256>& encodedGlyphs() const;
    const std::array<const float*, 256>& kerningRows() const;
    // The glyph's ink box at this font's size; empty for a code without a glyph.
    Rect boundingRectForGlyph(unsigned char code) const;
    // (advance(code), 0).
    Size advancementForGlyph(unsigned char code) const;
    // Advance of a glyph by name at this size; 0 when the face lacks it.
    float advancementForGlyphNamed(std::string_view glyphName) const;
    // Where the glyph starts when it follows precededByGlyph: the previous
    // advance plus their kerning, at this size. isNominal is always true
    // (no contextual forms).
    Point positionOfGlyph(unsigned char code, unsigned char precededByGlyph, bool* isNominal = nullptr) const;

    // Sum of the advances of the bytes at this font's size (no kerning).
    float widthOfString(std::string_view bytes) const;

    // A short word as the text engine measured it from this font's metrics
    // alone (no tracking, condensing or styles of its own): each letter's
    // advance with its kerning, each letter's screen advance, and the
    // word's widths. Text repeats its words, so the font keeps what was
    // measured and answers it for the same bytes again: its metrics never
    // change. Two entries for each word's hash: a word met again keeps the
    // first, a new word takes the second, so the words met once (most of a
    // long text's different words) never push out the common ones. For the
    // thread that lays text out.
    struct MeasuredWord {
        static constexpr int MaxLength = 15;
        unsigned char length = 0; // 0 for an empty slot
        unsigned char bytes[MaxLength] = {};
        float advances[MaxLength] = {};
        float screenAdvances[MaxLength] = {};
        float width = 0;
        float screenWidth = 0;
    };
    // The word measured before with these bytes, or nullptr. The answer
    // holds until the next word is asked for or remembered.
    const MeasuredWord* measuredWord(std::string_view bytes) const;
    // Keeps the word (length 1 to MaxLength; others are not kept).
    void rememberMeasuredWord(const MeasuredWord& word) const;
    // Made on first use.
    const LetterAdvances& letterAdvances() const
    {
        return letterAdvances_ ? *letterAdvances_ : makeLetterAdvances();
    }

    // ---- Vertical metrics at this font's size (y up, baseline 0).
    // The union of the ink boxes of the glyphs the encoding reaches. (The
    // URW FontBBox also spans stacked accents no 8-bit code shows, which
    // would add two or three points to every line.)
    Rect boundingRectForFont() const;
    // Ascender and Descender of the AFM; where the file states 0 (the URW
    // files do), the top of "d" and the bottom of "p" as the AFM format
    // defines them, or the font box for faces without those letters.
    float ascender() const;  // positive
    float descender() const; // negative below the baseline, as in the AFM
    float capHeight() const;
    float xHeight() const;
    float italicAngle() const;
    float underlinePosition() const;
    float underlineThickness() const;
    bool isFixedPitch() const;

    // The line metrics the text engine uses: naturalHeight is the ceiling of
    // the font bounding box's height, descent the ceiling of |descender|, and
    // ascent the difference.
    float naturalHeight() const;
    float descent() const;
    float ascent() const;

    // ---- Screen and printer variants (interned too). A printer font's
    // screenFont answers the font with advances rounded to whole pixels at
    // 72 dpi at this size; a screen font answers itself. printerFont goes back.
    Font* screenFont() const;
    Font* printerFont() const;
    bool isScreenFont() const { return screen_; }

private:
    friend struct FontTable;

    Font(const detail::FontFace* face, float size, bool screen);
    const LetterAdvances& makeLetterAdvances() const;

    const detail::FontFace* face_ = nullptr;
    float size_ = 0;
    bool screen_ = false;
    // Screen fonts: integral advances at size_; printer fonts: unused.
    std::array<float, 256> screenWidths_{};
    // Fixed for the font's life, and asked for at every word measured.
    float unitScale_ = 0; // size_ / 1000: font units to points
    float naturalHeight_ = 0;
    float descent_ = 0;
    mutable Font* other_ = nullptr; // the screen (or printer) counterpart
    // Made on the first word remembered, and made larger once a text of
    // many different words has replaced as many as it holds.
    mutable std::unique_ptr<MeasuredWord[]> measuredWords_;
    mutable std::size_t measuredSlots_ = 0;
    mutable std::size_t measuredReplaced_ = 0;
    mutable std::unique_ptr<LetterAdvances> letterAdvances_;
};

} // namespace kit
