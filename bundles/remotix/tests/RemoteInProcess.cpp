/*
 * Serves a remote request through ScrivlyAPI::serve without any connection. Client-library values
 * become kit objects behind the target handle, which always comes first in the argument array, and
 * the first boxed value of the answer is turned back. A kit::Exception thrown while serving
 * becomes the reply's error as "name: reason". requestFrame encodes a request that has only the
 * target and no arguments.
 */
#include "RemoteInProcess.h"

#include "appkit/Connection.h"
#include "bundles/remotix/ScrivlyAPI.h"
#include "core/Exception.h"
#include "core/PortMessage.h"
#include "core/Values.h"

namespace {

// The alternatives are tried in order. Any value that is none of them becomes an array, which is
// filled only when the value is a List, so any other alternative gives an empty array.
std::unique_ptr<kit::Object> toObject(const kit::remote::Value& value)
{
    using namespace kit::remote;
    if (auto* b = std::get_if<bool>(&value.v))
        return std::make_unique<kit::Number>(*b);
    if (auto* i = std::get_if<std::int64_t>(&value.v))
        return std::make_unique<kit::Number>(*i);
    if (auto* d = std::get_if<double>(&value.v))
        return std::make_unique<kit::Number>(*d);
    if (auto* s = std::get_if<std::string>(&value.v))
        return std::make_unique<kit::String>(*s);
    if (auto* b = std::get_if<Bytes>(&value.v))
        return std::make_unique<kit::Data>(b->bytes);
    if (auto* h = std::get_if<Handle>(&value.v))
        return std::make_unique<kit::Handle>(h->kind, h->number);
    auto list = std::make_unique<kit::Array>();
    if (auto* l = std::get_if<List>(&value.v))
        for (const Value& e : *l)
            list->addOwnedObject(toObject(e));
    return list;
}

kit::remote::Value fromObject(const kit::Object* o)
{
    using namespace kit::remote;
    // kit::Number keeps no separate bool, so a bool sent as true comes back as the integer 1. Only
    // Real numbers come back as double.
    if (auto* n = dynamic_cast<const kit::Number*>(o))
        return n->kind() == kit::Number::Kind::Real ? Value(n->doubleValue()) : Value(n->longLongValue());
    if (auto* s = dynamic_cast<const kit::String*>(o))
        return Value(s->value());
    if (auto* h = dynamic_cast<const kit::Handle*>(o))
        return Value(Handle{h->kind(), h->number()});
    if (auto* a = dynamic_cast<const kit::Array*>(o)) {
        List l;
        for (kit::Object* e : a->objects())
            l.push_back(fromObject(e));
        return Value(std::move(l));
    }
    // Data, a null pointer and any other object all come back as an empty Value.
    return {};
}

} // namespace

InProcessReply serveInProcess(ScrivlyAPI& api, const std::string& selector, kit::remote::Handle target,
                              const std::vector<kit::remote::Value>& arguments)
{
    kit::Array array;
    array.addOwnedObject(std::make_unique<kit::Handle>(target.kind, target.number));
    for (const auto& a : arguments)
        array.addOwnedObject(toObject(a));
    kit::Connection::Request request{ScrivlyAPI::InProcess, selector, array, {}, {}};
    InProcessReply reply;
    std::unique_ptr<kit::Object> answer;
    try {
        answer = api.serve(request);
    } catch (const kit::Exception& e) {
        request.error = e.name() + ": " + e.reason();
    }
    reply.error = request.error;
    // A reply counts as answered only when there was no error and serve returned an object.
    reply.answered = request.error.empty() && answer;
    // The answer is an array whose first entry is an array boxing the value. If either array is
    // empty, or either is not an array, the value stays empty.
    if (auto* list = dynamic_cast<kit::Array*>(answer.get()); list && list->count())
        if (auto* box = dynamic_cast<kit::Array*>(list->objectAt(0)); box && box->count())
            reply.value = fromObject(box->objectAt(0));
    return reply;
}

std::string requestFrame(const std::string& selector, kit::remote::Handle target)
{
    auto array = std::make_unique<kit::Array>();
    array->addOwnedObject(std::make_unique<kit::Handle>(target.kind, target.number));
    std::string frame;
    kit::PortMessage::request(1, selector, std::move(array)).encode(&frame);
    return frame;
}
