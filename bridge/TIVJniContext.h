// The process-wide bridge context: the virtual machine, the host's service
// object and the cached host classes, plus the helpers every JNI caller uses
// (attaching the thread, reading a field by name, clearing a host exception).
// Written by the load hook, the create/load entry points and the de-init
// response; read by every callback. The host runs one collage at a time.
#pragma once

#include <jni.h>

struct TIVJniContext {
    JavaVM* m_pJavaVM = nullptr;
    jobject m_AndroidApiObject = nullptr;
    jclass m_AndroidApiCallsClass = nullptr;
    jclass m_SavedBufClass = nullptr;
    jclass m_ImageROIInfoClass = nullptr;
    jclass m_NativeBufferClass = nullptr;
    JNIEnv* m_pEnv = nullptr;
};

extern TIVJniContext gJniContext;

// Caches global references to the service object and the four host classes.
int Jni_InitializeGlobalRef(JNIEnv* env, jobject service);
// Releases the cached Savedbuffer, NativeBuffer and ImageROIInfo classes.
void Jni_UninitializeGlobalRef();
// Reads field `name` of `object` by its type signature; the int view is -1 when
// the class or the field cannot be found.
jvalue JNI_CallFieldByName(JNIEnv* env, bool* exception, jobject object, const char* name,
                           const char* signature);

// True (after logging `what` and clearing it) when a Java exception is pending,
// so that no engine call returns to the host with an exception outstanding.
bool TIVJniClearException(JNIEnv* env, const char* what);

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
