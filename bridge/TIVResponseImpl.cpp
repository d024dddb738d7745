/*
 * Turns the engine's numbered responses for one collage into calls on its Java service object.
 * Responses enter through TIVResponseN, which can make a canvas, send a placement list, pass a
 * code on or end the object. The canvas path runs from the engine's config (size and format) to a
 * Java Savedbuffer, whose direct memory is wrapped in a TIVBuffer and stored back in the config
 * for the engine to draw into. The free functions attach the calling thread themselves, so they
 * work from the worker as well as from a Java thread. The service has to be adopted and
 * InitCollage called before a response can be handled, and failures to make a canvas or send
 * records reach Java as code 6.
 */
#include "bridge/TIVResponseImpl.h"

#include "bridge/TIVJniContext.h"
#include "core/TIVBuffer.h"
#include "core/TIVCollectionUtility.h"
#include "core/TIVLoggerUtility.h"
#include "engine/TIVEngineIntf.h"
#include "model/TIVConfig.h"
#include "model/TivROIInfo.h"

namespace {

// Codes above this, or below 1, are dropped by TIVResponseN before its data is looked at.
constexpr int kLastResponseCode = 18;

// GetConfig answers a pointer to the stored value, which is read without a null check, so the key
// must already be set in `config`.
int ConfigInt(TIVConfig* config, e_TIVConfigParam key) { return *static_cast<int*>(config->GetConfig(key)); }

e_TIVBufferPixelFormat ConfigFormat(TIVConfig* config) {
    return *static_cast<e_TIVBufferPixelFormat*>(config->GetConfig(TIV_CONFIG_PIXEL_FORMAT));
}

// The direct memory of a new Savedbuffer when the host could allocate at least
// `bytes` of it; null (logged) otherwise.
void* CanvasMemory(JNIEnv* env, jobject saved, jlong bytes) {
    jclass cls = gJniContext.m_SavedBufClass;
    jmethodID isOOM = TIVJniMethod(env, cls, "isOOMErr", "()I");
    if (!isOOM) {
        TIVDebugMsgException("JNI AndroidApiCalls : Unable to Find isOOMErr SavedBuffer method");
        return nullptr;
    }
    // The constructor can succeed although the host ran out of memory, so the object is asked
    // before its buffer is fetched; an exception here counts as out of memory too.
    const jint oom = env->CallIntMethod(saved, isOOM);
    if (TIVJniClearException(env, "Savedbuffer.isOOMErr") || oom == 1) {
        TIVDebugMsgException("JNI AndroidApiCalls : OOM has occured in jar");
        return nullptr;
    }
    jmethodID getBuffer = TIVJniMethod(env, cls, "GetBuffer", "()Ljava/nio/ByteBuffer;");
    if (!getBuffer) {
        TIVDebugMsgException("JNI AndroidApiCalls : Unable to Find GetBuffer SavedBuffer method");
        return nullptr;
    }
    jobject byteBuffer = env->CallObjectMethod(saved, getBuffer);
    if (TIVJniClearException(env, "Savedbuffer.GetBuffer")) byteBuffer = nullptr;
    // GetDirectBufferAddress gives null for a buffer that is not direct, so a heap ByteBuffer is
    // refused below just like a missing one.
    void* address = byteBuffer ? env->GetDirectBufferAddress(byteBuffer) : nullptr;
    const jlong capacity = byteBuffer ? env->GetDirectBufferCapacity(byteBuffer) : -1;
    // Dropping this local reference does not end the memory: the address stays usable for as long
    // as the Savedbuffer, which the caller holds, keeps its buffer.
    if (byteBuffer) env->DeleteLocalRef(byteBuffer);
    if (!address) {
        TIVDebugMsgException("JNI AndroidApiCalls: Direct buffer address is null");
        return nullptr;
    }
    if (capacity < bytes) {
        TIVDebugMsgException("JNI Savedbuffer of %lld bytes cannot hold the %lld-byte canvas",
                             static_cast<long long>(capacity), static_cast<long long>(bytes));
        return nullptr;
    }
    return address;
}

// Hands a Savedbuffer or ImageROIInfo object to the service object through its Add method.
bool AddToHost(JNIEnv* env, jobject service, jclass cls, jobject object, const char* signature) {
    jmethodID add = TIVJniMethod(env, cls, "Add", signature);
    if (!add) return false;
    // Add is called on the object itself, with the service and the same object as arguments. Only
    // a missing method gives false; an exception thrown inside Add is cleared and the object still
    // counts as handed over.
    env->CallVoidMethod(object, add, service, object);
    TIVJniClearException(env, "Add");
    return true;
}

// Method ids of ImageROIInfo, all looked up before the first object is made, so that a host class
// lacking one of them fails before anything is sent.
struct ImageRoiInfoMethods {
    jmethodID constructor, setData, setPixelFormat, add;
};

// Fills `m` from a table and stops at the first method missing, which leaves the later ids unset;
// `m` may be used only after true.
bool FindImageRoiInfoMethods(JNIEnv* env, ImageRoiInfoMethods& m) {
    jclass cls = gJniContext.m_ImageROIInfoClass;
    struct Lookup { jmethodID* target; const char* name; const char* signature; const char* failure; } lookups[] = {
        {&m.constructor, "<init>", "(I)V", "[ JNI err ] ImageROIInfo:Constructor not found"},
        {&m.setData, "SetData", "(Ljava/lang/String;IIIIIIIIII)V", "[ JNI err ] ImageROIInfo:Setdata not found"},
        {&m.setPixelFormat, "SetPixelFormat", "(I)V", "[ JNI err ] ImageROIInfo:SetPixelFormat not found"},
        {&m.add, "Add", "(Lvemo/Kalido/AndroidApiCalls;Lvemo/Kalido/ImageROIInfo;)V",
         "[ JNI err ]ImageROIInfo:add Method not found"},
    };
    for (const Lookup& lookup : lookups) {
        *lookup.target = TIVJniMethod(env, cls, lookup.name, lookup.signature);
        if (!*lookup.target) {
            TIVDebugMsgException("%s", lookup.failure);
            return false;
        }
    }
    return true;
}

// Passes one record to SetData: the path and ten ints, namely four for the cell, four for the
// region, then the position and the key. The order must match the signature in
// FindImageRoiInfoMethods, since variadic JNI calls are not checked by the compiler. A null path
// goes out as an empty string.
void SendRecord(JNIEnv* env, jobject info, jmethodID setData, TivROIInfo* record, int position) {
    jstring path = env->NewStringUTF(record->m_pFilePath ? record->m_pFilePath : "");
    if (!path) {
        TIVJniClearException(env, "NewStringUTF");
        return;
    }
    const TIVImgWindowDimension& cell = record->m_placement;
    const TIVImgWindowDimension& roi = record->m_roi;
    env->CallVoidMethod(info, setData, path, cell.x_pos, cell.y_pos, cell.width, cell.height, roi.x_pos,
                        roi.y_pos, roi.width, roi.height, position, record->m_nKey);
    TIVJniClearException(env, "ImageROIInfo.SetData");
    // Released per record, because on an attached native thread local references otherwise pile up
    // until the thread detaches.
    env->DeleteLocalRef(path);
}

}  // namespace

