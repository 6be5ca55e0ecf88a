// Intent routing and web lookup formatting (not built yet).
