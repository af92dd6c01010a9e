/*
 * Writes an item's stored form and reads it back, either from the current layout or from older
 * layouts chosen by the document's file version. The encoder and the current decoder keep one
 * order: frame, host, name, style, sixteen flag chars, a matrix only when the item is transformed,
 * shadow offset and color, the runaround flag and margins, then the serial. ItemBox appends its
 * special byte after all of these. Reading also repairs damaged input: bad objects become nil, an
 * unusable matrix is dropped, non-finite geometry falls back to defaults, and selection and
 * editing are cleared before the geometry is recomputed.
 */
#include "items/Item.h"
#include "items/ItemBox.h"

#include "core/Coder.h"
#include "core/Values.h"
#include "foundation/StoredColor.h"
#include "foundation/StyleGraphic.h"
#include "foundation/StyleGraphicNamed.h"

#include <cmath>
#include <cstdio>

namespace {

// The document-wide version of the stream being read.
float storedVersion(const kit::Coder& coder)
{
    return coder.openFileVersion();
}

float finiteOr(float value, float fallback)
{
    return std::isfinite(value) ? value : fallback;
}

void flagsToChars(const ItFlags& f, char (&c)[16])
{
    // One char per field in declaration order; the two-bit fields infoMode and master take one
    // char each.
    const unsigned values[16] = {f.shown,      f.selected,     f.locked,         f.infoMode,
                                 f.mask,       f.master,       f.editing,        0, // manyViews is never stored
                                 f.autoFlowMaster, f.manualFlowMaster, f.autoFlowMasterPush, f.dropShadow,
                                 f.spread,     f.dirty,        f.firstPage,      f.conformsToMaster};
    for (int i = 0; i < 16; ++i)
        c[i] = static_cast<char>(values[i]);
}

// Each char masked to its field's width.
ItFlags flagsFromChars(const char (&c)[16])
{
    // A stored char may carry junk above its field's width: a master char of 7 reads back as 3.
    auto bit = [&](int i) { return static_cast<unsigned>(c[i]) & 1u; };
    auto two = [&](int i) { return static_cast<unsigned>(c[i]) & 3u; };
    ItFlags f{};
    f.shown = bit(0);
    f.selected = bit(1);
    f.locked = bit(2);
    f.infoMode = two(3);
    f.mask = bit(4);
    f.master = two(5);
    f.editing = bit(6);
    f.manyViews = bit(7);
    f.autoFlowMaster = bit(8);
    f.manualFlowMaster = bit(9);
    f.autoFlowMasterPush = bit(10);
    f.dropShadow = bit(11);
    f.spread = bit(12);
    f.dirty = bit(13);
    f.firstPage = bit(14);
    f.conformsToMaster = bit(15);
    return f;
}

// The flags as bits of one int, in declaration order from bit 0.
ItFlags flagsFromBits(unsigned bits)
{
    char c[16] = {};
    // The packed int uses 18 bits. For bits 9 (binary 1001), shown is 1, selected and locked are
    // 0, and infoMode, taken from bits 3-4, is 1.
    const int widths[16] = {1, 1, 1, 2, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    for (int i = 0, shift = 0; i < 16; shift += widths[i], ++i)
        c[i] = static_cast<char>((bits >> shift) & ((1u << widths[i]) - 1u));
    return flagsFromChars(c);
}

} // namespace

void Item::encodeWithCoder(kit::Coder& coder) const
{
    coder.encodeRect(frame_);
    // The page, as whatever object hosts the item.
    coder.encodeConditionalObject(dynamic_cast<const kit::Object*>(host_.get()));
    if (name_)
        coder.encodeString(*name_);
    else
        coder.encodeObject(nullptr);
    coder.encodeObject(graphicStyle_);
    char flags[16];
    flagsToChars(itFlags_, flags);
    coder.encodeValueOfObjCType("[16c]", &flags);
    if (isTransformed()) {
        float m[4];
        getMatrix(m);
        coder.encodeArrayOfObjCType("f", 4, m);
    }
    coder.encodePoint(shadowOffset_);
    coder.encodeColor(shadowColor_);
    const char runaround = textRunaround_ ? 1 : 0;
    coder.encodeValueOfObjCType("c", &runaround);
    if (textRunaround_) {
        const Runaround& r = *textRunaround_;
        coder.encodeValuesOfObjCTypes("ffffi", r.left, r.right, r.top, r.bottom, r.flowSide);
    }
    if (itemSerialNumber_)
        coder.encodeTemporaryObject(kit::Number(*itemSerialNumber_));
    else
        coder.encodeObject(nullptr);
}

kit::Object* Item::initWithCoder(kit::Coder& coder)
{
    const float version = storedVersion(coder);
    const bool current = kit::isCurrentFileVersion(version);
    frame_ = coder.decodeRect();
    kit::Object* style = nullptr;
    if (current) {
        // Anything decoded here that is not an ItemHost leaves the item without a host.
        host_ = dynamic_cast<ItemHost*>(coder.decodeObject());
        name_ = coder.decodeString();
        style = coder.decodeObject();
        char flags[16] = {};
        coder.decodeValueOfObjCType("[16c]", &flags);
        itFlags_ = flagsFromChars(flags);
    } else {
        // Old layouts put the flags before the style and store no host or name there; below 2.26 a
        // leading object is read and discarded.
        if (version >= 2.26f) {
            char flags[16] = {};
            coder.decodeValueOfObjCType("[16c]", &flags);
            itFlags_ = flagsFromChars(flags);
        } else if (version >= 2.0f) {
            (void)coder.decodeObject();
            short v[15] = {};
            // Fifteen shorts arrive in five groups of three and fill flag chars 0-14, so
            // conformsToMaster has no stored value in this layout.
            for (int i = 0; i < 15; i += 3)
                coder.decodeValuesOfObjCTypes("sss", &v[i], &v[i + 1], &v[i + 2]);
            char c[16] = {};
            for (int i = 0; i < 15; ++i)
                c[i] = static_cast<char>(v[i]);
            c[15] = 1; // conformsToMaster
            itFlags_ = flagsFromChars(c);
        } else {
            (void)coder.decodeObject();
            int bits = 0;
            coder.decodeValueOfObjCType("i", &bits);
            itFlags_ = flagsFromBits(static_cast<unsigned>(bits));
        }
        style = coder.decodeObject();
    }
    // Lets go of any style held before decoding, so a shared named style no longer lists the item.
    dropGraphicStyle();
    if (style) {
        auto* graphic = dynamic_cast<StyleGraphic*>(style);
        // A non-style object here means the stream does not match this layout, and reading stops
        // with an exception.
        if (!graphic)
            throw kit::Exception(kit::ArchiverArchiveInconsistencyException,
                                 "Item: the graphic style is a " + style->className());
        // A named root belongs to the style sheet; anything else is the item's.
        auto* named = dynamic_cast<StyleGraphicNamed*>(graphic);
        if (named && named->isRootStyle())
            shareGraphicStyle(named);
        else
            adoptGraphicStyle(coder.claim<StyleGraphic>(style));
    }
    if (itFlags_.infoMode >= 2) {
        float m[4] = {1, 0, 0, 1};
        coder.decodeArrayOfObjCType("f", 4, m);
        // The matrix is kept only if all four entries are finite and its determinant is nonzero.
        // For example, [2 0 0 0] gives 2*0 - 0*0 = 0, so it is dropped and the item reads as
        // untransformed.
        const bool usable = std::isfinite(m[0]) && std::isfinite(m[1]) && std::isfinite(m[2]) &&
                            std::isfinite(m[3]) && m[0] * m[3] - m[1] * m[2] != 0.0f;
        info_ = std::make_unique<ItemInfo>();
        drawnBounds_ = {};
        if (usable) {
            std::copy(m, m + 4, info_->matrix);
        } else {
            std::printf("Item: unusable transform [%g %g %g %g] dropped\n", m[0], m[1], m[2], m[3]);
            info_.reset();
            itFlags_.infoMode = 0;
        }
    } else {
        // The drawn bounds come back with calcInfo below.
        info_.reset();
        itFlags_.infoMode = 0;
    }
    shadowOffset_ = coder.decodePoint();
    // Streams from older versions store the shadow color in an older form, which decodeNXColor
    // reads.
    shadowColor_ = current ? coder.decodeColor() : decodeNXColor(coder);
    // A missing color falls back to the constructor's 50% gray.
    if (!shadowColor_)
        shadowColor_ = kit::Color::colorWithGray(0.5f, 1.0f);
    textRunaround_.reset();
    bool hasRunaround = false;
    if (current) {
        char flag = 0;
        coder.decodeValueOfObjCType("c", &flag);
        hasRunaround = flag != 0;
        if (hasRunaround) {
            Runaround r;
            coder.decodeValuesOfObjCTypes("ffffi", &r.left, &r.right, &r.top, &r.bottom, &r.flowSide);
            textRunaround_ = std::make_unique<Runaround>(r);
        }
    } else {
        // Old layouts flag runaround with a short instead of a char and read the flow side as a
        // separate int.
        short flag = 0;
        coder.decodeValueOfObjCType("s", &flag);
        if (flag != 0) {
            Runaround r;
            coder.decodeValuesOfObjCTypes("ffff", &r.left, &r.right, &r.top, &r.bottom);
            coder.decodeValueOfObjCType("i", &r.flowSide);
            textRunaround_ = std::make_unique<Runaround>(r);
        }
    }
    if (current) {
        // A nil or non-number object leaves the item without a serial number.
        kit::Object* serial = coder.decodeObject();
        if (auto* number = dynamic_cast<kit::Number*>(serial))
            itemSerialNumber_ = number->intValue();
        else
            itemSerialNumber_.reset();
    } else {
        // From 2.21 on, an old stream always carries an int serial, so even 0 becomes a serial
        // number; before 2.21 nothing is read here.
        if (version >= 2.21f) {
            int serial = 0;
            coder.decodeValueOfObjCType("i", &serial);
            itemSerialNumber_ = serial;
        }
        // From 2.52 on, the name follows as a C string; an absent one keeps any name already held.
        if (version >= 2.52f) {
            std::optional<std::string> name;
            coder.decodeValueOfObjCType("*", &name);
            if (name)
                name_ = name;
        }
    }
    // Damaged numbers would poison every later geometric answer.
    frame_ = {{finiteOr(frame_.origin.x, 0), finiteOr(frame_.origin.y, 0)},
              {finiteOr(frame_.size.width, 0), finiteOr(frame_.size.height, 0)}};
    // Uses the same fallbacks, 4 and 6, that the member defaults give a new item.
    shadowOffset_ = {finiteOr(shadowOffset_.x, 4.0f), finiteOr(shadowOffset_.y, 6.0f)};
    if (textRunaround_) {
        Runaround& r = *textRunaround_;
        r = {finiteOr(r.left, 0), finiteOr(r.right, 0), finiteOr(r.top, 0), finiteOr(r.bottom, 0), r.flowSide};
    }
    // A read item never starts selected or open for editing, whatever the stored flags say.
    itFlags_.selected = 0;
    itFlags_.editing = 0;
    // Runs last so the cached geometry is worked out from the repaired frame and matrix.
    calcInfo(false);
    return this;
}

void ItemBox::encodeWithCoder(kit::Coder& coder) const
{
    Item::encodeWithCoder(coder);
    // Written after all of Item's fields, so it must be read only after Item::initWithCoder has
    // consumed them.
    const char special = bxFlags_.special ? 1 : 0;
    coder.encodeValueOfObjCType("c", &special);
}

kit::Object* ItemBox::initWithCoder(kit::Coder& coder)
{
    Item::initWithCoder(coder);
    const float version = storedVersion(coder);
    if (kit::isCurrentFileVersion(version)) {
        char special = 0;
        coder.decodeValueOfObjCType("c", &special);
        bxFlags_.special = special & 1;
    } else {
        // Below 2.0 the short's low byte was the whole flags byte, whose
        // first bit is the special bit.
        short special = 0;
        // Old layouts kept the flags in a short; its low bit is the special bit.
        coder.decodeValueOfObjCType("s", &special);
        bxFlags_.special = special & 1;
    }
    return this;
}
