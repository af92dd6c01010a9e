// A document's clients: each hears every notice once, in the order they
// came, and one that leaves (or is added) while a notice is told is safe.

#include "document/DocumentClient.h"
#include "document/LayoutDocument.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Remembers what it heard, by name, in one log shared by all of them; may
// act when it hears a notice.
class LoggingClient : public DocumentClient {
public:
    LoggingClient(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
    void documentDidChange(LayoutDocument& document, const DocumentNews& news) override
    {
        log_->push_back(name_ + " " + std::to_string(int(news.notice)));
        last = news;
        if (onNotice)
            onNotice(document);
    }
    std::function<void(LayoutDocument&)> onNotice;
    DocumentNews last{DocumentNotice::DocumentClosing};

private:
    std::string name_;
    std::vector<std::string>* log_;
};

constexpr int Units = int(DocumentNotice::UnitsChanged);
constexpr int Pages = int(DocumentNotice::PagesChanged);

std::string heard(const char* name, int notice) { return std::string(name) + " " + std::to_string(notice); }

TEST(DocumentClientTest, EachClientHearsEachNoticeOnceInTheOrderTheyCame)
{
    // The clients outlive the document, which tells them it goes.
    std::vector<std::string> log;
    LoggingClient a("a", &log), b("b", &log);
    LayoutDocument document;
    document.clients().add(&b);
    document.clients().add(&a);
    document.clients().add(&b); // twice: still once
    document.clients().add(nullptr);
    document.clients().tell({.notice = DocumentNotice::UnitsChanged});
    EXPECT_EQ(log, (std::vector<std::string>{heard("b", Units), heard("a", Units)}));

    log.clear();
    document.clients().remove(&b);
    document.clients().remove(&b); // not a client any more: nothing
    EXPECT_FALSE(document.clients().has(&b));
    EXPECT_TRUE(document.clients().has(&a));
    document.clients().tell({.notice = DocumentNotice::PagesChanged});
    EXPECT_EQ(log, (std::vector<std::string>{heard("a", Pages)}));
}

TEST(DocumentClientTest, AClientRemovedOrAddedWhileANoticeIsToldIsSafe)
{
    // Three clients; the middle one, hearing the first notice, removes the
    // named client (or adds a fourth). Who hears the first and the second
    // notice.
    struct Case {
        const char* name;
        int removes; // index of the client removed; -1: none
        bool adds;
        std::vector<std::string> first, second;
    };
    const Case cases[] = {
        {"itself", 1, false, {"c0", "c1", "c2"}, {"c0", "c2"}},
        {"a later one", 2, false, {"c0", "c1"}, {"c0", "c1"}},
        {"an earlier one", 0, false, {"c0", "c1", "c2"}, {"c1", "c2"}},
        {"none, but adds one", -1, true, {"c0", "c1", "c2"}, {"c0", "c1", "c2", "c3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto document = std::make_unique<LayoutDocument>();
        LayoutDocument* const raw = document.get(); // the closing notice comes after reset clears it
        std::vector<std::string> log;
        std::vector<std::unique_ptr<LoggingClient>> clients;
        for (const char* name : {"c0", "c1", "c2", "c3"})
            clients.push_back(std::make_unique<LoggingClient>(name, &log));
        for (int i = 0; i < 3; ++i)
            document->clients().add(clients[i].get());
        bool acted = false;
        clients[1]->onNotice = [&](LayoutDocument& told) {
            EXPECT_EQ(&told, raw);
            if (acted)
                return;
            acted = true;
            if (c.removes >= 0) {
                told.clients().remove(clients[c.removes].get());
                // Gone at once, though the list is being walked.
                EXPECT_FALSE(told.clients().has(clients[c.removes].get()));
            }
            if (c.adds)
                told.clients().add(clients[3].get());
        };
        auto names = [&] {
            std::vector<std::string> names;
            for (const std::string& entry : log)
                names.push_back(entry.substr(0, entry.find(' ')));
            log.clear();
            return names;
        };
        document->clients().tell({.notice = DocumentNotice::SelectionChanged});
        EXPECT_EQ(names(), c.first);
        document->clients().tell({.notice = DocumentNotice::SelectionChanged});
        EXPECT_EQ(names(), c.second);
        if (c.removes >= 0)
            clients[c.removes].reset(); // a removed client may go at once
        document.reset();
    }
}

TEST(DocumentClientTest, ANoticeToldFromWithinANoticeReachesEveryClient)
{
    // The clients outlive the document, which tells them it goes.
    std::vector<std::string> log;
    LoggingClient a("a", &log), b("b", &log);
    LayoutDocument document;
    document.clients().add(&a);
    document.clients().add(&b);
    // a, hearing the units, tells the pages and then removes b: b hears the
    // inner notice but not the rest of the outer one.
    bool nested = false;
    a.onNotice = [&](LayoutDocument& told) {
        if (nested)
            return;
        nested = true;
        told.clients().tell({.notice = DocumentNotice::PagesChanged});
        told.clients().remove(&b);
    };
    document.clients().tell({.notice = DocumentNotice::UnitsChanged});
    EXPECT_EQ(log, (std::vector<std::string>{heard("a", Units), heard("a", Pages), heard("b", Pages)}));
    EXPECT_FALSE(document.clients().has(&b));
}

TEST(DocumentClientTest, TheTextNoticesCarryTheirParagraphAndGraphicsAndClosingIsTheLast)
{
    std::vector<std::string> log;
    LoggingClient client("c", &log);
    auto document = std::make_unique<LayoutDocument>();
    document->clients().add(&client);

    auto* paragraph = reinterpret_cast<TextParagraph*>(&log); // only compared
    const int graphicsLog = 0;
    for (bool moved : {true, false}) {
        document->paragraphs().paragraphAtCaretChanged(paragraph, moved);
        EXPECT_EQ(client.last.notice, DocumentNotice::ParagraphAtCaretChanged);
        EXPECT_EQ(client.last.paragraph, paragraph);
        EXPECT_EQ(client.last.caretMoved, moved);
    }
    auto* selection = reinterpret_cast<const TextSelection*>(&graphicsLog); // only compared
    for (const TextSelection* given : {selection, static_cast<const TextSelection*>(nullptr)}) {
        document->paragraphs().textSelectionChanged(given);
        EXPECT_EQ(client.last.notice, DocumentNotice::SelectionChanged);
        EXPECT_TRUE(client.last.fromText);
        EXPECT_EQ(client.last.textSelection, given);
    }
    log.clear();
    document.reset();
    EXPECT_EQ(log, (std::vector<std::string>{heard("c", int(DocumentNotice::DocumentClosing))}));
}

} // namespace
