/*
 * Turns the glyphs of font files into cached outlines and coverage images through FreeType. A Font
 * is mapped once to a Codes table of 256 glyph indices, looked up by glyph name, that points at a
 * FaceEntry shared by every Font with the same file path. Each glyph's unhinted outline is copied
 * out of FreeType on first use and kept for the cache's life. strike() finds or makes a Strike for
 * a font and a 2×2 device map; image() then answers per code and sub-pixel phase with a blank, a
 * request to fill the outline instead, or a coverage image rendered on first request. Images sit
 * in deques so their addresses hold, but a strike() call that evicts frees every Strike and its
 * images, and each strike() call drops the transient images.
 */
#include "graphics/GlyphCache.h"

#include "graphics/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <unordered_map>

namespace kit::detail {

namespace {

using ContourIndex = std::remove_pointer_t<decltype(FT_Outline::contours)>;

// A glyph's outline as FreeType loaded it, unhinted, in 1/64 font unit.
struct StoredOutline {
    // Set only by stored() after a good load; a failed load still leaves its entry in the map, so
    // the glyph is never loaded again.
    bool usable = false; // loaded, and an outline with at least one point
    std::vector<FT_Vector> points;
    std::vector<char> tags;
    std::vector<ContourIndex> contours;
    int flags = 0;
    // Set before decomposing, so a decomposition that fails leaves an empty path that is not tried
    // again.
    bool pathMade = false;
    QPainterPath path; // in units of the 1-unit font; empty when blank

    // A FreeType view of the stored arrays (points may be replaced).
    FT_Outline view(FT_Vector* pts)
    {
        FT_Outline o{};
        o.n_points = static_cast<decltype(o.n_points)>(points.size());
        o.n_contours = static_cast<decltype(o.n_contours)>(contours.size());
        o.points = pts;
        o.tags = tags.data();
        o.contours = contours.data();
        // The view borrows the vectors' memory, so FT_OUTLINE_OWNER is cleared and FreeType is not
        // told it owns the arrays.
        o.flags = flags & ~FT_OUTLINE_OWNER;
        return o;
    }
};

struct FaceEntry {
    FT_Face face = nullptr;
    // Replaced in faceFor by the face's units_per_EM, or by 1000 when the face reports zero.
    double unitsPerEm = 1000;
    // Keyed by glyph index and shared by every Font whose file path opened this face.
    std::unordered_map<FT_UInt, StoredOutline> outlines;
};

struct Codes {
    FaceEntry* face = nullptr;
    std::array<FT_UInt, 256> glyphs{}; // 0: none (.notdef is blank in these fonts)
};

// lastX and lastY hold the current point, which the quadratic-to-cubic conversion needs as its
// start.
struct DecomposeState {
    QPainterPath* path;
    double scale;
    double lastX = 0, lastY = 0;
};

int outlineMove(const FT_Vector* to, void* user)
{
    auto* s = static_cast<DecomposeState*>(user);
    s->lastX = to->x * s->scale;
    s->lastY = to->y * s->scale;
    s->path->moveTo(s->lastX, s->lastY);
    return 0;
}

int outlineLine(const FT_Vector* to, void* user)
{
    auto* s = static_cast<DecomposeState*>(user);
    s->lastX = to->x * s->scale;
    s->lastY = to->y * s->scale;
    s->path->lineTo(s->lastX, s->lastY);
    return 0;
}

int outlineConic(const FT_Vector* control, const FT_Vector* to, void* user)
{
    auto* s = static_cast<DecomposeState*>(user);
    // The quadratic as the cubic that traces it.
    double cx = control->x * s->scale, cy = control->y * s->scale;
    double x = to->x * s->scale, y = to->y * s->scale;
    // Example: start (0,0), control (3,3) and end (6,0) give cubic controls (2,2) and (4,2).
    s->path->cubicTo(s->lastX + 2.0 / 3.0 * (cx - s->lastX), s->lastY + 2.0 / 3.0 * (cy - s->lastY),
                     x + 2.0 / 3.0 * (cx - x), y + 2.0 / 3.0 * (cy - y), x, y);
    s->lastX = x;
    s->lastY = y;
    return 0;
}

int outlineCubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user)
{
    auto* s = static_cast<DecomposeState*>(user);
    s->lastX = to->x * s->scale;
    s->lastY = to->y * s->scale;
    s->path->cubicTo(c1->x * s->scale, c1->y * s->scale, c2->x * s->scale, c2->y * s->scale, s->lastX, s->lastY);
    return 0;
}

// Coverage of at most this many pixels a side is kept; a glyph of a sane
// font at kMaxPixelsPerEm stays well inside, so only a wild outline (far
// control points in a broken font) goes to the outline fill.
constexpr int kMaxImageSide = 1024;
// What a cached image costs besides its coverage.
constexpr std::size_t kImageOverhead = sizeof(GlyphImage) + 16;

} // namespace

