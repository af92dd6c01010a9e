/*
 * Serves the remote clients as the root object. Each request's target handle and every argument
 * are checked against the operation table before the operation runs. After the run, edited
 * documents are marked, and the memory manager's tables drop entries whose objects are gone.
 * proxyOf keeps one proxy per real object in those tables. Each client gets its own map between
 * handle numbers and proxies, and the lock holder, the terminate registrant and the most recently
 * built instance are kept as shared state.
 */
#include "bundles/remotix/ScrivlyAPI.h"

#include "app/Layvane.h"
#include "appkit/MenuItem.h"
#include "bundles/remotix/RemoteOperations.h"
#include "bundles/remotix/ScrivlyRemoteDocument.h"
#include "bundles/remotix/ScrivlyRemoteFlow.h"
#include "bundles/remotix/ScrivlyRemoteParagraph.h"
#include "bundles/remotix/ScrivlyRemoteStyle.h"
#include "core/Exception.h"
#include "core/PortMessage.h"
#include "core/Values.h"
#include "document/LayoutDocument.h"
#include "document/UndoInfo.h"
#include "foundation/StyleParagraph.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

namespace {

// Set by each constructor, so the most recently built instance wins; only that instance's
// destructor clears it.
ScrivlyAPI* theMainAPI = nullptr;

} // namespace

bool& RemotixGlobals::constrainWindow()
{
    // A function-local static: made on the first call and shared by every caller, starting true;
    // callers change it by assigning through the returned reference.
    static bool flag = true;
    return flag;
}

ScrivlyAPI::ScrivlyAPI()
{
    theMainAPI = this;
    memoryManager_.initFromZone();
    // Only logs the version line to stderr; the argument is ignored.
    performInitializationOfBundle(nullptr);
}

ScrivlyAPI::~ScrivlyAPI()
{
    if (theMainAPI == this)
        theMainAPI = nullptr;
}

ScrivlyAPI* ScrivlyAPI::mainAPI()
{
    return theMainAPI;
}

void ScrivlyAPI::performInitializationOfBundle(kit::Object* ignored)
{
    (void)ignored;
    std::fprintf(stderr, "%s Loaded and Initialized\n", VersionText);
}

kit::MenuItem* ScrivlyAPI::fakeMenuItem()
{
    // Made once and owned here; every later call returns the same pointer.
    if (!fakeMenuItem_)
        fakeMenuItem_ = std::make_unique<kit::MenuItem>();
    return fakeMenuItem_.get();
}

// ---- Serving.

void ScrivlyAPI::serveOn(kit::Connection& connection)
{
    // A weak reference, so this object does not keep the connection alive;
    // remoteApplicationWillTerminate checks that it is still there before sending.
    connection_ = kit::WeakRef<kit::Connection>(&connection);
    // A client may think for as long as it likes between requests.
    connection.setIdleTimeout(18000);
    // Both handlers capture this, so the connection must not call them once this object is
    // destroyed.
    connection.setClientRequestHandler([this](kit::Connection::Request& request) { return serve(request); });
    connection.setDisconnectHandler([this](int client) { clientDidDisconnect(client); });
}

void ScrivlyAPI::remoteApplicationWillTerminate()
{
    // With no registered client nothing is sent, even when the connection is up.
    if (remoteAppDelegate_ < 0)
        return;
    if (kit::Connection* c = connection_.get())
        c->sendNotice(remoteAppDelegate_, "remoteAppWillTerminate", std::make_unique<kit::Array>());
}

