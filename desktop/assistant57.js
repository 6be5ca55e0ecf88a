// Tasks from other devices and the shared folder (not built yet).
