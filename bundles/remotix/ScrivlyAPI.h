#pragma once

// The remote interface's root object: served over the named connection
// "ScrivlyRemoteControl" for the life of the program, it answers the
// application protocols and makes the proxies of documents, flows,
// paragraphs and styles, one per real object, through its tables.
//
// Every proxy a client receives becomes a handle of that client's own:
// handles are never reused, belong to one connection, and one that its
// client freed, or whose object is gone, answers an error. When a client
// goes, its handles, its lock and its terminate registration go with it.

#include "app/RemoteAPIRoot.h"
#include "appkit/Connection.h"
#include "appkit/Receiver.h"
#include "bundles/remotix/APIMemoryManager.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class Layvane;
class LayoutDocument;
class StyleParagraph;
class TextFlow;
class TextParagraph;
class ScrivlyRemoteDocument;
class ScrivlyRemoteFlow;
class ScrivlyRemoteParagraph;
class ScrivlyRemoteStyle;
namespace kit {
class Handle;
class MenuItem;
}

class ScrivlyAPI : public kit::Receiver, public RemoteAPIRoot {
public:
    static constexpr const char* VersionText = "Scrivly API Version 2.0 (9/22/97)";
    // The client a request comes from when it comes from this process.
    static constexpr int InProcess = 0;

    // init: becomes mainAPI, makes the tables, hands itself to the
    // delegate (setRemoteObject) and logs its version.
    ScrivlyAPI();
    ~ScrivlyAPI() override;
    std::string className() const override { return "ScrivlyAPI"; }

    static ScrivlyAPI* mainAPI();
    APIMemoryManager& memoryManager() { return memoryManager_; }
    // The delegate that serves the root: nil until it is handed over.
    Layvane* scrivly() const { return application_; }
    bool lock() const { return lock_; }
    void performInitializationOfBundle(kit::Object* ignored);

    // ---- RemoteAPIRoot.
    void serveOn(kit::Connection& connection) override;
    void setApplication(Layvane* application) override { application_ = application; }
    void remoteApplicationWillTerminate() override;

    // ---- Proxies, one per real object (nil for nil).
    std::shared_ptr<ScrivlyRemoteDocument> _returnDocProxy(LayoutDocument* document);
    std::shared_ptr<ScrivlyRemoteFlow> _returnFlowProxy(TextFlow* flow);
    std::shared_ptr<ScrivlyRemoteParagraph> _returnParagraphProxy(TextParagraph* paragraph);
    std::shared_ptr<ScrivlyRemoteStyle> _returnStyleProxy(StyleParagraph* style);
    LayoutDocument* _returnDocumentForProxy(const RemoteProxy* proxy);
    TextParagraph* _returnParaForProxy(const RemoteProxy* proxy);
    StyleParagraph* _returnStyleForProxy(const RemoteProxy* proxy);
    // freeResource of one proxy: out of the tables, and the asking client's
    // handle of it released.
    void freeProxy(int client, const std::shared_ptr<RemoteProxy>& proxy, int table);

    // ---- The application protocols' state.
    bool doLock(int client);
    void unlock();
    void registerForTerminate(int client, bool registering);
    int remoteAppDelegate() const { return remoteAppDelegate_; }

    // ---- Handles of each client.
    kit::Handle handleFor(int client, const std::shared_ptr<RemoteProxy>& proxy);
    // nil for a handle the client does not hold (never given, or freed).
    std::shared_ptr<RemoteProxy> proxyForHandle(int client, std::uint8_t kind, std::uint64_t number) const;
    void releaseHandle(int client, const RemoteProxy* proxy);
    size_t handleCount(int client) const;
    // Everything the client held goes: handles, the lock, the terminate
    // registration; proxies no client holds any more leave the tables.
    void clientDidDisconnect(int client);

    // One request, as the connection hands it over (also for tests and the
    // fuzzer, with client InProcess). Errors come back in the request.
    std::unique_ptr<kit::Object> serve(kit::Connection::Request& request);

    // The bold and italic operations' menu item, made on first use.
    kit::MenuItem* fakeMenuItem();

private:
    struct ClientHandles {
        std::uint64_t next = 1;
        std::map<std::uint64_t, std::shared_ptr<RemoteProxy>> handles;
        std::map<const RemoteProxy*, std::uint64_t> numbers;
    };

    APIMemoryManager memoryManager_;
    std::map<int, ClientHandles> clients_;
    kit::WeakRef<kit::Connection> connection_;
    bool lock_ = false;
    int lockHolder_ = -1;
    // The client registered for the terminate notice; -1 for none.
    int remoteAppDelegate_ = -1;
    std::unique_ptr<kit::MenuItem> fakeMenuItem_;
    Layvane* application_ = nullptr;
};

// Where the bundle's globals live (one each per process).
struct RemotixGlobals {
    // Off only while a client opens a file: the window constraint leaves
    // the stored frame alone.
    static bool& constrainWindow();
};
