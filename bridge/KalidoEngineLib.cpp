// The native methods of vemo.Kalido.KalidoEngineLib and the library load hook.
// Every entry point returns at once; results reach the host as responses on the
// engine's worker thread (TIVResponseImpl). No entry point throws into the host:
// any Java exception raised by a lookup or a host call is logged and cleared.
#include <jni.h>

#include <cstring>
#include <functional>

#include "bridge/TIVHandleTable.h"
#include "bridge/TIVJniContext.h"
#include "bridge/TIVJniHostServices.h"
#include "bridge/TIVResponseImpl.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVLoggerUtility.h"
#include "core/TIVString.h"
#include "core/TivInteger.h"
#include "engine/TIVEngineIntf.h"
#include "model/TIVConfig.h"

namespace {

const char* const kVersionText = "Plexa JNI bridge 0.1";

TIVJniHostServices gJniHostServices;

// A new[] copy of a host string's UTF-8 bytes, or null for a null string.
char* CopyJavaString(JNIEnv* env, jstring text) {
    if (!text) return nullptr;
    const char* utf = env->GetStringUTFChars(text, nullptr);
    if (!utf) {
        TIVJniClearException(env, "GetStringUTFChars");
        return nullptr;
    }
    const size_t length = std::strlen(utf);
    char* copy = new char[length + 1];
    std::memcpy(copy, utf, length + 1);
    env->ReleaseStringUTFChars(text, utf);
    return copy;
}

// Common start of the create and load entry points: the host classes every
// collage needs are cached (once per process) and a service object is given.
bool BeginCollageCall(JNIEnv* env, jobject api) {
    TIVDebugMsgNormal("%s", kVersionText);
    void* vmEnv = nullptr;
    if (!gJniContext.m_pJavaVM || gJniContext.m_pJavaVM->GetEnv(&vmEnv, JNI_VERSION_1_6) != JNI_OK)
        TIVDebugMsgException("JNI ERROR: GetEnv failed\n");
    // Every answer and every decode goes through the service object: a collage
    // without one could never be answered.
    if (!api) {
        TIVDebugMsgException(" [ JNI Err ] : no AndroidApiCalls object for the collage");
        return false;
    }
    return Jni_InitializeGlobalRef(env) == 1;
}

// A new response object holding its own reference to the service object.
TIVResponseImpl* NewCollage(JNIEnv* env, jobject api) {
    TIVResponseImpl* impl = new TIVResponseImpl();
    impl->AdoptService(env, api);
    return impl;
}

// Runs `call` on the engine interface of a live handle; false for a null,
// unknown or stale handle.
bool WithEngine(jint handle, const std::function<int(TIVEngineIntf*)>& call) {
    int result = -2;
    const bool live = TIVHandleTable::With(handle, [&](TIVResponseImpl* impl) {
        if (impl->m_pEngineIntf) result = call(impl->m_pEngineIntf);
    });
    return live && result == 1;
}

// Reads one int or boolean field of the host configuration; false (logged) when
// it cannot be read.
bool ReadField(JNIEnv* env, jobject config, const char* name, const char* signature, const char* failure,
               int* value) {
    bool exception = false;
    const jvalue read = JNI_CallFieldByName(env, &exception, config, name, signature);
    if (exception) TIVJniClearException(env, name);
    if (read.i == -1 || exception) {
        TIVDebugMsgException("%s", failure);
        return false;
    }
    *value = signature[0] == 'Z' ? (read.z ? 1 : 0) : read.i;
    return true;
}

// Host pixel format (0 RGB565, 1 ARGB8888, 2 YUV420P) to the engine's.
bool EngineFormat(int host, e_TIVBufferPixelFormat* format) {
    static const struct { e_TIVBufferPixelFormat format; const char* log; } kFormats[] = {
        {TIV_PIXEL_FORMAT_RGB565, "JNI Pixel Format : RGB565"},
        {TIV_PIXEL_FORMAT_ARGB8888, "JNI Pixel Format : ARGB8888"},
        {TIV_PIXEL_FORMAT_YUV420P, "JNI Pixel Format : YUV420P"},
    };
    if (host < 0 || host > 2) {
        TIVDebugMsgException("[ JNI Err ] : Not supported Pixel Format !!");
        return false;
    }
    TIVDebugMsgFlow("%s", kFormats[host].log);
    *format = kFormats[host].format;
    return true;
}

// The optional layoutMode field: a host whose class has none gets the grid, so
// its lookup failure is expected and not logged; a mode the engine does not
// know is refused.
bool ReadLayoutMode(JNIEnv* env, jobject object, int* mode) {
    *mode = TIV_LAYOUT_GRID;
    jclass type = env->GetObjectClass(object);
    jfieldID field = type ? env->GetFieldID(type, "layoutMode", "I") : nullptr;
    if (field) *mode = env->GetIntField(object, field);
    if (env->ExceptionCheck()) env->ExceptionClear();
    if (type) env->DeleteLocalRef(type);
    if (*mode == TIV_LAYOUT_GRID || *mode == TIV_LAYOUT_FACES) return true;
    TIVDebugMsgException("[ JNI Err ] : Not supported layout mode %d", *mode);
    return false;
}

// Reads the host configuration object into `config`; false (logged) on the first bad field.
bool ReadConfig(JNIEnv* env, jobject object, TIVConfig* config) {
    int images, width, height, blending, faces, random, hostFormat;
    if (!ReadField(env, object, "m_nImages", "I", " [ JNI Err ] : Unable to find Number of Input Images for Collage", &images))
        return false;
    if (images < 2) {
        TIVDebugMsgException(" [ JNI Err ] : Unable to Create collage for number of Input Images 0 || 1");
        return false;
    }
    if (!ReadField(env, object, "m_collageWidth", "I", " [ JNI Err ] : Unable to get Collage Width", &width)) return false;
    if (width < 1) {
        TIVDebugMsgException(" [ JNI Err ] : Collage Width has not Initialised properly");
        return false;
    }
    if (!ReadField(env, object, "m_collageHeight", "I", " [ JNI Err ] : Unable to get Collage Height", &height)) return false;
    if (height < 1) {
        TIVDebugMsgException(" [ JNI Err ] : Collage Height has not Initialised properly");
        return false;
    }
    if (!ReadField(env, object, "m_bEnableBlending", "Z", " [ JNI Err ] : Unable to get Blending-enable field", &blending) ||
        !ReadField(env, object, "m_bEnableFaceDetection", "Z", " [ JNI Err ] : Unable to get FaceDetection-enable field", &faces) ||
        !ReadField(env, object, "m_bRandomPlacementEnabled", "Z", " [ JNI Err ] : Unable to get FaceDetection-enable field", &random) ||
        !ReadField(env, object, "pixelFormat", "I", " [ JNI Err ] : Unable to get Pixelformat field", &hostFormat))
        return false;
    e_TIVBufferPixelFormat format;
    int layout;
    if (!EngineFormat(hostFormat, &format) || !ReadLayoutMode(env, object, &layout)) return false;
    config->SetConfig(TIV_CONFIG_NUM_OUTPUT_IMAGES, images);
    config->SetConfig(TIV_CONFIG_COLLAGE_WIDTH, width);
    config->SetConfig(TIV_CONFIG_COLLAGE_HEIGHT, height);
    config->SetConfig(TIV_CONFIG_STITCHING, blending);
    config->SetConfig(TIV_CONFIG_FACE_DETECTION, faces);
    config->SetConfig(TIV_CONFIG_RANDOM_PLACEMENT, random);
    config->SetConfig(TIV_CONFIG_PIXEL_FORMAT, format);
    config->SetConfig(TIV_CONFIG_LAYOUT_MODE, layout);
    return true;
}

TIVCollectionUtility* NewList() {
    TIVCollectionUtility* list = new TIVCollectionUtility();
    list->TIVConstruct();
    return list;
}

// The file array must name at least as many photos as the collage shows:
// the engine picks the ones it shows among them.
bool FilesFitRequest(JNIEnv* env, jobjectArray files, TIVConfig* config) {
    if (!files) {
        TIVDebugMsgException(" [ JNI Err ] : no file array for the collage");
        return false;
    }
    const int count = env->GetArrayLength(files);
    const int shown = *static_cast<int*>(config->GetConfig(TIV_CONFIG_NUM_OUTPUT_IMAGES));
    if (shown > count) {
        TIVDebugMsgException(" [ JNI Err ] : %d images to show but only %d files given", shown, count);
        return false;
    }
    return true;
}

// Fills the file and angle lists (keys 7 and 12) in reverse array order, paired
// by position. A file without an angle (short or null angle array) gets 0; a
// null file refuses the whole request.
bool ReadFiles(JNIEnv* env, jobjectArray files, jintArray angles, TIVConfig* config) {
    const jsize count = env->GetArrayLength(files);
    const jsize angleCount = angles ? env->GetArrayLength(angles) : 0;
    jint* angleValues = angleCount > 0 ? env->GetIntArrayElements(angles, nullptr) : nullptr;
    TIVCollectionUtility* fileList = NewList();
    TIVCollectionUtility* angleList = NewList();
    bool complete = true;
    for (jsize i = 0; i < count && complete; ++i) {
        jstring path = static_cast<jstring>(env->GetObjectArrayElement(files, i));
        char* copy = CopyJavaString(env, path);
        if (path) env->DeleteLocalRef(path);
        if (!copy) {
            TIVDebugMsgException(" [ JNI Err ] : file %d of the collage is null", static_cast<int>(i));
            complete = false;
            break;
        }
        fileList->TIVInsertItem(new TIVString(copy), 0);
        angleList->TIVInsertItem(new TivInteger(i < angleCount && angleValues ? angleValues[i] : 0), 0);
    }
    if (angleValues) env->ReleaseIntArrayElements(angles, angleValues, JNI_ABORT);
    config->SetConfig(TIV_CONFIG_NUM_INPUT_IMAGES, count);
    config->SetConfig(TIV_CONFIG_ANGLE_LIST, reinterpret_cast<intptr_t>(angleList));
    config->SetConfig(TIV_CONFIG_FILE_LIST, reinterpret_cast<intptr_t>(fileList));
    return complete;
}

// Registers a new response object; 0 when no handle can be given.
int RegisterHandle(TIVResponseImpl* impl) {
    impl->m_nHandle = TIVHandleTable::Add(impl);
    return impl->m_nHandle;
}

// Starts a load with a fresh response object and interface; the new handle, or 0.
jint LoadWith(JNIEnv* env, jobject api, jstring path, bool withCanvas) {
    if (!BeginCollageCall(env, api)) return 0;
    char* copy = CopyJavaString(env, path);
    TIVResponseImpl* impl = NewCollage(env, api);
    impl->m_pEngineIntf = new TIVEngineIntf(impl);
    TIVDebugMsgFlow("JNI LoadCollage -- %s", copy ? copy : "(null)");
    TIVEngineIntf* engine = impl->m_pEngineIntf;
    const int result = withCanvas ? engine->LoadROIInfo(copy) : engine->LoadROIInfoWoBuffer(copy);
    delete[] copy;
    if (result != 1) {
        delete impl;
        return 0;
    }
    const int handle = RegisterHandle(impl);
    // Without a handle the host could never end this collage: stop it now (it
    // deletes itself when the engine answers the de-init).
    if (handle == 0) engine->DeInitCollage();
    return handle;
}

}  // namespace

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    TIVDebugMsgFlow("JNI JNI_OnLoad ++");
    gJniContext.m_pJavaVM = vm;
    void* env = nullptr;
    if (vm->GetEnv(&env, JNI_VERSION_1_6) != JNI_OK) {
        TIVDebugMsgException("JNI ERROR: GetEnv failed\n");
        return -1;
    }
    TIVSetHostServices(&gJniHostServices);
    return JNI_VERSION_1_6;
}

