/*
 * Reads key map files and matches key presses against them. keymapPath finds a named map in the
 * user's defaults folder or the bundle, and readKeymapFile reads it up to the size limit.
 * readKeymap splits the text into lines, and readLine turns each line into a key, its modifiers
 * and an action name. keymappings builds the list once and caches it; setKeymapName drops the
 * cache. findKeymappingForEvent walks the cached records in file order, and the first match wins.
 */
#include "app/Layvane.h"

#include "appkit/Event.h"
#include "appkit/Receiver.h"
#include "core/EventState.h"
#include "core/FileManager.h"
#include "core/UserDefaults.h"
#include "core/Bundle.h"

#include <algorithm>
#include <cstdio>
#include <fstream>

namespace {
// The actions of the built-in table: always known, whatever objects exist.
constexpr const char* BuiltInActions[] = {
    "hangingIndentExpand:", "hangingIndentReduce:", "indentLeftIn:", "indentLeftOut:", "killToEOP:",
    "killToEOL:",           "indentRightIn:",       "indentRightOut:", "paste:",      "copy:",
    "cut:",                 "printDocument:",
};

// Searched in this order: "F12" before "F1", so that a line naming F12 is
// not taken for F1.
constexpr struct {
    const char* name;
    int code;
} FunctionKeys[] = {
    {"F12", 0xF70F}, {"F11", 0xF70E}, {"F10", 0xF70D}, {"F9", 0xF70C}, {"F8", 0xF70B}, {"F7", 0xF70A},
    {"F6", 0xF709},  {"F5", 0xF708},  {"F4", 0xF707},  {"F3", 0xF706}, {"F2", 0xF705}, {"F1", 0xF704},
};

bool contains(std::string_view text, std::string_view word) { return text.find(word) != std::string_view::npos; }

// Key maps are ASCII text: a line with another control character or a byte
// above 0x7E comes from a damaged or binary file.
bool isPlainText(std::string_view line)
{
    for (const char c : line) {
        const auto byte = static_cast<unsigned char>(c);
        // Tab and carriage return pass, so a file with CRLF line ends still reads. The carriage
        // return is later trimmed from the action name.
        if ((byte < 0x20 && byte != '\t' && byte != '\r') || byte > 0x7E)
            return false;
    }
    return true;
}

std::string_view trimmed(std::string_view text)
{
    // Newline is not listed because lines arrive already split on it.
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Record yields a mapping. PassedOver drops a line silently: one with no '=' or naming no key.
// Skipped drops it and counts it towards the file's warning.
enum class LineResult { Record, PassedOver, Skipped };

LineResult readLine(std::string_view line, keymap* record)
{
    if (line.size() > Layvane::MaxKeymapLine || !isPlainText(line))
        return LineResult::Skipped;
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos)
        return LineResult::PassedOver;
    const std::string_view keyPart = line.substr(0, equals);
    int modifiers = 0;
    // Modifier words are found anywhere in the key part, not only as whole words.
    if (contains(keyPart, "Shift"))
        modifiers |= int(kit::ShiftKeyMask);
    const bool control = contains(keyPart, "Ctrl") || contains(keyPart, "Control");
    if (control)
        modifiers |= int(kit::ControlKeyMask);
    if (contains(keyPart, "Alt"))
        modifiers |= int(kit::AlternateKeyMask);
    int key = 0;
    if (const std::size_t quote = keyPart.find('"'); quote != std::string_view::npos) {
        // The key is the character after the quote; a quote ending the key
        // part names none.
        if (quote + 1 >= keyPart.size())
            return LineResult::PassedOver;
        key = static_cast<unsigned char>(keyPart[quote + 1]);
        if (control)
            key &= 0x1F;
    } else {
        for (const auto& f : FunctionKeys)
            if (contains(keyPart, f.name)) {
                key = f.code;
                break;
            }
        if (!key)
            return LineResult::PassedOver;
    }
    const std::string_view name = trimmed(line.substr(equals + 1));
    // Only registered actions are accepted; readKeymap registers the built-in ones before any line
    // is read.
    if (name.empty() || !kit::Receiver::isRegisteredSelector(std::string(name)))
        return LineResult::Skipped;
    *record = keymap{key, modifiers, 0, std::string(name)};
    return LineResult::Record;
}

// At most the key map's size limit of the file; none when it cannot be read.
std::optional<std::string> readKeymapFile(const std::string& path, bool* cut)
{
    const std::optional<kit::FileAttributes> attributes = kit::FileManager::fileAttributesAtPath(path);
    if (!attributes || attributes->type != kit::FileType::Regular)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    // One byte past the limit tells a file cut there.
    const std::size_t room = std::size_t(std::min<std::uint64_t>(attributes->size, Layvane::MaxKeymapFileSize)) + 1;
    std::string bytes(room, '\0');
    in.read(bytes.data(), std::streamsize(bytes.size()));
    if (in.bad())
        return std::nullopt;
    // gcount is the number of bytes actually read, which can be fewer than room if the file shrank
    // after its size was taken.
    bytes.resize(std::size_t(in.gcount()));
    *cut = bytes.size() > Layvane::MaxKeymapFileSize;
    if (*cut)
        bytes.resize(Layvane::MaxKeymapFileSize);
    return bytes;
}
} // namespace

