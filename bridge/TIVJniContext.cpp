/*
 * Holds the bridge's shared JNI state and the helpers that reach Java through it. The VM pointer
 * must be set in gJniContext before a TIVJniAttach can supply an environment, and the host classes
 * are looked up once and kept as global references until they are released. Lookup helpers clear
 * the exception a failed lookup raises, so their callers see only a null or a failure value.
 */
#include "bridge/TIVJniContext.h"

#include <mutex>

#include "core/TIVLoggerUtility.h"

TIVJniContext gJniContext;

namespace {

// Finds a host class and returns a new global reference to it, or null (the
// lookup's exception cleared) after logging `failure`.
jclass GlobalClass(JNIEnv* env, const char* name, const char* failure) {
    jclass local = env->FindClass(name);
    if (!local) {
        TIVJniClearException(env, failure);
        TIVDebugMsgException("%s", failure);
        return nullptr;
    }
    // A local reference dies when the native call returns; only a global one may be kept in
    // gJniContext and used from other threads.
    jclass global = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return global;
}

// Takes the reference by address and nulls it, so a second release does nothing and a later
// initialisation looks the class up again.
void ReleaseGlobalClass(JNIEnv* env, jclass& ref, const char* message) {
    if (!ref) return;
    TIVDebugMsgFlow("%s", message);
    env->DeleteGlobalRef(ref);
    ref = nullptr;
}

std::mutex gClassesLock;

}  // namespace

// Returns true only if an exception was pending. Most JNI calls are not allowed while one is, so
// this must run before the next lookup.
bool TIVJniClearException(JNIEnv* env, const char* what) {
    if (!env || !env->ExceptionCheck()) return false;
    TIVDebugMsgException("JNI exception cleared after %s", what);
    env->ExceptionClear();
    return true;
}

int Jni_InitializeGlobalRef(JNIEnv* env) {
    struct Lookup {
        jclass* target;
        const char* name;
        const char* failure;
    } const lookups[] = {
        {&gJniContext.m_AndroidApiCallsClass, "vemo/Kalido/AndroidApiCalls",
         " [ JNI Err ] : Unable to find androidApiCallsClass"},
        {&gJniContext.m_SavedBufClass, "vemo/Kalido/Savedbuffer", " [ JNI Err ] : Unable to find savedBufferClass"},
        {&gJniContext.m_NativeBufferClass, "vemo/Kalido/NativeBuffer",
         " [ JNI Err ] : Unable to find NativeBuffer Class"},
        {&gJniContext.m_ImageROIInfoClass, "vemo/Kalido/ImageROIInfo",
         " [ JNI Err ] : Unable to find imageROIInfoClass"},
    };
    // Without the lock, two threads could both find an empty slot and one of the global references
    // would leak.
    std::lock_guard<std::mutex> lock(gClassesLock);
    for (const Lookup& lookup : lookups) {
        if (!*lookup.target) *lookup.target = GlobalClass(env, lookup.name, lookup.failure);
        // Stops at the first missing class but keeps those already found, so a later call resumes
        // with the empty slots.
        if (!*lookup.target) return -2;
    }
    return 1;
}

void Jni_UninitializeGlobalRef(JNIEnv* env) {
    TIVDebugMsgFlow("JNI Jni_UninitializeGlobalClass ");
    std::lock_guard<std::mutex> lock(gClassesLock);
    ReleaseGlobalClass(env, gJniContext.m_AndroidApiCallsClass, " JNI deleting m_AndroidApiCallsClass");
    ReleaseGlobalClass(env, gJniContext.m_SavedBufClass, " JNI deleting m_SavedBufClass");
    ReleaseGlobalClass(env, gJniContext.m_NativeBufferClass, " JNI deleting m_NativeBufferClass");
    ReleaseGlobalClass(env, gJniContext.m_ImageROIInfoClass, " JNI deleting m_ImageROIInfoClass");
}

jmethodID TIVJniMethod(JNIEnv* env, jclass cls, const char* name, const char* signature) {
    jmethodID method = cls ? env->GetMethodID(cls, name, signature) : nullptr;
    if (!method) TIVJniClearException(env, name);
    return method;
}

jvalue JNI_CallFieldByName(JNIEnv* env, bool* exception, jobject object, const char* name,
                           const char* signature) {
    jvalue result;
    result.j = 0;
    // Marks failure: both early returns hand back -1 in the int member, which ReadField tests for,
    // as they leave the exception flag untouched.
    result.i = -1;
    jclass cls = object ? env->GetObjectClass(object) : nullptr;
    if (!cls) {
        TIVDebugMsgException("[ JNI Err ] : PCongif Class not found");
        return result;
    }
    jfieldID field = env->GetFieldID(cls, name, signature);
    if (!field) {
        TIVJniClearException(env, name);
        TIVDebugMsgException("[ JNI Err ] : This PConfig is Null : %s", name);
        env->DeleteLocalRef(cls);
        return result;
    }
    // Wipes the -1 marker, because a narrow field overwrites only part of the union. On a
    // little-endian machine a true boolean would otherwise read as 0xFFFFFF01 through the int
    // member instead of 1.
    result.j = 0;
    switch (signature[0]) {
        case 'B': result.b = env->GetByteField(object, field); break;
        case 'C': result.c = env->GetCharField(object, field); break;
        case 'D': result.d = env->GetDoubleField(object, field); break;
        case 'F': result.f = env->GetFloatField(object, field); break;
        case 'I': result.i = env->GetIntField(object, field); break;
        case 'J': result.j = env->GetLongField(object, field); break;
        case 'L':
        case '[': result.l = env->GetObjectField(object, field); break;
        case 'S': result.s = env->GetShortField(object, field); break;
        case 'Z': result.z = env->GetBooleanField(object, field); break;
        // FatalError ends the process and does not return.
        default: env->FatalError("illegal descriptor");
    }
    env->DeleteLocalRef(cls);
    // An exception raised by the read itself is only reported here and stays pending; the caller
    // has to clear it.
    if (exception) *exception = env->ExceptionCheck();
    return result;
}

TIVJniAttach::TIVJniAttach() : m_pEnv(nullptr), m_bAttachedHere(false) {
    JavaVM* vm = gJniContext.m_pJavaVM;
    if (!vm) return;
    void* env = nullptr;
    // Asks first whether the thread already has an environment, so nested instances share it and
    // only the one that attached will detach. If neither way works, m_pEnv stays null.
    const jint status = vm->GetEnv(&env, JNI_VERSION_1_6);
    if (status == JNI_OK) {
        m_pEnv = static_cast<JNIEnv*>(env);
    } else if (status == JNI_EDETACHED && vm->AttachCurrentThread(&env, nullptr) == JNI_OK) {
        m_pEnv = static_cast<JNIEnv*>(env);
        m_bAttachedHere = true;
    }
}

TIVJniAttach::~TIVJniAttach() {
    // A thread that was attached beforehand, such as one running Java code, must stay attached.
    // Detaching acts on the current thread, so the object has to be destroyed on the thread that
    // created it.
    if (m_bAttachedHere) gJniContext.m_pJavaVM->DetachCurrentThread();
}
