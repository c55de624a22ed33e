// The version query that every exit module of the suite exports: the one entry
// point besides the exit's own, looked up by name by lsexits and the simulator.
#pragma once

extern "C" {
// Copies the deliverable's version text into *buffer as strncpy does with length:
// the rest up to length is NUL, and no terminator when length is not larger than
// the text. A length <= 0 writes nothing. Returns *buffer; null (nothing written)
// when buffer or *buffer is null. Exported by the exit module.
__attribute__((visibility("default"))) char* ZetGetVersion(char** buffer, int length);
}
