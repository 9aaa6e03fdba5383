#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace lumora {

// An event: a list of handlers that any thread may change while another raises it. Every change
// builds a new list and swaps it in, retrying on conflict; raising calls the handlers of the list
// current at that moment, on the raising thread. A list without handlers holds no allocation.
template <typename... Args>
class EventHandlerList {
public:
    using Handler = std::function<void(Args...)>;
    using Token = std::uint64_t;

    EventHandlerList() = default;
    EventHandlerList(const EventHandlerList&) = delete;
    EventHandlerList& operator=(const EventHandlerList&) = delete;

    // The token removes the handler again.
    Token Add(Handler handler) {
        const Token token = nextToken_.fetch_add(1, std::memory_order_relaxed);
        auto current = handlers_.load();
        std::shared_ptr<const List> updated;
        do {
            auto list = current ? std::make_shared<List>(*current) : std::make_shared<List>();
            list->push_back({token, handler});
            updated = std::move(list);
        } while (!handlers_.compare_exchange_weak(current, updated));
        return token;
    }

    // False when no handler has this token.
    bool Remove(Token token) {
        auto current = handlers_.load();
        std::shared_ptr<const List> updated;
        do {
            if (!current || std::ranges::none_of(*current, [token](const Entry& e) { return e.token == token; }))
                return false;
            auto list = std::make_shared<List>();
            for (const Entry& entry : *current)
                if (entry.token != token) list->push_back(entry);
            updated = list->empty() ? nullptr : std::move(list);
        } while (!handlers_.compare_exchange_weak(current, updated));
        return true;
    }

    void Invoke(Args... args) const {
        const auto current = handlers_.load();
        if (!current) return;
        for (const Entry& entry : *current) entry.handler(args...);
    }

    bool HasHandlers() const { return handlers_.load() != nullptr; }

private:
    struct Entry {
        Token token;
        Handler handler;
    };
    using List = std::vector<Entry>;

    std::atomic<std::shared_ptr<const List>> handlers_;
    std::atomic<Token> nextToken_{1};
};

}  // namespace lumora
