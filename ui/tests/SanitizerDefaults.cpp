// Sanitizer settings compiled into the smoke and window tests, read by the sanitizer runtimes at
// start-up (environment options still apply on top). Unused in a build without sanitizers.
//
// Qt Quick 6.4 keeps the images and scene-graph textures of image items (its pixmap cache and
// texture factories) past the end of the process. Qt is built without frame pointers, so only
// full unwinding shows the Qt frames the suppressions name.
//
// On a real X display Qt's platform integration also opens a D-Bus connection (theme and
// accessibility) that it never closes; libdbus's buffers for it outlive the process.

extern "C" {

const char* __asan_default_options();
const char* __lsan_default_suppressions();

const char* __asan_default_options() {
    return "fast_unwind_on_malloc=0";
}

const char* __lsan_default_suppressions() {
    return "leak:QQuickPixmap::load\n"
           "leak:QQuickPixmap::setImage\n"
           "leak:QSGRenderContext::textureForFactory\n"
           "leak:libdbus-1.so\n";
}

} // extern "C"
