// Sanitizer settings compiled into the smoke test, read by the sanitizer runtimes at start-up
// (environment options still apply on top). Unused in a build without sanitizers.
//
// Qt Quick 6.4 keeps the images and scene-graph textures of image items (its pixmap cache and
// texture factories) past the end of the process. Qt is built without frame pointers, so only
// full unwinding shows the Qt frames the suppressions name.

extern "C" {

const char* __asan_default_options();
const char* __lsan_default_suppressions();

const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

const char* __lsan_default_suppressions() {
    return "leak:QQuickPixmap::load\n"
           "leak:QQuickPixmap::setImage\n"
           "leak:QSGRenderContext::textureForFactory\n";
}

} // extern "C"
