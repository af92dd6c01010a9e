// The application protocols and proxy identity, through a real socket.

#include "RemoteTesting.h"

#include "bundles/remotix/RemoteOperations.h"
#include "bundles/remotix/ScrivlyRemoteDocument.h"

TEST_F(RemoteTest, TheRootAnswersTheApplicationProtocols)
{
    ScrivlyDocument* document = newDocument();
    ASSERT_NE(document, nullptr);
    delegate_->setMainDocument(document);
    withClient([&](Client& c) {
        EXPECT_EQ(c.call(root(), "apiVersionString").value.asString(), "Scrivly API Version 2.0 (9/22/97)");
        // Only non-empty is checked, since the host name depends on the machine the test runs on.
        EXPECT_FALSE(c.call(root(), "hostname").value.asString().empty());
        EXPECT_EQ(c.call(root(), "numberOfDocuments").value.asInt(), 1);
        // Lock YES, NO, then YES again after unlock.
        EXPECT_TRUE(c.call(root(), "doLock").value.asBool());
        EXPECT_FALSE(c.call(root(), "doLock").value.asBool());
        // The answer of unlock is not checked; what it does shows in the next doLock answering YES
        // again.
        c.call(root(), "unlock");
        EXPECT_TRUE(c.call(root(), "doLock").value.asBool());
        // The lock is released again so the calls below run without it held.
        c.call(root(), "unlock");
        // Indexes outside the list answer nil; 0 answers the document.
        EXPECT_TRUE(c.call(root(), "documentAtIndex:", {-1}).value.isNil());
        // Index 1 equals the count of documents, the first index past the end.
        EXPECT_TRUE(c.call(root(), "documentAtIndex:", {1}).value.isNil());
        const Value first = c.call(root(), "documentAtIndex:", {0}).value;
        ASSERT_TRUE(first.isHandle());
        // One proxy per document: the same handle each time.
        const Handle active = c.call(root(), "activeDocument").value.asHandle();
        EXPECT_EQ(active, first.asHandle());
        EXPECT_EQ(c.call(root(), "activeDocument").value.asHandle(), active);
        const List list = c.call(root(), "listOfDocuments").value.asList();
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].asHandle(), active);
        // A path that names no open document's file answers nil rather than an error.
        EXPECT_TRUE(c.call(root(), "documentNamed:", {"/no/such.syb"}).value.isNil());
        // After freeResources a new, different proxy stands for the document.
        c.call(root(), "freeResources");
        const Handle again = c.call(root(), "activeDocument").value.asHandle();
        // Handles compare by value, so a new handle for the same document differs from the old
        // one.
        EXPECT_NE(again, active);
        // The old proxy still answers for its document.
        EXPECT_EQ(c.call(active, "filename").value.asString(), c.call(again, "filename").value.asString());
    });
}

TEST_F(RemoteTest, AnAlertShowsTheClientsMessageLiterally)
{
    // Queues the button number the alert answers with, so the call below can expect 1.
    alerts_->pushAnswer(1);
    withClient([&](Client& c) {
        // The two trailing nulls go as nil for the unused buttons; the message carries printf and
        // NSString style directives on purpose.
        EXPECT_EQ(c.call(root(), "alertPanel:::::", {"Title", "100%@ %d %s", "OK", nullptr, nullptr}).value.asInt(), 1);
    });
    ASSERT_FALSE(alerts_->shown().empty());
    // The stored message equals the sent text, so none of the % directives were expanded.
    EXPECT_EQ(alerts_->shown().back().message, "100%@ %d %s");
}

TEST_F(RemoteTest, OpeningAFileRestoresTheWindowConstraintEvenWhenItFails)
{
    ScrivlyDocument* document = newDocument();
    ASSERT_TRUE(document->saveFile(path("small.syb"), false));
    // Closed after saving, so the open below has to read the file.
    document->close(nullptr);
    alerts_->pushAnswer(1);
    withClient([&](Client& c) {
        const Value opened = c.call(root(), "openFromFile:isVisible:", {path("small.syb"), false}).value;
        EXPECT_TRUE(opened.isHandle());
        // The flag is checked after a successful open, a failed one and a refused one.
        EXPECT_TRUE(RemotixGlobals::constrainWindow());
        // A file that does not open answers nil; an empty path is refused.
        EXPECT_TRUE(c.call(root(), "openFromFile:isVisible:", {path("missing.syb"), false}).value.isNil());
        EXPECT_TRUE(RemotixGlobals::constrainWindow());
        EXPECT_NE(errorOf(c, root(), "openFromFile:isVisible:", {"", false}), "");
        EXPECT_TRUE(RemotixGlobals::constrainWindow());
    });
}

TEST_F(RemoteTest, QuittingTellsTheRegisteredClientOnce)
{
    std::atomic<int> notices{0};
    std::atomic<bool> registered{false}, told{false};
    // Runs while the server pumps; once a client has registered, it asks the delegate to terminate
    // exactly once.
    onPump_ = [&] {
        if (registered && !told) {
            EXPECT_TRUE(delegate_->applicationShouldTerminate());
            told = true;
        }
    };
    withClients(2, [&](std::vector<Client*> c) {
        c[0]->setNoticeHandler([&](const std::string& op, const std::vector<Value>&) {
            if (op == "remoteAppWillTerminate")
                ++notices;
        });
        // The second registration replaces the first.
        c[1]->call(root(), "registerForTerminate:", {"observer"});
        // Client 0 registers last, so it is the one that must be told.
        c[0]->call(root(), "registerForTerminate:", {"observer"});
        registered = true;
        // Busy-waits until the pump hook has run the termination request.
        while (!told)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        c[0]->waitForNotices(2.0);
        int seen = 0;
        // Client 1 listens for 0.2 seconds and must hear nothing, since its registration was
        // replaced.
        c[1]->setNoticeHandler([&](const std::string&, const std::vector<Value>&) { ++seen; });
        c[1]->waitForNotices(0.2);
        EXPECT_EQ(seen, 0);
    });
    // Read after both clients are gone, so a late second notice would also show here.
    EXPECT_EQ(notices.load(), 1);
}
