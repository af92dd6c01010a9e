/*
 * Writes a StyleChar to an archive and reads it back, turning stored fonts into font objects.
 * encodeWithCoder writes the font object, six floats and a short, then the colour. initWithCoder
 * reads that layout for current files and two older layouts chosen by file version. For every
 * version it then turns a zero condense or line spacing into 1.
 */
#include "foundation/StyleChar.h"

#include "core/Coder.h"
#include "core/Exception.h"
#include "foundation/CommonHelpers.h"
#include "foundation/Services.h"
#include "foundation/StoredColor.h"
#include "graphics/Font.h"

#include <cmath>

kit::Font* StyleChar::fontFromStoredName(const std::optional<std::string>& name, float size, const kit::Coder& coder)
{
    // A missing name or a size of 0 both leave the style without a font.
    if (!name || size == 0.0f)
        return nullptr;
    // A size no font can have (negative, NaN) leaves the style without one.
    if (!(size > 0.0f) || !std::isfinite(size))
        return nullptr;
    // The coder's context is passed on only when it is a Services; otherwise null is passed.
    return findFont(*name, size, true, dynamic_cast<Services*>(coder.context()));
}

kit::Font* StyleChar::decodeFontObject(kit::Coder& coder)
{
    kit::Object* object = coder.decodeObject();
    if (!object)
        return nullptr;
    auto* font = dynamic_cast<kit::Font*>(object);
    // Anything other than a font here means the archive does not match its layout, so reading
    // stops with an exception.
    if (!font)
        kit::Exception::raise(kit::ArchiverArchiveInconsistencyException,
                              "a " + object->className() + " where a font was stored");
    return font;
}

void StyleChar::encodeWithCoder(kit::Coder& coder) const
{
    coder.encodeObject(font_);
    // initWithCoder's current branch reads these in the same order, so a change to one needs the
    // same change in the other.
    coder.encodeValuesOfObjCTypes("ffffffs", wordSpace_, condense_, leading_, tracking_, vertical_, lineSpacing_,
                                  short(special_));
    coder.encodeColor(color_);
}

kit::Object* StyleChar::initWithCoder(kit::Coder& coder)
{
    const float v = coder.openFileVersion();
    short special = 0;
    if (kit::isCurrentFileVersion(v)) {
        font_ = decodeFontObject(coder);
        coder.decodeValuesOfObjCTypes("ffffffs", &wordSpace_, &condense_, &leading_, &tracking_, &vertical_,
                                      &lineSpacing_, &special);
        color_ = coder.decodeColor();
    } else if (v >= 2.2f) {
        std::optional<std::string> name;
        float size = 0.0f;
        coder.decodeValuesOfObjCTypes("*fffffffs", &name, &size, &wordSpace_, &condense_, &leading_, &tracking_,
                                      &vertical_, &lineSpacing_, &special);
        font_ = fontFromStoredName(name, size, coder);
        color_ = decodeNXColor(coder);
    } else {
        std::optional<std::string> name;
        float size = 0.0f;
        coder.decodeValuesOfObjCTypes("*f", &name, &size);
        for (float* field : {&wordSpace_, &condense_, &leading_, &tracking_, &vertical_})
            coder.decodeValueOfObjCType("f", field);
        short dropped = 0;
        coder.decodeValueOfObjCType("s", &special);
        // The second short stored in these files is read only to stay in step with the stream,
        // then discarded.
        coder.decodeValueOfObjCType("s", &dropped);
        color_ = decodeNXColor(coder);
        font_ = fontFromStoredName(name, size, coder);
        // These files stored automatic leading in the current encoding but
        // meant the whole line height.
        if (leading_ > StyleAutoLeadingThreshold)
            leading_ = leading_ - StyleAutoLeading + size;
        // These files carry no line spacing. Just above, a size of 12 with stored leading
        // StyleAutoLeading + 2 became a fixed 14.
        lineSpacing_ = 1.0f;
    }
    special_ = static_cast<unsigned short>(special);
    // A zero from any version is read as 1, as setCondense treats 0.
    if (condense_ == 0.0f)
        condense_ = 1.0f;
    if (lineSpacing_ == 0.0f)
        lineSpacing_ = 1.0f;
    return this;
}
