/*
 * Turns string-table keys into text and key-down events into the 16-bit key codes the text uses.
 * String lookups go through stringFor, which treats the table's "Missing String Key" answer as
 * absent and falls back to the caller's text or the key. convertKeyEvent gets the character's code
 * from firstKeyInString and lets the user's key map claim the event. Only if the map does not
 * claim it is the built-in table applied, which maps some keys to other codes and others to
 * EditingAction with an action name.
 */
#include "foundation/Services.h"

#include "appkit/Event.h"
#include "core/Encoding.h"
#include "core/EventState.h"

Strings::~Strings() = default;
EditionQuestions::~EditionQuestions() = default;
KeyBindings::~KeyBindings() = default;
FontDefaults::~FontDefaults() = default;

std::string Strings::string(const std::string& key, const char* fallback) const
{
    return stringFor(this, key, fallback);
}

std::string stringFor(const Strings* strings, const std::string& key, const char* fallback)
{
    if (strings) {
        const std::string& value = strings->valueForStringKey(key);
        // The table's sentinel for an absent key counts as no answer, so callers of stringFor
        // never see it.
        if (value != "Missing String Key")
            return value;
    }
    return fallback ? fallback : key;
}

std::string tableString(const Strings* strings, const std::string& key)
{
    // Unlike stringFor, this passes the sentinel through, so a caller can tell an absent key from
    // a real answer.
    return strings ? strings->valueForStringKey(key) : key;
}

std::uint16_t KeyBindings::firstKeyInString(const std::u16string& characters)
{
    if (characters.empty())
        return 0;
    // Only the first UTF-16 unit is looked at; the rest of the string is ignored.
    const char32_t c = characters.front();
    // The documents' set is tried before Symbol, so a character found in both gets its byte below
    // 0x100.
    if (auto code = kit::fromUnicode(kit::Encoding::NeXTSTEP, c))
        return *code;
    if (auto code = kit::fromUnicode(kit::Encoding::Symbol, c))
        return std::uint16_t(0x100 + *code);
    return std::uint16_t(c);
}

namespace {

// Writes the name only when the caller asked for one, and answers EditingAction in every case.
std::uint16_t action(std::string* out, const char* name)
{
    if (out)
        *out = name;
    return KeyBindings::EditingAction;
}

} // namespace

std::uint16_t KeyBindings::convertKeyEvent(const kit::Event& event, std::string* out) const
{
    std::uint16_t key = firstKeyInString(event.characters());
    // The user's map wins over the built-in table; it may rewrite key in place, and its answer is
    // returned unchanged.
    if (findKeymappingForEvent(event, &key, out))
        return key;
    const unsigned flags = event.modifierFlags();
    const bool alt = flags & kit::AlternateKeyMask;
    const bool ctrl = flags & kit::ControlKeyMask;
    const bool shift = flags & kit::ShiftKeyMask;
    // Alternate is tested before Control, Control before Shift.
    if (key == 0x19 && shift)
        key = 0x09;
    // A 0x19 with Shift was turned into 0x09 just above and keeps shift set, so with Alternate
    // also held it yields hangingIndentReduce:.
    switch (key) {
    case 0x01: return 0xF7EC;
    case 0x02: return 0xF702;
    case 0x03:
    case 0x0D: return ctrl ? 0xF7EB : 0x0A;
    case 0x04: return 0xF728;
    case 0x05: return 0xF7ED;
    case 0x06: return 0xF703;
    case 0x08:
    case 0x7F: return 0xF7E8;
    case 0x09:
        if (alt)
            return action(out, shift ? "hangingIndentReduce:" : "hangingIndentExpand:");
        if (ctrl)
            return action(out, shift ? "indentLeftOut:" : "indentLeftIn:");
        return shift ? 0x0B : 0x09;
    case 0x0B: return action(out, shift ? "killToEOL:" : "killToEOP:");
    case 0x0E: return 0xF701;
    case 0x10: return 0xF700;
    case 0x12: return action(out, shift ? "indentRightOut:" : "indentRightIn:");
    case 0x14: return 0xF7E9;
    case 0x16: return 0xF72D;
    case 0x19: return action(out, "paste:");
    case 0xF700: return alt ? (ctrl ? 0xF7E4 : 0xF72C) : ctrl ? 0xF7E2 : 0xF700;
    case 0xF701: return alt ? (ctrl ? 0xF7E6 : 0xF72D) : ctrl ? 0xF7E3 : 0xF701;
    case 0xF702: return alt ? (ctrl ? 0xF7E5 : 0xF729) : ctrl ? 0xF7E0 : 0xF702;
    case 0xF703: return alt ? (ctrl ? 0xF7E7 : 0xF72B) : ctrl ? 0xF7E1 : 0xF703;
    case 0xF727:
        if (shift)
            return action(out, "paste:");
        if (ctrl)
            return action(out, "copy:");
        return key;
    case 0xF728: return shift ? action(out, "cut:") : key;
    case 0xF729: return ctrl ? 0xF7E5 : key;
    case 0xF72B: return ctrl ? 0xF7E7 : key;
    case 0xF72C: return ctrl ? 0xF7E4 : key;
    case 0xF72D: return ctrl ? 0xF7E6 : key;
    case 0xF72E: return action(out, "printDocument:");
    default: return key;
    }
}
