/*
 * Loads PostScript font metrics and turns them into shared, interned Font objects that the text
 * engine measures with. A face comes either from the built-in table of standard names, found as
 * AFM files under the font folders the first time it is asked for, or from registerFontFromAFM.
 * Each face is parsed once into per-code width, glyph and kerning tables. FontTable keeps every
 * face and every (face, size, screen) Font for the whole run, so callers can hold raw pointers and
 * compare fonts by address. Each Font scales its face's tables by its point size. A screen font
 * rounds its widths and kerning to whole pixels. Each Font also keeps a small two-way cache of
 * measured words.
 */
#include "graphics/Font.h"

#include "core/Coder.h"
#include "core/Encoding.h"
#include "core/UserDefaults.h"
#include "graphics/FontManager.h"
#include "graphics/FontMetrics.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <unordered_map>
#include <unordered_set>

namespace kit {

namespace detail {

// Everything a face knows, in units of a 1-point font.
struct FontFace {
    std::string fontName;
    std::string familyName;
    std::string faceName;
    std::string fullName;
    std::string weightName;
    std::string afmPath;
    std::string fontFilePath;
    // Chooses how buildTables maps codes to glyphs. Symbol is set only for the standard Symbol
    // face, and FontSpecific for the standard ZapfDingbats face or an AFM that declares it.
    FontEncodingScheme scheme = FontEncodingScheme::Document;
    // Bit masks such as BoldFontMask. Weight uses the same scale in the standard table and in
    // describeFromMetrics, so every face can be compared.
    int traits = 0;
    int weight = 5;

