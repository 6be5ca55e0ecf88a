// No display to take a picture of.
#include "platform/contracts/grab.hpp"

namespace grab {

bool primary_jpeg(const std::string&) { return false; }

}  // namespace grab
