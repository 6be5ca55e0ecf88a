// Provides: —. Uses: —.
