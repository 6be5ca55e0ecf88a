// New files and folders the pages save: converted pictures and parcels in Downloads, desktop folders.
#pragma once
#include <string_view>

#include "lib/frame/commands.hpp"

namespace saving {

// `export_copy`: a JPEG, PNG or WebP picture saved new in Downloads; answers its file name.
commands::Answer export_copy(const commands::Caller& caller, const commands::json& args);
// `save_parcel`: a file from another device saved new in Downloads under its own name.
commands::Answer save_parcel(const commands::Caller& caller, const commands::json& args);
// `make_desktop_folder`: a new empty folder on the desktop; answers the name.
commands::Answer make_desktop_folder(const commands::Caller& caller, const commands::json& args);


}  // namespace saving
