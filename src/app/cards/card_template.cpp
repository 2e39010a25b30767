/*
 * Gives the card template handle its one definition, starting as null.
 */
#include "app/cards/card_template.h"

namespace cb {

platform::TemplateHandle CardTemplate = nullptr;

}  // namespace cb
