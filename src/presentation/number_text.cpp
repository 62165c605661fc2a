#include "presentation/number_text.h"

namespace palux {
}  // namespace palux
