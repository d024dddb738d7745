package vemo.Kalido;

/**
 * The native entry points of libPlexa.so. Every call returns at once; results arrive later as
 * response codes on {@link AndroidApiCalls#response(int)}, called on the engine's worker thread.
 * A collage is identified by the int handle that CreateCollage, LoadCollage or LoadCollageROI
 * return (0 means failure); it is valid until DoDeInit has been answered with response 3.
 */
public final class KalidoEngineLib {
    static {
        System.loadLibrary("Plexa");
    }

    private KalidoEngineLib() {}

    /** Initialises and creates a collage of {@code files}; angles are clockwise degrees per file. */
    public static native int CreateCollage(AndroidApiCalls api, Object config, String[] files,
                                           int unused, int[] angles);

    public static native int SetBlendingEnabled(int handle, int enabled);

    public static native boolean DoDeInit(int handle);

    public static native boolean SwapROI(int handle, int unused, int first, int second);

    public static native boolean ReplaceROI(int handle, int unused, int index, String path);

    public static native boolean TranslateRoiAndRecreateCollage(int handle, int unused, int index,
                                                                int dx, int dy);

    public static native boolean ResizeRoiAndRecreateCollage(int handle, int unused, int index,
                                                             int value);

    /** Appends the collage's description to the end of {@code path} (normally the saved image). */
    public static native boolean DumpROI(int handle, String path);

    /** Loads a saved collage and creates a new canvas for it (answer 15). */
    public static native int LoadCollage(AndroidApiCalls api, String path);

    /** Loads a saved collage without a canvas (answer 18); DecodeImages then decodes its photos. */
    public static native int LoadCollageROI(AndroidApiCalls api, String path);

    public static native boolean DecodeImages(int handle);
}
