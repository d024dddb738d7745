// The process-wide bridge context: the virtual machine and the cached host
// classes, plus the helpers every JNI caller uses (attaching the thread, reading
// a field by name, clearing a host exception). The classes are looked up once,
// by the first create or load, and kept until the library is unloaded, so that
// the collages of one process share them and none can release them under
// another. What belongs to one collage (its service object, canvas and decoded
// photos) lives in its TIVResponseImpl.
#pragma once

#include <jni.h>

struct TIVJniContext {
    JavaVM* m_pJavaVM = nullptr;
    jclass m_AndroidApiCallsClass = nullptr;
    jclass m_SavedBufClass = nullptr;
    jclass m_ImageROIInfoClass = nullptr;
    jclass m_NativeBufferClass = nullptr;
};

extern TIVJniContext gJniContext;

// Caches global references to the four host classes unless they are cached
// already: 1, or -2 (logged) when one of them cannot be found. Thread-safe.
int Jni_InitializeGlobalRef(JNIEnv* env);
// Releases the cached classes; only when no collage can use them any more (unload).
void Jni_UninitializeGlobalRef(JNIEnv* env);
// Reads field `name` of `object` by its type signature; the int view is -1 when
// the class or the field cannot be found.
jvalue JNI_CallFieldByName(JNIEnv* env, bool* exception, jobject object, const char* name,
                           const char* signature);

// True (after logging `what` and clearing it) when a Java exception is pending,
// so that no engine call returns to the host with an exception outstanding.
bool TIVJniClearException(JNIEnv* env, const char* what);

// A method of `cls`, or null with the lookup's exception cleared.
jmethodID TIVJniMethod(JNIEnv* env, jclass cls, const char* name, const char* signature);

// Attaches the calling thread to the virtual machine for the scope of one call,
// and detaches it again only when this object attached it (a Java thread that
// calls into the engine stays attached).
class TIVJniAttach {
public:
    TIVJniAttach();
    ~TIVJniAttach();

    TIVJniAttach(const TIVJniAttach&) = delete;
    TIVJniAttach& operator=(const TIVJniAttach&) = delete;

    JNIEnv* Env() const { return m_pEnv; }

private:
    JNIEnv* m_pEnv;
    bool m_bAttachedHere;
};
