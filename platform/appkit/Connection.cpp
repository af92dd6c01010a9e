#include "appkit/Connection.h"

#include "appkit/Event.h"
#include "appkit/InputSource.h"
#include "core/Exception.h"
#include "core/FileManager.h"
#include "core/PortMessage.h"
#include "core/Values.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <new>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace kit {

namespace {

bool plainName(const std::string& name)
{
    if (name.empty() || name.size() > 64 || name.front() == '.')
        return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
              c == '-'))
            return false;
    return true;
}

// A folder only this user can enter.
bool isPrivateFolder(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 077) == 0;
}

std::string socketFolder()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/' && isPrivateFolder(runtime))
        return runtime;
    // No session folder: one of our own under /tmp, made private; one that
    // someone else made, or that is not private, is not used.
    std::string folder = "/tmp/scrivly-" + std::to_string(::geteuid());
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return std::string();
    return isPrivateFolder(folder) ? folder : std::string();
}

bool fillAddress(const std::string& path, sockaddr_un* address)
{
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    if (path.size() >= sizeof address->sun_path)
        return false;
    std::memcpy(address->sun_path, path.data(), path.size());
    return true;
}

// Connects to the socket at path. A server whose queue of new clients is
// full keeps a connect waiting: for the seconds given at most.
int connectTo(const std::string& path, double timeout)
{
    sockaddr_un address;
    if (!fillAddress(path, &address))
        return -1;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    timeval limit{};
    limit.tv_sec = static_cast<time_t>(timeout);
    limit.tv_usec = static_cast<suseconds_t>((timeout - static_cast<double>(limit.tv_sec)) * 1e6);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

// The lock beside a socket that its server holds while it serves: an open
// file description lock, which the kernel lets go when the server ends,
// however it ends.
flock wholeFile(short type)
{
    flock lock{};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    return lock;
}

int openNameLock(const std::string& path)
{
    return ::open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
}

bool peerCredentials(int fd, ucred* peer)
{
    socklen_t length = sizeof *peer;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, peer, &length) == 0;
}

bool sameUser(int fd)
{
    ucred peer{};
    return peerCredentials(fd, &peer) && peer.uid == ::geteuid();
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Waits for the descriptor to be readable (or writable) up to the time left.
bool waitFor(int fd, short events, std::chrono::steady_clock::time_point start, double timeout)
{
    for (;;) {
        double left = timeout - secondsSince(start);
        if (left <= 0)
            return false;
        pollfd p{fd, events, 0};
        int ms = left > 3600 ? 3600000 : static_cast<int>(left * 1000) + 1;
        int r = ::poll(&p, 1, ms);
        if (r > 0)
            return true;
        if (r < 0 && errno != EINTR)
            return false;
    }
}

} // namespace

namespace {

// The bytes of one frame, in a buffer of the length its header announced.
// A large one lives in pages of its own that go back to the system with
// it: what a client sent before it went takes no memory afterwards,
// whatever the allocator would keep. Pages are only taken as bytes arrive.
class FrameBuffer {
public:
    FrameBuffer() = default;
    explicit FrameBuffer(size_t size) : size_(size)
    {
        if (size >= MappedFrom) {
            void* pages = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            data_ = pages == MAP_FAILED ? nullptr : static_cast<char*>(pages);
            mapped_ = data_ != nullptr;
        } else if (size > 0) {
            data_ = new (std::nothrow) char[size];
        }
        if (!data_)
            size_ = 0;
    }
    FrameBuffer(FrameBuffer&& other) noexcept { *this = std::move(other); }
    FrameBuffer& operator=(FrameBuffer&& other) noexcept
    {
        if (this != &other) {
            release();
            data_ = std::exchange(other.data_, nullptr);
            size_ = std::exchange(other.size_, 0);
            mapped_ = std::exchange(other.mapped_, false);
        }
        return *this;
    }
    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;
    ~FrameBuffer() { release(); }

