// Requests of the remote interface as another program sends them: frames
// decoded as the server decodes them and served by the root object on a
// small document, with the handles of its document, main flow, first
// paragraph, that paragraph's style and the selection issued first (numbers
// 1 to 5), and every path mapped into a scratch folder. Whatever the bytes,
// the program answers each request or refuses it, and the tables keep no
// proxy of an object that is gone.

#include "FuzzInput.h"

#include "app/Scrivly.h"
#include "app/ScrivlyDocument.h"
#include "appkit/FilePanelHandler.h"
#include "bundles/convala/markup/Convala.h"
#include "bundles/remotix/ScrivlyAPI.h"
#include "core/Alert.h"
#include "core/Exception.h"
#include "core/FileManager.h"
#include "core/PortMessage.h"
#include "core/UserDefaults.h"
#include "core/Values.h"
#include "text/TextSelection.h"
#include "text/TextWord.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {

struct Setting {
    std::string folder;
    std::unique_ptr<Scrivly> delegate;
    std::unique_ptr<ScrivlyAPI> api;
    Setting()
    {
        folder = kit::FileManager::uniqueTemporaryPath("fuzz-remote-requests");
        kit::FileManager::createDirectoryAtPath(folder);
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        setenv("HOME", folder.c_str(), 1);
        kit::UserDefaults::resetStandardUserDefaults();
        kit::setAlertHandler(std::make_shared<kit::ScriptedAlertHandler>());
        // Saving an untitled document asks for a name: no one is there to
        // give one, so every file panel is cancelled.
        kit::setFilePanelHandler(std::make_shared<kit::ScriptedFilePanelHandler>());
        Scrivly::initialize();
        TextWord::initialize();
        TextSelection::initialize();
        delegate = std::make_unique<Scrivly>();
        Convala::installHooks();
        Convala::registerFormats(delegate->formatRegistry());
        api = std::make_unique<ScrivlyAPI>();
        api->setApplication(delegate.get());
    }
};

// Strings that look like paths stay inside the scratch folder.
void mapPaths(kit::Array& arguments, const std::string& folder)
{
    for (std::size_t i = 0; i < arguments.count(); ++i)
        if (auto* s = dynamic_cast<kit::String*>(arguments.objectAt(i)); s && s->value().find('/') != std::string::npos) {
            std::string flat = s->value();
            for (char& c : flat)
                if (c == '/')
                    c = '_';
            s->setValue(folder + "/" + flat.substr(0, 200));
        }
}

std::unique_ptr<kit::Object> serve(ScrivlyAPI& api, const std::string& selector, kit::Array& arguments,
                                   std::string* error)
{
    kit::Connection::Request request{ScrivlyAPI::InProcess, selector, arguments, {}, {}};
    std::unique_ptr<kit::Object> reply;
    try {
        reply = api.serve(request);
    } catch (const kit::Exception& e) {
        request.error = e.reason().empty() ? e.name() : e.reason();
    }
    *error = request.error;
    return reply;
}

void issue(ScrivlyAPI& api, const char* selector, kit::Handle target, std::unique_ptr<kit::Object> argument = nullptr)
{
    kit::Array arguments;
    arguments.addOwnedObject(std::make_unique<kit::Handle>(target));
    if (argument)
        arguments.addOwnedObject(std::move(argument));
    std::string error;
    (void)serve(api, selector, arguments, &error);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static Setting setting;
    fuzz::Input input(data, size);
    ScrivlyDocument* document = dynamic_cast<ScrivlyDocument*>(setting.delegate->new_(false));
    if (!document)
        fuzz::fail("no document");
    setting.delegate->setMainDocument(document);
    ScrivlyAPI& api = *setting.api;
    api.clientDidDisconnect(ScrivlyAPI::InProcess);
    issue(api, "activeDocument", kit::Handle(0, 0));
    issue(api, "mainFlowRemote", kit::Handle(1, 1));
    issue(api, "paragraphAtIndex:", kit::Handle(2, 2), std::make_unique<kit::Number>(0));
    issue(api, "paragraphStyle", kit::Handle(3, 3));
    issue(api, "getSelection", kit::Handle(1, 1));
    for (int requests = 0; !input.atEnd() && requests < 64; ++requests) {
        const std::uint16_t length = input.u16();
        std::string why;
        std::optional<kit::PortMessage> message = kit::PortMessage::decode(input.bytes(length), &why);
        if (!message) {
            if (why.empty())
                fuzz::fail("a refused frame without a reason");
            continue;
        }
        if (message->kind() != kit::PortMessage::Kind::Request)
            continue;
        const std::string& selector = message->selector();
        // Waiting for a printer is no answer a fuzzer can give.
        if (selector == "print" || selector == "printWithPrintPanel:")
            continue;
        auto arguments = std::unique_ptr<kit::Array>(dynamic_cast<kit::Array*>(
            kit::PortMessage::copyValue(message->arguments()).release()));
        if (!arguments)
            arguments = std::make_unique<kit::Array>();
        mapPaths(*arguments, setting.folder);
        std::string error;
        std::unique_ptr<kit::Object> reply = serve(api, selector, *arguments, &error);
        if (error.empty() == !reply)
            fuzz::fail("a request neither answered nor refused");
        if (reply) {
            std::string frame;
            if (!kit::PortMessage::reply(1, std::move(reply)).encode(&frame))
                fuzz::fail("an answer that cannot be sent");
        }
    }
    // Whatever the client did, the documents it made go, and no proxy
    // outlives its object.
    api.clientDidDisconnect(ScrivlyAPI::InProcess);
    for (LayoutDocument* d : setting.delegate->documents()) {
        d->setEdited(false);
        d->close(nullptr);
    }
    api.memoryManager().dropGone();
    if (!api.memoryManager().documents().empty() || !api.memoryManager().proxys().empty())
        fuzz::fail("a proxy of a closed document stays in the tables");
    return 0;
}
