/*
 * Keeps a table of panel rows and makes each row's panel on demand, either from an interface file
 * through the nib loader or from a class through the class registry. Each panel is recorded by row
 * name in outlets_, while made_ owns every object built. A builder running inside panel() or
 * makeGroup() reports its panels through setOutlet, which uses loading_ to tell which row a shared
 * outlet name belongs to and filled_ to undo a failed build. Once a panel is made, its row's
 * Follower is attached to the followed document, so notices reach the row's tell function.
 */
#include "app/PanelRegistry.h"

#include "app/PanelHost.h"
#include "appkit/NibLoader.h"
#include "appkit/Receiver.h"
#include "appkit/Window.h"
#include "core/Object.h"
#include "document/LayoutDocument.h"

#include <algorithm>

// A row's panel as a client of the followed document: it reads the panel
// anew at each notice, so a panel the row's outlet changes to hears it too.
class PanelRegistry::Follower : public DocumentClient {
public:
    // Rows are only added or replaced in place: the index stays the row's.
    Follower(PanelRegistry& registry, std::string name, std::size_t row)
        : registry_(registry), name_(std::move(name)), row_(row)
    {
    }
    const std::string& name() const { return name_; }
    void documentDidChange(LayoutDocument& document, const DocumentNews& news) override
    {
        // A document that goes is followed no more; its panels forget it
        // through their rows' forget column.
        if (news.notice == DocumentNotice::DocumentClosing) {
            // Only the followed document detaches the followers; a closing notice from another
            // document is ignored, and no tell runs for a closing.
            if (registry_.followedDocument() == &document)
                registry_.followDocument(nullptr);
            return;
        }
        // Every notice reaches every follower: what costs is only done for
        // a row that tells, and a panel that is made.
        const PanelRow& row = registry_.rows_[row_];
        if (!row.tell)
            return;
        if (kit::Object* panel = registry_.existing(name_))
            row.tell(panel, document, news);
    }

private:
    PanelRegistry& registry_;
    std::string name_;
    std::size_t row_;
};

PanelRegistry::PanelRegistry(kit::Receiver& owner, PanelHost& host, std::vector<PanelRow> rows)
    : owner_(owner), host_(host), rows_(std::move(rows))
{
}

PanelRegistry::~PanelRegistry()
{
    // Detaches every follower from the followed document before followers_ is destroyed, so the
    // document keeps no client pointer to a freed follower.
    followDocument(nullptr);
    // The host goes with the registry: no panel asks it for anything as it
    // goes itself.
    for (const auto& made : made_)
        if (auto* hosted = dynamic_cast<HostedPanel*>(made.get()))
            hosted->setPanelHost(nullptr);
}

void PanelRegistry::follow(const std::string& name)
{
    const PanelRow* found = row(name);
    // A panelOf row shares its owner's panel, which the owner's row follows, so it gets no
    // follower of its own; a second call for a name reuses that name's follower.
    if (!found || !found->tell || !found->shared || !found->panelOf.empty())
        return;
    auto at = std::find_if(followers_.begin(), followers_.end(), [&](const auto& f) { return f->name() == name; });
    if (at == followers_.end())
        at = followers_.insert(followers_.end(),
                               std::make_unique<Follower>(*this, name, std::size_t(found - rows_.data())));
    if (LayoutDocument* document = followed_.get())
        document->clients().add(at->get());
}

void PanelRegistry::followDocument(LayoutDocument* document)
{
    LayoutDocument* old = followed_.get();
    if (old == document)
        return;
    if (old)
        for (const auto& follower : followers_)
            old->clients().remove(follower.get());
    followed_ = document;
    if (document)
        for (const auto& follower : followers_)
            document->clients().add(follower.get());
}

PanelRow* PanelRegistry::find(const std::string& name)
{
    auto at = std::find_if(rows_.begin(), rows_.end(), [&](const PanelRow& r) { return r.name == name; });
    return at == rows_.end() ? nullptr : &*at;
}

const PanelRow* PanelRegistry::row(const std::string& name) const
{
    return const_cast<PanelRegistry*>(this)->find(name);
}

const PanelRow* PanelRegistry::rowForAction(const std::string& action) const
{
    // Rows without a command have an empty action, so an empty action would otherwise match the
    // first of them.
    if (action.empty())
        return nullptr;
    auto at = std::find_if(rows_.begin(), rows_.end(), [&](const PanelRow& r) { return r.action == action; });
    return at == rows_.end() ? nullptr : &*at;
}

void PanelRegistry::addRow(PanelRow row)
{
    // Replacing in place keeps the row's index, which a Follower holds; outlets_ is untouched, so
    // a panel already made stays under the name.
    if (PanelRow* existing = find(row.name))
        *existing = std::move(row);
    else
        rows_.push_back(std::move(row));
}

kit::Object* PanelRegistry::existing(const std::string& name) const
{
    // A panelOf row answers its owner's panel: showInfoPanel answers whatever infoPanel holds.
    if (const PanelRow* command = row(name); command && !command->panelOf.empty())
        return existing(command->panelOf);
    const auto found = outlets_.find(name);
    return found == outlets_.end() ? nullptr : found->second;
}

bool PanelRegistry::builderIsThere(const PanelRow& row) const
{
    // A set file decides alone; className is then not consulted.
    if (!row.file.empty())
        return kit::NibLoader::isRegistered(row.file);
    return !row.className.empty() && kit::ClassRegistry::isRegistered(row.className);
}