class GlyphCache::Strike {
public:
    // One slot per code and per pair of phases; a slot's index is (code * kPhases + phaseY) *
    // kPhases + phaseX.
    static constexpr int kSlots = 256 * kPhases * kPhases;
    // kUnknown is 0, so a fresh entries vector means nothing has been looked up; images are stored
    // as index + 1 so that index 0 is not read as kUnknown.
    static constexpr std::int32_t kUnknown = 0, kBlank = -1, kOutline = -2;

    Codes* codes = nullptr;
    // Already includes the factor 1/(64 * unitsPerEm) from strike(), so render() applies it to
    // stored points as they are.
    std::array<double, 4> map{}; // from 1/64 font unit to device pixels
    // Per code and phase: kUnknown, kBlank, kOutline, or index + 1 in images.
    std::vector<std::int32_t> entries = std::vector<std::int32_t>(kSlots, kUnknown);
    std::deque<GlyphImage> images; // stable addresses while the strike lives
};

struct GlyphCache::Impl {
    FT_Library library = nullptr;
    std::map<std::string, FaceEntry> faces;
    std::unordered_map<const Font*, Codes> codes;
    struct StrikeKey {
        const Font* font;
        std::array<float, 4> map;
        bool operator<(const StrikeKey& o) const
        {
            if (font != o.font)
                return std::less<const Font*>()(font, o.font);
            // Maps compare by their raw bytes, so two maps are one key only when bit-identical; 0
            // and -0 make separate strikes.
            return std::memcmp(map.data(), o.map.data(), sizeof(map)) < 0;
        }
    };
    std::map<StrikeKey, std::unique_ptr<Strike>> strikes;
    // Coverage made while the cache was over twice its limit: kept only
    // until the next strike, so that one long run cannot grow the cache.
    std::deque<GlyphImage> transient;
    // Reused by every render() call to hold the moved points, so the stored outline is never
    // changed.
    std::vector<FT_Vector> scratchPoints;

    Impl()
    {
        // On failure the library stays null, and faceFor then makes entries with no face, so every
        // glyph of every font comes out blank.
        if (FT_Init_FreeType(&library) != 0)
            library = nullptr;
    }

    ~Impl()
    {
        for (auto& [path, entry] : faces)
            if (entry.face)
                FT_Done_Face(entry.face);
        if (library)
            FT_Done_FreeType(library);
    }

    // Caches by path, failures included: a file that would not open or size keeps an entry with a
    // null face and is not tried again.
    FaceEntry* faceFor(const std::string& path)
    {
        auto found = faces.find(path);
        if (found != faces.end())
            return &found->second;
        // Kept only once whole: memory that runs out on the way leaves
        // nothing half made to be found next time.
        FaceEntry made;
        if (library && FT_New_Face(library, path.c_str(), 0, &made.face) != 0)
            made.face = nullptr;
        FaceEntry* inserted = nullptr;
        try {
            inserted = &faces.emplace(path, FaceEntry{}).first->second;
        } catch (...) {
            if (made.face)
                FT_Done_Face(made.face);
            throw;
        }
        FaceEntry& entry = *inserted;
        entry.face = made.face;
        if (entry.face) {
            // One font unit per pixel, in 26.6: outlines unhinted and exact
            // to 1/64 unit, whatever fractions the charstrings hold.
            FT_UShort units = entry.face->units_per_EM ? entry.face->units_per_EM : 1000;
            entry.unitsPerEm = units;
            // A face that is not scalable or cannot be sized is dropped, but its entry stays.
            if (!FT_IS_SCALABLE(entry.face) || FT_Set_Pixel_Sizes(entry.face, 0, units) != 0) {
                FT_Done_Face(entry.face);
                entry.face = nullptr;
            }
        }
        return &entry;
    }

