// The user's session message bus (D-Bus): the names present on it, a property read, and the
// file manager's "show this item". Only a bus the environment names is used; none is ever started
// for the asking, and no owner of a name is started to answer. Any thread; each call blocks up
// to its timeout.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace session_bus {

// The names owned on the bus now; nothing when no bus can be reached or it does not answer.
std::optional<std::vector<std::string>> names(int timeout_ms);

// A property of an object owned by `name`, when it is a string; nothing when there is no answer
// in time or the value has another type.
std::optional<std::string> string_property(const std::string& name, const std::string& object_path,
                                           const std::string& interface, const std::string& property,
                                           int timeout_ms);

// Asks the file manager (org.freedesktop.FileManager1 ShowItems) to show the local file or
// folder; false when none answers in time.
bool show_item(const std::string& path, int timeout_ms);

}  // namespace session_bus
