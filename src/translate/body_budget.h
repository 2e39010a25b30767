// How many bytes of large request bodies are in flight at once.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>

namespace cb {

// A body of `smallest` bytes or more waits until it fits beside the large
// bodies already in flight within `limit` bytes, or until none is; a smaller
// body never waits and is not counted. Waiting changes when a body goes
// out, never what is sent. Thread-safe.
class BodyBudget {
 public:
  BodyBudget(std::size_t limit, std::size_t smallest) : limit_(limit), smallest_(smallest) {}
  BodyBudget(const BodyBudget&) = delete;
  BodyBudget& operator=(const BodyBudget&) = delete;

  // A body's place in the budget, given back when the ticket goes.
  class Ticket {
   public:
    Ticket() = default;
    Ticket(Ticket&& other) noexcept;
    Ticket& operator=(Ticket&& other) noexcept;
    ~Ticket();

   private:
    friend class BodyBudget;
    Ticket(BodyBudget* budget, std::size_t bytes) : budget_(budget), bytes_(bytes) {}
    BodyBudget* budget_ = nullptr;
    std::size_t bytes_ = 0;
  };

  // Waits for room for a body of `bytes` as above, then counts it until
  // the ticket goes.
  Ticket Take(std::size_t bytes);
  // The same, asking `giveUp` a few times a second while it waits: a body
  // no longer wanted stops waiting, and gets nothing (and is not counted).
  std::optional<Ticket> Take(std::size_t bytes, const std::function<bool()>& giveUp);

  // Large bodies waiting for room, and bytes in flight (for tests).
  std::size_t Waiting() const;
  std::size_t InFlight() const;

 private:
  void Give(std::size_t bytes);

  const std::size_t limit_;
  const std::size_t smallest_;
  mutable std::mutex mutex_;
  std::condition_variable freed_;
  std::size_t inFlight_ = 0;
  std::size_t waiting_ = 0;
};

// The budget of the translation requests: a few megabyte descriptions
// (each form three times its UTF-8 size) at once, everyday ones never held.
inline constexpr std::size_t kTranslationBodiesInFlight = std::size_t{8} << 20;
inline constexpr std::size_t kTranslationBodyCounted = std::size_t{256} << 10;
BodyBudget& TranslationBodyBudget();

}  // namespace cb