    // Cached by the Font's address. A font with no file path gets nullptr and is not cached. Codes
    // whose glyph name is empty or not in the face keep index 0, and a face without glyph names
    // leaves all 256 at 0, so every glyph is blank.
    Codes* codesOf(const Font& font)
    {
        auto found = codes.find(&font);
        if (found != codes.end())
            return &found->second;
        if (font.fontFilePath().empty())
            return nullptr;
        Codes c;
        c.face = faceFor(font.fontFilePath());
        if (c.face->face && FT_HAS_GLYPH_NAMES(c.face->face)) {
            std::string name;
            for (int code = 0; code < 256; ++code) {
                std::string_view glyphName = font.glyphName(static_cast<unsigned char>(code));
                if (glyphName.empty())
                    continue;
                name.assign(glyphName);
                c.glyphs[static_cast<std::size_t>(code)] = FT_Get_Name_Index(c.face->face, name.c_str());
            }
        }
        return &codes.emplace(&font, c).first->second;
    }

    // The stored outline of a glyph, loaded on first use; nullptr when the
    // code has no glyph or the glyph has no outline.
    StoredOutline* stored(const Codes& c, unsigned char code)
    {
        if (!c.face || !c.face->face)
            return nullptr;
        const FT_UInt glyph = c.glyphs[code];
        if (glyph == 0)
            return nullptr;
        // try_emplace inserts only on the first call for a glyph, so the load below runs at most
        // once per glyph and face.
        auto [it, inserted] = c.face->outlines.try_emplace(glyph);
        StoredOutline& o = it->second;
        if (inserted) {
            FT_Face face = c.face->face;
            // No hinting keeps the outline exact, and no bitmaps keeps FreeType from answering
            // with an embedded bitmap; anything other than an outline with points and contours
            // stays unusable.
            if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0 &&
                face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && face->glyph->outline.n_points > 0 &&
                face->glyph->outline.n_contours > 0) {
                const FT_Outline& src = face->glyph->outline;
                // Copied because FreeType's glyph slot is overwritten by the next FT_Load_Glyph on
                // this face.
                o.points.assign(src.points, src.points + src.n_points);
                o.tags.assign(src.tags, src.tags + src.n_points);
                o.contours.assign(src.contours, src.contours + src.n_contours);
                o.flags = src.flags;
                o.usable = true;
            }
        }
        return o.usable ? &o : nullptr;
    }

    const QPainterPath* pathOf(StoredOutline& o, double unitsPerEm)
    {
        if (!o.pathMade) {
            o.pathMade = true;
            o.path.setFillRule(Qt::WindingFill);
            // Example: with unitsPerEm 1000, a stored x of 64000 (1000 units in 26.6) becomes 1.0.
            DecomposeState state{&o.path, 1.0 / (64.0 * unitsPerEm)};
            FT_Outline_Funcs funcs{};
            funcs.move_to = outlineMove;
            funcs.line_to = outlineLine;
            funcs.conic_to = outlineConic;
            funcs.cubic_to = outlineCubic;
            FT_Outline view = o.view(o.points.data());
            if (FT_Outline_Decompose(&view, &funcs, &state) != 0)
                o.path = QPainterPath();
            else
                o.path.closeSubpath();
        }
        return o.path.isEmpty() ? nullptr : &o.path;
    }

    // Rasterises the outline moved by (phaseX, phaseY) pixels under the
    // strike's map. False when the coverage would be too large to keep.
    bool render(StoredOutline& o, const Strike& strike, double phaseX, double phaseY, GlyphImage& image)
    {
        const std::array<double, 4>& m = strike.map;
        // FreeType's space is y up: device y is negated, so that the
        // bitmap's top row is the device's.
        scratchPoints.resize(o.points.size());
        double xMin = HUGE_VAL, yMin = HUGE_VAL, xMax = -HUGE_VAL, yMax = -HUGE_VAL;
        for (std::size_t i = 0; i < o.points.size(); ++i) {
            const double u = static_cast<double>(o.points[i].x), v = static_cast<double>(o.points[i].y);
            // Example: a 12-pixel map gives m[0] = 12 / 64000, so a point at u = 64000 with phaseX
            // 0.25 lands at 12.25 px, which is 784 in 26.6.
            const double x = (m[0] * u + m[2] * v + phaseX) * 64.0;
            const double y = -(m[1] * u + m[3] * v + phaseY) * 64.0;
            xMin = std::min(xMin, x);
            xMax = std::max(xMax, x);
            yMin = std::min(yMin, y);
            yMax = std::max(yMax, y);
            scratchPoints[i].x = std::lround(x);
            scratchPoints[i].y = std::lround(y);
        }
        // Whole pixels around the points: xMin 12.25 px and xMax 20.5 px give left 12, right 21
        // and a width of 9.
        const double left = std::floor(xMin / 64), right = std::ceil(xMax / 64);
        const double bottom = std::floor(yMin / 64), top = std::ceil(yMax / 64);
        // Written negated so that NaN bounds also return false.
        if (!(right - left <= kMaxImageSide && top - bottom <= kMaxImageSide))
            return false;
        image.x = static_cast<int>(left);
        // top was measured in the y-up space, so its negation is the device row of the image's
        // first line.
        image.y = -static_cast<int>(top);
        image.width = static_cast<int>(right - left);
        image.height = static_cast<int>(top - bottom);
        if (image.width == 0 || image.height == 0) {
            image.width = image.height = 0;
            return true;
        }
        // Moves the box's lower left corner onto the bitmap's origin, so the outline falls inside
        // the buffer.
        const FT_Pos dx = static_cast<FT_Pos>(left) * 64, dy = static_cast<FT_Pos>(bottom) * 64;
        for (FT_Vector& p : scratchPoints) {
            p.x -= dx;
            p.y -= dy;
        }
        // Zeroed first because the rasteriser draws into the buffer it is given.
        image.coverage.assign(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height), 0);
        FT_Bitmap bitmap{};
        bitmap.rows = static_cast<unsigned>(image.height);
        bitmap.width = static_cast<unsigned>(image.width);
        bitmap.pitch = image.width;
        bitmap.buffer = image.coverage.data();
        bitmap.num_grays = 256;
        bitmap.pixel_mode = FT_PIXEL_MODE_GRAY;
        FT_Outline view = o.view(scratchPoints.data());
        if (FT_Outline_Get_Bitmap(library, &view, &bitmap) != 0)
            image.width = image.height = 0;
        // Coverage with no inked pixel counts as blank, just like a failed rasterisation; width 0
        // makes image() store kBlank.
        if (std::all_of(image.coverage.begin(), image.coverage.end(), [](std::uint8_t c) { return c == 0; }))
            image.width = image.height = 0;
        if (image.width == 0)
            image.coverage.clear();
        return true;
    }
};

