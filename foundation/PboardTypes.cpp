/*
 * Names the program's own pasteboard types and keeps the lists of types and extensions that paste,
 * services and import use. Paste chooses by the fixed order of getPastePboardTypes, taking the
 * first of its types that the pasteboard offers. The text-import extensions are built lazily from
 * "rtf", "rtfd" and what an installed provider reports for two pasteboard types, and are cached
 * until a new provider is set.
 */
#include "foundation/PboardTypes.h"

#include "core/ImageFileTypes.h"
#include "core/Pasteboard.h"

#include <algorithm>
#include <optional>

const char* const LayvanePboardType = "Layvane Item Pasteboard Type";
const char* const LayvanePboardTypeTEXT = "Layvane Text Pasteboard Type";
const char* const GxDimensionsPboardType = "Dimensions Pasteboard Type";
const char* const GxGraphicsPboardType = "Graphics Pasteboard Type";
const char* const GxParagraphPboardType = "Paragraph Pasteboard Type";
const char* const GxAdobePboardType = "Adobe Illustrator Pasteboard Type";
const char* const ZynICFPboardType = "ZYN ICF pasteboard type";
const char* const ZynHTMLPboardType = "ZYN HTML pasteboard type";

namespace {
OpenFileTypesForType& openFileTypesProvider()
{
    static OpenFileTypesForType provider;
    return provider;
}

// An empty optional means the list must be rebuilt on the next getTextImportTypes call.
std::optional<std::vector<std::string>>& textImportTypes()
{
    static std::optional<std::vector<std::string>> types;
    return types;
}

bool contains(const std::vector<std::string>& list, const std::string& value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}
} // namespace

bool matchImportType(const std::string& extension)
{
    // Exact, case-sensitive comparison: an extension matches only in the spelling the image-type
    // list holds.
    return contains(kit::ImageFileTypes::imageFileTypes(), extension);
}

void setOpenFileTypesForType(OpenFileTypesForType provider)
{
    // Resetting the cache makes the next getTextImportTypes ask the new provider; a reference
    // returned by an earlier call refers to the list destroyed here.
    openFileTypesProvider() = std::move(provider);
    textImportTypes().reset();
}

const std::vector<std::string>& getTextImportTypes()
{
    auto& cached = textImportTypes();
    // Built once per provider. Without a provider only "rtf" and "rtfd" are listed; extensions
    // from the provider are appended in its order, with no check for duplicates.
    if (!cached) {
        std::vector<std::string> types{"rtf", "rtfd"};
        if (auto& provider = openFileTypesProvider()) {
            // The provider is asked for the ICF type first, then RTFD, so ICF extensions come
            // first in the list.
            for (const char* pboardType : {ZynICFPboardType, kit::RTFDPboardType})
                for (auto& extension : provider(pboardType))
                    types.push_back(extension);
        }
        cached = std::move(types);
    }
    return *cached;
}

bool matchTextImportType(const std::string& extension) { return contains(getTextImportTypes(), extension); }

const std::vector<std::string>& getPastePboardTypes()
{
    // The order is the paste preference: the program's own item and text types first, then rich
    // text before plain string, and so on down the list.
    static const std::vector<std::string> types{
        LayvanePboardType,         LayvanePboardTypeTEXT,  GxDimensionsPboardType,
        GxGraphicsPboardType,      GxParagraphPboardType,  kit::RTFDPboardType,
        kit::RTFPboardType,        kit::HTMLPboardType,    kit::PostScriptPboardType,
        kit::TIFFPboardType,       kit::StringPboardType,  kit::TabularTextPboardType,
        kit::FontPboardType,       kit::FilenamesPboardType, kit::RulerPboardType,
        kit::ColorPboardType,      GxAdobePboardType,
    };
    return types;
}

const std::vector<std::string>& getServiceSendPboardTypes()
{
    // The types offered to services when text is selected; rich text comes before plain string.
    static const std::vector<std::string> types{
        kit::RTFDPboardType,       kit::RTFPboardType,  kit::StringPboardType,
        kit::PostScriptPboardType, kit::TIFFPboardType, kit::FilenamesPboardType,
    };
    return types;
}

const std::vector<std::string>& getServiceSendPboardTypesNoText()
{
    // The same list without the three text types.
    static const std::vector<std::string> types{
        kit::PostScriptPboardType,
        kit::TIFFPboardType,
        kit::FilenamesPboardType,
    };
    return types;
}

bool includesType(const std::vector<std::string>& types, const std::string& type) { return contains(types, type); }

std::string getPasteType(const std::vector<std::string>& offered)
{
    // Our order decides, not the pasteboard's: offered {String, RTF}, this answers RTF. When
    // nothing matches, the answer is an empty string.
    for (const auto& type : getPastePboardTypes())
        if (contains(offered, type))
            return type;
    return {};
}

bool isKnownEPSFileExtension(const std::string& extension)
{
    // Exact lower-case matches against four extensions only.
    return extension == "ai" || extension == "eqn" || extension == "rib" || extension == "ps";
}

const std::vector<std::string>& imageUnfilteredFileTypes()
{
    static const std::vector<std::string> types{"eps", "eqn", "ai"};
    return types;
}