bool PanelRegistry::canMake(const PanelRow& row) const
{
    if (!row.panelOf.empty()) {
        const PanelRow* owner = this->row(row.panelOf);
        // Only one level of panelOf is allowed: an owner that is itself a panelOf row answers
        // false.
        return owner && owner->panelOf.empty() && canMake(*owner);
    }
    // A group member is made only by makeGroup, so unless it already exists it cannot be made
    // here.
    return existing(row.name) || (row.group.empty() && builderIsThere(row));
}

kit::Object* PanelRegistry::panel(const std::string& name, bool create)
{
    if (kit::Object* made = existing(name))
        return made;
    const PanelRow* found = row(name);
    if (found && !found->panelOf.empty()) {
        const PanelRow* owner = row(found->panelOf);
        return owner && owner->panelOf.empty() ? panel(owner->name, create) : nullptr;
    }
    // Answers nil without building when create is false, the row is missing, it is a group member,
    // or its builder is missing.
    if (!create || !found || !found->group.empty() || !builderIsThere(*found))
        return nullptr;
    // A copy: a builder may add rows.
    const PanelRow building = *found;
    // madeFirst is built before loading_ is saved and set, so its build runs as an outer one with
    // its own loading_ and filled_.
    if (!building.madeFirst.empty())
        (void)panel(building.madeFirst, true);

    // Saved and cleared so that a panel built from inside this builder records its outlets apart,
    // and these are restored when it returns.
    const std::string outer = loading_;
    std::vector<std::string> outerFilled;
    outerFilled.swap(filled_);
    loading_ = building.name;
    bool built = false;
    if (!building.file.empty()) {
        std::vector<std::unique_ptr<kit::Object>> made;
        built = kit::NibLoader::loadNibFile(building.file, &owner_, &made);
        for (auto& object : made)
            made_.push_back(std::move(object));
    } else if (std::unique_ptr<kit::Object> object = kit::ClassRegistry::create(building.className)) {
        kit::Object* raw = object.get();
        made_.push_back(std::move(object));
        // If setOutlet already filled the row's outlet while the object was created, that entry is
        // kept.
        if (!existing(building.name))
            outlets_[building.name] = raw;
        built = true;
    }
    // A file that failed to build leaves its panel nil, not half made (the
    // loader keeps what it made).
    if (!built)
        for (const std::string& filled : filled_)
            outlets_.erase(filled);
    loading_ = outer;
    filled_ = std::move(outerFilled);

    // A file that loaded but filled no outlet of this row leaves this null, so nil is answered and
    // no follower is added.
    kit::Object* made = existing(building.name);
    if (made) {
        adopt(made);
        follow(building.name);
    }
    return made;
}

void PanelRegistry::adopt(kit::Object* made)
{
    if (auto* hosted = dynamic_cast<HostedPanel*>(made))
        hosted->setPanelHost(&host_);
    if (auto* window = dynamic_cast<kit::Window*>(made))
        if (window->delegate() == nullptr)
            window->setDelegate(&owner_);
}

bool PanelRegistry::setOutlet(const std::string& name, kit::Object* object)
{
    std::string target;
    // Resolution order: the exact row name, then the row being built if its builderOutlet matches,
    // then the single row with that builderOutlet. Both styles panels filling stylesPanel outside
    // either build give a count of 2, so the call answers false.
    if (find(name)) {
        target = name;
    } else if (const PanelRow* loading = row(loading_); loading && loading->builderOutlet == name) {
        target = loading->name;
    } else {
        const auto count = std::count_if(rows_.begin(), rows_.end(),
                                         [&](const PanelRow& r) { return r.builderOutlet == name; });
        if (count != 1)
            return false;
        target = std::find_if(rows_.begin(), rows_.end(), [&](const PanelRow& r) {
                     return r.builderOutlet == name;
                 })->name;
    }
    if (object)
        outlets_[target] = object;
    else
        outlets_.erase(target);
    // Recorded even when clearing, so a failed build erases it again; a null object gets no
    // follower.
    filled_.push_back(target);
    if (object)
        follow(target);
    return true;
}

int PanelRegistry::makeGroup(const std::string& group, kit::Object* owner)
{
    if (group.empty())
        return 0;
    int count = 0;
    // A copy: a member may add rows while it is set up.
    const std::vector<PanelRow> rows = rows_;
    for (const PanelRow& member : rows) {
        // Members already made or whose class is not registered are skipped and not counted.
        if (member.group != group || existing(member.name) || !kit::ClassRegistry::isRegistered(member.className))
            continue;
        std::unique_ptr<kit::Object> object = kit::ClassRegistry::create(member.className);
        if (!object)
            continue;
        kit::Object* raw = object.get();
        made_.push_back(std::move(object));
        // The host is given before init, so the member can use it while it is set up.
        if (auto* hosted = dynamic_cast<HostedPanel*>(raw))
            hosted->setPanelHost(&host_);
        const std::string outer = loading_;
        // While init runs, loading_ names the member, so setOutlet maps its builderOutlet, such as
        // GraphicsInspector, to this row.
        loading_ = member.name;
        if (auto* setUp = dynamic_cast<GroupMember*>(raw))
            (void)setUp->init(owner);
        loading_ = outer;
        // The member names itself when it is set up; else it is the row's.
        if (!existing(member.name))
            outlets_[member.name] = raw;
        follow(member.name);
        ++count;
    }
    return count;
}
