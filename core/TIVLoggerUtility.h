// Engine logging. Every line is composed in a 512-byte buffer as
// "CoreMsg:<text>" (flow, normal) or "CoreException:<text>" (exception), then
// handed with its priority and the tag "KalidoNative" to one sink: the platform
// log on Android, standard error elsewhere, or a sink the host installs.
// Thread-safe: each call composes its line in its own buffer.
#pragma once

// Android log priorities used by the engine.
enum { TIV_LOG_PRIORITY_INFO = 4, TIV_LOG_PRIORITY_ERROR = 6 };

extern const char* const TIV_LOG_TAG;   // "KalidoNative"

typedef void (*TIVLogSink)(int priority, const char* tag, const char* line);
void TIVSetLogSink(TIVLogSink sink);   // null restores the default sink

void TIVDebugMsgFlow(const char* format, ...) __attribute__((format(printf, 1, 2)));
void TIVDebugMsgNormal(const char* format, ...) __attribute__((format(printf, 1, 2)));
void TIVDebugMsgException(const char* format, ...) __attribute__((format(printf, 1, 2)));
void TIVDebugAssert(bool condition);   // always logs "TIVDebugAssert:Problem" at error priority
