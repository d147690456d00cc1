// For window tests run under ThreadSanitizer: GTK, GLib, pango and fontconfig synchronise
// their own worker threads through futexes that ThreadSanitizer cannot see, so only the
// accesses of instrumented code (ours) are checked. Linked into those test programs only.
extern "C" const char* __tsan_default_options() {
    return "ignore_noninstrumented_modules=1";
}