    char* data() const { return data_; }
    size_t size() const { return size_; }

private:
    static constexpr size_t MappedFrom = 256u << 10;
    void release()
    {
        if (mapped_)
            ::munmap(data_, size_);
        else
            delete[] data_;
        data_ = nullptr;
        size_ = 0;
        mapped_ = false;
    }
    char* data_ = nullptr;
    size_t size_ = 0;
    bool mapped_ = false;
};

// After a large request or reply the allocator is asked to give back
// what it keeps free: having once freed a large block it raises its own
// thresholds, and would otherwise hold tens of megabytes for the rest of
// the run.
constexpr size_t LargeMessage = 1u << 20;
void giveBackFreedMemory()
{
    ::malloc_trim(0);
}

} // namespace

struct Connection::Client {
    int id;
    int fd;
    int source = 0;
    // The frame being read: its length, then exactly that many bytes.
    // Nothing past the frame is read until it has been served.
    unsigned char header[4] = {};
    size_t headerRead = 0;
    FrameBuffer frame;
    size_t frameRead = 0;
    bool holdsWholeFrame() const { return headerRead == 4 && frameRead == frame.size(); }
    // When the client was last heard from (or last answered).
    double heard = 0;
    // Its request is being answered: however long that takes (an answer
    // may wait for the user), it is not silent.
    bool serving = false;
    // Frames waiting for the client to read them; the first `sent` bytes
    // are gone already.
    std::string outgoing;
    size_t sent = 0;
    size_t queued() const { return outgoing.size() - sent; }
    Peer peer;
};

Connection::~Connection()
{
    invalidate();
}

std::string Connection::socketPathForName(const std::string& name)
{
    if (!plainName(name))
        return std::string();
    std::string folder = socketFolder();
    if (folder.empty())
        return std::string();
    return folder + "/" + name;
}

// ---- Serving.

std::unique_ptr<Connection> Connection::serviceConnectionWithName(const std::string& name, bool* servedElsewhere)
{
    if (servedElsewhere)
        *servedElsewhere = false;
    std::string path = socketPathForName(name);
    sockaddr_un address;
    if (path.empty() || !fillAddress(path, &address))
        return nullptr;
    // A live server answers; a socket that refuses is what a dead one left.
    if (int other = connectTo(path, 5.0); other >= 0) {
        ::close(other);
        if (servedElsewhere)
            *servedElsewhere = true;
        return nullptr;
    }
    // Only the holder of the lock may take the name: of two programs that
    // start at once, the other one finds the lock taken.
    int lock = openNameLock(path);
    if (lock < 0)
        return nullptr;
    flock exclusive = wholeFile(F_WRLCK);
    if (::fcntl(lock, F_OFD_SETLK, &exclusive) != 0) {
        ::close(lock);
        if (servedElsewhere)
            *servedElsewhere = true;
        return nullptr;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            ::close(lock);
            return nullptr; // something else has the name: leave it alone
        }
        ::unlink(path.c_str());
    }
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        ::close(lock);
        return nullptr;
    }
    mode_t old = ::umask(077);
    int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::umask(old);
    if (bound != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        ::close(lock);
        return nullptr;
    }
    std::unique_ptr<Connection> c(new Connection);
    c->name_ = name;
    c->path_ = path;
    c->fd_ = fd;
    c->lockFd_ = lock;
    c->server_ = true;
    if (::lstat(path.c_str(), &st) == 0) {
        c->socketDevice_ = static_cast<unsigned long>(st.st_dev);
        c->socketInode_ = static_cast<unsigned long>(st.st_ino);
    }
    c->modes_ = {DefaultRunLoopMode};
    c->listenInModes();
    return c;
}

