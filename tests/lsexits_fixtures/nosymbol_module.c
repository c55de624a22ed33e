/* A loadable module that exports no ZetGetVersion. */
__attribute__((visibility("default"))) int GetSomethingElse(void) { return 1; }