std::unique_ptr<kit::Object> ScrivlyAPI::serve(kit::Connection::Request& request)
{
    // A refusal fills the request's error fields and returns nil; no operation has run by then.
    auto refuse = [&request](const std::string& why) -> std::unique_ptr<kit::Object> {
        request.error = why;
        request.errorName = "NSInvalidArgumentException";
        return nullptr;
    };
    const kit::Array& arguments = request.arguments;
    // The target must be the first argument and a Handle; an empty argument list is refused the
    // same way.
    auto* target = arguments.count() ? dynamic_cast<const kit::Handle*>(arguments.objectAt(0)) : nullptr;
    if (!target)
        return refuse("the first argument of " + request.selector + " is not a handle");
    std::shared_ptr<RemoteProxy> proxy;
    auto kind = static_cast<RemoteProxy::Kind>(target->kind());
    // The root has the single handle (Root, 0). For a root operation the proxy stays null, so the
    // edit bookkeeping below is skipped.
    if (target->kind() == RemoteProxy::Root) {
        if (target->number() != 0)
            return refuse("no such handle");
    } else {
        // proxyForHandle also compares kinds, so a valid number sent with the wrong kind is
        // refused like an unknown one.
        proxy = proxyForHandle(request.client, target->kind(), target->number());
        if (!proxy)
            return refuse("no such handle: it was freed, or never given to this client");
        if (!proxy->realObject())
            return refuse("the object of the handle is gone");
    }
    // The lookup uses both the selector and the target's kind, so one selector can be served
    // differently for different kinds.
    const RemoteOperation* operation = findRemoteOperation(request.selector, kind);
    if (!operation)
        return refuse(isRemoteSelector(request.selector) ? request.selector + " is not sent to this kind of object"
                                                         : "unknown operation " + request.selector);
    // The count excludes the target: an operation listing two argument kinds needs three objects
    // in the request.
    if (arguments.count() - 1 != operation->arguments.size())
        return refuse(request.selector + " takes " + std::to_string(operation->arguments.size()) + " arguments");
    std::vector<const kit::Object*> values;
    for (size_t i = 1; i < arguments.count(); ++i)
        values.push_back(arguments.objectAt(i));
    // Every argument is checked before anything runs: a refused request
    // changes nothing.
    for (size_t i = 0; i < values.size(); ++i) {
        const kit::Object* v = values[i];
        auto* n = dynamic_cast<const kit::Number*>(v);
        auto* s = dynamic_cast<const kit::String*>(v);
        auto* a = dynamic_cast<const kit::Array*>(v);
        auto* h = dynamic_cast<const kit::Handle*>(v);
        // An empty array is how the wire sends nil, which the optional argument kinds accept.
        const bool nil = a && a->count() == 0;
        const std::string which = "argument " + std::to_string(i + 1) + " of " + request.selector;
        // A Boolean passes only when the range covers 0 and 1; a non-integer Number is refused
        // even when its value is whole.
        auto isInt = [](const kit::Number* x, long long lo, long long hi) {
            if (!x)
                return false;
            if (x->kind() == kit::Number::Kind::Boolean)
                return lo <= 0 && hi >= 1;
            if (x->kind() != kit::Number::Kind::Integer)
                return false;
            return x->longLongValue() >= lo && x->longLongValue() <= hi;
        };
        // Any Number kind passes if finite and no larger in magnitude than a float can hold, so
        // 1e39 is refused.
        auto isFloat = [](const kit::Number* x) {
            if (!x)
                return false;
            const double d = x->doubleValue();
            return std::isfinite(d) && std::abs(d) <= 3.4e38;
        };
        // A handle argument is resolved in the requesting client's own map and must still point to
        // a live object.
        auto isHandleOf = [&](RemoteProxy::Kind k) {
            if (!h || h->kind() != k)
                return false;
            std::shared_ptr<RemoteProxy> p = proxyForHandle(request.client, h->kind(), h->number());
            return p && p->realObject();
        };
        bool ok = false;
        switch (operation->arguments[i]) {
        case ArgKind::Int: ok = isInt(n, INT32_MIN, INT32_MAX); break;
        case ArgKind::Short: ok = isInt(n, INT16_MIN, INT16_MAX); break;
        case ArgKind::Float: ok = isFloat(n); break;
        case ArgKind::Bool: ok = isInt(n, 0, 1) || isInt(n, INT32_MIN, INT32_MAX); break;
        case ArgKind::String: ok = s != nullptr; break;
        case ArgKind::OptString: ok = s || nil; break;
        case ArgKind::Data: ok = dynamic_cast<const kit::Data*>(v) != nullptr; break;
        case ArgKind::Document: ok = isHandleOf(RemoteProxy::Document); break;
        case ArgKind::Flow: ok = isHandleOf(RemoteProxy::Flow); break;
        case ArgKind::Paragraph: ok = isHandleOf(RemoteProxy::Paragraph); break;
        case ArgKind::Style: ok = isHandleOf(RemoteProxy::Style); break;
        case ArgKind::OptDocument: ok = nil || isHandleOf(RemoteProxy::Document); break;
        case ArgKind::Any: ok = true; break;
        case ArgKind::TabStop:
            // A tab stop is a three-element array: a float, a 16-bit integer and an integer from 0
            // to 255.
            ok = a && a->count() == 3 && isFloat(dynamic_cast<const kit::Number*>(a->objectAt(0))) &&
                 isInt(dynamic_cast<const kit::Number*>(a->objectAt(1)), INT16_MIN, INT16_MAX) &&
                 isInt(dynamic_cast<const kit::Number*>(a->objectAt(2)), 0, 255);
            break;
        case ArgKind::TabStops:
            // Up to 1000 tab stops, each shaped like a single TabStop; an empty list passes.
            ok = a && a->count() <= 1000;
            for (size_t t = 0; ok && t < a->count(); ++t) {
                auto* tab = dynamic_cast<const kit::Array*>(a->objectAt(t));
                ok = tab && tab->count() == 3 && isFloat(dynamic_cast<const kit::Number*>(tab->objectAt(0))) &&
                     isInt(dynamic_cast<const kit::Number*>(tab->objectAt(1)), INT16_MIN, INT16_MAX) &&
                     isInt(dynamic_cast<const kit::Number*>(tab->objectAt(2)), 0, 255);
            }
            break;
        case ArgKind::Color:
            // Four floats, each from 0 to 1.
            ok = a && a->count() == 4;
            for (size_t t = 0; ok && t < 4; ++t) {
                auto* c = dynamic_cast<const kit::Number*>(a->objectAt(t));
                ok = isFloat(c) && c->doubleValue() >= 0 && c->doubleValue() <= 1;
            }
            break;
        }
        if (!ok)
            return refuse(which + " is not of the kind the operation takes");
    }
    RemoteCall call(*this, request.client, proxy, std::move(values));
    // Before the run, each document the proxy would change has its undo push count recorded, 0
    // when it has no undo info.
    std::vector<std::pair<LayoutDocument*, std::uint64_t>> recorded;
    if (operation->edits && proxy)
        for (LayoutDocument* document : proxy->changedDocuments())
            recorded.emplace_back(document, document->undoInfo() ? document->undoInfo()->pushes() : 0);
    operation->run(call);
    // A change the undo stack recorded has marked the document, and undoing
    // it reaches the saved state again; any other is marked here.
    if (operation->edits && proxy)
        for (LayoutDocument* document : proxy->changedDocuments()) {
            // For example, 5 pushes before and 6 after means the undo stack took the change and
            // the document is left alone; 5 before and 5 after marks it edited here.
            const auto before = std::find_if(recorded.begin(), recorded.end(),
                                             [&](const auto& entry) { return entry.first == document; });
            const UndoInfo* undo = document->undoInfo();
            if (before == recorded.end() || !undo || undo->pushes() == before->second)
                document->setEdited(true);
        }
    // Nothing outlives its object in the tables.
    memoryManager_.dropGone();
    return call.takeReply();
}

