#include "bridge/TIVJniHostServices.h"

#include <initializer_list>
#include <vector>

#include "bridge/TIVJniContext.h"
#include "bridge/TIVResponseImpl.h"
#include "core/TIVImgWindowDimension.h"
#include "core/TIVLoggerUtility.h"

namespace {

// The service object of the collage a host call serves, or null (logged).
jobject ServiceOf(void* context, const char* path) {
    TIVResponseImpl* collage = TIVResponseImpl::OfContext(context);
    if (!collage || !collage->Service()) {
        TIVDebugMsgException("[ JNI err ] no collage asked for %s", path ? path : "(null)");
        return nullptr;
    }
    return collage->Service();
}

// A service method that takes a photo's path (and, when `numbers` is set, that
// many ints after it) and answers an object, with the lines logged when the
// method is missing or the path cannot be made.
struct ServiceCall {
    const char* name;
    const char* signature;
    const char* missingMethod;
    const char* badPath;
};

// Calls `call` on `service` with `path` and `numbers`; its local result, or
// null (logged, any Java exception cleared). `method` is the one to call, or
// null to look up `call`.
jobject CallWithPath(JNIEnv* env, jobject service, const ServiceCall& call, const char* path,
                     std::initializer_list<jint> numbers = {}, jmethodID method = nullptr) {
    if (!method) method = TIVJniMethod(env, gJniContext.m_AndroidApiCallsClass, call.name, call.signature);
    if (!method) {
        TIVDebugMsgException("%s", call.missingMethod);
        return nullptr;
    }
    jstring jpath = path ? env->NewStringUTF(path) : nullptr;
    if (!jpath) {
        TIVJniClearException(env, "NewStringUTF");
        TIVDebugMsgException("%s", call.badPath);
        return nullptr;
    }
    std::vector<jvalue> arguments(1 + numbers.size());
    arguments[0].l = jpath;
    size_t next = 1;
    for (jint number : numbers) arguments[next++].i = number;
    jobject result = env->CallObjectMethodA(service, method, arguments.data());
    if (TIVJniClearException(env, call.name)) result = nullptr;
    env->DeleteLocalRef(jpath);
    return result;
}

// The host's faces of `image` as the engine holds it. A service object is asked
// by key and present size, so that a host searching pixels itself searches
// these (turned upright in place since the decode); a service class without
// that method is asked by path alone.
jobjectArray AskFaces(JNIEnv* env, jobject service, TIVBuffer* image, const char* path) {
    static const ServiceCall kDetect = {"FaceDetect", "(Ljava/lang/String;)[Ljava/lang/Object;",
                                        "JNI AndroidApiCalls : Unable to find FaceDetect method",
                                        "[ JNI err ] FilePath is NULL for FaceDetection"};
    static const ServiceCall kDetectImage = {"FaceDetect", "(Ljava/lang/String;III)[Ljava/lang/Object;",
                                             kDetect.missingMethod, kDetect.badPath};
    jmethodID byImage = image ? TIVJniMethod(env, gJniContext.m_AndroidApiCallsClass, kDetectImage.name,
                                             kDetectImage.signature)
                              : nullptr;
    if (!byImage) return static_cast<jobjectArray>(CallWithPath(env, service, kDetect, path));
    return static_cast<jobjectArray>(CallWithPath(
        env, service, kDetectImage, path, {image->GetKey(), image->GetBufferWidth(), image->GetBufferHeight()},
        byImage));
}

struct NativeBufferMethods {
    jmethodID getBuffer, getKey, getWidth, getHeight;
};

// Looks up the four NativeBuffer accessors, logging the first one missing.
bool FindNativeBufferMethods(JNIEnv* env, NativeBufferMethods& m) {
    jclass cls = gJniContext.m_NativeBufferClass;
    m.getBuffer = TIVJniMethod(env, cls, "GetBuffer", "()Ljava/nio/ByteBuffer;");
    m.getKey = TIVJniMethod(env, cls, "getBufferKey", "()I");
    if (!m.getBuffer || !m.getKey) {
        TIVDebugMsgException("JNI AndroidApiCalls : Unable to Find GetBuffer NativeBuffer method");
        return false;
    }
    m.getWidth = TIVJniMethod(env, cls, "getBufferWidth", "()I");
    if (!m.getWidth) {
        TIVDebugMsgException("JNI AndroidApiCalls : Unable to Find getBufferWidth NativeBuffer method");
        return false;
    }
    m.getHeight = TIVJniMethod(env, cls, "getBufferHeight", "()I");
    if (!m.getHeight) {
        TIVDebugMsgException("JNI AndroidApiCalls : Unable to Find getBufferHeight NativeBuffer method");
        return false;
    }
    return true;
}

int IntCall(JNIEnv* env, jobject object, jmethodID method, const char* what) {
    const jint value = env->CallIntMethod(object, method);
    return TIVJniClearException(env, what) ? -1 : value;
}

// Wraps the pixels of a host NativeBuffer in a TIVBuffer of `format`, or null
// when the host's geometry is unusable or its memory is smaller than the image.
TIVBuffer* WrapNativeBuffer(JNIEnv* env, jobject native, const char* path, e_TIVBufferPixelFormat format) {
    NativeBufferMethods m;
    if (!FindNativeBufferMethods(env, m)) return nullptr;
    if (format != TIV_PIXEL_FORMAT_RGB565 && format != TIV_PIXEL_FORMAT_ARGB8888 &&
        format != TIV_PIXEL_FORMAT_YUV420P) {
        TIVDebugMsgException("JNI err pixel formats");
        return nullptr;
    }
    jobject byteBuffer = env->CallObjectMethod(native, m.getBuffer);
    if (TIVJniClearException(env, "NativeBuffer.GetBuffer")) byteBuffer = nullptr;
    void* address = byteBuffer ? env->GetDirectBufferAddress(byteBuffer) : nullptr;
    const jlong capacity = byteBuffer ? env->GetDirectBufferCapacity(byteBuffer) : -1;
    if (byteBuffer) env->DeleteLocalRef(byteBuffer);
    const int width = IntCall(env, native, m.getWidth, "NativeBuffer.getBufferWidth");
    const int height = IntCall(env, native, m.getHeight, "NativeBuffer.getBufferHeight");
    if (width < 1 || height < 1) {
        TIVDebugMsgException("JNI Decode(%s) Width(%d),Height(%d) Error!!!!!", path, width, height);
        return nullptr;
    }
    const int size = TIVBufferByteSize(width, height, format);
    if (!address || size < 1 || capacity < size) {
        TIVDebugMsgException("JNI Decode(%s) buffer of %lld bytes cannot hold %d bytes", path,
                             static_cast<long long>(capacity), size);
        return nullptr;
    }
    TIVBuffer* buffer = new TIVBuffer(size);
    buffer->SetBufferWidth(width);
    buffer->SetBufferHeight(height);
    buffer->SetBufferPixelFormat(format);
    buffer->SetBufferPointer(address);
    buffer->SetKey(IntCall(env, native, m.getKey, "NativeBuffer.getBufferKey"));
    return buffer;
}

// One face object's x, y, w, h fields as a rectangle; a null element is skipped.
TIVImgWindowDimension* FaceFromObject(JNIEnv* env, jobject face) {
    TIVImgWindowDimension* rect = new TIVImgWindowDimension();
    rect->x_pos = JNI_CallFieldByName(env, nullptr, face, "x", "I").i;
    rect->y_pos = JNI_CallFieldByName(env, nullptr, face, "y", "I").i;
    rect->width = JNI_CallFieldByName(env, nullptr, face, "w", "I").i;
    rect->height = JNI_CallFieldByName(env, nullptr, face, "h", "I").i;
    return rect;
}

}  // namespace

