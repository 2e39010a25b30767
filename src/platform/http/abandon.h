// Work a thread no longer needs: its exchanges can be abandoned midway.
#pragma once

#include <functional>

namespace cb::platform {

// While an AbandonWhen lives on a thread, every exchange that thread makes
// ends early once `abandoned` returns true: one not yet begun is not sent,
// one under way is dropped within about a second (curl reports on an idle
// connection once a second) and ends as a broken exchange does. The check
// is called on that thread; it must be cheap and must not throw. Scopes
// nest; the inner one decides until it ends.
class AbandonWhen {
 public:
  explicit AbandonWhen(std::function<bool()> abandoned);
  ~AbandonWhen();
  AbandonWhen(const AbandonWhen&) = delete;
  AbandonWhen& operator=(const AbandonWhen&) = delete;

 private:
  friend bool ExchangesAbandoned();
  friend bool AbandonCheckInForce();
  std::function<bool()> abandoned_;
  const AbandonWhen* outer_;
};

// True when this thread's check says its exchanges are abandoned; false on
// a thread without one.
bool ExchangesAbandoned();

// True on a thread where an AbandonWhen is in force.
bool AbandonCheckInForce();

}  // namespace cb::platform
