// The native methods of vemo.Kalido.NativeHostServices: the project's desktop
// host (libjpeg with reduction, libpng, the HEIF and imgcodecs modules, EXIF and
// HEIF orientation, the face search, the prefetch) for a Java host. A library of
// its own, so that libPlexa.so loads without any of the host's libraries. Each
// method runs on the calling Java thread; a pending Java exception is cleared
// and the call fails instead.
#include <jni.h>

#include <memory>
#include <string>
#include <vector>

#include "core/TIVCollectionUtility.h"
#include "core/TIVImgWindowDimension.h"
#include "core/TIVLoggerUtility.h"
#include "bridge/nativehost/TIVJniNativeHost.h"

namespace {

// The handle is the address made by nativeCreate and is not checked, so Java may pass it only
// until nativeDestroy.
TIVJniNativeHost* HostOf(jlong handle) { return reinterpret_cast<TIVJniNativeHost*>(handle); }

// Most JNI calls are not allowed while an exception is pending, so this runs before the next such
// call; true means the step named by `what` failed.
bool Cleared(JNIEnv* env, const char* what) {
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    TIVDebugMsgException("NativeHostServices: Java exception cleared after %s", what);
    return true;
}

// The host pixel format (0 RGB565, 1 ARGB8888, 2 YUV420P) as the engine names it.
e_TIVBufferPixelFormat EngineFormat(jint format) {
    switch (format) {
        case 0: return TIV_PIXEL_FORMAT_RGB565;
        case 1: return TIV_PIXEL_FORMAT_ARGB8888;
        case 2: return TIV_PIXEL_FORMAT_YUV420P;
        // An unknown number such as 3 becomes NONE, which prefetch, decode and face search each
        // turn into a refusal.
        default: return TIV_PIXEL_FORMAT_NONE;
    }
}

// The UTF-8 bytes of a Java string; empty (with `valid` false) for null.
std::string Text(JNIEnv* env, jstring text, bool* valid) {
    *valid = false;
    if (!text) return std::string();
    const char* utf = env->GetStringUTFChars(text, nullptr);
    if (!utf) {
        Cleared(env, "GetStringUTFChars");
        return std::string();
    }
    // Copied so that the JVM's characters can be released at once. An empty Java string gives the
    // same empty result as null, but with `valid` true.
    std::string copy(utf);
    env->ReleaseStringUTFChars(text, utf);
    *valid = true;
    return copy;
}

// Pairs each file with the angle at the same index. Null arrays count as empty, and files beyond
// the end of `angles` get 0: three files with the single angle 90 get 90, 0 and 0.
std::vector<TIVPrefetchPhoto> PrefetchPhotos(JNIEnv* env, jobjectArray files, jintArray angles) {
    std::vector<TIVPrefetchPhoto> photos;
    const jsize count = files ? env->GetArrayLength(files) : 0;
    const jsize angleCount = angles ? env->GetArrayLength(angles) : 0;
    std::vector<jint> values(static_cast<size_t>(angleCount));
    if (angleCount > 0) env->GetIntArrayRegion(angles, 0, angleCount, values.data());
    for (jsize i = 0; i < count; ++i) {
        jstring path = static_cast<jstring>(env->GetObjectArrayElement(files, i));
        bool valid = false;
        TIVPrefetchPhoto photo;
        photo.path = Text(env, path, &valid);
        // Each element is a new local reference; without this a long list would hold them all
        // until the method returns.
        if (path) env->DeleteLocalRef(path);
        if (!valid) continue;   // a null file is refused by the create itself
        // Uses the Java index and not the size of `photos`, so a skipped null file does not shift
        // the angles: files a, null, c with 0, 90, 180 give c 180.
        photo.rotation = i < angleCount ? values[static_cast<size_t>(i)] : 0;
        photos.push_back(photo);
    }
    return photos;
}

// A NativeBuffer over the photo's memory, or null (logged).
jobject NewNativeBuffer(JNIEnv* env, const TIVJniNativeHost::Photo& photo) {
    // The ByteBuffer is a view of photo.pixels and not a copy, so Java must not read it once that
    // memory is gone. Each following step runs only if the one before gave a result, which keeps
    // JNI from being called with an exception pending and lets one check below cover them all.
    jobject pixels = env->NewDirectByteBuffer(photo.pixels, photo.bytes);
    jclass cls = pixels ? env->FindClass("vemo/Kalido/NativeBuffer") : nullptr;
    jmethodID constructor = cls ? env->GetMethodID(cls, "<init>", "(Ljava/nio/ByteBuffer;III)V") : nullptr;
    jobject buffer = constructor ? env->NewObject(cls, constructor, pixels, photo.key, photo.width, photo.height)
                                 : nullptr;
    if (Cleared(env, "NativeBuffer") || !buffer) {
        TIVDebugMsgException("NativeHostServices: no NativeBuffer for photo %d", photo.key);
        buffer = nullptr;
    }
    if (cls) env->DeleteLocalRef(cls);
    if (pixels) env->DeleteLocalRef(pixels);
    return buffer;
}

// The faces as an array of vemo.Kalido.FaceRect, or null (logged).
jobjectArray FaceArray(JNIEnv* env, TIVCollectionUtility* faces) {
    jclass cls = env->FindClass("vemo/Kalido/FaceRect");
    jmethodID constructor = cls ? env->GetMethodID(cls, "<init>", "(IIII)V") : nullptr;
    const int count = faces->TIVGetCount();
    // No faces gives an array of length zero, which Java can tell from the null of a failure.
    jobjectArray array = constructor ? env->NewObjectArray(count, cls, nullptr) : nullptr;
    for (int i = 0; array && i < count; ++i) {
        const auto* face = static_cast<TIVImgWindowDimension*>(faces->TIVGetAtPosition(i));
        jobject rect = env->NewObject(cls, constructor, face->x_pos, face->y_pos, face->width, face->height);
        // Leaves the exception pending on purpose of the check after the loop, which then drops
        // the partly filled array.
        if (!rect) break;
        env->SetObjectArrayElement(array, i, rect);
        env->DeleteLocalRef(rect);
    }
    // DeleteLocalRef is one of the JNI calls allowed with an exception pending, so it can precede
    // the check.
    if (cls) env->DeleteLocalRef(cls);
    if (Cleared(env, "FaceRect")) {
        TIVDebugMsgException("NativeHostServices: the faces cannot be handed to Java");
        return nullptr;
    }
    return array;
}

}  // namespace