// The class loader that loaded the library is gone, and with it every collage.
JNIEXPORT void JNICALL JNI_OnUnload(JavaVM* vm, void*) {
    void* env = nullptr;
    if (vm->GetEnv(&env, JNI_VERSION_1_6) == JNI_OK) Jni_UninitializeGlobalRef(static_cast<JNIEnv*>(env));
    TIVSetHostServices(nullptr);
}

JNIEXPORT jint JNICALL Java_vemo_Kalido_KalidoEngineLib_CreateCollage(JNIEnv* env, jclass, jobject api,
                                                                     jobject configObject, jobjectArray files,
                                                                     jint, jintArray angles) {
    if (!BeginCollageCall(env, api)) return 0;
    TIVConfig* config = new TIVConfig();
    if (!configObject || !ReadConfig(env, configObject, config) || !FilesFitRequest(env, files, config) ||
        !ReadFiles(env, files, angles, config)) {
        delete config;
        return 0;
    }
    TIVResponseImpl* impl = NewCollage(env, api);
    impl->m_pTIVConfig = config;
    const int handle = RegisterHandle(impl);
    TIVDebugMsgFlow("JNI Controller ID : %d ", handle);
    int result = -2;
    if (handle != 0) TIVHandleTable::With(handle, [&](TIVResponseImpl* live) { result = live->InitCollage(config); });
    if (result == 1) return handle;
    // The engine never took the configuration: it is still the bridge's to release.
    TIVHandleTable::Remove(handle);
    delete impl;
    delete config;
    return 0;
}

