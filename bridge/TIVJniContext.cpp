#include "bridge/TIVJniContext.h"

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
    jclass global = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return global;
}

void ReleaseGlobal(JNIEnv* env, jobject& ref, const char* message) {
    if (!ref) return;
    TIVDebugMsgFlow("%s", message);
    env->DeleteGlobalRef(ref);
    ref = nullptr;
}

template <typename T>
void ReleaseGlobalClass(JNIEnv* env, T& ref, const char* message) {
    jobject object = ref;
    ReleaseGlobal(env, object, message);
    ref = nullptr;
}

}  // namespace

bool TIVJniClearException(JNIEnv* env, const char* what) {
    if (!env || !env->ExceptionCheck()) return false;
    TIVDebugMsgException("JNI exception cleared after %s", what);
    env->ExceptionClear();
    return true;
}

int Jni_InitializeGlobalRef(JNIEnv* env, jobject service) {
    jclass apiClass = GlobalClass(env, "vemo/Kalido/AndroidApiCalls",
                                  " [ JNI Err ] : Unable to find androidApiCallsClass");
    if (!apiClass) return -2;
    JNIEnv* releaseEnv = gJniContext.m_pEnv ? gJniContext.m_pEnv : env;
    ReleaseGlobalClass(releaseEnv, gJniContext.m_AndroidApiCallsClass, " JNI deleting m_AndroidApiCallsClass");
    gJniContext.m_AndroidApiCallsClass = apiClass;
    ReleaseGlobal(releaseEnv, gJniContext.m_AndroidApiObject, " JNI deleting m_AndroidApiObject");
    gJniContext.m_AndroidApiObject = service ? env->NewGlobalRef(service) : nullptr;

    gJniContext.m_SavedBufClass = GlobalClass(env, "vemo/Kalido/Savedbuffer",
                                              " [ JNI Err ] : Unable to find savedBufferClass");
    if (!gJniContext.m_SavedBufClass) return -2;
    gJniContext.m_NativeBufferClass = GlobalClass(env, "vemo/Kalido/NativeBuffer",
                                                  " [ JNI Err ] : Unable to find NativeBuffer Class");
    if (!gJniContext.m_NativeBufferClass) return -2;
    gJniContext.m_ImageROIInfoClass = GlobalClass(env, "vemo/Kalido/ImageROIInfo",
                                                  " [ JNI Err ] : Unable to find imageROIInfoClass");
    if (!gJniContext.m_ImageROIInfoClass) return -2;
    return 1;
}

void Jni_UninitializeGlobalRef() {
    TIVDebugMsgFlow("JNI Jni_UninitializeGlobalClass ");
    TIVJniAttach attach;
    JNIEnv* env = attach.Env();
    if (!env) {
        TIVDebugMsgException("JNI ERROR: Jni_UninitializeGlobalClass GetEnv failed\n");
        return;
    }
    gJniContext.m_pEnv = env;
    ReleaseGlobalClass(env, gJniContext.m_SavedBufClass, " JNI deleting m_SavedBufClass");
    ReleaseGlobalClass(env, gJniContext.m_NativeBufferClass, " JNI deleting m_NativeBufferClass");
    ReleaseGlobalClass(env, gJniContext.m_ImageROIInfoClass, " JNI deleting m_ImageROIInfoClass");
    gJniContext.m_pEnv = nullptr;   // that environment belongs to this call only
}

jvalue JNI_CallFieldByName(JNIEnv* env, bool* exception, jobject object, const char* name,
                           const char* signature) {
    jvalue result;
    result.j = 0;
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
        default: env->FatalError("illegal descriptor");
    }
    env->DeleteLocalRef(cls);
    if (exception) *exception = env->ExceptionCheck();
    return result;
}

TIVJniAttach::TIVJniAttach() : m_pEnv(nullptr), m_bAttachedHere(false) {
    JavaVM* vm = gJniContext.m_pJavaVM;
    if (!vm) return;
    void* env = nullptr;
    const jint status = vm->GetEnv(&env, JNI_VERSION_1_6);
    if (status == JNI_OK) {
        m_pEnv = static_cast<JNIEnv*>(env);
    } else if (status == JNI_EDETACHED && vm->AttachCurrentThread(&env, nullptr) == JNI_OK) {
        m_pEnv = static_cast<JNIEnv*>(env);
        m_bAttachedHere = true;
    }
}

TIVJniAttach::~TIVJniAttach() {
    if (m_bAttachedHere) gJniContext.m_pJavaVM->DetachCurrentThread();
}
