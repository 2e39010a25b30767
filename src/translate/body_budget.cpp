/*
 * Counts the bytes of large bodies in flight under one mutex. Take blocks on the condition
 * variable until a body fits or nothing is in flight. The Ticket it returns hands its bytes back
 * through Give when destroyed or overwritten, and Give wakes every waiter to test again.
 */
#include "translate/body_budget.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace cb {

BodyBudget::Ticket::Ticket(Ticket&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

BodyBudget::Ticket& BodyBudget::Ticket::operator=(Ticket&& other) noexcept {
  if (this != &other) {
    if (budget_) budget_->Give(bytes_);
    budget_ = std::exchange(other.budget_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

BodyBudget::Ticket::~Ticket() {
  if (budget_) budget_->Give(bytes_);
}

BodyBudget::Ticket BodyBudget::Take(std::size_t bytes) { return *Take(bytes, {}); }

std::optional<BodyBudget::Ticket> BodyBudget::Take(std::size_t bytes,
                                                   const std::function<bool()>& giveUp) {
  if (bytes < smallest_) return Ticket();
  std::unique_lock lock(mutex_);
  // limit_ - min(limit_, inFlight_) is the room left and never wraps. With limit 100 and 500 in
  // flight the room is 0, so only inFlight_ == 0 lets such a body go.
  const auto fits = [&] { return inFlight_ == 0 || bytes <= limit_ - std::min(limit_, inFlight_); };
  ++waiting_;
  while (!fits()) {
    if (!giveUp) {
      freed_.wait(lock, fits);
      break;
    }
    // Waking every 100 ms lets giveUp be asked even while nothing is freed.
    freed_.wait_for(lock, std::chrono::milliseconds(100), fits);
    if (!fits() && giveUp()) {
      --waiting_;
      return std::nullopt;
    }
  }
  --waiting_;
  inFlight_ += bytes;
  return Ticket(this, bytes);
}

void BodyBudget::Give(std::size_t bytes) {
  {
    std::lock_guard lock(mutex_);
    inFlight_ -= bytes;
  }
  freed_.notify_all();
}

std::size_t BodyBudget::Waiting() const {
  std::lock_guard lock(mutex_);
  return waiting_;
}

std::size_t BodyBudget::InFlight() const {
  std::lock_guard lock(mutex_);
  return inFlight_;
}

BodyBudget& TranslationBodyBudget() {
  // Never destroyed: a worker may still give its ticket back while the
  // program ends.
  static auto* budget = new BodyBudget(kTranslationBodiesInFlight, kTranslationBodyCounted);
  return *budget;
}

}  // namespace cb