// Until the memory check has passed, a failure leaves the config and both out parameters
// untouched. After it they are filled before Add is tried, so a 0 for a missing Add still leaves
// the caller a wrapper and a global reference to release.
int createOutputBuffer(TIVConfig* config, jobject service, TIVBuffer** created, jobject* object) {
    if (!config || !service) return 0;
    TIVJniAttach attach;
    JNIEnv* env = attach.Env();
    if (!env) {
        TIVDebugMsgException("JNI ERROR: GetEnv failed\n");
        return 0;
    }
    jmethodID constructor = TIVJniMethod(env, gJniContext.m_SavedBufClass, "<init>", "(III)V");
    if (!constructor) {
        TIVDebugMsgException("JNI Savedbuffer:Constructor not found");
        return 0;
    }
    const e_TIVBufferPixelFormat format = ConfigFormat(config);
    // A canvas may only be RGB565 or ARGB8888. The check must stay ahead of the bytes-per-pixel
    // choice below, which would treat any other format as 4 bytes.
    if (format != TIV_PIXEL_FORMAT_RGB565 && format != TIV_PIXEL_FORMAT_ARGB8888) {
        TIVDebugMsgException("JNI Err Pixel Format ");
        return 0;
    }
    const int width = ConfigInt(config, TIV_CONFIG_COLLAGE_WIDTH);
    const int height = ConfigInt(config, TIV_CONFIG_COLLAGE_HEIGHT);
    const int bytesPerPixel = format == TIV_PIXEL_FORMAT_RGB565 ? 2 : 4;
    jobject saved = env->NewObject(gJniContext.m_SavedBufClass, constructor, width, height, bytesPerPixel);
    if (TIVJniClearException(env, "Savedbuffer.<init>") || !saved) return 0;
    TIVBuffer* canvas = new TIVBuffer();
    canvas->SetBufferWidth(width);
    canvas->SetBufferHeight(height);
    canvas->SetBufferPixelFormat(format);
    // The cast makes the whole product 64 bits wide for the capacity check. A 1000 by 800 ARGB8888
    // canvas needs 1000 * 800 * 4 = 3,200,000 bytes; the same canvas in RGB565 needs half of that.
    void* memory = CanvasMemory(env, saved, static_cast<jlong>(width) * height * bytesPerPixel);
    if (!memory) {
        delete canvas;
        env->DeleteLocalRef(saved);
        return 0;
    }
    canvas->SetBufferPointer(memory);
    // The wrapper states the size the host's memory was checked to hold, so the
    // stitcher can verify every write against it.
    canvas->SetBufferSize(width * height * bytesPerPixel);
    // The config holds the wrapper's address as an integer. AnswerWithList tests this same entry
    // to decide whether the collage has a canvas.
    config->SetConfig(TIV_CONFIG_OUTPUT_BUFFER, reinterpret_cast<intptr_t>(canvas));
    if (created) *created = canvas;
    // The local reference `saved` ends below, so this global one is what keeps the Savedbuffer,
    // and with it the canvas memory, from being collected.
    if (object) *object = env->NewGlobalRef(saved);
    const bool added = AddToHost(env, service, gJniContext.m_SavedBufClass, saved,
                                 "(Lvemo/Kalido/AndroidApiCalls;Lvemo/Kalido/Savedbuffer;)V");
    env->DeleteLocalRef(saved);
    if (!added) {
        TIVDebugMsgException("JNI Savedbuffer:add Method not found");
        return 0;
    }
    return 1;
}