GlyphCache::GlyphCache() : impl_(std::make_unique<Impl>()) {}

GlyphCache::~GlyphCache() = default;

// The path is in units of a 1-unit font, or nullptr when the font has no file, the code has no
// glyph, or the outline is empty. evict() leaves faces and outlines alone, so the pointer outlives
// evictions.
const QPainterPath* GlyphCache::outline(const Font& font, unsigned char code)
{
    Codes* codes = impl_->codesOf(font);
    if (!codes)
        return nullptr;
    StoredOutline* o = impl_->stored(*codes, code);
    return o ? impl_->pathOf(*o, codes->face->unitsPerEm) : nullptr;
}

GlyphCache::Strike* GlyphCache::strike(const Font& font, const std::array<float, 4>& map)
{
    // Pointers that image() handed out from the transient deque end here.
    impl_->transient.clear();
    // Eviction comes before the new strike is made; it frees every Strike, so Strike pointers from
    // earlier calls must not be used after this call.
    if (statistics_.bytes > limit_)
        evict();
    for (float v : map)
        if (!std::isfinite(v) || std::abs(v) > kMaxPixelsPerEm)
            return nullptr;
    // A singular map, for example {12, 0, 12, 0} whose determinant is 12*0 - 0*12 = 0, has no
    // strike.
    if (static_cast<double>(map[0]) * map[3] - static_cast<double>(map[1]) * map[2] == 0)
        return nullptr;
    Codes* codes = impl_->codesOf(font);
    if (!codes || !codes->face->face)
        return nullptr;
    // operator[] inserts a null pointer for a new key, which is filled in just below.
    std::unique_ptr<Strike>& s = impl_->strikes[Impl::StrikeKey{&font, map}];
    if (!s) {
        s = std::make_unique<Strike>();
        s->codes = codes;
        const double scale = 1.0 / (64.0 * codes->face->unitsPerEm);
        for (int i = 0; i < 4; ++i)
            s->map[static_cast<std::size_t>(i)] = map[static_cast<std::size_t>(i)] * scale;
        // Only the slot table is counted; images add their own bytes in image().
        statistics_.bytes += Strike::kSlots * sizeof(std::int32_t);
    }
    return s.get();
}

