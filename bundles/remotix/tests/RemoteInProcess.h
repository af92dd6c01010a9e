#pragma once

// Requests served by the root object without a connection, with the
// client library's values (apart from the program's windows, whose Date is
// not the value classes').

#include "client/RemoteClient.h"

#include <string>
#include <vector>

class ScrivlyAPI;

struct InProcessReply {
    bool answered = false;
    std::string error;
    kit::remote::Value value;
};

InProcessReply serveInProcess(ScrivlyAPI& api, const std::string& selector, kit::remote::Handle target,
                              const std::vector<kit::remote::Value>& arguments);

// A request frame as the client library writes it, length first.
std::string requestFrame(const std::string& selector, kit::remote::Handle target);