// Fills one ImageROIInfo with all the records and then adds it to the service, so Java receives
// the list as a whole. A null list counts as sent, which lets the caller answer its own code.
int JNI_SendImageList(jobject service, TIVCollectionUtility* list, TIVConfig* config) {
    if (!list) {
        TIVDebugMsgFlow("JNI List is null ");
        return 1;
    }
    TIVJniAttach attach;
    JNIEnv* env = attach.Env();
    ImageRoiInfoMethods m;
    if (!env) TIVDebugMsgException("JNI ERROR: GetEnv failed\n");
    if (!env || !FindImageRoiInfoMethods(env, m)) {
        TIVReleasePlacementList(list);
        return 0;
    }
    const int count = list->TIVGetCount();
    jobject info = env->NewObject(gJniContext.m_ImageROIInfoClass, m.constructor, count);
    if (TIVJniClearException(env, "ImageROIInfo.<init>") || !info) {
        TIVReleasePlacementList(list);
        return 0;
    }
    for (int i = 0; i < count; ++i) {
        TivROIInfo* record = static_cast<TivROIInfo*>(list->TIVGetAtPosition(i));
        // The index is the list position even when a null record is skipped: with the second of
        // three missing, Java gets positions 0 and 2. The constructor was still told 3.
        if (record) SendRecord(env, info, m.setData, record, i);
    }
    const e_TIVBufferPixelFormat format = config ? ConfigFormat(config) : TIV_PIXEL_FORMAT_NONE;
    if (format == TIV_PIXEL_FORMAT_RGB565 || format == TIV_PIXEL_FORMAT_ARGB8888) {
        // The host numbers RGB565 as 0 and ARGB8888 as 1. With another format, or no config, the
        // call is left out and the list still goes to the host.
        env->CallVoidMethod(info, m.setPixelFormat, format == TIV_PIXEL_FORMAT_RGB565 ? 0 : 1);
        TIVJniClearException(env, "ImageROIInfo.SetPixelFormat");
    } else {
        TIVDebugMsgException("JNI Err Pixel Format ");
    }
    env->CallVoidMethod(info, m.add, service, info);
    TIVJniClearException(env, "ImageROIInfo.Add");
    env->DeleteLocalRef(info);
    TIVReleasePlacementList(list);
    return 1;
}