bool Connection::isNameHeld(const std::string& name)
{
    const std::string path = socketPathForName(name);
    if (path.empty())
        return false;
    int lock = openNameLock(path);
    if (lock < 0)
        return false;
    flock probe = wholeFile(F_WRLCK);
    const bool held = ::fcntl(lock, F_OFD_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(lock);
    return held;
}

void Connection::listenInModes()
{
    if (listenSource_)
        detail::removeInputSource(listenSource_);
    listenSource_ = detail::addInputSource(fd_, [this] { acceptClients(); }, modes_);
    for (auto& client : clients_) {
        detail::removeInputSource(client->source);
        int id = client->id;
        client->source = detail::addInputSource(client->fd, [this, id] { readFrom(id); }, modes_);
    }
    // The watch on silent clients runs in the same modes.
    detail::invalidateTimer(idleTimer_);
    idleTimer_.reset();
    watchIdleClients();
}

void Connection::setRequestModes(const std::vector<std::string>& modes)
{
    modes_ = modes.empty() ? std::vector<std::string>{DefaultRunLoopMode} : modes;
    if (server_ && fd_ >= 0)
        listenInModes();
}

void Connection::setIdleTimeout(double seconds)
{
    if (!(seconds > 0 && seconds < 1e9))
        return;
    idleTimeout_ = seconds;
    detail::invalidateTimer(idleTimer_);
    idleTimer_.reset();
    watchIdleClients();
}

void Connection::dropIdleClients()
{
    const double now = detail::clockNow();
    for (size_t i = clients_.size(); i-- > 0;)
        if (i < clients_.size() && !clients_[i]->serving && now - clients_[i]->heard > idleTimeout_)
            dropClient(clients_[i]->id);
}

// While clients are connected a timer looks for the silent ones; without
// clients nothing is scheduled, so that an idle loop stays idle.
void Connection::watchIdleClients()
{
    if (clients_.empty()) {
        detail::invalidateTimer(idleTimer_);
        idleTimer_.reset();
        return;
    }
    if (idleTimer_)
        return;
    idleTimer_ = detail::addRepeatingTimer(
        idleTimeout_ / 2, [this] {
            dropIdleClients();
            watchIdleClients();
        },
        modes_);
}

void Connection::setRootObject(Receiver* root)
{
    root_ = WeakRef<Receiver>(root);
}

size_t Connection::clientCount() const
{
    return clients_.size();
}

void Connection::acceptClients()
{
    for (;;) {
        int client = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (client < 0)
            return;
        // Another user's program is closed before any of its bytes is read.
        ucred cred{};
        if (!peerCredentials(client, &cred) || cred.uid != ::geteuid()) {
            ::close(client);
            continue;
        }
        dropIdleClients();
        if (clients_.size() >= MaxClients) {
            // The newcomer takes the place of the client silent longest.
            auto longest = std::min_element(clients_.begin(), clients_.end(), [](const auto& a, const auto& b) {
                return a->serving != b->serving ? b->serving : a->heard < b->heard;
            });
            if (!(*longest)->serving)
                dropClient((*longest)->id);
        }
        auto c = std::make_unique<Client>();
        c->id = nextClientId_++;
        c->fd = client;
        c->heard = detail::clockNow();
        c->peer.pid = cred.pid;
        c->peer.uid = cred.uid;
        int id = c->id;
        c->source = detail::addInputSource(client, [this, id] { readFrom(id); }, modes_);
        clients_.push_back(std::move(c));
        watchIdleClients();
    }
}

void Connection::dropClient(int clientId)
{
    for (auto it = clients_.begin(); it != clients_.end(); ++it) {
        if ((*it)->id != clientId)
            continue;
        detail::removeInputSource((*it)->source);
        // Ended for the client at once, even where a copy of the descriptor
        // lives on (a child between its fork and its exec).
        ::shutdown((*it)->fd, SHUT_RDWR);
        ::close((*it)->fd);
        // Replies it left unread go with it, and back to the system: a
        // client let go at the bound of its queue held megabytes there.
        const bool heldLargeReplies = (*it)->outgoing.capacity() >= LargeMessage;
        clients_.erase(it);
        if (heldLargeReplies)
            giveBackFreedMemory();
        if (clients_.empty())
            watchIdleClients();
        // The handler may end this connection: it runs last, on a copy.
        if (auto told = disconnectHandler_)
            told(clientId);
        return;
    }
}

Connection::Client* Connection::clientWithId(int clientId) const
{
    for (auto& c : clients_)
        if (c->id == clientId)
            return c.get();
    return nullptr;
}

bool Connection::hasClient(int client) const
{
    return clientWithId(client) != nullptr;
}

Connection::Peer Connection::peerOfClient(int client) const
{
    const Client* c = clientWithId(client);
    return c ? c->peer : Peer{};
}

size_t Connection::replyQueueCapacity(int client) const
{
    const Client* c = clientWithId(client);
    return c ? c->outgoing.capacity() : 0;
}

size_t Connection::bufferedBytes() const
{
    size_t total = 0;
    for (auto& c : clients_)
        total += c->headerRead + c->frameRead;
    return total;
}

// Refuses what the client sent with a reason, and lets it go.
void Connection::refuseClient(int clientId, const std::string& why)
{
    if (Client* client = clientWithId(clientId)) {
        std::string frame;
        if (PortMessage::error(0, why).encode(&frame))
            ::send(client->fd, frame.data(), frame.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    }
    dropClient(clientId);
}

Connection::FrameRead Connection::readFrame(int clientId)
{
    Client* client = clientWithId(clientId);
    if (!client)
        return FrameRead::Gone;
    while (!client->holdsWholeFrame()) {
        const bool inHeader = client->headerRead < 4;
        char* into = inHeader ? reinterpret_cast<char*>(client->header) + client->headerRead
                              : client->frame.data() + client->frameRead;
        const size_t wanted = inHeader ? 4 - client->headerRead : client->frame.size() - client->frameRead;
        ssize_t n = ::read(client->fd, into, wanted);
        if (n > 0) {
            client->heard = detail::clockNow();
            if (!inHeader) {
                client->frameRead += static_cast<size_t>(n);
            } else if ((client->headerRead += static_cast<size_t>(n)) == 4) {
                // A frame longer than any request may be is refused at its
                // length, before a byte of it is read.
                const std::uint32_t length = PortMessage::frameLength(client->header);
                if (length > PortMessage::MaxMessageSize) {
                    refuseClient(clientId, "the message is too large");
                    return FrameRead::Gone;
                }
                client->frame = FrameBuffer(length);
                if (client->frame.size() != length) {
                    refuseClient(clientId, "the message is too large");
                    return FrameRead::Gone;
                }
            }
            if (bufferedBytes() > MaxBufferedBytes) {
                dropClient(clientId);
                return FrameRead::Gone;
            }
            continue;
        }
        if (n == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
            dropClient(clientId);
            return FrameRead::Gone;
        }
        if (errno != EINTR)
            return FrameRead::Partial;
    }
    return FrameRead::Whole;
}

void Connection::readFrom(int clientId)
{
    Client* client = clientWithId(clientId);
    if (!client)
        return;
    flushClient(*client);
    if (serveBacklog(clientId))
        schedulePump();
}

bool Connection::serveBacklog(int clientId)
{
    auto start = std::chrono::steady_clock::now();
    for (;;) {
        // Nothing more is read from a client while one of its frames waits.
        if (readFrame(clientId) != FrameRead::Whole)
            return false;
        if (secondsSince(start) > ServingSlice)
            return true;
        Client* client = clientWithId(clientId);
        FrameBuffer frame = std::move(client->frame);
        const bool large = frame.size() >= LargeMessage;
        client->headerRead = client->frameRead = 0;
        std::string why;
        std::optional<PortMessage> message = PortMessage::decode(std::string_view(frame.data(), frame.size()), &why);
        // The frame's bytes go before the request runs, however long it takes.
        frame = FrameBuffer();
        if (!message || message->kind() != PortMessage::Kind::Request) {
            // Nothing more is believed from a client that sends garbage.
            refuseClient(clientId, message ? "only requests are served" : why);
            return false;
        }
        // Serving may run anything, this client's end included.
        serve(*client, *message);
        message.reset();
        if (large)
            giveBackFreedMemory();
    }
}

void Connection::schedulePump()
{
    if (pumpTimer_)
        return;
    pumpTimer_ = detail::addRepeatingTimer(0.001, [this] { pump(); }, modes_);
}

// Backlogs and replies that the socket would not take yet.
void Connection::pump()
{
    bool more = false;
    std::vector<int> ids;
    for (auto& c : clients_)
        ids.push_back(c->id);
    for (int id : ids) {
        if (Client* c = clientWithId(id); c && !flushClient(*c))
            continue;
        if (serveBacklog(id))
            more = true;
        if (Client* c = clientWithId(id); c && c->queued() > 0)
            more = true;
    }
    if (!more) {
        detail::invalidateTimer(pumpTimer_);
        pumpTimer_.reset();
    }
}

bool Connection::flushClient(Client& client)
{
    while (client.queued() > 0) {
        ssize_t n =
            ::send(client.fd, client.outgoing.data() + client.sent, client.queued(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            client.sent += static_cast<size_t>(n);
            // A large reply's memory goes back once it is sent: the queue
            // would otherwise keep its size for as long as the client stays.
            if (client.queued() == 0) {
                const bool large = client.outgoing.capacity() >= LargeMessage;
                std::string().swap(client.outgoing);
                client.sent = 0;
                if (large)
                    giveBackFreedMemory();
            }
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        dropClient(client.id);
        return false;
    }
    return true;
}

bool Connection::queueFrame(int clientId, const std::string& frame)
{
    Client* client = clientWithId(clientId);
    if (!client)
        return false;
    // A client that stops reading is let go rather than kept in memory.
    if (client->queued() + frame.size() > MaxQueuedReplyBytes) {
        dropClient(clientId);
        return false;
    }
    client->outgoing.erase(0, std::exchange(client->sent, 0));
    client->outgoing += frame;
    if (!flushClient(*client))
        return false;
    if (client->queued() > 0)
        schedulePump();
    return true;
}

bool Connection::sendNotice(int client, const std::string& selector, std::unique_ptr<Array> arguments)
{
    std::string frame;
    if (!clientWithId(client) || !PortMessage::request(0, selector, std::move(arguments)).encode(&frame))
        return false;
    return queueFrame(client, frame);
}

void Connection::serve(Client& client, const PortMessage& request)
{
    int id = client.id;
    client.serving = true;
    std::string error, errorName;
    std::unique_ptr<Object> result;
    bool answered = false;
    const Array& arguments = *request.arguments();
    try {
        if (clientHandler_) {
            Request r{id, request.selector(), arguments, {}, {}};
            result = clientHandler_(r);
            answered = r.error.empty();
            error = r.error;
            errorName = r.errorName;
        } else if (handler_) {
            result = handler_(request.selector(), arguments, &error);
            answered = error.empty();
        } else if (Receiver* root = root_.get()) {
            if (root->respondsToSelector(request.selector())) {
                // The root keeps what it answers; the reply carries a copy.
                result =
                    PortMessage::copyValue(root->performSelector(request.selector(), const_cast<Array*>(&arguments)));
                answered = true;
            } else {
                error = "no operation " + request.selector();
            }
        } else {
            error = "nothing is served";
        }
    } catch (const Exception& e) {
        // What raised travels back; the connection stays.
        answered = false;
        error = e.reason().empty() ? e.name() : e.reason();
        errorName = e.name();
    } catch (const std::exception& e) {
        answered = false;
        error = e.what();
        errorName = "NSGenericException";
    }
    std::string frame;
    std::string encodeError;
    bool encoded = answered ? PortMessage::reply(request.sequence(), std::move(result)).encode(&frame, &encodeError)
                            : PortMessage::error(request.sequence(), error, errorName).encode(&frame);
    if (!encoded)
        PortMessage::error(request.sequence(), encodeError).encode(&frame);
    // Runs last, once the answer is queued (or its asker gone).
    struct LargeAnswer {
        std::string& frame;
        ~LargeAnswer()
        {
            if (frame.capacity() >= LargeMessage) {
                std::string().swap(frame);
                giveBackFreedMemory();
            }
        }
    } largeAnswer{frame};
    // Answering may have run anything, the end of this connection included.
    Client* asker = clientWithId(id);
    if (!asker)
        return;
    asker->serving = false;
    if (!queueFrame(id, frame))
        return;
    // The time the request took is not the client's silence.
    if ((asker = clientWithId(id)))
        asker->heard = detail::clockNow();
}

bool Connection::writeAll(int fd, const std::string& bytes, double timeout)
{
    auto start = std::chrono::steady_clock::now();
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && waitFor(fd, POLLOUT, start, timeout))
            continue;
        return false;
    }
    return true;
}

// ---- Sending.

std::unique_ptr<Connection> Connection::connectionWithRegisteredName(const std::string& name, const std::string& host)
{
    if (!host.empty())
        return nullptr;
    std::string path = socketPathForName(name);
    if (path.empty())
        return nullptr;
    int fd = connectTo(path, 60.0);
    if (fd < 0)
        return nullptr;
    if (!sameUser(fd)) {
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<Connection> c(new Connection);
    c->name_ = name;
    c->path_ = path;
    c->fd_ = fd;
    return c;
}

void Connection::setRequestTimeout(double seconds)
{
    if (seconds > 0 && seconds < 1e9)
        requestTimeout_ = seconds;
}

void Connection::setReplyTimeout(double seconds)
{
    if (seconds > 0 && seconds < 1e9)
        replyTimeout_ = seconds;
}

std::unique_ptr<Object> Connection::sendRequest(const std::string& selector, std::unique_ptr<Array> arguments,
                                                std::string* error)
{
    auto fail = [error](const std::string& why) -> std::unique_ptr<Object> {
        if (error)
            *error = why;
        return nullptr;
    };
    if (server_ || fd_ < 0)
        return fail("not a connection to a server");
    std::uint32_t sequence = nextSequence_++;
    std::string frame, why;
    if (!PortMessage::request(sequence, selector, std::move(arguments)).encode(&frame, &why))
        return fail(why);
    if (!writeAll(fd_, frame, requestTimeout_))
        return fail("the request could not be sent");
    auto start = std::chrono::steady_clock::now();
    auto readExactly = [&](char* into, size_t count) {
        size_t got = 0;
        while (got < count) {
            if (!waitFor(fd_, POLLIN, start, replyTimeout_))
                return false;
            ssize_t n = ::read(fd_, into + got, count - got);
            if (n > 0)
                got += static_cast<size_t>(n);
            else if (n == 0 || errno != EINTR)
                return false;
        }
        return true;
    };
    unsigned char header[4];
    if (!readExactly(reinterpret_cast<char*>(header), 4)) {
        invalidate();
        return fail("no reply came");
    }
    std::uint32_t length = PortMessage::frameLength(header);
    if (length > PortMessage::MaxMessageSize) {
        invalidate();
        return fail("the reply is too large");
    }
    std::string payload(length, '\0');
    if (!readExactly(payload.data(), length)) {
        invalidate();
        return fail("the reply was cut short");
    }
    std::optional<PortMessage> reply = PortMessage::decode(payload, &why);
    if (!reply) {
        invalidate();
        return fail(why);
    }
    if (reply->kind() == PortMessage::Kind::Error)
        return fail(reply->reason().empty() ? "the request was refused" : reply->reason());
    if (reply->kind() != PortMessage::Kind::Reply || reply->sequence() != sequence) {
        invalidate();
        return fail("a reply to another request");
    }
    if (error)
        error->clear();
    return reply->takeResult();
}

void Connection::invalidate()
{
    while (!clients_.empty())
        dropClient(clients_.back()->id);
    detail::invalidateTimer(idleTimer_);
    idleTimer_.reset();
    detail::invalidateTimer(pumpTimer_);
    pumpTimer_.reset();
    if (listenSource_) {
        detail::removeInputSource(listenSource_);
        listenSource_ = 0;
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
        // Only the socket this server made goes: another may have the name now.
        struct stat st {};
        if (server_ && ::lstat(path_.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) &&
            static_cast<unsigned long>(st.st_dev) == socketDevice_ && static_cast<unsigned long>(st.st_ino) == socketInode_)
            ::unlink(path_.c_str());
    }
    // The name is free once its socket is gone.
    if (lockFd_ >= 0) {
        ::close(lockFd_);
        lockFd_ = -1;
    }
}

} // namespace kit
