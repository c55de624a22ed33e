// The identity of the deliverable that the common library is linked into. Each
// deliverable (the exit module, the version listing tool, the test build) defines
// kDeliverable exactly once; the library reads it for its built-in defaults.
#pragma once

struct DeliverableIdentity {
  const char* ProductName;     // shown on every log line, cut to 31 characters
  const char* DefaultLogFile;  // used when a record's LogFile is empty
  const char* PlatformLabel;   // e.g. "Linux x86 64-bit"; fixed at build time
  const char* Version;         // what ZetGetVersion answers
  // Log rotation and the whole-file copies: the threshold their error lines must
  // pass (999 writes them at every level, 1999 from level N), and the most bytes
  // one copy step moves (1 to ROTATE_MAX_COPY_BLOCK).
  int RotationErrorThreshold;
  int CopyBlockSize;
};

extern const DeliverableIdentity kDeliverable;
