// Font and X libraries keep process-long caches that the leak checker would report; what
// this program allocates itself is still checked.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\nleak:libX11\nleak:libxcb\nleak:libSDL2\nleak:libpango\nleak:libharfbuzz\n";
}
