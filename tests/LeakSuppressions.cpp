// Linked into every test program: what LeakSanitizer is not to report when the tests run in the
// sanitizer build. Only leaks inside system libraries belong here, each with its reason.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
  // fontconfig 2.14 loses a few hundred bytes once, while FcInit parses its configuration. The
  // sanitizer's quick unwinding stops inside the library (built without frame pointers), so only
  // the library's name can match; the framework destroys every pattern it makes (Text.cpp).
  return "leak:libfontconfig.so\n";
}
