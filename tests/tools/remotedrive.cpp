// Another program of the user driving the running Scrivly through the
// remote interface's client library (the scripts that drive the program):
//
//   remotedrive type <document> <saved>
//       opens the document in the running program, puts the caret at the
//       start of its main text, appends two lines at the flow's end, types
//       "!" at the caret, makes the paragraph style "Remote" centred, gives
//       it to the last paragraph and saves as <saved>;
//   remotedrive version
//       prints the interface's version;
//   remotedrive merge <letter> <template> <data>
//       opens the letter, saves it as the template in the program's own
//       form, merges the data file into it and prints the merged
//       document's page count ("pages N").
//
// Waits up to a minute for the program to serve the interface. Exit status
// 0 when done, 1 when a request failed (why on standard error), 2 for wrong
// arguments.

#include "client/RemoteClient.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

using kit::remote::Client;
using kit::remote::Handle;

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (!((mode == "type" && argc == 4) || (mode == "version" && argc == 2) || (mode == "merge" && argc == 5))) {
        std::fputs("usage: remotedrive type <document> <saved> | remotedrive version |"
                   " remotedrive merge <letter> <template> <data>\n",
                   stderr);
        return 2;
    }
    std::unique_ptr<Client> c;
    std::string why;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!(c = Client::connect(Client::DefaultName, &why)) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    if (!c) {
        std::fprintf(stderr, "no connection: %s\n", why.c_str());
        return 1;
    }
    c->setReplyTimeout(120);
    try {
        if (mode == "version") {
            std::printf("%s\n", c->call(Client::Root, "apiVersionString").value.asString().c_str());
            return 0;
        }
        if (mode == "merge") {
            const Handle letter = c->call(Client::Root, "openFromFile:isVisible:", {argv[2], true}).value.asHandle();
            if (letter.kind != 1 || !c->call(letter, "saveToFile:documentFormat:", {argv[3], ""}).value.asBool()) {
                std::fprintf(stderr, "%s did not open or was not saved as %s\n", argv[2], argv[3]);
                return 1;
            }
            c->setReplyTimeout(3600);
            const kit::remote::Value merged =
                c->call(Client::Root, "mergeDocument:dataFile:toPrinter:display:", {letter, argv[4], false, false}).value;
            if (!merged.isHandle()) {
                std::fputs("the merge made no document\n", stderr);
                return 1;
            }
            std::printf("pages %lld\n", static_cast<long long>(c->call(merged.asHandle(), "pagesInDocument").value.asInt()));
            return 0;
        }
        const Handle doc = c->call(Client::Root, "openFromFile:isVisible:", {argv[2], true}).value.asHandle();
        if (doc.kind != 1) {
            std::fprintf(stderr, "%s did not open\n", argv[2]);
            return 1;
        }
        const Handle flow = c->call(doc, "mainFlowRemote").value.asHandle();
        c->call(flow, "setInsertPoint:::", {0, 0, 0});
        c->call(flow, "appendString:", {"\nRemote text\nSecond line"});
        c->call(flow, "addByte:", {int('!')});
        const Handle style = c->call(doc, "createStyleNamed:", {"Remote"}).value.asHandle();
        c->call(style, "setAlignment:", {2});
        const auto count = c->call(flow, "paragraphCount").value.asInt();
        const Handle last = c->call(flow, "paragraphAtIndex:", {int(count - 1)}).value.asHandle();
        c->call(last, "setStylePara:", {style});
        if (!c->call(doc, "saveToFile:", {argv[3]}).value.asBool()) {
            std::fprintf(stderr, "%s was not saved\n", argv[3]);
            return 1;
        }
        std::printf("saved %s\n", argv[3]);
    } catch (const kit::Exception& e) {
        std::fprintf(stderr, "%s: %s\n", e.name().c_str(), e.reason().c_str());
        return 1;
    }
    return 0;
}