KeymapReading Layvane::readKeymap(std::string_view text)
{
    // A function-local static runs this registration once, before the first map is read.
    static const bool registered = [] {
        for (const char* name : BuiltInActions)
            kit::Receiver::registerSelector(name);
        return true;
    }();
    (void)registered;
    KeymapReading reading;
    int number = 0;
    while (!text.empty()) {
        // Lines are numbered from 1. "a\nb" gives two lines, and "a\n" gives one, because the text
        // is empty after its final newline.
        ++number;
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        keymap record;
        switch (readLine(line, &record)) {
        case LineResult::Record:
            reading.records.push_back(std::move(record));
            break;
        case LineResult::Skipped:
            // Post-increment: only the first skipped line sets firstSkippedLine.
            if (!reading.skippedLines++)
                reading.firstSkippedLine = number;
            break;
        case LineResult::PassedOver:
            break;
        }
    }
    return reading;
}

std::string Layvane::keymapPath(const std::string& name) const
{
    // A name with a slash, or "." or "..", could point outside the folders searched, so it yields
    // no path.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return std::string();
    const std::string file = name + "." + keymapFileExtension();
    const std::string user = kit::FileManager::stringByAppendingPathComponent(kit::UserDefaults::defaultsFolder(), file);
    // A map in the user's folder takes precedence over the bundled one of the same name.
    if (kit::FileManager::fileExistsAtPath(user))
        return user;
    return kit::Bundle::pathForResource(name, keymapFileExtension());
}

void Layvane::setKeymapName(const std::optional<std::string>& name)
{
    keymapName_ = name;
    keymappings_.reset();
    // Building the list now reports any read problems when the map is chosen, not at the first key
    // press.
    if (name)
        (void)keymappings();
}

const std::vector<keymap>* Layvane::keymappings() const
{
    // With no name there is no list (null). Once built, the list is returned as is, even when it
    // is empty.
    if (keymappings_ || !keymapName_)
        return keymappings_.get();
    // The empty list is stored before reading, so a missing or unreadable file is tried once, not
    // on every key.
    keymappings_ = std::make_unique<std::vector<keymap>>();
    const std::string path = keymapPath(*keymapName_);
    if (path.empty())
        return keymappings_.get();
    bool cut = false;
    const std::optional<std::string> bytes = readKeymapFile(path, &cut);
    if (!bytes) {
        std::fprintf(stderr, "Key map %s cannot be read; only the built-in keys apply.\n", path.c_str());
        return keymappings_.get();
    }
    // A file cut at the size limit loses its last, partial line.
    std::string_view text(*bytes);
    if (cut)
        text = text.substr(0, text.rfind('\n') == std::string_view::npos ? 0 : text.rfind('\n') + 1);
    KeymapReading reading = readKeymap(text);
    *keymappings_ = std::move(reading.records);
    // One warning for the file, however many lines it loses.
    std::string warning;
    if (reading.skippedLines)
        warning = std::to_string(reading.skippedLines) + " line(s) left out, from line "
                  + std::to_string(reading.firstSkippedLine) + " on (longer than " + std::to_string(MaxKeymapLine)
                  + " characters, not plain text, or naming no known action)";
    if (cut)
        warning += std::string(warning.empty() ? "" : "; ") + "only its first 1 MiB was read";
    if (!warning.empty())
        std::fprintf(stderr, "Key map %s: %s.\n", path.c_str(), warning.c_str());
    return keymappings_.get();
}

bool Layvane::findKeymappingForEvent(const kit::Event& event, std::uint16_t* key, std::string* action) const
{
    // key carries the typed key in and the translated key out.
    if (event.type() != kit::EventType::KeyDown || !key)
        return false;
    const std::vector<keymap>* records = keymappings();
    if (!records)
        return false;
    const unsigned flags = event.modifierFlags();
    for (const keymap& record : *records) {
        // Every modifier in the record must be held, and extra ones are allowed: a Ctrl record
        // also matches Ctrl+Shift. An earlier, looser line therefore wins over a later, stricter
        // one.
        if (record.key != *key || (flags & unsigned(record.modifiers)) != unsigned(record.modifiers))
            continue;
        if (record.result) {
            *key = std::uint16_t(record.result);
        } else {
            *key = EditingAction;
            if (action)
                *action = record.action;
        }
        return true;
    }
    return false;
}