JNIEXPORT jint JNICALL Java_vemo_Kalido_KalidoEngineLib_SetBlendingEnabled(JNIEnv*, jclass, jint handle,
                                                                          jint enabled) {
    TIVDebugMsgFlow("JNI SetBlendingEnabled= %d ", enabled);
    int result = -1;
    TIVHandleTable::With(handle, [&](TIVResponseImpl* impl) {
        result = impl->m_pTIVConfig ? impl->m_pTIVConfig->SetConfig(TIV_CONFIG_STITCHING, enabled) : -2;
    });
    return result;
}

JNIEXPORT jboolean JNICALL Java_vemo_Kalido_KalidoEngineLib_DoDeInit(JNIEnv*, jclass, jint handle) {
    TIVDebugMsgFlow("JNI DoDeInit called id = %d", handle);
    // The handle ends here: later calls with it are refused. The object lives
    // on until the engine answers 3 (it then deletes itself with the canvas wrapper).
    TIVResponseImpl* impl = TIVHandleTable::Remove(handle);
    if (!impl) return JNI_FALSE;
    if (impl->m_pEngineIntf && impl->m_pEngineIntf->DeInitCollage() == 1) return JNI_TRUE;
    delete impl;   // no worker will answer: release what exists now
    return JNI_FALSE;
}

