// Replaced by the class library sources.