TIVBuffer* JNI_DecodeFile(const char* path, void* context, e_TIVBufferPixelFormat format) {
    if (!path) {
        TIVDebugMsgException("[ JNI err ] Decoding Failed ");
        return nullptr;
    }
    jobject service = ServiceOf(context, path);
    if (!service) return nullptr;
    TIVJniAttach attach;
    JNIEnv* env = attach.Env();
    if (!env) {
        TIVDebugMsgException("JNI ERROR: AttachCurrentThread failed\n");
        return nullptr;
    }
    static const ServiceCall kDecode = {"DecodeFile", "(Ljava/lang/String;)Lvemo/Kalido/NativeBuffer;",
                                        "AndroidApiCalls : Unable to Find DecodeFile method",
                                        "[ JNI err ] FilePath is NULL for decoding"};
    jobject native = CallWithPath(env, service, kDecode, path);
    if (!native) return nullptr;
    TIVBuffer* buffer = WrapNativeBuffer(env, native, path, format);
    // The engine reads these pixels until the collage ends, whatever the host keeps.
    if (buffer) TIVResponseImpl::OfContext(context)->KeepDecoded(env, native);
    env->DeleteLocalRef(native);
    return buffer;
}

TIVCollectionUtility* JNI_FaceDetect(TIVBuffer* image, const char* path, void* context) {
    jobject service = ServiceOf(context, path);
    if (!service) return nullptr;
    TIVJniAttach attach;
    JNIEnv* env = attach.Env();
    if (!env) {
        TIVDebugMsgException("JNI ERROR: GetEnv failed\n");
        return nullptr;
    }
    jobjectArray faces = AskFaces(env, service, image, path);
    if (!faces) {
        TIVDebugMsgException("JNI FaceDetect:No face");
        return nullptr;
    }
    TIVCollectionUtility* list = new TIVCollectionUtility();
    list->TIVConstruct();
    const jsize count = env->GetArrayLength(faces);
    if (count == 0) TIVDebugMsgException("[JNI] FACE DETECT no face for %s", path);
    for (jsize i = 0; i < count; ++i) {
        jobject face = env->GetObjectArrayElement(faces, i);
        if (!face) continue;
        list->TIVInsertItem(FaceFromObject(env, face));
        env->DeleteLocalRef(face);
    }
    env->DeleteLocalRef(faces);
    return list;
}