GlyphCache::Lookup GlyphCache::image(Strike& strike, unsigned char code, int phaseX, int phaseY,
                                     const GlyphImage*& out)
{
    out = nullptr;
    // Out-of-range phases are clamped, never rejected.
    phaseX = std::clamp(phaseX, 0, kPhases - 1);
    phaseY = std::clamp(phaseY, 0, kPhases - 1);
    std::int32_t& slot = strike.entries[static_cast<std::size_t>((code * kPhases + phaseY) * kPhases + phaseX)];
    // Every known slot counts as a hit, whether it is blank, outline or image.
    if (slot != Strike::kUnknown) {
        ++statistics_.hits;
        if (slot == Strike::kBlank)
            return Lookup::Blank;
        if (slot == Strike::kOutline)
            return Lookup::Outline;
        out = &strike.images[static_cast<std::size_t>(slot - 1)];
        return Lookup::Image;
    }
    ++statistics_.misses;
    StoredOutline* o = impl_->stored(*strike.codes, code);
    // With no glyph, every phase of the code is marked blank at once, so later phases hit without
    // calling stored() again.
    if (!o) {
        // No glyph at any phase.
        const auto first = strike.entries.begin() + code * kPhases * kPhases;
        std::fill(first, first + kPhases * kPhases, Strike::kBlank);
        return Lookup::Blank;
    }
    GlyphImage image;
    // A phase index divided by kPhases is the fraction of a pixel by which the glyph is moved.
    if (!impl_->render(*o, strike, static_cast<double>(phaseX) / kPhases, static_cast<double>(phaseY) / kPhases,
                       image)) {
        // Coverage too large to keep: the caller is told to fill the outline from outline()
        // instead.
        slot = Strike::kOutline;
        return Lookup::Outline;
    }
    if (image.width == 0) {
        slot = Strike::kBlank;
        return Lookup::Blank;
    }
    // Over twice the limit the image is neither counted nor put in a slot, so the slot stays
    // kUnknown and each later request renders again.
    if (statistics_.bytes > 2 * limit_) {
        impl_->transient.push_back(std::move(image));
        out = &impl_->transient.back();
        return Lookup::Image;
    }
    statistics_.bytes += image.coverage.size() + kImageOverhead;
    ++statistics_.glyphs;
    strike.images.push_back(std::move(image));
    // The new size is the image's index + 1, matching the slot encoding.
    slot = static_cast<std::int32_t>(strike.images.size());
    out = &strike.images.back();
    return Lookup::Image;
}

// Frees all strikes and their images, but not faces, codes or outlines. bytes restarts at 0
// because it counts only strike tables and images.
void GlyphCache::evict()
{
    impl_->strikes.clear();
    statistics_.bytes = 0;
    statistics_.glyphs = 0;
    ++statistics_.evictions;
}

} // namespace kit::detail