    FontMetrics metrics;
    // Advance of each code at 1 point, which is the AFM width divided by 1000. It stays 0 for
    // codes with no glyph.
    std::array<float, 256> widths{};
    // Every other per-code table is derived from this one, so it must be filled first.
    std::array<std::int32_t, 256> glyphOfCode{}; // index into metrics.glyphs, -1 none
    // Kerning as dense rows of 256 amounts, one row per code that starts a
    // pair: the text engine asks for a pair at every letter.
    std::array<std::uint16_t, 256> kernRow{}; // 0: no pairs, else row + 1
    // Amounts are at 1 point. Row r starts at (r - 1) * 256.
    std::vector<float> kernTable;
    // The same rows by pointer, and the encoded codes, for loops that read
    // them inline (kernTable is not resized after they are set).
    std::array<const float*, 256> kerningRows{};
    // Mirrors glyphOfCode >= 0, so inline loops can test a code without the sign check.
    std::array<bool, 256> encoded{};
    // Union of the ink boxes of the encoded glyphs, in AFM units (1000 per em), not in 1-point
    // units.
    FontMetrics::Box bbox;
    // These are in AFM units too. The Font accessors multiply by size / 1000.
    float ascender = 0, descender = 0, capHeight = 0, xHeight = 0;
};

} // namespace detail

namespace {

using detail::FontFace;

// The standard PostScript faces and the URW base-35 files that serve them.
struct StandardFace {
    const char* name;
    const char* file;
    const char* family;
    const char* face;
    const char* fullName;
    const char* weightName;
    int traits;
    int weight;
};

// Short aliases for the trait masks, only to keep the table rows below readable.
constexpr int I = ItalicFontMask;
constexpr int B = BoldFontMask;
constexpr int N = NarrowFontMask;
constexpr int F = FixedPitchFontMask;
constexpr int S = NonStandardCharacterSetFontMask;

// Each row gives the PostScript name, the file base name looked up with .afm and outline
// extensions, the family, face, full and weight names, the traits and the weight. Weights share
// describeFromMetrics's scale: Book is 4, Roman and Medium are 5, Demi is 7 and Bold is 9.
constexpr StandardFace standardFaces[] = {
    {"Times-Roman", "NimbusRoman-Regular", "Times", "Roman", "Times Roman", "Roman", 0, 5},
    {"Times-Bold", "NimbusRoman-Bold", "Times", "Bold", "Times Bold", "Bold", B, 9},
    {"Times-Italic", "NimbusRoman-Italic", "Times", "Italic", "Times Italic", "Medium", I, 5},
    {"Times-BoldItalic", "NimbusRoman-BoldItalic", "Times", "Bold Italic", "Times Bold Italic", "Bold", B | I, 9},
    {"Helvetica", "NimbusSans-Regular", "Helvetica", "Regular", "Helvetica", "Medium", 0, 5},
    {"Helvetica-Bold", "NimbusSans-Bold", "Helvetica", "Bold", "Helvetica Bold", "Bold", B, 9},
    {"Helvetica-Oblique", "NimbusSans-Italic", "Helvetica", "Oblique", "Helvetica Oblique", "Medium", I, 5},
    {"Helvetica-BoldOblique", "NimbusSans-BoldItalic", "Helvetica", "Bold Oblique", "Helvetica Bold Oblique",
     "Bold", B | I, 9},
    {"Helvetica-Narrow", "NimbusSansNarrow-Regular", "Helvetica Narrow", "Regular", "Helvetica Narrow", "Medium", N,
     5},
    {"Helvetica-Narrow-Bold", "NimbusSansNarrow-Bold", "Helvetica Narrow", "Bold", "Helvetica Narrow Bold", "Bold",
     N | B, 9},
    {"Helvetica-Narrow-Oblique", "NimbusSansNarrow-Oblique", "Helvetica Narrow", "Oblique",
     "Helvetica Narrow Oblique", "Medium", N | I, 5},
    {"Helvetica-Narrow-BoldOblique", "NimbusSansNarrow-BoldOblique", "Helvetica Narrow", "Bold Oblique",
     "Helvetica Narrow Bold Oblique", "Bold", N | B | I, 9},
    {"Courier", "NimbusMonoPS-Regular", "Courier", "Regular", "Courier", "Medium", F, 5},
    {"Courier-Bold", "NimbusMonoPS-Bold", "Courier", "Bold", "Courier Bold", "Bold", F | B, 9},
    {"Courier-Oblique", "NimbusMonoPS-Italic", "Courier", "Oblique", "Courier Oblique", "Medium", F | I, 5},
    {"Courier-BoldOblique", "NimbusMonoPS-BoldItalic", "Courier", "Bold Oblique", "Courier Bold Oblique", "Bold",
     F | B | I, 9},
    {"Symbol", "StandardSymbolsPS", "Symbol", "Regular", "Symbol", "Medium", S, 5},
    {"ZapfDingbats", "D050000L", "ZapfDingbats", "Regular", "ITC Zapf Dingbats", "Medium", S, 5},
    {"ZapfChancery-MediumItalic", "Z003-MediumItalic", "ZapfChancery", "Medium Italic",
     "ITC Zapf Chancery Medium Italic", "Medium", I, 5},
    {"AvantGarde-Book", "URWGothic-Book", "AvantGarde", "Book", "ITC Avant Garde Gothic Book", "Book", 0, 4},
    {"AvantGarde-BookOblique", "URWGothic-BookOblique", "AvantGarde", "Book Oblique",
     "ITC Avant Garde Gothic Book Oblique", "Book", I, 4},
    {"AvantGarde-Demi", "URWGothic-Demi", "AvantGarde", "Demi", "ITC Avant Garde Gothic Demi", "Demi", B, 7},
    {"AvantGarde-DemiOblique", "URWGothic-DemiOblique", "AvantGarde", "Demi Oblique",
     "ITC Avant Garde Gothic Demi Oblique", "Demi", B | I, 7},
    {"Bookman-Light", "URWBookman-Light", "Bookman", "Light", "ITC Bookman Light", "Light", 0, 3},
    {"Bookman-LightItalic", "URWBookman-LightItalic", "Bookman", "Light Italic", "ITC Bookman Light Italic", "Light",
     I, 3},
    {"Bookman-Demi", "URWBookman-Demi", "Bookman", "Demi", "ITC Bookman Demi", "Demi", B, 7},
    {"Bookman-DemiItalic", "URWBookman-DemiItalic", "Bookman", "Demi Italic", "ITC Bookman Demi Italic", "Demi",
     B | I, 7},
    {"NewCenturySchlbk-Roman", "C059-Roman", "NewCenturySchlbk", "Roman", "New Century Schoolbook Roman", "Roman", 0,
     5},
    {"NewCenturySchlbk-Bold", "C059-Bold", "NewCenturySchlbk", "Bold", "New Century Schoolbook Bold", "Bold", B, 9},
    {"NewCenturySchlbk-Italic", "C059-Italic", "NewCenturySchlbk", "Italic", "New Century Schoolbook Italic",
     "Medium", I, 5},
    {"NewCenturySchlbk-BoldItalic", "C059-BdIta", "NewCenturySchlbk", "Bold Italic",
     "New Century Schoolbook Bold Italic", "Bold", B | I, 9},
    {"Palatino-Roman", "P052-Roman", "Palatino", "Roman", "Palatino Roman", "Roman", 0, 5},
    {"Palatino-Bold", "P052-Bold", "Palatino", "Bold", "Palatino Bold", "Bold", B, 9},
    {"Palatino-Italic", "P052-Italic", "Palatino", "Italic", "Palatino Italic", "Medium", I, 5},
    {"Palatino-BoldItalic", "P052-BoldItalic", "Palatino", "Bold Italic", "Palatino Bold Italic", "Bold", B | I, 9},
};

// Accepts either the PostScript name or the file base name. "NimbusRoman-Regular" therefore finds
// the "Times-Roman" row, and callers key the face by that row's name.
const StandardFace* standardFaceNamed(std::string_view name)
{
    for (const StandardFace& f : standardFaces)
        if (name == f.name || name == f.file)
            return &f;
    return nullptr;
}

// Folders searched for the URW files: SCRIVLY_FONT_PATH (colon-separated)
// first, then where Debian, Fedora and local installs put them.
std::vector<std::string> fontFolders()
{
    // Env folders come first, in the order given. Empty parts are skipped, so "/a::/b:" yields
    // "/a" and "/b".
    std::vector<std::string> folders;
    if (const char* env = std::getenv("SCRIVLY_FONT_PATH")) {
        std::string_view rest = env;
        while (!rest.empty()) {
            std::size_t colon = rest.find(':');
            std::string_view part = rest.substr(0, colon);
            if (!part.empty())
                folders.emplace_back(part);
            // With no colon left, the whole remainder is consumed and the loop ends.
            rest.remove_prefix(colon == std::string_view::npos ? rest.size() : colon + 1);
        }
    }
    // These fixed folders are always appended, even when the variable is set.
    for (const char* f : {"/usr/share/fonts/type1/urw-base35", "/usr/share/fonts/urw-base35",
                          "/usr/share/fonts/opentype/urw-base35", "/usr/local/share/fonts/urw-base35",
                          "/usr/share/ghostscript/fonts"})
        folders.emplace_back(f);
    return folders;
}

bool isFile(const std::string& path)
{
    std::error_code ec;
    // The error_code overload makes a missing or unreadable path count as false instead of
    // throwing.
    return std::filesystem::is_regular_file(path, ec);
}

// Extensions form the outer loop. A ".t1" in the last folder therefore beats a ".pfa" in the first
// one, and the first hit is returned. An empty string means nothing was found.
std::string findFile(const std::vector<std::string>& folders, const std::string& base,
                     std::initializer_list<const char*> extensions)
{
    for (const char* ext : extensions)
        for (const std::string& folder : folders) {
            std::string path = folder + "/" + base + ext;
            if (isFile(path))
                return path;
        }
    return {};
}

// ASCII-only lowercasing. Other bytes pass through unchanged.
std::string lowercase(std::string_view s)
{
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return out;
}

// Traits and weight of a face registered from a file, from its AFM words.
void describeFromMetrics(FontFace& face)
{
    const FontMetrics& m = face.metrics;
    // The weight word is matched case-insensitively as a substring. "SemiBold" matches "semibold"
    // (8) before "bold" is reached.
    std::string w = lowercase(m.weight);
    struct WeightWord {
        const char* word;
        int weight;
    };
    // Longest words first so that "semibold" is not read as "bold".
    static constexpr WeightWord words[] = {
        {"ultralight", 1}, {"extralight", 3}, {"semibold", 8}, {"demibold", 7}, {"extrabold", 10},
        {"ultrabold", 14}, {"thin", 2},       {"light", 3},    {"book", 4},     {"regular", 5},
        {"roman", 5},      {"normal", 5},     {"medium", 5},   {"demi", 7},     {"bold", 9},
        {"heavy", 11},     {"black", 12},
    };
    // The weight defaults to 5 when no word matches, for example an empty Weight line.
    face.weight = 5;
    for (const WeightWord& ww : words)
        if (w.find(ww.word) != std::string::npos) {
            face.weight = ww.weight;
            break;
        }
    // Traits are rebuilt from scratch: bold from weight 7 and up, italic from any nonzero angle,
    // and the nonstandard flag from any scheme other than Document.
    face.traits = 0;
    if (face.weight >= 7)
        face.traits |= BoldFontMask;
    if (m.italicAngle != 0)
        face.traits |= ItalicFontMask;
    if (m.isFixedPitch)
        face.traits |= FixedPitchFontMask;
    if (face.scheme != FontEncodingScheme::Document)
        face.traits |= NonStandardCharacterSetFontMask;
    // With no FamilyName, the text before the first dash of the font name is used. "Foo-Bold"
    // gives "Foo", and a name with no dash gives the whole name.
    face.familyName = m.familyName;
    if (face.familyName.empty()) {
        std::size_t dash = m.fontName.find('-');
        face.familyName = m.fontName.substr(0, dash);
    }
    face.fullName = m.fullName.empty() ? m.fontName : m.fullName;
    face.weightName = m.weight;
    std::size_t dash = m.fontName.find('-');
    // "Foo-Bold" gives face "Bold". A name with no dash gives "Regular".
    face.faceName = dash == std::string::npos ? "Regular" : m.fontName.substr(dash + 1);
}

// Fills the per-code tables from the metrics and the encoding scheme.
void buildTables(FontFace& face)
{
    // Needs face.scheme and face.metrics set beforehand. Every table in the face is rebuilt here,
    // so calling it again is harmless.
    const FontMetrics& m = face.metrics;
    face.glyphOfCode.fill(-1);
    face.widths.fill(0);
    for (int code = 0; code < 256; ++code) {
        std::optional<std::uint32_t> index;
        switch (face.scheme) {
        case FontEncodingScheme::Document:
        case FontEncodingScheme::Symbol: {
            // Document and Symbol faces map each code to a glyph name through a fixed encoding,
            // then to that name's glyph index. A code whose name the font lacks stays -1.
            Encoding enc = face.scheme == FontEncodingScheme::Symbol ? Encoding::Symbol : Encoding::NeXTSTEP;
            std::string_view name = glyphName(enc, static_cast<unsigned char>(code));
            if (!name.empty())
                index = m.glyphIndex(name);
            break;
        }
        case FontEncodingScheme::FontSpecific:
            break;
        }
        if (index)
            face.glyphOfCode[code] = std::int32_t(*index);
    }
    // FontSpecific faces take the code written beside each glyph in the AFM. Glyphs with code -1
    // or out of range are left out.
    if (face.scheme == FontEncodingScheme::FontSpecific) {
        // The built-in encoding; the first glyph of a code wins.
        for (std::size_t i = 0; i < m.glyphs.size(); ++i) {
            int code = m.glyphs[i].code;
            if (code >= 0 && code < 256 && face.glyphOfCode[code] < 0)
                face.glyphOfCode[code] = std::int32_t(i);
        }
    }
    // Advances of a 1-point font; Type 1 fonts are 1000 units to the em.
    for (int code = 0; code < 256; ++code)
        if (face.glyphOfCode[code] >= 0)
            face.widths[code] = m.glyphs[face.glyphOfCode[code]].width / 1000.0f;

    // Kerning by code: every code showing the first glyph with every code
    // showing the second (NeXTSTEP shows "quoteright" at two codes).
    std::unordered_map<std::uint32_t, std::vector<unsigned char>> codesOfGlyph;
    // Inverts glyphOfCode, because one glyph can sit at several codes. A pair for that glyph must
    // fill every one of them.
    for (int code = 0; code < 256; ++code)
        if (face.glyphOfCode[code] >= 0)
            codesOfGlyph[std::uint32_t(face.glyphOfCode[code])].push_back(static_cast<unsigned char>(code));
    face.kernRow.fill(0);
    face.kernTable.clear();
    // Marks the cells a pair has already written. A later duplicate pair can then be told apart
    // from a cell that is legitimately 0.
    std::vector<bool> set;
    // Pairs whose glyphs no code reaches are dropped.
    for (const FontMetrics::KernPair& k : m.kernPairs) {
        auto a = codesOfGlyph.find(k.first);
        auto b = codesOfGlyph.find(k.second);
        if (a == codesOfGlyph.end() || b == codesOfGlyph.end())
            continue;
        for (unsigned char ca : a->second) {
            // A row is allocated the first time a code begins a pair. The first such code gets
            // kernRow 1 and cells 0..255, and the next gets kernRow 2 and cells 256..511.
            if (face.kernRow[ca] == 0) {
                face.kernTable.resize(face.kernTable.size() + 256, 0.0f);
                set.resize(face.kernTable.size(), false);
                face.kernRow[ca] = std::uint16_t(face.kernTable.size() / 256);
            }
            std::size_t row = std::size_t(face.kernRow[ca] - 1) * 256;
            for (unsigned char cb : b->second)
                if (!set[row + cb]) { // the first pair of the file wins
                    set[row + cb] = true;
                    face.kernTable[row + cb] = k.x / 1000.0f;
                }
        }
    }
    // Row pointers are taken only after kernTable has reached its final size. An earlier resize
    // would move the data.
    for (int code = 0; code < 256; ++code) {
        face.encoded[code] = face.glyphOfCode[code] >= 0;
        face.kerningRows[code] =
            face.kernRow[code] ? face.kernTable.data() + std::size_t(face.kernRow[code] - 1) * 256 : nullptr;
    }

    // Vertical metrics. The URW files state Ascender and Descender as 0, so
    // those come from the glyphs the AFM specification defines them by (the
    // top of "d", the bottom of "p"), and from the font box without them.
    auto top = [&](const char* name, float fallback) {
        const FontMetrics::Glyph* g = m.glyphNamed(name);
        return g && g->box.ury != 0 ? g->box.ury : fallback;
    };
    auto bottom = [&](const char* name, float fallback) {
        const FontMetrics::Glyph* g = m.glyphNamed(name);
        return g && g->box.lly != 0 ? g->box.lly : fallback;
    };
    // A stated value of 0 counts as absent. Ascender falls back to the top of "d", then to the
    // font box. Descender falls back to the bottom of "p".
    face.ascender = m.ascender != 0 ? m.ascender : top("d", m.fontBBox.ury);
    face.descender = m.descender != 0 ? m.descender : bottom("p", m.fontBBox.lly);
    // Cap height falls back to the ascender just computed, so this line must follow it. X height
    // falls back to 0.
    face.capHeight = m.capHeight != 0 ? m.capHeight : top("H", face.ascender);
    face.xHeight = m.xHeight != 0 ? m.xHeight : top("x", 0);

    // The font box the text engine's line height comes from: the ink of
    // the glyphs the encoding reaches. The URW FontBBox also covers the
    // stacked accents of hundreds of glyphs no 8-bit code shows, which
    // would make every line a point or two taller than the face's own
    // 8-bit repertoire needs.
    bool any = false;
    FontMetrics::Box box;
    for (int code = 0; code < 256; ++code) {
        if (face.glyphOfCode[code] < 0)
            continue;
        const FontMetrics::Box& g = m.glyphs[face.glyphOfCode[code]].box;
        // A glyph whose box is a single point, such as a space, adds nothing to the union.
        if (g.llx == g.urx && g.lly == g.ury)
            continue; // no ink (space)
        if (!any) {
            box = g;
            any = true;
        } else {
            box.llx = std::min(box.llx, g.llx);
            box.lly = std::min(box.lly, g.lly);
            box.urx = std::max(box.urx, g.urx);
            box.ury = std::max(box.ury, g.ury);
        }
    }
    // If no encoded glyph has ink, the AFM FontBBox is used instead.
    face.bbox = any ? box : m.fontBBox;
}

// The size is compared by its bit pattern, so equal floats share one Font. Sizes are checked
// finite and positive before they get here.
struct FontKey {
    const FontFace* face;
    std::uint32_t sizeBits;
    bool screen;
    bool operator==(const FontKey&) const = default;
};

struct FontKeyHash {
    std::size_t operator()(const FontKey& k) const noexcept
    {
        // Mixes the face address with the size bits shifted left by one and the screen flag in the
        // low bit, using fixed constants and shifts.
        std::size_t h = std::hash<const void*>()(k.face);
        h ^= (std::size_t(k.sizeBits) << 1 | std::size_t(k.screen)) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
        return h;
    }
};

// Stands behind default-constructed Fonts. Every code is unencoded and every width is 0, and it is
// never freed.
const FontFace& emptyFace()
{
    static const FontFace* face = [] {
        auto* f = new FontFace;
        f->glyphOfCode.fill(-1);
        return f;
    }();
    return *face;
}

} // namespace

// Faces and interned fonts, for the whole run of the program (never freed:
// fonts are compared by address and held everywhere without ownership).
struct FontTable {
    // Holds both standard faces loaded on demand and faces from registerFontFromAFM. Entries are
    // never erased, so FontFace pointers stay valid.
    std::unordered_map<std::string, std::unique_ptr<FontFace>> faces; // by PostScript name
    // Stops a standard face whose files failed from being searched and reported again on each
    // request.
    std::unordered_set<std::string> missing; // standard names whose files failed
    // Cached only for names neither loaded nor missing, and computed at most once per name for the
    // run.
    std::unordered_map<std::string, bool> present; // standard names: is the AFM file there?
    // Every Font ever handed out lives here, so fontWithName returns the same pointer for the same
    // face, size and screen flag.
    std::unordered_map<FontKey, std::unique_ptr<Font>, FontKeyHash> fonts;
    // Consulted only by readStoredFont, when a stored name cannot be found.
    Font::SubstituteHandler substitute;

