#pragma once

// What the delegate asks of the remote interface's root object, which the
// bundle "Remotix" makes: serve the connection the delegate owns, and tell
// its registered client that the program is about to end.

namespace kit {
class Connection;
}

class RemoteAPIRoot {
public:
    virtual ~RemoteAPIRoot() = default;
    // The connection outlives nothing of the root: the delegate ends it
    // before the root.
    virtual void serveOn(kit::Connection& connection) = 0;
    virtual void remoteApplicationWillTerminate() = 0;
};
