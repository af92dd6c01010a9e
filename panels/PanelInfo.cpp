/*
 * Builds the about panel in code: a name label, a version label reachable through the versionText
 * outlet, a description line, and three borderless buttons without titles. The same builder serves
 * two nib names; each build makes a panel for the PanelHost owner and connects it as infoPanel. A
 * hidden button does something only when the Alternate key is held. It then reads a fixed file
 * from the bundle's resources and hands its bytes to the current drawing context as PostScript.
 * setOutlet accepts three names and answers false for any other.
 */
#include "panels/PanelInfo.h"

#include "app/PanelHost.h"
#include "appkit/Button.h"
#include "appkit/TextField.h"
#include "core/Bundle.h"
#include "core/EventState.h"
#include "core/FileManager.h"
#include "core/Object.h"
#include "graphics/DrawContext.h"

#include <fstream>

namespace {

bool build(kit::NibLoad& load)
{
    const PanelTexts text(load.ownerAs<PanelHost>());
    PanelInfo* made = load.addTopLevelObject(std::make_unique<PanelInfo>(text.strings()));
    return load.connectOutlet("infoPanel", made);
}

} // namespace

void PanelInfo::initialize()
{
    kit::registerClass<PanelInfo>("PanelInfo");
    kit::NibLoader::registerNib("PanelInfo.nib", build);
    // Both nib names lead to the same builder, so either load makes the same panel.
    kit::NibLoader::registerNib("Info.nib", build);
}

PanelInfo::PanelInfo(const Strings* strings) : kit::Panel(kit::makeRect(300, 400, 300, 150))
{
    const PanelTexts text(strings);
    setTitle(text("InfoTitle", "About Scrivly"));
    kit::View* content = contentView();
    content->addSubview(kit::TextField::makeLabel(kit::makeRect(20, 110, 260, 24), "Scrivly"));
    setOutlet("versionText", content->addSubview(kit::TextField::makeLabel(
                                 kit::makeRect(20, 86, 260, 20), text("InfoVersion", "Version 1.0"))));
    content->addSubview(kit::TextField::makeLabel(kit::makeRect(20, 62, 260, 20),
                                                  text("InfoLine", "A word processor with page layout")));
    setAction("hackDock:", [this](kit::Object* sender) -> kit::Object* {
        hackDock(sender);
        return this;
    });
    setAction("hackMelt:", [this](kit::Object* sender) -> kit::Object* {
        hackMelt(sender);
        return this;
    });
    setAction("hackFling:", [this](kit::Object* sender) -> kit::Object* {
        hackFling(sender);
        return this;
    });
    // The hidden buttons: borderless, without titles.
    const std::pair<float, const char*> hidden[] = {{10, "hackDock:"}, {110, "hackMelt:"}, {210, "hackFling:"}};
    // Three buttons side by side at x 10, 110 and 210, each 80 wide. Each sends its own hack
    // action to this panel.
    for (auto [x, action] : hidden) {
        auto* button = static_cast<kit::Button*>(
            content->addSubview(std::make_unique<kit::Button>(kit::makeRect(x, 8, 80, 30), "")));
        button->setBordered(false);
        button->setTarget(this);
        button->setAction(action);
    }
    // The panel points its own outlets at itself; a nib load can still reset them through
    // setOutlet.
    myInfoPanel_ = this;
    panel_ = this;
}

bool PanelInfo::setOutlet(const std::string& name, kit::Object* object)
{
    // dynamic_cast leaves the field null when the object is of another type, yet the name still
    // counts as handled and true is answered.
    if (name == "versionText")
        versionText_ = dynamic_cast<kit::TextField*>(object);
    else if (name == "panel")
        panel_ = dynamic_cast<kit::Panel*>(object);
    else if (name == "myInfoPanel")
        myInfoPanel_ = dynamic_cast<kit::Panel*>(object);
    else
        return false;
    return true;
}

void PanelInfo::hack(const char* fileName)
{
    // The modifier flags come from the current event, which is the click that sent the action. The
    // send's result is ignored.
    if (kit::currentEventModifierFlags() & kit::AlternateKeyMask)
        (void)sendHackToServer(fileName);
}

void PanelInfo::hackDock(kit::Object* sender)
{
    (void)sender;
    hack("panelinit_1.eps");
}

void PanelInfo::hackMelt(kit::Object* sender)
{
    (void)sender;
    hack("panelinit_2.eps");
}

void PanelInfo::hackFling(kit::Object* sender)
{
    (void)sender;
    hack("panelinit_3.eps");
}

bool PanelInfo::sendHackToServer(const std::string& fileName)
{
    kit::DrawContext* context = kit::DrawContext::current();
    // A file of the resources folder itself, nothing elsewhere.
    if (fileName.empty() || fileName.find('/') != std::string::npos || fileName[0] == '.')
        return false;
    // The name is split into stem and extension for the bundle lookup. An empty path means no such
    // resource.
    const std::string stem = kit::FileManager::stringByDeletingPathExtension(fileName);
    const std::string extension = kit::FileManager::pathExtension(fileName);
    const std::string path = kit::Bundle::pathForResource(stem, extension);
    if (!context || path.empty())
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    // One byte past the limit tells a file that is too large.
    std::string bytes(MaxHackSize + 1, '\0');
    // Reads at most MaxHackSize + 1 bytes. A count of MaxHackSize + 1 means the file is over the
    // limit and it is refused; a smaller count is the whole file.
    in.read(bytes.data(), std::streamsize(bytes.size()));
    const std::size_t got = std::size_t(in.gcount());
    // A short read at end of file sets failbit, not badbit, so only a real read error is refused
    // here.
    if (got > MaxHackSize || in.bad())
        return false;
    // The unused zero bytes after what was read are dropped before sending.
    bytes.resize(got);
    context->sendPostScript(bytes);
    return true;
}
