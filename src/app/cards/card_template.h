// The card template: the one element template bound to CardList, from which
// every card item is drawn. Touched only on the window's thread.
#pragma once

#include "platform/ui/element_template.h"

namespace cb {

// Set once by CardPanel::SetUpCardTemplate; null before that and after the
// window has gone.
extern platform::TemplateHandle CardTemplate;

}  // namespace cb