int JNI_GetImageOrientation(const char* path, int key, void* context) {
    jobject service = ServiceOf(context, path);
    if (!service) return -1;
    TIVJniAttach attach;
    JNIEnv* env = attach.Env();
    if (!env) {
        TIVDebugMsgException("JNI ERROR: GetEnv failed\n");
        return -1;
    }
    jstring jpath = path ? env->NewStringUTF(path) : nullptr;
    if (!jpath) {
        TIVJniClearException(env, "NewStringUTF");
        TIVDebugMsgException("[ JNI err ] FilePath is NULL for getting the Image Orientation");
        return -1;
    }
    jmethodID orientation = TIVJniMethod(env, gJniContext.m_AndroidApiCallsClass, "GetOrientation",
                                   "(Ljava/lang/String;I)I");
    if (!orientation) {
        TIVDebugMsgException("JNI AndroidApiCalls : Unable to find GetOrientation method");
        env->DeleteLocalRef(jpath);
        return 0;
    }
    jint degrees = env->CallIntMethod(service, orientation, jpath, key);
    if (TIVJniClearException(env, "AndroidApiCalls.GetOrientation")) degrees = 0;
    env->DeleteLocalRef(jpath);
    TIVDebugMsgFlow("JNI rotation is %d", degrees);
    return degrees;
}

TIVBuffer* TIVJniHostServices::DecodeFile(const char* path, void* context, e_TIVBufferPixelFormat format) {
    return JNI_DecodeFile(path, context, format);
}

TIVCollectionUtility* TIVJniHostServices::FaceDetect(TIVBuffer* image, const char* path, void* context) {
    return JNI_FaceDetect(image, path, context);
}

int TIVJniHostServices::GetImageOrientation(const char* path, int key, void* context) {
    return JNI_GetImageOrientation(path, key, context);
}
