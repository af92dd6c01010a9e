#pragma once

#include "appkit/Connection.h"
#include "appkit/Receiver.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The first program's root object in the connection tests: it answers
// "openFiles:" (an array of paths, added to `opened`; the answer is how many
// were opened so far) and "echo:" (the arguments themselves). Made apart
// from the tests that run the application, whose clock's Date meets the
// value classes' Date.
std::unique_ptr<kit::Receiver> makeFileOpener(std::vector<std::string>& opened);

// The bytes of a request frame ("echo:" with one string), and whether bytes
// read back begin with a whole reply frame.
std::string echoRequestFrame();
bool isWholeReply(const std::string& bytes);
// The reason of the one error frame the bytes hold; none for anything else.
std::optional<std::string> errorReasonOf(const std::string& bytes);
// The length of the largest frame a server reads.
std::uint32_t largestFrameLength();

// A handler for clients of their own: it answers every request with that
// many bytes and notes the clients that asked.
kit::Connection::ClientRequestHandler makeBigReplier(std::size_t bytes, std::vector<int>& askers);
// A notice without arguments; false when the client is gone.
bool sendEmptyNotice(kit::Connection& server, int client);
