// Placeholder so that a subsystem without logic files still forms a library.
