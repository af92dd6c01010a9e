#pragma once

// What the model asks of the program around it, handed to each document
// when it is made: the string table, the preferences, the edition's
// questions, the key bindings and the font defaults. The application makes
// one set; a test makes its own (foundation/tests/TestServices.h). Nothing
// below the application reaches for them any other way.

#include "core/Coder.h"

#include <cstdint>
#include <optional>
#include <string>

namespace kit {
class Event;
class Font;
}
class Preferences;

class Strings {
public:
    virtual ~Strings();
    // The text of the key; "Missing String Key" when the table has none.
    virtual const std::string& valueForStringKey(const std::string& key) const = 0;
    // The text of the key; the fallback (else the key itself) when the
    // table has none.
    std::string string(const std::string& key, const char* fallback = nullptr) const;
};

// The text of the key from the strings given; the fallback (else the key)
// without strings or without the key.
std::string stringFor(const Strings* strings, const std::string& key, const char* fallback = nullptr);
// What the table answers for the key ("Missing String Key" included); the
// key itself without strings.
std::string tableString(const Strings* strings, const std::string& key);

// What differs between the layout program and the word processor.
class EditionQuestions {
public:
    virtual ~EditionQuestions();
    // Whether every page carries automatic text columns (the word
    // processor) rather than columns placed by hand.
    virtual bool prefersAutomaticTextItems() const = 0;
    // Whether copied page items paste as one picture rather than as items:
    // only the layout program itself pastes them as items.
    virtual bool pastesItemsAsPictures() const { return false; }
};

class KeyBindings {
public:
    // The code a key bound to an editing action answers.
    static constexpr std::uint16_t EditingAction = 0x0F7A;

    virtual ~KeyBindings();
    // A name replaces the current key map; none clears the name and the
    // key map with it.
    virtual void setKeymapName(const std::optional<std::string>& name) = 0;
    // Whether the user's key map binds the key down: its replacement for
    // the key code (by reference), or EditingAction and the action's name.
    virtual bool findKeymappingForEvent(const kit::Event& event, std::uint16_t* key, std::string* action) const = 0;
    // The 16-bit text key code of the key event, by the key map and then the
    // built-in key table; EditingAction with the action's name filled in for
    // a key bound to an editing action.
    std::uint16_t convertKeyEvent(const kit::Event& event, std::string* action) const;
    // The text key code of the first character: its byte in the documents'
    // set, else 0x100 plus its byte in the Symbol set, else (function keys)
    // the character itself; 0 for no character.
    static std::uint16_t firstKeyInString(const std::u16string& characters);
};

class FontDefaults {
public:
    virtual ~FontDefaults();
    // The default body font; drawing uses it for a style without a font.
    virtual kit::Font* font() const = 0;
    virtual void setFont(kit::Font* font) = 0;
    // True when the font name was reported before; otherwise remembers it.
    virtual bool haveSeenBogusFont(const std::string& name) = 0;
};

// The whole set. A reader of a stored document carries it as its coder's
// context, so that the document read gets the reader's services.
class Services : public Strings,
                 public EditionQuestions,
                 public KeyBindings,
                 public FontDefaults,
                 public kit::CoderContext {
public:
    // Made on first use.
    virtual Preferences* preferences() = 0;
};
