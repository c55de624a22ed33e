/* A loadable module whose ZetGetVersion is an absolute symbol at address 0: the
 * loader finds it without reporting an error, but there is nothing to call. */
__asm__(".globl ZetGetVersion\n.type ZetGetVersion, @function\n.set ZetGetVersion, 0\n");

__attribute__((visibility("default"))) int GetSomethingElse(void) { return 1; }