    static FontTable& shared()
    {
        // Allocated and never deleted, so the table outlives any static object that still holds
        // fonts at exit.
        static FontTable* table = new FontTable;
        return *table;
    }

    const FontFace* face(std::string_view name);
    bool isPresent(const StandardFace& sf);
    std::unique_ptr<FontFace> loadStandard(const StandardFace& sf, std::string& error);
    Font* font(const FontFace* face, float size, bool screen);
};

// Reports why it failed through error and returns null then. The outline file is optional and
// stays empty if absent.
std::unique_ptr<FontFace> FontTable::loadStandard(const StandardFace& sf, std::string& error)
{
    std::vector<std::string> folders = fontFolders();
    std::string afm = findFile(folders, sf.file, {".afm"});
    if (afm.empty()) {
        error = std::string("no metrics file ") + sf.file + ".afm";
        return nullptr;
    }
    auto metrics = FontMetrics::parseFile(afm, error);
    if (!metrics)
        return nullptr;
    auto face = std::make_unique<FontFace>();
    face->metrics = std::move(*metrics);
    face->fontName = sf.name;
    face->familyName = sf.family;
    face->faceName = sf.face;
    face->fullName = sf.fullName;
    face->weightName = sf.weightName;
    face->traits = sf.traits;
    face->weight = sf.weight;
    face->afmPath = afm;
    face->fontFilePath = findFile(folders, sf.file, {".t1", ".pfa", ".pfb", ".otf"});
    std::string_view n = sf.name;
    // The standard Symbol face reads through the Symbol encoding, ZapfDingbats through its own
    // codes, and every other standard face through the document encoding.
    face->scheme = n == "Symbol"         ? FontEncodingScheme::Symbol
                   : n == "ZapfDingbats" ? FontEncodingScheme::FontSpecific
                                         : FontEncodingScheme::Document;
    buildTables(*face);
    return face;
}

// Looks up the name as given first, which is how registered faces and already-loaded standard
// faces are found.
const FontFace* FontTable::face(std::string_view name)
{
    if (auto it = faces.find(std::string(name)); it != faces.end())
        return it->second.get();
    // A file base name is rekeyed to its PostScript name, so both spellings share one face.
    const StandardFace* sf = standardFaceNamed(name);
    std::string key(sf ? sf->name : name);
    if (auto it = faces.find(key); it != faces.end())
        return it->second.get();
    // Unknown non-standard names and standard faces that already failed return null without
    // touching the disk.
    if (!sf || missing.count(key))
        return nullptr;
    std::string error;
    std::unique_ptr<FontFace> loaded = loadStandard(*sf, error);
    if (!loaded) {
        missing.insert(key);
        // The failure is printed once per name, because the name then joins missing.
        std::fprintf(stderr, "Font %s is not available: %s\n", key.c_str(), error.c_str());
        return nullptr;
    }
    return faces.emplace(key, std::move(loaded)).first->second.get();
}

// Answers without parsing any AFM. A loaded face counts as present and a failed one as absent.
// Otherwise the AFM file's existence is checked and remembered.
bool FontTable::isPresent(const StandardFace& sf)
{
    if (faces.count(sf.name))
        return true;
    if (missing.count(sf.name))
        return false;
    auto [it, inserted] = present.try_emplace(sf.name, false);
    if (inserted)
        it->second = !findFile(fontFolders(), sf.file, {".afm"}).empty();
    return it->second;
}

// Creates the Font on first request and returns that same pointer on every later request.
Font* FontTable::font(const FontFace* face, float size, bool screen)
{
    FontKey key{face, std::bit_cast<std::uint32_t>(size), screen};
    if (auto it = fonts.find(key); it != fonts.end())
        return it->second.get();
    // The constructor is called directly, so make_unique cannot be used here.
    std::unique_ptr<Font> font(new Font(face, size, screen));
    return fonts.emplace(key, std::move(font)).first->second.get();
}

namespace {

// Reads a font stored by encodeWithCoder, which is a name and a size. It returns one of the shared
// fonts.
Font* readStoredFont(Coder& coder)
{
    std::optional<std::string> name;
    float size = 0;
    coder.decodeValuesOfObjCTypes("*f", &name, &size);
    // A missing name, or a size that is NaN, infinite, zero or negative, yields null.
    if (!name || !std::isfinite(size) || size <= 0)
        return nullptr;
    if (Font* f = Font::fontWithName(*name, size))
        return f;
    FontTable& table = FontTable::shared();
    // An unknown name goes to the substitute handler when one is set, otherwise to Courier at the
    // same size. That Courier lookup can still return null if its files are absent.
    if (table.substitute)
        return table.substitute(*name, size, coder.context());
    return Font::fontWithName("Courier", size);
}

// What the decoder makes for a stored font, to read it with.
class StoredFont final : public Object {
public:
    std::string className() const override { return "Font"; }
    // Returns a shared Font, not this object, which is only a means of reading.
    Object* initWithCoder(Coder& coder) override { return readStoredFont(coder); }
};

} // namespace

// ---- Class set-up and lookup.

void Font::initialize()
{
    // Registration runs only once. fontWithName calls this on every lookup.
    static bool done = false;
    if (done)
        return;
    done = true;
    // A stored font reads as one of the shared fonts, never as the object
    // the decoder made for it: a small stand-in reads it. A whole font, made
    // and freed for each of the thousands a long paste or a merge reads,
    // cost more than the reading.
    ClassRegistry::registerClass("Font", 0, [] { return std::unique_ptr<Object>(std::make_unique<StoredFont>()); });
}

Font* Font::fontWithName(std::string_view name, float size)
{
    initialize();
    // Rejects NaN, infinite, zero and negative sizes before the table is touched. These are also
    // the values the bit-pattern key could not intern meaningfully.
    if (!std::isfinite(size) || size <= 0)
        return nullptr;
    FontTable& table = FontTable::shared();
    const FontFace* face = table.face(name);
    return face ? table.font(face, size, false) : nullptr;
}

// May load a standard face from disk as a side effect.
bool Font::hasFace(std::string_view name)
{
    return FontTable::shared().face(name) != nullptr;
}

namespace {

float defaultFontSize()
{
    if (auto s = UserDefaults::standardUserDefaults().stringForKey("NSFontSize")) {
        char* end = nullptr;
        float v = std::strtof(s->c_str(), &end);
        // Accepts any value with a parseable numeric prefix, so "12pt" gives 12. Text with no
        // number, or a value of 0 or less, falls back to 12.
        if (end != s->c_str() && std::isfinite(v) && v > 0)
            return v;
    }
    return 12.0f;
}

Font* userFont(const char* key, const char* fallback, float size)
{
    // A size of 0 or less means the user's default size.
    if (!std::isfinite(size) || size <= 0)
        size = defaultFontSize();
    // A stored name that is absent or cannot be loaded falls through to the fallback face.
    if (auto name = UserDefaults::standardUserDefaults().stringForKey(key))
        if (Font* f = Font::fontWithName(*name, size))
            return f;
    return Font::fontWithName(fallback, size);
}

} // namespace

Font* Font::userFontOfSize(float size)
{
    return userFont("NSFont", "Helvetica", size);
}

Font* Font::userFixedPitchFontOfSize(float size)
{
    return userFont("NSFixedPitchFont", "Courier", size);
}

// Returns an empty string on success or a message on failure. Registering the same AFM path twice
// succeeds without doing anything.
std::string Font::registerFontFromAFM(const std::string& afmPath, const std::string& fontFilePath)
{
    std::string error;
    auto metrics = FontMetrics::parseFile(afmPath, error);
    if (!metrics)
        return error;
    // The outline file is optional, but if one is given it must exist.
    if (!fontFilePath.empty() && !isFile(fontFilePath))
        return "font file " + fontFilePath + " not found";
    FontTable& table = FontTable::shared();
    const std::string name = metrics->fontName;
    // This lookup can load a standard face of the same name, which makes the registration a
    // conflict. If that face's files are absent, the lookup returns null and the registered face
    // takes the name.
    if (const FontFace* existing = table.face(name)) {
        if (existing->afmPath == afmPath)
            return {};
        return "a font named " + name + " exists already (from " + existing->afmPath + ")";
    }
    auto face = std::make_unique<FontFace>();
    face->metrics = std::move(*metrics);
    face->fontName = name;
    face->afmPath = afmPath;
    face->fontFilePath = fontFilePath;
    // Only an AFM declaring FontSpecific keeps its own codes. Every other registered face uses the
    // document encoding.
    face->scheme = face->metrics.encodingScheme == "FontSpecific" ? FontEncodingScheme::FontSpecific
                                                                   : FontEncodingScheme::Document;
    describeFromMetrics(*face);
    buildTables(*face);
    // Clears a failure recorded for the name, so isPresent and later lookups stop treating it as
    // absent.
    table.missing.erase(name);
    table.faces.emplace(name, std::move(face));
    return {};
}

std::vector<FontFaceInfo> Font::availableFaces()
{
    // Standard faces are described from the table, without reading their
    // metrics: the font manager lists and converts far more often than it
    // needs every face loaded.
    FontTable& table = FontTable::shared();
    std::vector<FontFaceInfo> out;
    // A standard name is listed with the table's own description, even when a registered face
    // fills it.
    for (const StandardFace& sf : standardFaces)
        if (table.isPresent(sf))
            out.push_back({sf.name, sf.family, sf.face, sf.weight, sf.traits});
    // Registered faces under standard names are skipped here, because the loop above already
    // listed them.
    for (const auto& [name, face] : table.faces)
        if (!standardFaceNamed(name))
            out.push_back({face->fontName, face->familyName, face->faceName, face->weight, face->traits});
    // Sorted by PostScript name. The face map's iteration order would otherwise make the list
    // unstable.
    std::sort(out.begin(), out.end(),
              [](const FontFaceInfo& a, const FontFaceInfo& b) { return a.fontName < b.fontName; });
    return out;
}

void Font::setSubstituteFontHandler(SubstituteHandler handler)
{
    FontTable::shared().substitute = std::move(handler);
}

// ---- The font object.

Font::Font() : face_(&emptyFace()) {}

// Reached only through FontTable::font. Screen widths are rounded to whole pixels once: 0.278 at
// 12 points is 3.336, which becomes 3.
Font::Font(const detail::FontFace* face, float size, bool screen) : face_(face), size_(size), screen_(screen)
{
    if (screen_)
        for (int c = 0; c < 256; ++c)
            screenWidths_[c] = std::round(face_->widths[c] * size_);
    // Must be set before boundingRectForFont is called below. A box 1150 units tall at 12 points
    // gives 13.8, so the natural height is 14.
    unitScale_ = size_ / 1000.0f;
    naturalHeight_ = std::ceil(boundingRectForFont().size.height);
    // Descent is rounded up as a positive number: a descender of -220 at 12 points is -2.64, which
    // gives 3.
    descent_ = std::ceil(std::fabs(descender()));
}

Font::~Font() = default;

// Only the name and size are written. A reader gets back the printer font of that size.
void Font::encodeWithCoder(Coder& coder) const
{
    // A screen font is stored as the font it stands for on paper.
    coder.encodeValuesOfObjCTypes("*f", face_->fontName, size_);
}

Object* Font::initWithCoder(Coder& coder) { return readStoredFont(coder); }

// Prints as "Font Helvetica 12" or "Font Helvetica 12 (screen)". %g drops trailing zeros.
std::string Font::description() const
{
    char size[32];
    std::snprintf(size, sizeof size, "%g", double(size_));
    return "Font " + face_->fontName + " " + size + (screen_ ? " (screen)" : "");
}

const std::string& Font::fontName() const { return face_->fontName; }
const std::string& Font::familyName() const { return face_->familyName; }
const std::string& Font::fullName() const { return face_->fullName; }
const std::string& Font::weightName() const { return face_->weightName; }
int Font::traits() const { return face_->traits; }
int Font::weight() const { return face_->weight; }
FontEncodingScheme Font::encodingScheme() const { return face_->scheme; }
const std::string& Font::fontFilePath() const { return face_->fontFilePath; }

// Returns an empty view for a code with no glyph.
std::string_view Font::glyphName(unsigned char code) const
{
    std::int32_t g = face_->glyphOfCode[code];
    return g < 0 ? std::string_view() : std::string_view(face_->metrics.glyphs[g].name);
}

bool Font::glyphIsEncoded(unsigned char code) const
{
    return face_->glyphOfCode[code] >= 0;
}

// A screen font returns its rounded pixel width. A printer font returns the 1-point width times
// the size.
float Font::advance(unsigned char code) const
{
    return screen_ ? screenWidths_[code] : face_->widths[code] * size_;
}

// Screen widths are already in pixels, but printer widths are at 1 point and callers must scale
// them by the size.
const std::array<float, 256>& Font::widths() const
{
    return screen_ ? screenWidths_ : face_->widths;
}

const std::array<bool, 256>& Font::encodedGlyphs() const
{
    return face_->encoded;
}

const std::array<const float*, 256>& Font::kerningRows() const
{
    return face_->kerningRows;
}

// Kerning of the pair, scaled to the size. It is 0 when the first code begins no pair, and the
// cell's 0 when the second code has none.
float Font::kern(unsigned char first, unsigned char second) const
{
    std::uint16_t row = face_->kernRow[first];
    if (row == 0)
        return 0;
    float k = face_->kernTable[std::size_t(row - 1) * 256 + second] * size_;
    // Rounded on screen, so -0.08 at 12 points is -0.96, which becomes -1.
    return screen_ ? std::round(k) : k;
}

// The glyph's ink box scaled from AFM units. An unencoded code gives an empty rect.
Rect Font::boundingRectForGlyph(unsigned char code) const
{
    std::int32_t g = face_->glyphOfCode[code];
    if (g < 0)
        return {};
    const FontMetrics::Box& b = face_->metrics.glyphs[g].box;
    const float s = unitScale_;
    return makeRect(b.llx * s, b.lly * s, (b.urx - b.llx) * s, (b.ury - b.lly) * s);
}

Size Font::advancementForGlyph(unsigned char code) const
{
    return makeSize(advance(code), 0);
}

// Looks up by glyph name, so glyphs that no code reaches can be measured too. An unknown name
// gives 0.
float Font::advancementForGlyphNamed(std::string_view name) const
{
    const FontMetrics::Glyph* g = face_->metrics.glyphNamed(name);
    if (!g)
        return 0;
    float w = g->width * size_ / 1000.0f;
    return screen_ ? std::round(w) : w;
}

// Where code starts relative to the preceding glyph's origin: that glyph's advance plus the pair's
// kerning. It is always reported as nominal.
Point Font::positionOfGlyph(unsigned char code, unsigned char precededByGlyph, bool* isNominal) const
{
    if (isNominal)
        *isNominal = true;
    return makePoint(advance(precededByGlyph) + kern(precededByGlyph, code), 0);
}

namespace {

// The words a font keeps at first, and at most: a short text, or one of few
// different words, never needs more than the first.
constexpr std::size_t kFirstMeasuredSlots = 2048;
// The cache grows once, from the first size to the most, and never shrinks. Both sizes are powers
// of two, as measuredPair's mask needs.
constexpr std::size_t kMostMeasuredSlots = 8192;

// A word's length and bytes as an entry's first 16 bytes hold them, zeros
// after its last byte: two compares find it, without a call.
struct WordKey {
    // Byte 0 of the key holds the length and bytes 1 to 15 hold the word, with zeros after it. The
    // static_assert below ties this to the layout of MeasuredWord.
    std::uint64_t low, high;
    bool operator==(const WordKey&) const = default;
};
static_assert(offsetof(Font::MeasuredWord, bytes) == 1 && offsetof(Font::MeasuredWord, advances) == sizeof(WordKey));

// Zero padding makes the key equal to one read from a cache entry, whose tail rememberMeasuredWord
// also zeroes.
WordKey keyOf(std::string_view bytes)
{
    unsigned char key[sizeof(WordKey)] = {};
    key[0] = static_cast<unsigned char>(bytes.size());
    std::memcpy(key + 1, bytes.data(), bytes.size());
    WordKey k;
    std::memcpy(&k, key, sizeof k);
    return k;
}

WordKey keyOf(const Font::MeasuredWord& word)
{
    WordKey k;
    std::memcpy(&k, &word, sizeof k);
    return k;
}

// The first of the two slots a word may take.
std::size_t measuredPair(WordKey key, std::size_t slots)
{
    // Mixes both halves of the key with fixed constants. The high bits are then masked to a pair
    // number: with 2048 slots, that is 0..1023, doubled to an even slot 0..2046.
    const std::uint64_t h = (key.low ^ (key.high * 0x9E3779B97F4A7C15ull)) * 0xBF58476D1CE4E5B9ull;
    return std::size_t((h >> 32) & (slots / 2 - 1)) * 2;
}

} // namespace

const Font::MeasuredWord* Font::measuredWord(std::string_view bytes) const
{
    // An empty word, an overlong word, or a cache not yet made is always a miss.
    if (!measuredWords_ || bytes.empty() || bytes.size() > std::size_t(MeasuredWord::MaxLength))
        return nullptr;
    const WordKey key = keyOf(bytes);
    MeasuredWord* pair = &measuredWords_[measuredPair(key, measuredSlots_)];
    if (keyOf(pair[0]) == key)
        return &pair[0];
    // A hit in the second slot is swapped into the first one. New words then overwrite the other
    // word of the pair instead of it.
    if (keyOf(pair[1]) != key)
        return nullptr;
    // Met twice: it moves to the slot new words leave alone.
    std::swap(pair[0], pair[1]);
    return &pair[0];
}

// Const because the cache is held in mutable members. Words of length 0 or over MaxLength are
// ignored.
void Font::rememberMeasuredWord(const MeasuredWord& word) const
{
    if (word.length == 0 || word.length > MeasuredWord::MaxLength)
        return;
    // The first word allocates the cache. Once more second slots have been overwritten than there
    // are slots, the cache grows once to the most slots, then keeps replacing.
    if (!measuredWords_) {
        measuredWords_ = std::make_unique<MeasuredWord[]>(kFirstMeasuredSlots);
        measuredSlots_ = kFirstMeasuredSlots;
    } else if (measuredReplaced_ > measuredSlots_ && measuredSlots_ < kMostMeasuredSlots) {
        // The words met again first, so that they keep their first slots.
        std::unique_ptr<MeasuredWord[]> kept = std::move(measuredWords_);
        const std::size_t keptSlots = measuredSlots_;
        measuredWords_ = std::make_unique<MeasuredWord[]>(kMostMeasuredSlots);
        measuredSlots_ = kMostMeasuredSlots;
        measuredReplaced_ = 0;
        // All first slots are reinserted before any second slots, so each word that was first in
        // its old pair lands in pair[0] of its new one.
        for (std::size_t second = 0; second < 2; ++second)
            for (std::size_t i = second; i < keptSlots; i += 2)
                if (kept[i].length != 0) {
                    MeasuredWord* pair = &measuredWords_[measuredPair(keyOf(kept[i]), measuredSlots_)];
                    (pair[0].length == 0 ? pair[0] : pair[1]) = kept[i];
                }
    }
    const std::string_view bytes(reinterpret_cast<const char*>(word.bytes), word.length);
    MeasuredWord* pair = &measuredWords_[measuredPair(keyOf(bytes), measuredSlots_)];
    MeasuredWord* slot = &pair[0];
    // A new word fills the first slot when it is empty, otherwise it overwrites the second. Only
    // an overwrite of a filled second slot counts toward growth.
    if (pair[0].length != 0) {
        measuredReplaced_ += pair[1].length != 0 ? 1 : 0;
        slot = &pair[1];
    }
    *slot = word;
    // Zeroes the bytes after the word, so its key matches keyOf of the bare bytes on lookup.
    std::memset(slot->bytes + word.length, 0, sizeof slot->bytes - word.length);
}

// Builds the per-code tables the measuring code reads and keeps them in letterAdvances_. Each call
// replaces the previous table.
const LetterAdvances& Font::makeLetterAdvances() const
{
    auto made = std::make_unique<LetterAdvances>();
    const std::array<float, 256>& printer = widths();
    const Font* screen = screenFont();
    const std::array<float, 256>& screenWidths = (screen ? screen : this)->widths();
    // A printer font's screen twin has pixel widths, which are used as they are. With no twin, as
    // for the empty face, the 1-point widths are scaled by the size.
    const float screenScale = screen ? 1.0f : size_;
    const bool fixed = isFixedPitch();
    for (int code = 0; code < 256; ++code) {
        // Measuring adds a tracking of 0, which makes -0 into 0.
        made->printer[code] = size_ * printer[code] + 0.0f;
        made->screen[code] = screenScale * screenWidths[code] + 0.0f;
        // A pair's second code without a glyph has no kerning in its row.
        made->kerning[code] = fixed || !face_->encoded[code] ? nullptr : face_->kerningRows[code];
    }
    made->pointSize = size_;
    // Tells the reader that kerning should be rounded to pixels, as kern does for screen fonts.
    made->kernInPixels = screen_;
    letterAdvances_ = std::move(made);
    return *letterAdvances_;
}

// Sums the per-code widths of the bytes. Screen widths are already in pixels, so only the printer
// total is multiplied by the size.
float Font::widthOfString(std::string_view bytes) const
{
    const std::array<float, 256>& w = widths();
    // Four sums in double: independent additions run in parallel, and a
    // megabyte of text adds up without float drift.
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t n = bytes.size(), i = 0;
    // Four bytes per step, one into each sum. The tail of 0 to 3 bytes goes into s0.
    for (; i + 4 <= n; i += 4) {
        s0 += w[p[i]];
        s1 += w[p[i + 1]];
        s2 += w[p[i + 2]];
        s3 += w[p[i + 3]];
    }
    for (; i < n; ++i)
        s0 += w[p[i]];
    double total = (s0 + s1) + (s2 + s3);
    return float(screen_ ? total : total * size_);
}

// Scales the face's encoded-glyph ink box, not the AFM FontBBox, from AFM units to this size.
Rect Font::boundingRectForFont() const
{
    const FontMetrics::Box& b = face_->bbox;
    const float s = unitScale_;
    return makeRect(b.llx * s, b.lly * s, (b.urx - b.llx) * s, (b.ury - b.lly) * s);
}

float Font::ascender() const { return face_->ascender * size_ / 1000.0f; }
float Font::descender() const { return face_->descender * size_ / 1000.0f; }
float Font::capHeight() const { return face_->capHeight * size_ / 1000.0f; }
float Font::xHeight() const { return face_->xHeight * size_ / 1000.0f; }
float Font::italicAngle() const { return face_->metrics.italicAngle; }
float Font::underlinePosition() const { return face_->metrics.underlinePosition * size_ / 1000.0f; }
float Font::underlineThickness() const { return face_->metrics.underlineThickness * size_ / 1000.0f; }
bool Font::isFixedPitch() const { return face_->metrics.isFixedPitch; }

float Font::naturalHeight() const
{
    return naturalHeight_;
}

float Font::descent() const
{
    return descent_;
}

// Ascent is what remains of the rounded natural height after the rounded descent.
float Font::ascent() const
{
    return naturalHeight() - descent();
}

// The screen and printer twins find each other lazily through other_ and share the same face and
// size. The default font on the empty face has no screen twin and returns null.
Font* Font::screenFont() const
{
    if (screen_)
        return const_cast<Font*>(this);
    if (!other_ && face_ != &emptyFace())
        other_ = FontTable::shared().font(face_, size_, true);
    return other_;
}

// A screen font always has a printer twin, because it was made from a real face.
Font* Font::printerFont() const
{
    if (!screen_)
        return const_cast<Font*>(this);
    if (!other_)
        other_ = FontTable::shared().font(face_, size_, false);
    return other_;
}

} // namespace kit
