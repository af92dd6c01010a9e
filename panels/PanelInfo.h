#pragma once

// The information panel (Info > About Scrivly…): the program's name and
// version. With Alternate held, three hidden buttons play a PostScript
// sequence from the resources in the current drawing context; no such
// files ship, so they play nothing.

#include "appkit/NibLoader.h"
#include "appkit/Panel.h"

#include <cstddef>
#include <string>

namespace kit {
class TextField;
}
class Strings;

class PanelInfo : public kit::Panel, public kit::NibOwner {
public:
    // The most of a file handed to the drawing context.
    static constexpr std::size_t MaxHackSize = 1 << 20;

    // Registers the class and the builders of "PanelInfo.nib" and of the
    // word processor's "Info.nib".
    static void initialize();

    // strings: the texts shown; nil for the fallback texts.
    explicit PanelInfo(const Strings* strings = nullptr);
    std::string className() const override { return "PanelInfo"; }
    bool setOutlet(const std::string& name, kit::Object* object) override;

    void hackDock(kit::Object* sender);
    void hackMelt(kit::Object* sender);
    void hackFling(kit::Object* sender);
    // The resource file's bytes, unchanged, to the current drawing context.
    // False, and nothing sent, when the file is missing, unreadable or
    // larger than MaxHackSize, or there is no context.
    bool sendHackToServer(const std::string& fileName);

    kit::TextField* versionText() const { return versionText_; }

private:
    void hack(const char* fileName);

    kit::TextField* versionText_ = nullptr;
    kit::Panel* panel_ = nullptr;
    kit::Panel* myInfoPanel_ = nullptr;
};
