#include "app/browser_state.h"

namespace cb {

Text CurrentRole;
platform::TemplateHandle CardTemplate = nullptr;
std::atomic<std::uint64_t> LatestReload{0};
std::atomic<int> RunningReloads{0};

void ReleaseAtExit() { CurrentRole = Text(); }

}  // namespace cb