// False stands for a missing method, a thrown exception or a false answer from Java alike;
// TIVResponseImpl ignores the result.
bool JNI_Response(jobject service, int code) {
    TIVJniAttach attach;
    JNIEnv* env = attach.Env();
    if (!env) {
        TIVDebugMsgException("JNI ERROR: GetEnv failed\n");
        return false;
    }
    jmethodID response = TIVJniMethod(env, gJniContext.m_AndroidApiCallsClass, "response", "(I)Z");
    if (!response) {
        TIVDebugMsgException("JNI AndroidApiCalls : Unable to find Response method");
        return false;
    }
    const jboolean answered = env->CallBooleanMethod(service, response, code);
    if (TIVJniClearException(env, "AndroidApiCalls.response")) return false;
    return answered == JNI_TRUE;
}

TIVResponseImpl::TIVResponseImpl()
    : m_pEngineIntf(nullptr), m_pTIVConfig(nullptr), m_nHandle(0), m_service(nullptr), m_pCanvas(nullptr),
      m_canvasObject(nullptr) {}

TIVResponseImpl::TIVResponseImpl(const char*, int) : TIVResponseImpl() {}

// The engine interface goes first, because the canvas it draws into and the photos it reads are
// held by the references released after it.
TIVResponseImpl::~TIVResponseImpl() {
    TIVDebugMsgFlow("JNI ~TIVResponseImpl--");
    delete m_pEngineIntf;
    ReleaseReferences();
}

// The engine hands the collage's response object, as a TIVResponse, to every
// host call of the collage.
TIVResponseImpl* TIVResponseImpl::OfContext(void* context) {
    // The pointer must first become the TIVResponse it was made from. A cast straight from void to
    // this class would skip the address adjustment that its second base, Obj, can require.
    return context ? static_cast<TIVResponseImpl*>(static_cast<TIVResponse*>(context)) : nullptr;
}

// A local reference is valid only during the native call and on its thread, while the worker needs
// the service long after.
void TIVResponseImpl::AdoptService(JNIEnv* env, jobject service) { m_service = env->NewGlobalRef(service); }

void TIVResponseImpl::KeepDecoded(JNIEnv* env, jobject photo) {
    jobject kept = env->NewGlobalRef(photo);
    // Decodes can arrive on several engine threads, so the list is guarded; the global reference
    // is made before the lock to keep it short.
    std::lock_guard<std::mutex> lock(m_decodedLock);
    m_decoded.push_back(kept);
}

// Runs on whichever thread ends the collage: the worker on response 3, the
// host's thread when the engine never started.
void TIVResponseImpl::ReleaseReferences() {
    TIVJniAttach attach;
    JNIEnv* env = attach.Env();
    // Comes before the check of `env`, since deleting the canvas wrapper needs no virtual machine.
    ReleaseCanvas(env);
    if (!env) {
        TIVDebugMsgException("JNI ERROR: the references of collage %d cannot be released", m_nHandle);
        return;
    }
    std::lock_guard<std::mutex> lock(m_decodedLock);
    for (jobject photo : m_decoded) env->DeleteGlobalRef(photo);
    m_decoded.clear();
    if (m_service) env->DeleteGlobalRef(m_service);
    m_service = nullptr;
}

