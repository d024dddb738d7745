#include "core/TIVLoggerUtility.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#ifdef __ANDROID__
#include <android/log.h>
#endif

const char* const TIV_LOG_TAG = "KalidoNative";

namespace {

// Every line, prefix and terminator included, fits this buffer; longer messages are cut.
constexpr size_t kLineBytes = 512;

void DefaultSink(int priority, const char* tag, const char* line) {
#ifdef __ANDROID__
    __android_log_print(priority, tag, "%s", line);
#else
    std::fprintf(stderr, "%c/%s: %s\n", priority >= TIV_LOG_PRIORITY_ERROR ? 'E' : 'I', tag, line);
#endif
}

std::atomic<TIVLogSink> gSink{DefaultSink};

// Composes "<prefix><formatted text>" and hands it to the sink as plain text,
// so a percent sign produced by formatting is logged literally.
void Emit(int priority, const char* prefix, const char* format, va_list args) {
    char line[kLineBytes];
    const size_t prefixLength = std::strlen(prefix);
    std::memcpy(line, prefix, prefixLength + 1);
    std::vsnprintf(line + prefixLength, kLineBytes - prefixLength, format, args);
    gSink.load()(priority, TIV_LOG_TAG, line);
}

}  // namespace

void TIVSetLogSink(TIVLogSink sink) { gSink.store(sink ? sink : DefaultSink); }

void TIVDebugMsgFlow(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Emit(TIV_LOG_PRIORITY_INFO, "CoreMsg:", format, args);
    va_end(args);
}

void TIVDebugMsgNormal(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Emit(TIV_LOG_PRIORITY_INFO, "CoreMsg:", format, args);
    va_end(args);
}

void TIVDebugMsgException(const char* format, ...) {
    va_list args;
    va_start(args, format);
    Emit(TIV_LOG_PRIORITY_INFO, "CoreException:", format, args);
    va_end(args);
}

void TIVDebugAssert(bool) {
    gSink.load()(TIV_LOG_PRIORITY_ERROR, TIV_LOG_TAG, "TIVDebugAssert:Problem");
}