// ---- Proxies.

namespace {

// Nil gives nil. A real object already in the table gets its existing proxy back, so repeated
// calls return one proxy and handleFor then returns one handle per client. Otherwise a proxy is
// made, initialised on the object and stored under it.
template <class P, class Real>
std::shared_ptr<P> proxyOf(APIMemoryManager& tables, Real* real, int table, void (P::*init)(Real*))
{
    if (!real)
        return nullptr;
    // The static cast relies on each table holding only proxies of the type its getter passes in.
    if (std::shared_ptr<RemoteProxy> known = tables.proxyForKey(real, table))
        return std::static_pointer_cast<P>(known);
    auto proxy = std::make_shared<P>();
    ((*proxy).*init)(real);
    tables.insertKey(real, proxy, table);
    return proxy;
}

} // namespace

std::shared_ptr<ScrivlyRemoteDocument> ScrivlyAPI::_returnDocProxy(LayoutDocument* document)
{
    return proxyOf(memoryManager_, document, APIMemoryManager::DocsTable, &ScrivlyRemoteDocument::initOnRealDocument);
}

std::shared_ptr<ScrivlyRemoteFlow> ScrivlyAPI::_returnFlowProxy(TextFlow* flow)
{
    return proxyOf(memoryManager_, flow, APIMemoryManager::FlowsTable, &ScrivlyRemoteFlow::initOnRealFlow);
}

std::shared_ptr<ScrivlyRemoteParagraph> ScrivlyAPI::_returnParagraphProxy(TextParagraph* paragraph)
{
    return proxyOf(memoryManager_, paragraph, APIMemoryManager::ParasTable,
                   &ScrivlyRemoteParagraph::initOnRealParagraph);
}

std::shared_ptr<ScrivlyRemoteStyle> ScrivlyAPI::_returnStyleProxy(StyleParagraph* style)
{
    return proxyOf(memoryManager_, style, APIMemoryManager::StylesTable, &ScrivlyRemoteStyle::initOnRealStyle);
}

// These getters read the proxy-keyed tables, the reverse direction of the object-keyed tables
// proxyOf fills; the table chosen fixes the returned type.
LayoutDocument* ScrivlyAPI::_returnDocumentForProxy(const RemoteProxy* proxy)
{
    return static_cast<LayoutDocument*>(
        const_cast<void*>(memoryManager_.valueForKey(proxy, APIMemoryManager::ProxysTable)));
}

