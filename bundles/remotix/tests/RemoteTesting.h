#pragma once

// A word processor with the remote interface served over a real socket in
// a private runtime folder, and clients of the client library in threads
// of their own while the main thread runs the program's loop.

#include "app/tests/WordProcessorFixture.h"
#include "appkit/Connection.h"
#include "bundles/convala/markup/Convala.h"
#include "bundles/remotix/ScrivlyAPI.h"
#include "client/RemoteClient.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <sys/stat.h>
#include <thread>

// One turn of the program's loop in the default mode: the sources that
// can be read, then the timers that are due (RemoteTesting.cpp, apart from
// the value classes whose Date is not the loop's).
void turnRunLoopOnce();

class RemoteTest : public WordProcessorTest {
protected:
    using Value = kit::remote::Value;
    using Handle = kit::remote::Handle;
    using Client = kit::remote::Client;
    using List = kit::remote::List;

    void SetUp() override
    {
        WordProcessorTest::SetUp();
        kit::Clock::useRealClock();
        Convala::installHooks();
        Convala::registerFormats(delegate_->formatRegistry());
        runtime_ = folder_ + "/runtime";
        ::mkdir(runtime_.c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
        // Served as the program serves it: the delegate keeps both.
        auto api = std::make_unique<ScrivlyAPI>();
        api_ = api.get();
        std::unique_ptr<kit::Connection> connection = kit::Connection::serviceConnectionWithName(Client::DefaultName);
        ASSERT_NE(connection, nullptr);
        connection_ = connection.get();
        delegate_->serveRemoteObject(std::move(api), std::move(connection));
        ASSERT_EQ(delegate_->remoteConnection(), connection_);
    }

    void TearDown() override
    {
        unsetenv("XDG_RUNTIME_DIR");
        WordProcessorTest::TearDown();
    }

    // Runs the body in a client thread while the program's loop runs here;
    // the body's client is connected already.
    void withClient(const std::function<void(Client&)>& body) { withClients(1, [&](std::vector<Client*> c) { body(*c[0]); }); }

    void withClients(int count, const std::function<void(std::vector<Client*>)>& body)
    {
        std::atomic<bool> done{false};
        std::thread thread([&] {
            std::vector<std::unique_ptr<Client>> clients;
            std::vector<Client*> plain;
            for (int i = 0; i < count; ++i) {
                std::string why;
                clients.push_back(Client::connect(Client::DefaultName, &why));
                EXPECT_NE(clients.back(), nullptr) << why;
                if (!clients.back()) {
                    done = true;
                    return;
                }
                clients.back()->setReplyTimeout(60);
                plain.push_back(clients.back().get());
            }
            try {
                body(plain);
            } catch (const kit::Exception& e) {
                ADD_FAILURE() << "the client ended with " << e.name() << ": " << e.reason();
            }
            clients.clear();
            done = true;
        });
        pumpUntil([&] { return done.load(); });
        thread.join();
        // Let the server read the ends of the clients that went.
        pumpFor(0.05);
    }

    void pumpUntil(const std::function<bool()>& finished, double limit = 120)
    {
        auto start = std::chrono::steady_clock::now();
        while (!finished()) {
            if (onPump_)
                onPump_();
            turnRunLoopOnce();
            std::this_thread::sleep_for(std::chrono::microseconds(100));
            if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > limit) {
                ADD_FAILURE() << "the client did not finish";
                return;
            }
        }
    }

    void pumpFor(double seconds)
    {
        auto start = std::chrono::steady_clock::now();
        pumpUntil([&] {
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > seconds;
        });
    }

    // The error a call raises ("" when it answers).
    static std::string errorOf(Client& client, Handle target, const std::string& op, std::vector<Value> args = {})
    {
        try {
            client.call(target, op, std::move(args));
        } catch (const kit::Exception& e) {
            return e.name() + ": " + e.reason();
        }
        return std::string();
    }

    static Handle root() { return Client::Root; }

    // Runs on the main thread between turns of the loop.
    std::function<void()> onPump_;
    std::string runtime_;
    ScrivlyAPI* api_ = nullptr;
    kit::Connection* connection_ = nullptr;
};
