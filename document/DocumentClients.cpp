#include "document/DocumentClient.h"

#include <algorithm>

void DocumentClients::add(DocumentClient* client)
{
    if (client && !has(client))
        clients_.push_back(client);
}

void DocumentClients::remove(DocumentClient* client)
{
    auto at = std::find(clients_.begin(), clients_.end(), client);
    if (at == clients_.end() || !client)
        return;
    // While a notice is told the list keeps its length: the slot goes nil.
    if (telling_ > 0)
        *at = nullptr;
    else
        clients_.erase(at);
}

bool DocumentClients::has(const DocumentClient* client) const
{
    return client && std::find(clients_.begin(), clients_.end(), client) != clients_.end();
}

void DocumentClients::tell(const DocumentNews& news)
{
    ++telling_;
    // By index, up to the clients there when the notice began: one added
    // while it is told hears the next.
    const std::size_t count = clients_.size();
    for (std::size_t i = 0; i < count; ++i)
        if (DocumentClient* client = clients_[i])
            client->documentDidChange(document_, news);
    if (--telling_ == 0)
        std::erase(clients_, nullptr);
}
