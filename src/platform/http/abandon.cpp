/*
 * Keeps a per-thread stack of AbandonWhen scopes linked through outer_: each constructor pushes
 * itself as innermost, each destructor restores its outer, and only the innermost check is
 * consulted.
 */
#include "platform/http/abandon.h"

#include <utility>

namespace cb::platform {

namespace {
thread_local const AbandonWhen* innermost = nullptr;
}  // namespace

AbandonWhen::AbandonWhen(std::function<bool()> abandoned)
    : abandoned_(std::move(abandoned)), outer_(innermost) {
  innermost = this;
}

AbandonWhen::~AbandonWhen() { innermost = outer_; }

bool ExchangesAbandoned() {
  const AbandonWhen* scope = innermost;
  return scope != nullptr && scope->abandoned_ && scope->abandoned_();
}

bool AbandonCheckInForce() { return innermost != nullptr; }

}  // namespace cb::platform