TextParagraph* ScrivlyAPI::_returnParaForProxy(const RemoteProxy* proxy)
{
    return static_cast<TextParagraph*>(
        const_cast<void*>(memoryManager_.valueForKey(proxy, APIMemoryManager::ParasProxyTable)));
}

StyleParagraph* ScrivlyAPI::_returnStyleForProxy(const RemoteProxy* proxy)
{
    return static_cast<StyleParagraph*>(
        const_cast<void*>(memoryManager_.valueForKey(proxy, APIMemoryManager::StylesProxyTable)));
}

void ScrivlyAPI::freeProxy(int client, const std::shared_ptr<RemoteProxy>& proxy, int table)
{
    // A null proxy is ignored. The table entry is keyed by the real object, so it can be removed
    // only while that object is still there.
    if (!proxy)
        return;
    if (const void* real = proxy->realObject())
        memoryManager_.removeKey(real, table);
    // Only the asking client's handle is released; other clients' handles keep their shared
    // pointers to the proxy.
    releaseHandle(client, proxy.get());
}

// ---- Lock and terminate registration.

bool ScrivlyAPI::doLock(int client)
{
    // Any existing lock refuses the request, including one held by the same client.
    if (lock_)
        return false;
    lock_ = true;
    lockHolder_ = client;
    return true;
}

void ScrivlyAPI::unlock()
{
    lock_ = false;
    lockHolder_ = -1;
}

void ScrivlyAPI::registerForTerminate(int client, bool registering)
{
    // Only one client is kept: registering replaces any earlier registrant, and unregistering
    // leaves none.
    remoteAppDelegate_ = registering ? client : -1;
}

// ---- Handles.

kit::Handle ScrivlyAPI::handleFor(int client, const std::shared_ptr<RemoteProxy>& proxy)
{
    // The client's entry is created on its first handle.
    ClientHandles& mine = clients_[client];
    // A proxy already given to this client keeps its number, so the client sees one handle per
    // proxy.
    if (auto it = mine.numbers.find(proxy.get()); it != mine.numbers.end())
        return kit::Handle(proxy->kind(), it->second);
    // next starts at 1 and only grows, so a released number is never given out again and 0 is
    // never used.
    const std::uint64_t number = mine.next++;
    mine.handles[number] = proxy;
    mine.numbers[proxy.get()] = number;
    return kit::Handle(proxy->kind(), number);
}

std::shared_ptr<RemoteProxy> ScrivlyAPI::proxyForHandle(int client, std::uint8_t kind, std::uint64_t number) const
{
    auto c = clients_.find(client);
    if (c == clients_.end())
        return nullptr;
    auto it = c->second.handles.find(number);
    if (it == c->second.handles.end() || it->second->kind() != kind)
        return nullptr;
    return it->second;
}

void ScrivlyAPI::releaseHandle(int client, const RemoteProxy* proxy)
{
    auto c = clients_.find(client);
    if (c == clients_.end())
        return;
    // Release goes by proxy pointer; a proxy this client does not hold is ignored.
    auto it = c->second.numbers.find(proxy);
    if (it == c->second.numbers.end())
        return;
    c->second.handles.erase(it->second);
    c->second.numbers.erase(it);
}

size_t ScrivlyAPI::handleCount(int client) const
{
    auto c = clients_.find(client);
    return c == clients_.end() ? 0 : c->second.handles.size();
}

void ScrivlyAPI::clientDidDisconnect(int client)
{
    // Erasing the client drops its shared pointers to every proxy it held.
    clients_.erase(client);
    if (lock_ && lockHolder_ == client)
        unlock();
    if (remoteAppDelegate_ == client)
        remoteAppDelegate_ = -1;
    // Proxies that no client holds leave the tables.
    std::set<const RemoteProxy*> held;
    // The proxies still held by the remaining clients are gathered first, so a proxy shared with
    // another client stays in the tables.
    for (auto& [id, handles] : clients_)
        for (auto& [number, proxy] : handles.handles)
            held.insert(proxy.get());
    for (int table : {APIMemoryManager::DocsTable, APIMemoryManager::FlowsTable, APIMemoryManager::ParasTable,
                      APIMemoryManager::StylesTable}) {
        // Keys are collected before removal so that a table is not changed while it is being
        // walked.
        std::vector<const void*> drop;
        for (auto& [key, proxy] : *memoryManager_._getTable(table))
            if (!held.count(proxy.get()))
                drop.push_back(key);
        for (const void* key : drop)
            memoryManager_.removeKey(key, table);
    }
}
