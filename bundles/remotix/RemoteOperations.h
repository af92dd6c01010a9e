#pragma once

// The one table of the remote interface: every operation a client may
// send, by the name the protocols give it, with the kind of object it is
// sent to and the kinds of its arguments. The server checks each request
// against it before anything runs; nothing else is served.

#include "bundles/remotix/RemoteProxy.h"
#include "core/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ScrivlyAPI;

enum class ArgKind {
    Int,       // an integer within 32 bits
    Short,     // within 16 bits (checked, not cut)
    Float,     // a finite number within float range
    Bool,
    String,    // UTF-8 text
    OptString, // text or nil
    Data,      // bytes
    Document,  // a live handle of that kind
    Flow,
    Paragraph,
    Style,
    OptDocument, // such a handle or nil
    Any,         // anything (a sender), not read
    TabStop,     // [location, kind, leader]
    TabStops,    // a list of tab stops
    Color,       // [r, g, b, a] each 0 to 1
};

class RemoteCall {
public:
    RemoteCall(ScrivlyAPI& api, int client, std::shared_ptr<RemoteProxy> target,
               std::vector<const kit::Object*> arguments)
        : api(api), client(client), target(std::move(target)), arguments_(std::move(arguments))
    {
    }
    ~RemoteCall();

    ScrivlyAPI& api;
    int client;
    std::shared_ptr<RemoteProxy> target;

    template <class P>
    P& self() const
    {
        return static_cast<P&>(*target);
    }
    int i(std::size_t n) const;
    float f(std::size_t n) const;
    bool b(std::size_t n) const;
    std::string s(std::size_t n) const;
    std::optional<std::string> os(std::size_t n) const;
    const std::string& data(std::size_t n) const;
    std::shared_ptr<RemoteProxy> proxy(std::size_t n) const;
    const kit::Object* raw(std::size_t n) const { return arguments_.at(n); }

    // The answer (nil when none is given) and the out-parameters in order.
    void answer(std::unique_ptr<kit::Object> value) { result_ = std::move(value); }
    void answer(int value);
    void answer(float value);
    void answerBool(bool value);
    void answer(const std::string& value);
    void answer(const std::shared_ptr<RemoteProxy>& proxy);
    void out(std::unique_ptr<kit::Object> value);
    void out(int value);
    void out(float value);
    void outBool(bool value);
    void out(const std::string& value);

    // The reply: a list of the answer box (empty for nil, else the answer)
    // and the out-parameters.
    std::unique_ptr<kit::Object> takeReply();

private:
    std::vector<const kit::Object*> arguments_;
    std::unique_ptr<kit::Object> result_;
    std::vector<std::unique_ptr<kit::Object>> outs_;
};

struct RemoteOperation {
    std::string selector;
    RemoteProxy::Kind target;
    std::vector<ArgKind> arguments;
    std::function<void(RemoteCall&)> run;
    // The operation changes what the document holds: once it has run, the
    // documents of the object it was sent to are marked edited, so that
    // Close and Quit ask before the change is lost.
    bool edits = false;
};

// The value of RemoteOperation::edits for a row that changes its document.
inline constexpr bool Edits = true;

// Every operation, in the protocols' order.
const std::vector<RemoteOperation>& remoteOperations();
// nil when the kind of object has no such operation.
const RemoteOperation* findRemoteOperation(const std::string& selector, RemoteProxy::Kind target);
bool isRemoteSelector(const std::string& selector);

// Rows of each protocol (one file each).
void addApplicationOperations(std::vector<RemoteOperation>& table);
void addDocumentOperations(std::vector<RemoteOperation>& table);
void addDocumentEditingOperations(std::vector<RemoteOperation>& table);
void addDocumentFontOperations(std::vector<RemoteOperation>& table);
void addFlowOperations(std::vector<RemoteOperation>& table);
void addSelectionOperations(std::vector<RemoteOperation>& table);
void addParagraphOperations(std::vector<RemoteOperation>& table);
void addStyleOperations(std::vector<RemoteOperation>& table);
void addMergeOperations(std::vector<RemoteOperation>& table);

// Text of the wire (UTF-8) to and from document text (the documents' 8-bit
// set), each character as every reader takes it (foreignchars).
std::string documentTextFromWire(const std::string& utf8);
std::string wireTextFromDocument(const std::string& bytes);
