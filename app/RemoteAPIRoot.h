#pragma once

// What the delegate asks of the remote interface's root object, which the
// bundle "Remotix" makes: serve the connection the delegate owns, and tell
// its registered client that the program is about to end.

class Layvane;
namespace kit {
class Connection;
}

class RemoteAPIRoot {
public:
    virtual ~RemoteAPIRoot() = default;
    // The connection outlives nothing of the root: the delegate ends it
    // before the root.
    virtual void serveOn(kit::Connection& connection) = 0;
    // The delegate the requests act on, handed over before serving; it outlives the root.
    virtual void setApplication(Layvane* application) { (void)application; }
    virtual void remoteApplicationWillTerminate() = 0;
};
