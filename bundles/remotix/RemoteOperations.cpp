/*
 * Wraps one client request in RemoteCall, which reads typed arguments by position, collects an
 * answer and out-parameters, and packs them into a reply list. The operation table is built once,
 * on first use, from each protocol's add function. A map keyed by selector and target kind serves
 * findRemoteOperation, while isRemoteSelector scans the table and ignores the target. Two helpers
 * move text between UTF-8 and the documents' 8-bit set.
 */
#include "bundles/remotix/RemoteOperations.h"

#include "bundles/remotix/ScrivlyAPI.h"
#include "core/Encoding.h"
#include "core/PortMessage.h"
#include "core/Values.h"
#include "text/ForeignCharacters.h"

#include <map>
#include <utility>

RemoteCall::~RemoteCall() = default;

namespace {

const kit::Number* number(const kit::Object* o)
{
    return dynamic_cast<const kit::Number*>(o);
}

} // namespace

// at() throws std::out_of_range for an index past the end. An argument that is not a Number reads
// as 0, and a wider value is truncated to int.
int RemoteCall::i(std::size_t n) const
{
    const kit::Number* x = number(arguments_.at(n));
    return x ? int(x->longLongValue()) : 0;
}

float RemoteCall::f(std::size_t n) const
{
    const kit::Number* x = number(arguments_.at(n));
    return x ? float(x->doubleValue()) : 0.0f;
}

bool RemoteCall::b(std::size_t n) const
{
    const kit::Number* x = number(arguments_.at(n));
    return x && x->longLongValue() != 0;
}

std::string RemoteCall::s(std::size_t n) const
{
    auto* x = dynamic_cast<const kit::String*>(arguments_.at(n));
    return x ? x->value() : std::string();
}

// Unlike s, a non-string argument gives nullopt here, kept apart from an empty string.
std::optional<std::string> RemoteCall::os(std::size_t n) const
{
    auto* x = dynamic_cast<const kit::String*>(arguments_.at(n));
    if (!x)
        return std::nullopt;
    return x->value();
}

const std::string& RemoteCall::data(std::size_t n) const
{
    // A static empty string lets a non-Data argument still be answered by reference without
    // dangling.
    static const std::string none;
    auto* x = dynamic_cast<const kit::Data*>(arguments_.at(n));
    return x ? x->bytes() : none;
}

std::shared_ptr<RemoteProxy> RemoteCall::proxy(std::size_t n) const
{
    auto* h = dynamic_cast<const kit::Handle*>(arguments_.at(n));
    // The handle's kind and number are resolved through the API for the calling client; a
    // non-handle argument gives nullptr.
    return h ? api.proxyForHandle(client, h->kind(), h->number()) : nullptr;
}

void RemoteCall::answer(int value)
{
    result_ = std::make_unique<kit::Number>(value);
}

void RemoteCall::answer(float value)
{
    result_ = std::make_unique<kit::Number>(double(value));
}

void RemoteCall::answerBool(bool value)
{
    result_ = std::make_unique<kit::Number>(value);
}

void RemoteCall::answer(const std::string& value)
{
    result_ = std::make_unique<kit::String>(value);
}

void RemoteCall::answer(const std::shared_ptr<RemoteProxy>& proxy)
{
    // A null proxy clears any earlier answer, so the reply's answer box comes out empty (nil).
    if (!proxy) {
        result_.reset();
        return;
    }
    result_ = std::make_unique<kit::Handle>(api.handleFor(client, proxy));
}

void RemoteCall::out(std::unique_ptr<kit::Object> value)
{
    // A null value is replaced by an empty Array, so every out call still fills one position.
    outs_.push_back(value ? std::move(value) : std::make_unique<kit::Array>());
}

void RemoteCall::out(int value)
{
    outs_.push_back(std::make_unique<kit::Number>(value));
}

void RemoteCall::out(float value)
{
    outs_.push_back(std::make_unique<kit::Number>(double(value)));
}

void RemoteCall::outBool(bool value)
{
    outs_.push_back(std::make_unique<kit::Number>(value));
}

void RemoteCall::out(const std::string& value)
{
    outs_.push_back(std::make_unique<kit::String>(value));
}

// The reply is the answer box followed by the out-parameters. For example, answer(3) then out("a")
// gives [[3], "a"], and with no answer it gives [[], "a"]. The out-parameters are cleared
// afterwards.
std::unique_ptr<kit::Object> RemoteCall::takeReply()
{
    auto reply = std::make_unique<kit::Array>();
    auto box = std::make_unique<kit::Array>();
    if (result_)
        box->addOwnedObject(std::move(result_));
    reply->addOwnedObject(std::move(box));
    for (auto& o : outs_)
        reply->addOwnedObject(std::move(o));
    outs_.clear();
    return reply;
}

const std::vector<RemoteOperation>& remoteOperations()
{
    // A function-local static is built once, and the order of the add calls fixes the table's
    // order.
    static const std::vector<RemoteOperation> table = [] {
        std::vector<RemoteOperation> rows;
        addApplicationOperations(rows);
        addMergeOperations(rows);
        addDocumentOperations(rows);
        addDocumentEditingOperations(rows);
        addDocumentFontOperations(rows);
        addFlowOperations(rows);
        addSelectionOperations(rows);
        addParagraphOperations(rows);
        addStyleOperations(rows);
        return rows;
    }();
    return table;
}

namespace {

const std::map<std::pair<std::string, int>, const RemoteOperation*>& index()
{
    // The pointers stay valid because the static vector is never changed after it is built. If a
    // selector and target pair appears twice, the later row wins.
    static const auto byName = [] {
        std::map<std::pair<std::string, int>, const RemoteOperation*> m;
        for (const RemoteOperation& op : remoteOperations())
            m[{op.selector, int(op.target)}] = &op;
        return m;
    }();
    return byName;
}

} // namespace

const RemoteOperation* findRemoteOperation(const std::string& selector, RemoteProxy::Kind target)
{
    auto it = index().find({selector, int(target)});
    return it == index().end() ? nullptr : it->second;
}

bool isRemoteSelector(const std::string& selector)
{
    for (const RemoteOperation& op : remoteOperations())
        if (op.selector == selector)
            return true;
    return false;
}

std::string documentTextFromWire(const std::string& utf8)
{
    // A character the set lacks, with no plain equivalent in it, is "?".
    std::string bytes;
    bytes.reserve(utf8.size());
    // The loop has no increment of its own and relies on nextUTF8 to advance pos.
    for (std::size_t pos = 0; pos < utf8.size();) {
        const std::optional<char32_t> ch = kit::nextUTF8(utf8, pos);
        // An undecodable sequence becomes '?'. A character the set cannot take is dropped when
        // leavesNothing holds for it, and otherwise becomes '?'.
        if (!ch || (!foreignchars::appendDocumentCharacter(bytes, *ch) && !foreignchars::leavesNothing(*ch)))
            bytes += '?';
    }
    return bytes;
}

std::string wireTextFromDocument(const std::string& bytes)
{
    // Document bytes are read as NeXTSTEP encoding and converted to UTF-8.
    return kit::toUTF8(kit::Encoding::NeXTSTEP, bytes);
}
