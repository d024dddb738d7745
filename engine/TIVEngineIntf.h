// The way into the engine for one collage: each call checks its arguments, posts a command
// to the collage's worker and returns at once; results come through the TIVResponse. Starts
// the worker (which deletes itself when stopped). One host thread at a time.
#pragma once

#include "core/Obj.h"

class TIVConfig;
class TIVEngineThread;
class TIVResponse;

// The most photos one collage shows. The layout's search grows much faster than
// the count (400 photos take seconds, 10000 never finish) and a count near
// INT_MAX cannot even be allocated, so a larger request is refused at once.
constexpr int kTIVMostPhotosShown = 100;

class TIVEngineIntf : public Obj {
public:
    explicit TIVEngineIntf(TIVResponse* response);
    TIVEngineIntf(const char* file, int line, TIVResponse* response);   // debugging position, ignored

    TIVEngineIntf(const TIVEngineIntf&) = delete;
    TIVEngineIntf& operator=(const TIVEngineIntf&) = delete;

    // Each returns 1 when the command was posted, -2 otherwise (nothing posted).
    // The worker takes over `config`; a request to show more than
    // kTIVMostPhotosShown photos is refused (the caller keeps `config`).
    int InitCollage(TIVConfig* config);
    int CreateCollage();
    int DeInitCollage();
    int AbortCollage();
    int SwapRoiAndRecreateCollage(int first, int second);
    int TranslateRoiAndRecreateCollage(int index, int dx, int dy);
    int ResizeRoiAndRecreateCollage(int index, int value);
    int ReplaceROI(int index, char* path);
    int AddImage(char* path);
    int DeleteImage(int index);
    int SaveROIInfo(char* path);
    // Saves into `path` but records `name` as the collage's file, for a host
    // that writes under a temporary name and renames the file to `name`.
    int SaveROIInfoAs(char* path, char* name);
    int LoadROIInfo(char* path);
    int LoadROIInfoWoBuffer(char* path);
    int LoadDecodedBufferData();

    // The running collage's configuration; null without a worker or controller.
    TIVConfig* GetConfig();
    TIVResponse* GetTIVApplicationContext();

private:
    int StartWorker(TIVEngineThread*& worker);
    int StartLoadWorker(int cmd, char* path);
    int Post(int cmd, void* data);

    TIVResponse* m_pResponse;           // not owned
    TIVEngineThread* m_pEngineThread;   // null when no worker runs
};
