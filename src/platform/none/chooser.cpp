// No chooser can be shown.
#include "platform/contracts/chooser.hpp"

namespace chooser {

Choice folder(const std::string&) { return {Outcome::failed, {}}; }

}  // namespace chooser
