// Office documents edited in the page, and interface commands (not built yet).