JNIEXPORT jboolean JNICALL Java_vemo_Kalido_KalidoEngineLib_SwapROI(JNIEnv*, jclass, jint handle, jint, jint first,
                                                                   jint second) {
    TIVDebugMsgFlow("JNI SwapROI invoked = %d %d", first, second);
    return WithEngine(handle, [&](TIVEngineIntf* e) { return e->SwapRoiAndRecreateCollage(first, second); });
}

JNIEXPORT jboolean JNICALL Java_vemo_Kalido_KalidoEngineLib_ReplaceROI(JNIEnv* env, jclass, jint handle, jint,
                                                                      jint index, jstring path) {
    char* copy = CopyJavaString(env, path);
    TIVDebugMsgFlow("JNI ReplaceROI %s %d", copy ? copy : "(null)", index);
    const bool posted = WithEngine(handle, [&](TIVEngineIntf* e) { return e->ReplaceROI(index, copy); });
    delete[] copy;
    return posted;
}

JNIEXPORT jboolean JNICALL Java_vemo_Kalido_KalidoEngineLib_TranslateRoiAndRecreateCollage(JNIEnv*, jclass, jint handle,
                                                                                          jint, jint index, jint dx,
                                                                                          jint dy) {
    TIVDebugMsgFlow("JNI TranslateRoiAndRecreateCollage %d [%d %d]", index, dx, dy);
    return WithEngine(handle, [&](TIVEngineIntf* e) { return e->TranslateRoiAndRecreateCollage(index, dx, dy); });
}

JNIEXPORT jboolean JNICALL Java_vemo_Kalido_KalidoEngineLib_ResizeRoiAndRecreateCollage(JNIEnv*, jclass, jint handle,
                                                                                       jint, jint index, jint value) {
    TIVDebugMsgFlow("JNI ResizeRoiAndRecreateCollage: %d index = %d value = %d", handle, index, value);
    return WithEngine(handle, [&](TIVEngineIntf* e) { return e->ResizeRoiAndRecreateCollage(index, value); });
}

JNIEXPORT jboolean JNICALL Java_vemo_Kalido_KalidoEngineLib_DumpROI(JNIEnv* env, jclass, jint handle, jstring path) {
    char* copy = CopyJavaString(env, path);
    TIVDebugMsgFlow("JNI DumpROI  FILE path = %s", copy ? copy : "(null)");
    const bool posted = WithEngine(handle, [&](TIVEngineIntf* e) { return e->SaveROIInfo(copy); });
    delete[] copy;
    return posted;
}

JNIEXPORT jint JNICALL Java_vemo_Kalido_KalidoEngineLib_LoadCollage(JNIEnv* env, jclass, jobject api, jstring path) {
    return LoadWith(env, api, path, true);
}

JNIEXPORT jint JNICALL Java_vemo_Kalido_KalidoEngineLib_LoadCollageROI(JNIEnv* env, jclass, jobject api, jstring path) {
    return LoadWith(env, api, path, false);
}

JNIEXPORT jboolean JNICALL Java_vemo_Kalido_KalidoEngineLib_DecodeImages(JNIEnv*, jclass, jint handle) {
    TIVDebugMsgFlow("JNI DecodeImages");
    return WithEngine(handle, [&](TIVEngineIntf* e) { return e->LoadDecodedBufferData(); });
}

}  // extern "C"