int TIVResponseImpl::InitCollage(TIVConfig* config) {
    TIVDebugMsgFlow("JNI InitCollage ++");
    // Stored in the member before the engine starts, because response 1 calls CreateCollage
    // through it from the worker thread.
    m_pEngineIntf = new TIVEngineIntf(this);
    return m_pEngineIntf->InitCollage(config);
}

// The canvas wrapper is detached and deleted only on the worker thread after
// the engine has finished with it, never while a stitch may still draw; the
// Savedbuffer it wraps is held until then.
void TIVResponseImpl::ReleaseCanvas(JNIEnv* env) {
    if (m_pCanvas) {
        // The pixels belong to the Savedbuffer and not to the wrapper; clearing the pointer keeps
        // the wrapper's destructor away from them.
        m_pCanvas->SetBufferPointer(nullptr);
        delete m_pCanvas;
        m_pCanvas = nullptr;
    }
    if (m_canvasObject && env) env->DeleteGlobalRef(m_canvasObject);
    m_canvasObject = nullptr;
}

// A fresh canvas replaces the collage's earlier one.
bool TIVResponseImpl::MakeCanvas() {
    // This attachment spans both steps. The one inside createOutputBuffer then finds the thread
    // attached and does not detach it.
    TIVJniAttach attach;
    ReleaseCanvas(attach.Env());
    return createOutputBuffer(m_pTIVConfig, m_service, &m_pCanvas, &m_canvasObject) == 1;
}

void TIVResponseImpl::AdoptEngineConfig() { m_pTIVConfig = m_pEngineIntf ? m_pEngineIntf->GetConfig() : nullptr; }

// Sends `list` and answers `code`, or answers 6 when there is no canvas (when
// one is needed) or the records cannot be sent; an unsent list is released.
void TIVResponseImpl::AnswerWithList(int code, TIVCollectionUtility* list, bool needsCanvas) {
    const bool hasCanvas = m_pTIVConfig && m_pTIVConfig->GetConfig(TIV_CONFIG_OUTPUT_BUFFER);
    if (needsCanvas && !hasCanvas) {
        TIVReleasePlacementList(list);
        JNI_Response(m_service, 6);
        return;
    }
    // The list is sent while the argument is evaluated, so Java already has the records when it
    // hears the code. Code 8 is answered as 8 after a successful send and as 6 otherwise.
    JNI_Response(m_service, JNI_SendImageList(m_service, list, m_pTIVConfig) == 1 ? code : 6);
}

void TIVResponseImpl::TIVResponseN(int code, void* data) {
    TIVDebugMsgFlow("JNI TIVResponseN----%d ", code);
    if (code < 1 || code > kLastResponseCode) return;
    TIVCollectionUtility* list = static_cast<TIVCollectionUtility*>(data);
    switch (code) {
        case 1:
            if (!MakeCanvas()) TIVDebugMsgException("[ JNI Err ] : createOutputBuffer fail");
            // Runs even when the canvas could not be made.
            m_pEngineIntf->CreateCollage();
            break;
        case 2: case 8: case 9: case 10: case 11: case 12: case 13:
            AnswerWithList(code, list, true);
            break;
        case 3:
            JNI_Response(m_service, 3);
            // The response above needs m_service, so it comes first. Nothing after this line may
            // touch a member, and the object must have been created with new.
            delete this;
            break;
        case 6: case 7:
            JNI_Response(m_service, 6);
            break;
        case 14: case 16:
            JNI_Response(m_service, code);
            break;
        case 15:
            // MakeCanvas takes the size and format from m_pTIVConfig, so the engine's present
            // config is fetched first. Without an engine interface it is null, createOutputBuffer
            // fails and Java hears 6.
            AdoptEngineConfig();
            if (MakeCanvas()) {
                AnswerWithList(code, list, true);
            } else {
                TIVReleasePlacementList(list);
                JNI_Response(m_service, 6);
            }
            break;
        case 17: case 18:
            // No canvas is required here; the config is still needed to tell Java the pixel format
            // of the records.
            AdoptEngineConfig();
            AnswerWithList(code, list, false);
            break;
        default:   // 4, 5: nothing to tell the host
            break;
    }
}