extern "C" {

JNIEXPORT jlong JNICALL Java_vemo_Kalido_NativeHostServices_nativeCreate(JNIEnv*, jclass) {
    // Java owns the object from here and must give the handle back to nativeDestroy once.
    return reinterpret_cast<jlong>(new TIVJniNativeHost());
}

JNIEXPORT void JNICALL Java_vemo_Kalido_NativeHostServices_nativeDestroy(JNIEnv*, jclass, jlong handle) {
    // A zero handle is harmless here, unlike in the other methods, which call through it.
    delete HostOf(handle);
}

JNIEXPORT void JNICALL Java_vemo_Kalido_NativeHostServices_nativeSetCanvasSize(JNIEnv*, jclass, jlong handle,
                                                                              jint width, jint height) {
    HostOf(handle)->SetCanvasSize(width, height);
}

JNIEXPORT void JNICALL Java_vemo_Kalido_NativeHostServices_nativePrefetch(JNIEnv* env, jclass, jlong handle,
                                                                         jobjectArray files, jintArray angles,
                                                                         jint format, jboolean faces) {
    const e_TIVBufferPixelFormat engineFormat = EngineFormat(format);
    if (engineFormat == TIV_PIXEL_FORMAT_NONE) return;
    // The paths and angles are copied into C++ values first, so the prefetch holds no reference to
    // the Java arrays.
    HostOf(handle)->Prefetch(PrefetchPhotos(env, files, angles), engineFormat, faces == JNI_TRUE);
}

JNIEXPORT jobject JNICALL Java_vemo_Kalido_NativeHostServices_nativeDecode(JNIEnv* env, jclass, jlong handle,
                                                                          jstring path, jint format) {
    bool valid = false;
    const std::string file = Text(env, path, &valid);
    const e_TIVBufferPixelFormat engineFormat = EngineFormat(format);
    TIVJniNativeHost::Photo photo;
    // The order matters: Decode is reached only with a readable path and a known format, and
    // `photo` is used only after it answered true.
    if (!valid || engineFormat == TIV_PIXEL_FORMAT_NONE || !HostOf(handle)->Decode(file.c_str(), engineFormat, &photo))
        return nullptr;
    return NewNativeBuffer(env, photo);
}

JNIEXPORT jobjectArray JNICALL Java_vemo_Kalido_NativeHostServices_nativeFaces(JNIEnv* env, jclass, jlong handle,
                                                                              jstring path, jint key, jint width,
                                                                              jint height, jint format) {
    bool valid = false;
    const std::string file = Text(env, path, &valid);
    const e_TIVBufferPixelFormat engineFormat = EngineFormat(format);
    if (!valid || engineFormat == TIV_PIXEL_FORMAT_NONE) return nullptr;
    // The list is owned here and freed through TIVDeleteList on every way out, also when FaceArray
    // fails. A null list from the search becomes null for Java.
    std::unique_ptr<TIVCollectionUtility, void (*)(TIVCollectionUtility*)> faces(
        HostOf(handle)->Faces(file.c_str(), key, width, height, engineFormat), TIVDeleteList);
    return faces ? FaceArray(env, faces.get()) : nullptr;
}

JNIEXPORT jint JNICALL Java_vemo_Kalido_NativeHostServices_nativeOrientation(JNIEnv* env, jclass, jlong handle,
                                                                            jstring path) {
    bool valid = false;
    const std::string file = Text(env, path, &valid);
    // A null or unreadable path answers -1, the value JNI_GetImageOrientation also gives when it
    // has no path.
    return valid ? HostOf(handle)->Orientation(file.c_str()) : -1;
}

JNIEXPORT void JNICALL Java_vemo_Kalido_NativeHostServices_nativeRelease(JNIEnv*, jclass, jlong handle) {
    // Unlike nativeDestroy this keeps the host object itself, so the handle remains valid.
    HostOf(handle)->ReleaseAll();
}

}  // extern "C"
