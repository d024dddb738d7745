// Face detection helpers the face benchmarks share. Single-threaded use.
#pragma once

#include "core/TIVBuffer.h"
#include "host/TIVNativeHost.h"

// The faces `host` finds in `image`, -1 when the detection failed.
int CountFaces(TIVNativeHost& host, TIVBuffer* image);

// Deletes a wrapper the host handed out, leaving its pixels to the host's store.
void ForgetImage(TIVBuffer* image);
