// No display to take a picture of.
#include "platform/grab.hpp"

namespace grab {

bool primary_jpeg(const std::string&) { return false; }

}  // namespace grab
