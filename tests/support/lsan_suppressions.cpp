// Shared by every test program. fontconfig keeps part of its parsed configuration for the life of the process; LeakSanitizer
// reports it as a leak of the font tests. It is not ours. Weak, so that another definition in
// the same test program takes precedence instead of clashing.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
