// The application protocols of the root object: the client lock, alerts,
// the version, the document list, the terminate notice, freeing every
// proxy, and documents as proxies (the active one, by name, new, opened,
// from a template).

#include "app/Layvane.h"
#include "bundles/remotix/RemoteOperations.h"
#include "bundles/remotix/ScrivlyAPI.h"
#include "bundles/remotix/ScrivlyRemoteDocument.h"
#include "core/Alert.h"
#include "core/Exception.h"
#include "core/PortMessage.h"
#include "core/ProcessInfo.h"
#include "core/Values.h"
#include "document/LayoutDocument.h"

namespace {

using K = ArgKind;
constexpr auto Root = RemoteProxy::Root;

// Raises while no application has been set on the root, so every operation that needs the delegate
// fails until then.
Layvane& delegate(RemoteCall& call)
{
    Layvane* d = call.api.scrivly();
    if (!d)
        kit::Exception::raise("NSInternalInconsistencyException", "the application has no delegate");
    return *d;
}

// Paths come from another program: a path the menus would not take is
// refused here.
void checkPath(const std::string& path)
{
    // Refuses an empty path, one with an embedded NUL byte, or one longer than 4096 bytes.
    if (path.empty() || path.find('\0') != std::string::npos || path.size() > 4096)
        kit::Exception::raise("NSInvalidArgumentException", "not a path");
}

// The window constraint is back on however the open ends.
struct UnconstrainedWindows {
    // Clears the shared flag; the destructor sets it back to true rather than to its earlier
    // value, including when the open throws.
    UnconstrainedWindows() { RemotixGlobals::constrainWindow() = false; }
    ~UnconstrainedWindows() { RemotixGlobals::constrainWindow() = true; }
    UnconstrainedWindows(const UnconstrainedWindows&) = delete;
    UnconstrainedWindows& operator=(const UnconstrainedWindows&) = delete;
};

} // namespace

// Each entry names its selector, the target kind, and the argument kinds that serve checks before
// the lambda runs.
void addApplicationOperations(std::vector<RemoteOperation>& t)
{
    // ---- RemoteApp.
    t.push_back({"doLock", Root, {}, [](RemoteCall& c) { c.answerBool(c.api.doLock(c.client)); }});
    t.push_back({"unlock", Root, {}, [](RemoteCall& c) { c.api.unlock(); }});
    // The five arguments are optional strings; nil, sent as an empty array, becomes an empty
    // string.
    t.push_back({"alertPanel:::::", Root, {K::OptString, K::OptString, K::OptString, K::OptString, K::OptString},
                 [](RemoteCall& c) {
                     // The client's message is shown as it is, never read as a format.
                     c.answer(kit::runAlertPanel(c.os(0).value_or(""), "%@", c.os(2).value_or(""),
                                                 c.os(3).value_or(""), c.os(4).value_or(""),
                                                 {kit::FormatArg(c.os(1).value_or(""))}));
                 }});
    t.push_back({"apiVersionString", Root, {}, [](RemoteCall& c) { c.answer(std::string(ScrivlyAPI::VersionText)); }});
    t.push_back({"listOfDocuments", Root, {}, [](RemoteCall& c) {
                     // Documents travel as their proxies' handles.
                     auto list = std::make_unique<kit::Array>();
                     // Each document is answered as this client's handle; since proxyOf and
                     // handleFor reuse entries, asking twice gives the same handles.
                     for (LayoutDocument* d : delegate(c).documents())
                         list->addOwnedObject(
                             std::make_unique<kit::Handle>(c.api.handleFor(c.client, c.api._returnDocProxy(d))));
                     c.answer(std::move(list));
                 }});
    t.push_back({"makeActive:", Root, {K::Bool}, [](RemoteCall&) {
                     // The desktop decides which program is active; a
                     // program that takes the focus itself would steal keys.
                 }});
    t.push_back({"numberOfDocuments", Root, {}, [](RemoteCall& c) { c.answer(int(delegate(c).documents().size())); }});
    t.push_back({"documentAtIndex:", Root, {K::Int}, [](RemoteCall& c) {
                     const auto list = delegate(c).documents();
                     const int i = c.i(0);
                     // A negative or too large index answers nothing instead of raising.
                     if (i >= 0 && size_t(i) < list.size())
                         c.answer(c.api._returnDocProxy(list[size_t(i)]));
                 }});
    t.push_back({"registerForTerminate:", Root, {K::Any}, [](RemoteCall& c) {
                     // K::Any lets any value through: nil, sent as an empty array, unregisters the
                     // client, and anything else registers it.
                     auto* a = dynamic_cast<const kit::Array*>(c.raw(0));
                     c.api.registerForTerminate(c.client, !(a && a->count() == 0));
                 }});
    t.push_back({"templateDirectory", Root, {}, [](RemoteCall& c) { c.answer(delegate(c).templateDir()); }});
    // Empties the memory manager's tables only; this lambda leaves the clients' handle maps
    // untouched.
    t.push_back({"freeResources", Root, {}, [](RemoteCall& c) { c.api.memoryManager().empty(); }});
    t.push_back({"hostname", Root, {}, [](RemoteCall& c) { c.answer(kit::ProcessInfo::hostName()); }});

    // ---- ScrivlyRemoteApp.
    t.push_back({"activeDocument", Root, {}, [](RemoteCall& c) {
                     c.answer(c.api._returnDocProxy(delegate(c).mainDocument()));
                 }});
    t.push_back({"documentNamed:", Root, {K::String}, [](RemoteCall& c) {
                     c.answer(c.api._returnDocProxy(delegate(c).findDocumentNamed(c.s(0))));
                 }});
    t.push_back({"newEmptyDocumentIsVisible:", Root, {K::Bool}, [](RemoteCall& c) {
                     c.answer(c.api._returnDocProxy(delegate(c).new_(c.b(0))));
                 }});
    t.push_back({"newEmptyDocument", Root, {}, [](RemoteCall& c) {
                     c.answer(c.api._returnDocProxy(delegate(c).new_(true)));
                 }});
    t.push_back({"openFromFile:isVisible:", Root, {K::String, K::Bool}, [](RemoteCall& c) {
                     checkPath(c.s(0));
                     LayoutDocument* document = nullptr;
                     {
                         // The braces end the scope right after the open, so the window constraint
                         // is back on before the proxy is made and answered.
                         UnconstrainedWindows scope;
                         document = delegate(c).openFile(c.s(0), c.b(1));
                     }
                     c.answer(c.api._returnDocProxy(document));
                 }});
    t.push_back({"newFromTemplate:isVisible:", Root, {K::String, K::Bool}, [](RemoteCall& c) {
                     checkPath(c.s(0));
                     LayoutDocument* document = delegate(c).openFile(c.s(0), c.b(1));
                     // Only a document that opens as a template is turned into a new untitled one;
                     // any other file is answered as opened, and a failed open answers nil.
                     if (document && document->isTemplate()) {
                         document->transformToNewUntitled();
                         document->setTemplate(false);
                     }
                     c.answer(c.api._returnDocProxy(document));
                 }});
}
